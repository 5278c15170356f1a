# strumbook_fuzz_target(<name> SOURCES <file>... SEEDS <folder> [LIBS <target>...] [DICT <file>]
#                       [MAX_LEN <bytes>])
#
# Declares one libFuzzer target over a reader of outside files, with the folder of small files it
# starts from. In the clang build (fuzz/ as the top project) it builds <name>_fuzz with
# AddressSanitizer and UndefinedBehaviorSanitizer; in the main build it adds the CTest test
# fuzz_<name>, which runs the target on every seed and then fuzzes it for STRUMBOOK_FUZZ_SECONDS.
# MAX_LEN lets inputs grow past libFuzzer's guess from the seeds (a deeply nested file is large).
function(strumbook_fuzz_target name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "SEEDS;DICT;MAX_LEN" "SOURCES;LIBS")
  if(NOT arg_SEEDS OR NOT arg_SOURCES)
    message(FATAL_ERROR "strumbook_fuzz_target(${name}): SOURCES and SEEDS are required")
  endif()
  get_filename_component(seeds "${arg_SEEDS}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  set(dict "")
  if(arg_DICT)
    get_filename_component(dict "${arg_DICT}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  endif()

  if(STRUMBOOK_FUZZ_BUILD)
    add_executable(${name}_fuzz ${arg_SOURCES})
    target_link_libraries(${name}_fuzz PRIVATE ${arg_LIBS})
    target_link_options(${name}_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
    # What scripts/fuzz and the CTest test need to run it.
    file(WRITE "${CMAKE_BINARY_DIR}/${name}.seeds" "${seeds}\n${dict}\n${arg_MAX_LEN}\n")
  else()
    add_test(NAME fuzz_${name}
      COMMAND ${CMAKE_COMMAND}
        -DFUZZER=${STRUMBOOK_FUZZ_BINARY_DIR}/${name}_fuzz
        -DSEEDS=${seeds}
        -DDICT=${dict}
        -DMAX_LEN=${arg_MAX_LEN}
        -DWORK=${STRUMBOOK_FUZZ_BINARY_DIR}/runs/${name}
        -DSECONDS=${STRUMBOOK_FUZZ_SECONDS}
        -P ${STRUMBOOK_FUZZ_SOURCE_DIR}/run.cmake)
    set_tests_properties(fuzz_${name} PROPERTIES
      FIXTURES_REQUIRED strumbook_fuzz_build
      TIMEOUT 600
      LABELS fuzz)
  endif()
endfunction()
