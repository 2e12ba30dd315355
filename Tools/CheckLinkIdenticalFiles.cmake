# The data folders' shared files (LinkIdenticalFiles.cmake), on two small
# folders: a file of the same path and bytes becomes one file with the
# other's (what is appended to one shows in both), one that differs in its
# bytes or its size, has no counterpart, or lies under a kept folder stays a
# file of its own, and running it again changes nothing.
#   cmake -DWORK=<scratch folder> -P CheckLinkIdenticalFiles.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
set(from "${WORK}/from")
set(to "${WORK}/to")

# path | bytes under FROM (NONE: no such file) | bytes under TO | shared afterwards
set(cases
  "faces.assets|font faces|font faces|YES"
  "Raw/Fonts/page.rle|page bytes|page bytes|YES"
  "themes.assets|themes A|themes B|NO"
  "levels.assets|short|longer bytes|NO"
  "demo.assets|NONE|demo only|NO"
  "Managed/Metadata/global-metadata.dat|metadata|metadata|NO")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 1 source)
  list(GET fields 2 target)
  if(NOT source STREQUAL "NONE")
    file(WRITE "${from}/${path}" "${source}")
  endif()
  file(WRITE "${to}/${path}" "${target}")
endforeach()

foreach(run 1 2)
  execute_process(COMMAND ${CMAKE_COMMAND} -DFROM=${from} -DTO=${to} -DKEEP=Managed
                          -P ${CMAKE_CURRENT_LIST_DIR}/LinkIdenticalFiles.cmake
                  RESULT_VARIABLE ran ERROR_VARIABLE error)
  if(NOT ran EQUAL 0)
    message(FATAL_ERROR "LinkIdenticalFiles.cmake failed (run ${run}): ${error}")
  endif()
endforeach()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 path)
  list(GET fields 1 source)
  list(GET fields 2 target)
  list(GET fields 3 shared)
  file(READ "${to}/${path}" kept)
  if(NOT kept STREQUAL target)
    message(FATAL_ERROR "${path}: holds '${kept}' instead of '${target}'")
  endif()
  if(source STREQUAL "NONE")
    continue()
  endif()
  file(APPEND "${from}/${path}" " appended")
  file(READ "${to}/${path}" after)
  if(shared STREQUAL "YES" AND NOT after STREQUAL "${target} appended")
    message(FATAL_ERROR "${path}: not shared with its counterpart")
  elseif(shared STREQUAL "NO" AND NOT after STREQUAL target)
    message(FATAL_ERROR "${path}: shared with its counterpart, which it must not be")
  endif()
endforeach()
file(GLOB leftovers "${to}/*.link" "${to}/*/*.link" "${to}/*/*/*.link")
if(leftovers)
  message(FATAL_ERROR "temporary links left behind: ${leftovers}")
endif()
