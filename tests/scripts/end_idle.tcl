# Pending `after idle` events go with the end of a run in time linear in
# their number: 300,000 in a child interpreter, then as many in the main one.
# Deleting an interpreter cancels each of its events, and Tcl's own cancel
# searched the thread's whole idle list every time: minutes in all.
# With the argument "teardown" the script's own `exit` returns, and the end
# goes on to delete the interpreters.
if {[lindex $argv 0] eq "teardown"} { proc exit args {} }
proc make {n} {
  for {set i 0} {$i < $n} {incr i} { after idle [list error "never runs"] }
}
interp create child
child eval [list proc make [info args make] [info body make]]
child eval {make 300000}
make 300000
puts "pending: [llength [after info]] here, [llength [child eval after info]] in the child"
