# Run after a GoogleTest program is built (cmake -P): lists its tests and
# writes the CTest file that runs them, one CTest test per test suite
# ("<Suite>.*", the program run with --gtest_filter=<Suite>.*), so that each
# suite pays the program's start once. The suites named in PER_TEST get a
# CTest test per test ("<Suite>.<Test>"), for tests that need a process of
# their own. Each CTest test counts as skipped when a test of it was skipped
# (SKIP_RETURN_CODE 77, support/GTestMain.cpp). The suites named in LOCKED
# take the CTest RESOURCE_LOCK RESOURCE. When the listing fails, the CTest
# file holds one failing test named after the program instead.
#
# -DPROGRAM=<file> -DOUTPUT=<ctest file> -DLIST=<variable> -DTIMEOUT=<seconds at time scale 1>
# -DENVIRONMENT=<VAR=value> [-DPER_TEST=<suite;...>] [-DLOCKED=<suite;...> -DRESOURCE=<name>]
# The CTest file sets the variable LIST to the names of the tests it adds.

cmake_minimum_required(VERSION 3.20)
include(${CMAKE_CURRENT_LIST_DIR}/UnlistedTests.cmake)

# The program runs as under CTest: with the time scale of the build's
# environment handed on, which also scales the listing's TIMEOUT.
include(${CMAKE_CURRENT_LIST_DIR}/../limits/TimeLimits.cmake)
ztcl_hand_on_time_scale()
ztcl_scale_seconds(timeout ${TIMEOUT})
execute_process(COMMAND "${PROGRAM}" --gtest_list_tests
                TIMEOUT ${timeout}
                RESULT_VARIABLE status
                OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  ztcl_write_unlisted_tests("${OUTPUT}" "${LIST}" "${PROGRAM}" "listing its tests failed (${status})")
  message(FATAL_ERROR "${PROGRAM} --gtest_list_tests failed (${status}):\n${listing}${errors}")
endif()

# "Suite." at the start of a line, its tests indented below it; a comment
# after "#" (a type or value parameter) is not part of either name.
set(script "")
set(names "")
set(suite "")
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

function(add_one name filter)
  set(lock "")
  if(suite IN_LIST LOCKED)
    set(lock " RESOURCE_LOCK [==[${RESOURCE}]==]")
  endif()
  string(APPEND script "add_test([==[${name}]==] [==[${PROGRAM}]==] [==[--gtest_filter=${filter}]==])\n"
                       "set_tests_properties([==[${name}]==] PROPERTIES ENVIRONMENT [==[${ENVIRONMENT}]==] SKIP_RETURN_CODE 77${lock})\n")
  set(script "${script}" PARENT_SCOPE)
  list(APPEND names "${name}")
  set(names "${names}" PARENT_SCOPE)
endfunction()

foreach(line IN LISTS lines)
  string(REGEX REPLACE " *#.*" "" line "${line}")
  if(line MATCHES "^([^ ]+)\\.$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite IN_LIST PER_TEST)
      add_one("${suite}.*" "${suite}.*")
    endif()
  elseif(line MATCHES "^  ([^ ]+)$" AND suite IN_LIST PER_TEST)
    add_one("${suite}.${CMAKE_MATCH_1}" "${suite}.${CMAKE_MATCH_1}")
  endif()
endforeach()

string(APPEND script "set([==[${LIST}]==] [==[${names}]==])\n")
file(WRITE "${OUTPUT}" "${script}")
