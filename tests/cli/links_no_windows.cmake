# The command line stands without the windows: the built program loads no Qt Widgets and no Qt
# PrintSupport, directly or through another library, and no file of cli/ includes a header of ui/.
# Run as: cmake -DPROGRAM=<strumbook-cli> -DSOURCES=<cli folder> -P links_no_windows.cmake
execute_process(COMMAND ldd ${PROGRAM} RESULT_VARIABLE rc OUTPUT_VARIABLE libraries ERROR_VARIABLE error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "ldd ${PROGRAM} failed: ${error}")
endif()
# It paints the PDF songbook, so QtGui is there: a listing without it was not read right.
if(NOT libraries MATCHES "libQt6Gui")
  message(FATAL_ERROR "no libQt6Gui among the libraries of ${PROGRAM}:\n${libraries}")
endif()
foreach(forbidden libQt6Widgets libQt6PrintSupport)
  if(libraries MATCHES "${forbidden}")
    message(FATAL_ERROR "${PROGRAM} loads ${forbidden}:\n${libraries}")
  endif()
endforeach()

file(GLOB sources ${SOURCES}/*)
foreach(source ${sources})
  file(STRINGS ${source} includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]ui/")
  if(includes)
    message(FATAL_ERROR "${source} includes a header of the windows: ${includes}")
  endif()
endforeach()
