# The time scale of the tests (see tests/CMakeLists.txt) for CMake code: read
# by CTest, through limits.cmake, for each test's TIMEOUT, and when the build
# is configured for the limits of the build itself. The rule is that of
# support/TimeScale.h: a positive decimal number below 10000, read to the
# thousandth and rounded up, 1 when unset or empty; any other value stops
# CTest before any test runs.

# ztcl_time_scale_milli(<variable>): the scale in thousandths.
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

# CTest's TIMEOUT of the test, or of every test listed in the variable.
function(ztcl_limit seconds test)
  ztcl_scale_seconds(timeout ${seconds})
  set_tests_properties("${test}" PROPERTIES TIMEOUT ${timeout})
endfunction()
function(ztcl_limit_list seconds list)
  ztcl_scale_seconds(timeout ${seconds})
  foreach(test IN LISTS ${list})
    set_tests_properties("${test}" PROPERTIES TIMEOUT ${timeout})
  endforeach()
endfunction()
