# The time scale of the tests (tests/CMakeLists.txt), for scripts: every wait
# or limit in a test script is `scaled ms`, the figure at scale 1 times the
# scale, rounded up to whole milliseconds. CTest reads ZTCL_TEST_TIME_SCALE
# and hands every test the scale in thousandths, ZTCL_TEST_TIME_SCALE_MILLI,
# which this only reads (1000 when unset), as tests/support/TimeScale.h does.
# `scaled` never stands for a fixed delay: a script waits on the event it
# needs (input_steps.tcl), and a scaled figure only bounds that wait.
proc timeScaleMilli {} {
  if {![info exists ::env(ZTCL_TEST_TIME_SCALE_MILLI)]} {
    if {[info exists ::env(ZTCL_TEST_TIME_SCALE)] && $::env(ZTCL_TEST_TIME_SCALE) ne ""} {
      error "ZTCL_TEST_TIME_SCALE is read by ctest, which hands the tests ZTCL_TEST_TIME_SCALE_MILLI:\
             run the test through ctest."
    }
    return 1000
  }
  set milli $::env(ZTCL_TEST_TIME_SCALE_MILLI)
  if {![regexp {^[0-9]{1,7}$} $milli] || [scan $milli %d] == 0} {
    error "ZTCL_TEST_TIME_SCALE_MILLI is \"$milli\": it must be a whole number from 1 to 9999999."
  }
  return [scan $milli %d]
}
proc timeScale {} { return [expr {[timeScaleMilli] / 1000.0}] }
proc scaled {ms} { return [expr {($ms * [timeScaleMilli] + 999) / 1000}] }
