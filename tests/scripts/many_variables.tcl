# A namespace of many variables goes in time linear in their number (Tcl's
# own search took time in their number squared: a minute for a million):
# with `namespace delete`, with a child interpreter, and at the end of the
# run. The variables still go in Tcl's order, and their unset traces run as
# in Tcl, whatever they set or unset meanwhile.
set n 1000000
namespace eval big {}
for {set i 0} {$i < $n} {incr i} { set ::big::v$i $i }
namespace delete ::big
puts "namespace delete: [namespace exists ::big]"

interp create child
child eval [list set n $n]
child eval {for {set i 0} {$i < $n} {incr i} { set ::v$i $i }}
interp delete child
puts "child interpreter: [interp exists child]"

# Unset traces that set a variable anew, unset the next one and make an
# array, in a table large enough for the override's resumed search.
namespace eval t {}
for {set i 0} {$i < 3000} {incr i} { set ::t::v$i $i }
set fired {}
proc fire {i args} {
  lappend ::fired $i [info exists ::t::v[expr {$i + 1}]]
  set ::t::new$i x
  unset -nocomplain ::t::v[expr {$i + 1}]
  array set ::t::a$i {k v}
}
foreach i {5 17 1000 2998} { trace add variable ::t::v$i unset [list fire $i] }
namespace delete ::t
puts "traces: $fired"
puts "namespace: [namespace exists ::t]"

# The end of the run takes the globals with it.
for {set i 0} {$i < $n} {incr i} { set ::g$i $i }
puts "end"
