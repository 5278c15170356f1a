# Runs one fuzz target: every seed once, then fuzzing for SECONDS from the seeds and the corpus it
# kept from earlier runs. A crash fails the run and leaves its input in WORK/artifacts.
#   cmake -DFUZZER=<exe> -DSEEDS=<folder> -DWORK=<folder> -DSECONDS=<n> [-DDICT=<file>] [-DMAX_LEN=<bytes>]
#         -P run.cmake
file(MAKE_DIRECTORY ${WORK}/corpus ${WORK}/artifacts)
file(GLOB seeds LIST_DIRECTORIES false ${SEEDS}/*)
set(common -artifact_prefix=${WORK}/artifacts/ -timeout=10 -rss_limit_mb=2048)
if(DICT)
  list(APPEND common -dict=${DICT})
endif()
set(fuzzing "")
if(MAX_LEN)
  set(fuzzing -max_len=${MAX_LEN})
endif()
execute_process(COMMAND ${FUZZER} ${common} ${seeds} RESULT_VARIABLE replayed)
if(NOT replayed EQUAL 0)
  message(FATAL_ERROR "a seed of ${FUZZER} fails (see above)")
endif()
execute_process(COMMAND ${FUZZER} ${common} ${fuzzing} -max_total_time=${SECONDS} -print_final_stats=1
                        ${WORK}/corpus ${SEEDS}
                RESULT_VARIABLE fuzzed)
if(NOT fuzzed EQUAL 0)
  message(FATAL_ERROR "${FUZZER} found a failing input; it is in ${WORK}/artifacts/ (add it to ${SEEDS})")
endif()
