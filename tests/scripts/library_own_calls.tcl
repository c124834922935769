# Run against a libtcl whose calls to its own functions stay inside it
# (library_own_calls: the check says so once, before the first interpreter,
# and a child interpreter adds nothing) and against one whose calls reach
# ztcl's (library_calls_reached), with the same answers. The script's first
# `after` id is after#0, as in tclsh. Idle callbacks run in order, those they
# make too, and a cancelled one never runs. `string match`, run as a command
# or compiled, keeps its matcher in child interpreters and theirs too: Tcl's
# own would take years over these patterns. A safe child's hidden `glob`
# keeps its guard. A namespace's many variables go with it; pending timers go
# with the end as Tcl's `exit` has them go.
set id [after idle {puts never}]
after cancel $id
puts "first after: $id"
interp create child
child eval {after idle {set done 1}; update idletasks}
after idle {puts "idle: first"}
after cancel [after idle {puts "idle: cancelled"}]
after idle {puts "idle: second"; after idle {puts "idle: next pass"}}
update idletasks
set p [string repeat *a 20]b
set t [string repeat a 200]
proc compiled {p t} {list [string match $p $t] [string match -nocase $p ${t}B]}
puts "string match: [string match $p $t] [compiled $p $t]"
child eval [list set p $p]
child eval [list set t $t]
child eval {interp create grandchild}
puts "in a child: [child eval {list [string match $p $t] [apply {{p t} {string match $p $t}} $p $t]}]"
puts "in its child: [child eval {grandchild eval [list apply {{p t} {string match -nocase $p $t}} $p $t]}]"
set safe [interp create -safe]
catch {interp invokehidden $safe glob -nocomplain [string repeat \{a 200000][string repeat \} 200000]} message
puts "hidden glob: $message"
namespace eval many {
  for {set i 0} {$i < 5000} {incr i} { variable v$i $i }
}
namespace delete many
puts "namespace gone: [expr {![namespace exists many]}]"
for {set i 0} {$i < 1000} {incr i} { after [expr {100000 + $i}] {puts never} }
puts "pending: [llength [after info]]"
