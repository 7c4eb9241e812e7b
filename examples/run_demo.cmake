# Runs the converter on the shipped example listing in a fresh directory.
# Invoked by the demo target with CONVERTER, LISTING and DEMO_DIR set.
file(REMOVE_RECURSE "${DEMO_DIR}")
file(MAKE_DIRECTORY "${DEMO_DIR}/talvek")
file(COPY "${LISTING}" DESTINATION "${DEMO_DIR}")
execute_process(COMMAND "${CONVERTER}" ${BASELINE_COUNT} WORKING_DIRECTORY "${DEMO_DIR}"
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the converter stopped with status ${status}")
endif()
file(GLOB traceFiles "${DEMO_DIR}/talvek/*")
list(LENGTH traceFiles traceFileCount)
message(STATUS "plot-parameter files: ${DEMO_DIR}/kalemot[enz].par")
message(STATUS "${traceFileCount} trace files: ${DEMO_DIR}/talvek/")
