# Run against a libtcl whose calls to its own functions stay inside it: the
# check said so once, before the first interpreter, and a child interpreter
# adds nothing. Idle callbacks run in order, those they make too, and a
# cancelled one never runs; a namespace's many variables go with it; pending
# timers go with the end as Tcl's `exit` has them go.
interp create child
child eval {after idle {set done 1}; update idletasks}
after idle {puts "idle: first"}
after cancel [after idle {puts "idle: cancelled"}]
after idle {puts "idle: second"; after idle {puts "idle: next pass"}}
update idletasks
namespace eval many {
  for {set i 0} {$i < 5000} {incr i} { variable v$i $i }
}
namespace delete many
puts "namespace gone: [expr {![namespace exists many]}]"
for {set i 0} {$i < 1000} {incr i} { after [expr {100000 + $i}] {puts never} }
puts "pending: [llength [after info]]"
