# The time scale of the tests (see tests/CMakeLists.txt). This file holds its
# one reader: CTest reads ZTCL_TEST_TIME_SCALE here before any test runs
# (time_scale.cmake, the first file of the tests it reads), refuses a bad value
# and hands every test the scale as one integer, ZTCL_TEST_TIME_SCALE_MILLI,
# which the tests' own helpers only read (support/TimeScale.h,
# scripts/time_scale.tcl, support/zrvp_peer.py). The build does the same for
# the test programs it runs to list their tests (support/GTestSuites.cmake).
#
# The rule: a positive decimal number below 10000 (digits, optionally a point
# and more digits: 3, 1.5), read to the thousandth and rounded up; 1 when unset
# or empty. Any other value stops CTest before any test runs.

# ztcl_time_scale_milli(<variable>): the scale in thousandths (1000 for scale 1).
function(ztcl_time_scale_milli variable)
  set(scale "$ENV{ZTCL_TEST_TIME_SCALE}")
  set(milli 1000)
  if(NOT scale STREQUAL "")
    set(milli 0)
    # (A match sets CMAKE_MATCH_<n>, so the one that reads them comes last.)
    if(NOT scale MATCHES "^\\." AND scale MATCHES "^0*([0-9]*)(\\.([0-9]+))?$")
      set(whole "${CMAKE_MATCH_1}")
      set(digits "${CMAKE_MATCH_3}")
      string(LENGTH "${whole}" length)
      if(length LESS 5)
        string(SUBSTRING "${digits}000" 0 3 fraction)
        string(LENGTH "${digits}" length)
        set(rest "")
        if(length GREATER 3)
          string(SUBSTRING "${digits}" 3 -1 rest)
        endif()
        # "1" ahead of the fraction keeps its leading zeros from counting.
        math(EXPR milli "0${whole} * 1000 + 1${fraction} - 1000")
        if(rest MATCHES "[1-9]")
          math(EXPR milli "${milli} + 1")
        endif()
      endif()
    endif()
    if(milli LESS_EQUAL 0)
      message(FATAL_ERROR "ZTCL_TEST_TIME_SCALE is \"${scale}\": it must be a positive decimal number below "
                          "10000, such as 3 or 1.5.")
    endif()
  endif()
  set(${variable} ${milli} PARENT_SCOPE)
endfunction()

# ztcl_scale_seconds(<variable> <seconds>): the seconds times the scale, rounded up.
function(ztcl_scale_seconds variable seconds)
  ztcl_time_scale_milli(milli)
  math(EXPR result "(${seconds} * ${milli} + 999) / 1000")
  set(${variable} ${result} PARENT_SCOPE)
endfunction()

# For CTest, before any test is defined: the scale, read once, handed on to
# every test it runs in their environment.
macro(ztcl_hand_on_time_scale)
  ztcl_time_scale_milli(ztcl_milli)
  set(ENV{ZTCL_TEST_TIME_SCALE_MILLI} ${ztcl_milli})
endmacro()

# For CTest, once every test is defined: the TIMEOUT of the test, or of every
# test listed in the variable, at the scale handed on.
function(ztcl_limit seconds test)
  math(EXPR timeout "(${seconds} * $ENV{ZTCL_TEST_TIME_SCALE_MILLI} + 999) / 1000")
  set_tests_properties("${test}" PROPERTIES TIMEOUT ${timeout})
endfunction()
function(ztcl_limit_list seconds list)
  math(EXPR timeout "(${seconds} * $ENV{ZTCL_TEST_TIME_SCALE_MILLI} + 999) / 1000")
  foreach(test IN LISTS ${list})
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()

# cmake -P TimeLimits.cmake prints the scale in thousandths, for what runs tests
# outside CTest (scripts/stress-test) and hands it on as CTest does.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  ztcl_time_scale_milli(milli)
  execute_process(COMMAND ${CMAKE_COMMAND} -E echo ${milli})
endif()
