# Fails unless PROGRAM defines and exports the four Xt entry points that libXt
# and Motif must call instead of their own, or the entry points in NAMES
# (separated by commas) when it is given.
execute_process(COMMAND ${NM} -D --defined-only ${PROGRAM} OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${PROGRAM}")
endif()
if(DEFINED NAMES)
  string(REPLACE "," ";" names "${NAMES}")
else()
  set(names XtAppAddTimeOut XtRemoveTimeOut XtAppAddWorkProc XtRemoveWorkProc)
endif()
foreach(name ${names})
  if(NOT symbols MATCHES " T ${name}\n")
    message(FATAL_ERROR "${PROGRAM} does not export ${name}")
  endif()
endforeach()
