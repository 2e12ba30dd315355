# The global managers of a data folder whose first scene runs the game's
# scripts: the project's (Assets/Project/GlobalGameManagers.json) with the
# game's assembly opened by the script manager, which lists the scripts of a
# script list, and those scripts' assets added to the objects. Written as
# content under the generated folder, so it never falls behind the project's.
#   cmake -DMANAGERS=<GlobalGameManagers.json> -DSCRIPTS=<Scripts.json> -DOUT=<file> [-DNO_SPLASH=ON]
#         [-DSCENE_NAMES=<name>,<name>...] -P DemoGlobalManagers.cmake
# NO_SPLASH turns the start-up splash off (it holds the sound back while it
# shows, so a folder whose first seconds are measured goes without it).
# SCENE_NAMES lists the build settings' scenes in build-index order, for a
# folder of several scenes (by default the project's one).
# The script list: {"scripts": [{"name": ..., "pathID": ..., "class": ...,
# "executionOrder": ...}, ...]}, classes of the namespace "Game" in "Game.dll".
file(READ ${MANAGERS} managers)
file(READ ${SCRIPTS} scripts)
string(JSON count LENGTH "${scripts}" scripts)
math(EXPR last "${count} - 1")
set(refs "")
set(assets "")
foreach(i RANGE ${last})
  string(JSON name GET "${scripts}" scripts ${i} name)
  string(JSON path_id GET "${scripts}" scripts ${i} pathID)
  string(JSON class_name GET "${scripts}" scripts ${i} class)
  string(JSON order GET "${scripts}" scripts ${i} executionOrder)
  if(NOT refs STREQUAL "")
    string(APPEND refs ", ")
  endif()
  string(APPEND refs "{\"ref\": \"${name}\"}")
  set(hash "")
  foreach(b RANGE 15)
    if(b GREATER 0)
      string(APPEND hash ", ")
    endif()
    string(APPEND hash "\"bytes[${b}]\": 0")
  endforeach()
  string(APPEND assets "    {\"name\": \"${name}\", \"class\": \"QuarnScript\", \"pathID\": ${path_id}, \"fields\": {
      \"m_Name\": \"${class_name}\", \"m_ExecutionOrder\": ${order}, \"m_PropertiesHash\": {${hash}},
      \"m_ClassName\": \"${class_name}\", \"m_Namespace\": \"Game\", \"m_AssemblyName\": \"Game.dll\",
      \"m_IsEditorScript\": false}},\n")
endforeach()

function(replace_once from to)
  string(FIND "${managers}" "${from}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "${MANAGERS} holds no ${from}")
  endif()
  string(REPLACE "${from}" "${to}" replaced "${managers}")
  set(managers "${replaced}" PARENT_SCOPE)
endfunction()
replace_once("\"m_Scripts\": []" "\"m_Scripts\": [${refs}]")
replace_once("\"OmbraEngine.dll\"" "\"OmbraEngine.dll\", \"Game.dll\"")
replace_once("\"objects\": [" "\"objects\": [\n${assets}")
if(SCENE_NAMES)
  string(REPLACE "," ";" scene_names "${SCENE_NAMES}")
  set(listed "")
  foreach(scene IN LISTS scene_names)
    if(NOT listed STREQUAL "")
      string(APPEND listed ", ")
    endif()
    string(APPEND listed "\"Assets/Scenes/${scene}.ombra\"")
  endforeach()
  replace_once("\"Assets/Scenes/Main.ombra\"" "${listed}")
endif()
if(NO_SPLASH)
  replace_once("\"m_ShowOmbraSplashScreen\": true" "\"m_ShowOmbraSplashScreen\": false")
endif()
# Only a changed file is written: the data built from it stays up to date.
file(WRITE ${OUT}.new "${managers}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
