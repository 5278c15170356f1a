# Generates 300 songs in 15 groups and runs every scale benchmark briefly over them: the install
# must match the hash join, the reindex must keep every record.
file(REMOVE_RECURSE ${DIR})
execute_process(COMMAND ${GENERATOR} ${DIR} --songs 300 --groups 15 RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "make_catalogue failed: ${rc}")
endif()
execute_process(COMMAND ${BENCH} ${DIR} --quick --sizes 25,50
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
message("${out}${err}")
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "scale_bench failed: ${rc}")
endif()
foreach(line "install 25 +: program" "install 50 +: program" "reindex engine +: program"
             "reindex window +: program" "window / engine +: ratio"
             "engine records +: [0-9]+ records before, the same after reindexing: yes"
             "window records +: [0-9]+ records before, the same after reindexing: yes")
  if(NOT out MATCHES "${line}")
    message(FATAL_ERROR "no line matching \"${line}\"")
  endif()
endforeach()
file(REMOVE_RECURSE ${DIR})
