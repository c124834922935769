# What the script tests of ten tabs in a narrow tab box .widget.f.tb share,
# sourced by them after input_steps.tcl. "-tabSelected" appends the current
# tab's path to ::reached; each test defines `report what`.
set ::tabs {Takes Subjects Markers Skeleton Fitting Calibration Cameras Export Settings Log}
set ::reached {}
proc recordReached {} { lappend ::reached [.widget.f.tb.currenttab] }
# "n of 10: " and the names of the tabs reached, in the row's order.
proc reachedInOrder {} {
  set names {}
  foreach name $::tabs {
    if {".widget.f.tb.$name" in $::reached} { lappend names $name }
  }
  return "[llength $names] of [llength $::tabs]: [join $names]"
}
# Queues count presses of keys, each once the program is idle after the one
# before, then the report once the last has been handled.
proc keys {what count keys} {
  for {set i 0} {$i < $count} {incr i} {
    then 0 [list exec xdotool key {*}$keys]
  }
  whenSettled [list report $what]
}
