# Runs the player headless on a copy of its data folder with files replaced
# by damaged or hostile ones, and checks that it ends as a player must: with
# its exit status (0 after its frames, or 1 when the data cannot be run), a
# clear message, and never a signal, a hang or a sanitizer report.
#   -DPLAYER=<ombra> -DDATA=<the built data folder> -DFILES=<Tests/Data/HostileData>
#   -DBUILDER=<ombra-databuild> -DASSETS=<Assets folder> -DGENERATED=<the build's generated content>
#   -DWORK=<folder> -DCASE=<name>
# The player is hard-linked beside the copy (it takes the folder it sits in
# as its bundle); its home, configuration and data folders are inside WORK.

cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/HostileDataCases.cmake)

set(found FALSE)
foreach(entry IN LISTS hostile_data_cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  if(name STREQUAL CASE)
    set(found TRUE)
    list(GET fields 1 replaced)
    list(GET fields 2 arguments)
    list(GET fields 3 expectedStatus)
    list(GET fields 4 expectedText)
    string(REPLACE "," ";" replaced "${replaced}")
    string(REPLACE "," ";" arguments "${arguments}")
  endif()
endforeach()
if(NOT found)
  message(FATAL_ERROR "unknown CASE ${CASE}")
endif()

set(bundle ${WORK}/${CASE})
file(REMOVE_RECURSE ${bundle})
file(MAKE_DIRECTORY ${bundle}/home)
if(replaced STREQUAL "old-engine-build")
  # The project's own content (the 3-D scene demo's build), made by an engine
  # older than the oldest this player reads.
  file(COPY ${ASSETS}/ DESTINATION ${bundle}/Assets)
  file(READ ${bundle}/Assets/Project/GlobalGameManagers.json content)
  string(REPLACE "\"m_Version\": \"5.6.3f1\"" "\"m_Version\": \"4.7.2f1\"" content "${content}")
  file(WRITE ${bundle}/Assets/Project/GlobalGameManagers.json "${content}")
  execute_process(COMMAND ${BUILDER} --assets ${bundle}/Assets --build Scene3DDemo/Build.json --generated ${GENERATED} --out ${bundle}/Data
                  RESULT_VARIABLE built
                  OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT built EQUAL 0)
    message(FATAL_ERROR "the data builder failed:\n${out}\n${err}")
  endif()
  set(replaced "")
else()
  file(COPY ${DATA}/ DESTINATION ${bundle}/Data)
endif()
file(CREATE_LINK ${PLAYER} ${bundle}/ombra COPY_ON_ERROR)

foreach(replacement IN LISTS replaced)
  string(FIND "${replacement}" "=" at)
  string(SUBSTRING "${replacement}" 0 ${at} target)
  math(EXPR at "${at} + 1")
  string(SUBSTRING "${replacement}" ${at} -1 source)
  set(path ${bundle}/Data/${target})
  get_filename_component(folder ${path} DIRECTORY)
  file(MAKE_DIRECTORY ${folder})
  file(REMOVE ${path})
  if(source STREQUAL "fifo")
    execute_process(COMMAND mkfifo ${path} RESULT_VARIABLE made)
  elseif(source STREQUAL "sparse-30G")
    execute_process(COMMAND truncate -s 30G ${path} RESULT_VARIABLE made)
  elseif(source STREQUAL "link-to-/dev/zero")
    file(CREATE_LINK /dev/zero ${path} SYMBOLIC RESULT made)
  elseif(source STREQUAL "missing")
    set(made 0)
  else()
    file(COPY_FILE ${FILES}/${source} ${path} RESULT made)
  endif()
  if(NOT made EQUAL 0)
    message(FATAL_ERROR "could not put ${source} in place of ${target}: ${made}")
  endif()
endforeach()

if(arguments STREQUAL "")
  set(arguments --frames 5)
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SDL_AUDIODRIVER=dummy EGL_PLATFORM=surfaceless HOME=${bundle}/home
          XDG_CONFIG_HOME=${bundle}/home/config XDG_DATA_HOME=${bundle}/home/data ${bundle}/ombra --headless ${arguments}
  WORKING_DIRECTORY ${bundle}
  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
set(output "${out}${err}")
if(NOT status STREQUAL expectedStatus)
  message(FATAL_ERROR "${CASE}: the player ended with '${status}', not ${expectedStatus}:\n${output}")
endif()
string(FIND "${output}" "${expectedText}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "${CASE}: expected \"${expectedText}\" in the player's output:\n${output}")
endif()
foreach(forbidden "Sanitizer" "runtime error:" "Segmentation fault")
  string(FIND "${output}" "${forbidden}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${CASE}: \"${forbidden}\" in the player's output:\n${output}")
  endif()
endforeach()
if(expectedStatus EQUAL 1 AND NOT CASE STREQUAL "frames-out-of-range")
  string(FIND "${output}" "   engine intialization failed" engineFailed)
  string(FIND "${output}" "   first scene load failed: " sceneFailed)
  if(engineFailed EQUAL -1 AND sceneFailed EQUAL -1)
    message(FATAL_ERROR "${CASE}: the start must fail as the shell says it:\n${output}")
  endif()
endif()
file(REMOVE_RECURSE ${bundle})
