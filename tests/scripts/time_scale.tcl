# The time scale of the tests (tests/CMakeLists.txt), for scripts: every wait
# or limit in a test script is `scaled ms`, the figure at scale 1 times
# ZTCL_TEST_TIME_SCALE (1 when unset or not a positive number below 10000),
# in whole milliseconds. `scaled` never stands for a fixed delay: a script
# waits on the event it needs (input_steps.tcl), and a scaled figure only
# bounds that wait.
proc timeScale {} {
  set scale [expr {[info exists ::env(ZTCL_TEST_TIME_SCALE)] ? $::env(ZTCL_TEST_TIME_SCALE) : 1}]
  if {![string is double -strict $scale] || !($scale > 0 && $scale < 10000)} { return 1 }
  return $scale
}
proc scaled {ms} { return [expr {int(ceil($ms * [timeScale]))}] }
