# Steps of real input for the widget script tests, sourced by them.
# `then delay script` queues a step; `run` starts the queue: each step runs
# delay ms after the one before, once the program is idle. When the queue is
# empty, run evaluates ::stepsDone (exit 0 unless the test sets it).
set ::steps {}
set ::stepsDone {exit 0}
proc then {delay script} { lappend ::steps $delay $script }
proc run {} {
  if {[llength $::steps] == 0} {
    uplevel #0 $::stepsDone
    return
  }
  set ::steps [lassign $::steps delay script]
  after $delay [list after idle "$script; run"]
}
# A combo box's popup shell, the unnamed top-level window wider than 100
# pixels: {open|closed x y}, or none.
proc popupGeometry {} {
  foreach line [split [exec xwininfo -root -children] \n] {
    if {[regexp {^\s+(0x[0-9a-f]+) \(has no name\): \(\)\s+(\d+)x(\d+)\+(-?\d+)\+(-?\d+)} $line -> id w h x y]
        && $w > 100} {
      set state [expr {[string match *IsViewable* [exec xwininfo -id $id]] ? "open" : "closed"}]
      return [list $state $x $y]
    }
  }
  return none
}
