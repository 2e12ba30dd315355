# The labels CI gives the address-sanitizer run (ChangedLabels.cmake) for a
# table of changes, on this build's own test list: a folder's change selects
# its tests' labels and not another folder's (also for tests found in their
# program), a shared build file selects everything, a file no test lives
# beside selects nothing.
#   cmake -DROOT=<repository> -DBUILD=<build folder> -DWORK=<scratch folder> -P CheckChangedLabels.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND ${CMAKE_CTEST_COMMAND} --test-dir "${BUILD}" -N --show-only=json-v1
                OUTPUT_FILE "${WORK}/tests.json" RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "ctest could not list the tests (${listed})")
endif()

# change | labels that must be selected | labels that must not be
set(cases
  "Runtime/MeshRendering/Mesh/CompressedMesh.cpp|MeshRendering|Game,FirstScene,ALL"
  "Game/Foundation/DebugLog.cpp|Game|MeshRendering,FirstScene,ALL"
  "Classes/Program/Tests/HostileDataCases.cmake|FirstScene|MeshRendering,ALL"
  "cmake/Ombra.cmake|ALL|MeshRendering"
  "README.md||ALL,MeshRendering,Game")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 changed)
  list(GET fields 1 wanted)
  list(GET fields 2 unwanted)  # separated by commas
  string(REPLACE "," ";" unwanted "${unwanted}")
  file(WRITE "${WORK}/changed.txt" "${changed}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DROOT=${ROOT} -DBUILD=${BUILD} -DTESTS=${WORK}/tests.json
                          -DCHANGED=${WORK}/changed.txt -DRESULT=${WORK}/labels.txt
                          -P ${CMAKE_CURRENT_LIST_DIR}/ChangedLabels.cmake RESULT_VARIABLE ran ERROR_VARIABLE error)
  if(NOT ran EQUAL 0)
    message(FATAL_ERROR "ChangedLabels.cmake failed on ${changed}: ${error}")
  endif()
  file(STRINGS "${WORK}/labels.txt" labels)
  if(NOT wanted STREQUAL "" AND NOT wanted IN_LIST labels)
    message(FATAL_ERROR "${changed}: expected ${wanted} among the labels, got '${labels}'")
  endif()
  if(wanted STREQUAL "" AND labels)
    message(FATAL_ERROR "${changed}: expected no labels, got '${labels}'")
  endif()
  foreach(label IN LISTS unwanted)
    if(label IN_LIST labels)
      message(FATAL_ERROR "${changed}: ${label} must not be selected, got '${labels}'")
    endif()
  endforeach()
endforeach()
