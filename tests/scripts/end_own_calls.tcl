# Against a libtcl whose calls to its own functions stay inside it (the
# mends of idle callbacks and hash tables off): a run that ends with many
# `after idle` events pending and many global variables ends through
# `exit`, which leaves them to the end of the process, in seconds. Deleting
# the interpreter, Tcl cancels each event with a search of the thread's list
# and unsets each variable after a search of its table: minutes for these.
for {set i 0} {$i < 300000} {incr i} { after idle {error "never runs"} }
for {set i 0} {$i < 300000} {incr i} { set ::g$i $i }
puts "pending: [llength [after info]]"
