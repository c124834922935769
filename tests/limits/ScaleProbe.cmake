# cmake -DBASE=<n> -P ScaleProbe.cmake: prints BASE scaled as CTest's limits are.
include(${CMAKE_CURRENT_LIST_DIR}/TimeLimits.cmake)
ztcl_scale_seconds(scaled ${BASE})
message("${scaled}")
