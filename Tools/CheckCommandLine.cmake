# A program's command line as a person meets it: --help and --version (and
# their single-dash forms) end with 0 and print on the standard output; an
# unknown option ends with 2 and names the option on the error stream. The
# program runs in an empty folder of its own, which it must leave empty: an
# option is never taken for a file to write.
#   cmake -DPROGRAM=<path> -DNAME=<program name> -P CheckCommandLine.cmake
set(ENV{HOME} ${CMAKE_CURRENT_BINARY_DIR}/CommandLineHome)
set(ENV{XDG_DATA_HOME} ${CMAKE_CURRENT_BINARY_DIR}/CommandLineHome/data)
set(WORK ${CMAKE_CURRENT_BINARY_DIR}/CommandLineWork/${NAME})
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})

function(check)
  cmake_parse_arguments(ARG "" "STATUS;OUT;ERR" "ARGS" ${ARGN})
  execute_process(COMMAND ${PROGRAM} ${ARG_ARGS} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 30)
  if(NOT status EQUAL ARG_STATUS)
    message(FATAL_ERROR "${NAME} ${ARG_ARGS}: ended with ${status}, not ${ARG_STATUS}:\n${out}\n${err}")
  endif()
  if(ARG_OUT)
    string(FIND "${out}" "${ARG_OUT}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${NAME} ${ARG_ARGS}: expected \"${ARG_OUT}\" on the standard output:\n${out}")
    endif()
  endif()
  if(ARG_ERR)
    string(FIND "${err}" "${ARG_ERR}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${NAME} ${ARG_ARGS}: expected \"${ARG_ERR}\" on the error stream:\n${err}")
    endif()
  endif()
  file(GLOB left RELATIVE ${WORK} ${WORK}/*)
  if(left)
    message(FATAL_ERROR "${NAME} ${ARG_ARGS} wrote into the folder it ran in: ${left}")
  endif()
endfunction()

check(ARGS --help STATUS 0 OUT "sage")
check(ARGS -help STATUS 0 OUT "sage")
check(ARGS --version STATUS 0 OUT "${NAME} ")
check(ARGS -version STATUS 0 OUT "${NAME} ")
check(ARGS --bogus STATUS 2 ERR "unknown option '--bogus'")
file(REMOVE_RECURSE ${WORK})
