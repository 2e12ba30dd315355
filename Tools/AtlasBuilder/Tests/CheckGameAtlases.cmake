# The game's atlases under Assets/Game/Atlases/Built are what the tool makes
# of the sprites beside them: built again here, every file must match byte
# for byte (rebuild them with the command in the message when it fails).
#   cmake -DTOOL=<ombra-atlasbuild> -DATLASES=<Assets/Game/Atlases> -DWORK=<folder> -P CheckGameAtlases.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${TOOL} --sprites ${ATLASES}/Sprites --out ${WORK} --name Sprites
                RESULT_VARIABLE status ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ombra-atlasbuild failed (${status}): ${err}")
endif()
file(GLOB built RELATIVE ${WORK} ${WORK}/*)
file(GLOB committed RELATIVE ${ATLASES}/Built ${ATLASES}/Built/*)
if(NOT built STREQUAL committed)
  message(FATAL_ERROR "the tool writes ${built}, the content holds ${committed}")
endif()
foreach(name IN LISTS built)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${WORK}/${name} ${ATLASES}/Built/${name}
                  RESULT_VARIABLE different)
  if(different)
    message(FATAL_ERROR "${name} is out of date: rebuild with ombra-atlasbuild --sprites ${ATLASES}/Sprites "
                        "--out ${ATLASES}/Built --name Sprites")
  endif()
endforeach()
