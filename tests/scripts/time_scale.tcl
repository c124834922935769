# The time scale of the tests (tests/CMakeLists.txt), for scripts: every wait
# or limit in a test script is `scaled ms`, the figure at scale 1 times
# ZTCL_TEST_TIME_SCALE, rounded up to whole milliseconds. The rule is that of
# tests/support/TimeScale.h: a positive decimal number below 10000, read to
# the thousandth and rounded up, 1 when unset or empty; any other value is an
# error. `scaled` never stands for a fixed delay: a script waits on the event
# it needs (input_steps.tcl), and a scaled figure only bounds that wait.
proc timeScaleMilli {} {
  if {![info exists ::env(ZTCL_TEST_TIME_SCALE)] || $::env(ZTCL_TEST_TIME_SCALE) eq ""} { return 1000 }
  set text $::env(ZTCL_TEST_TIME_SCALE)
  set milli 0
  if {[regexp {^0*([0-9]{0,4})(?:\.([0-9]+))?$} $text -> whole digits] && ![string match .* $text]} {
    set fraction [string range ${digits}000 0 2]
    scan 0$whole %d whole
    scan 1$fraction %d fraction
    set milli [expr {$whole * 1000 + $fraction - 1000}]
    if {[regexp {[1-9]} [string range $digits 3 end]]} { incr milli }
  }
  if {$milli <= 0} {
    error "ZTCL_TEST_TIME_SCALE is \"$text\": it must be a positive decimal number below 10000, such as 3 or 1.5."
  }
  return $milli
}
proc timeScale {} { return [expr {[timeScaleMilli] / 1000.0}] }
proc scaled {ms} { return [expr {($ms * [timeScaleMilli] + 999) / 1000}] }
