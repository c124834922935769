# Pending `after` events go with the end of the run in time linear in their
# number: 300,000 timers in the main interpreter, each made the soonest so
# far (so that making them takes Tcl no search), in front of as many of a
# child interpreter's. The child goes first; Tcl's own deletion searched past
# the main interpreter's timers for each of the child's, minutes in all.
# With the argument "teardown" the script's own `exit` returns, and the end
# goes on to delete the interpreters.
if {[lindex $argv 0] eq "teardown"} { proc exit args {} }
proc make {n base} {
  for {set i 0} {$i < $n} {incr i} { after [expr {$base - $i}] {} }
}
interp create child
child eval [list proc make [info args make] [info body make]]
child eval {make 300000 4000000}
make 300000 2000000
puts "pending: [llength [after info]] here, [llength [child eval after info]] in the child"
