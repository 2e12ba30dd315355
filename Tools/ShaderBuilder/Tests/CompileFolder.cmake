# ombra-shaderbuild on folders: the shaders folder compiles every .shader
# file under it, each printed once, in path order; a folder without sources
# fails and says so.
#   cmake -DPROGRAM=<ombra-shaderbuild> -DSHADERS=<folder> -DWORK=<folder> -P CompileFolder.cmake
execute_process(COMMAND ${PROGRAM} ${SHADERS} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 240)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ombra-shaderbuild ${SHADERS} ended with ${status}:\n${out}\n${err}")
endif()
file(GLOB_RECURSE sources ${SHADERS}/*.shader)
list(SORT sources)
set(printed "")
string(REGEX MATCHALL "[^\n]+\n" lines "${out}")
foreach(line IN LISTS lines)
  string(REGEX MATCH "^([^\n]+\\.shader): \"" found "${line}")
  if(found)
    list(APPEND printed ${CMAKE_MATCH_1})
  endif()
endforeach()
if(NOT printed STREQUAL sources)
  message(FATAL_ERROR "expected each source once, in order:\n${sources}\nprinted:\n${printed}\n${out}")
endif()

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/empty)
execute_process(COMMAND ${PROGRAM} ${WORK}/empty RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                TIMEOUT 60)
if(NOT status EQUAL 1 OR NOT err MATCHES "empty: a folder without \\.shader sources")
  message(FATAL_ERROR "a folder without sources: status ${status}:\n${out}\n${err}")
endif()
file(REMOVE_RECURSE ${WORK})
