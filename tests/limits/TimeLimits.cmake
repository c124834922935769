# The time scale of the tests (see tests/CMakeLists.txt) for CMake code: read
# by CTest, through limits.cmake, for each test's TIMEOUT, and when the build
# is configured for the limits of the build itself.

# ztcl_scale_seconds(<variable> <seconds>): the seconds times
# ZTCL_TEST_TIME_SCALE, rounded up; times 1 when it is unset or not a positive number.
function(ztcl_scale_seconds variable seconds)
  set(scale "$ENV{ZTCL_TEST_TIME_SCALE}")
  set(milli 1000)
  if(scale MATCHES "[0-9]" AND scale MATCHES "^0*([0-9]*)(\\.([0-9]*))?$")
    set(whole "${CMAKE_MATCH_1}")
    string(SUBSTRING "${CMAKE_MATCH_3}000" 0 3 fraction)
    string(LENGTH "${whole}" digits)
    if(digits LESS 5)
      # "1" ahead of the fraction keeps its leading zeros from counting.
      math(EXPR milli "0${whole} * 1000 + 1${fraction} - 1000")
    endif()
  endif()
  if(milli LESS_EQUAL 0)
    set(milli 1000)
  endif()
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
