# A normal launch of the game, headless on the player's own data folder: the
# menu's intro, its Play pressed by a script (a new player's Play opens the
# first game) and some hundred frames of that game; then a second launch,
# which resumes the game the first one saved when it ended. Each run ends
# with 0 after its frames, writes nothing to the error stream, and its log
# holds no line of an error or a warning: every line of it is one the run
# printed on standard output (the player sends errors, assertions and
# warnings to the error stream, and the log gets every line of both), and
# none holds an engine report's place ("(Filename: ...", "(Error: ...") or a
# word of one. The second launch prints its start-up timings: the first
# frame of the first scene (the game's menu or game, after the engine's
# splash) ends after the engine's first frame.
#   -DPLAYER=<ombra> -DWORK=<folder>
# The player's per-user folders (its log among them) go below WORK, never to
# the real home.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/GamePlayerRun.cmake)
fresh_player_home(${WORK})
set(log ${WORK}/data/OmbraMetro/Logs/Player.log)
set(save ${WORK}/data/OmbraMetro/Documents/savedgame.dat)

# The words that mark a line of a report, in lower case.
set(report_words "error" "warning" "fail" "missing" "cannot" "could not" "invalid" "exception" "assert" "damaged"
                 "(filename:")

function(expect_clean_run name frames)
  execute_process(COMMAND ${PLAYER} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 250)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: the player ended with ${status}:\n${out}\n${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "${name}: the player wrote to the error stream:\n${err}")
  endif()
  string(REGEX MATCH "-> frames: ([0-9]+)" found "${out}")
  if(NOT found OR CMAKE_MATCH_1 LESS ${frames})
    message(FATAL_ERROR "${name}: expected at least ${frames} frames:\n${out}")
  endif()
  if(NOT EXISTS ${log})
    message(FATAL_ERROR "${name}: the player wrote no log at ${log}")
  endif()
  file(STRINGS ${log} lines)
  foreach(line IN LISTS lines)
    # The host's lines are stamped in the log alone.
    string(REGEX REPLACE "^[0-9-]+ [0-9:.]+ [^ ]+\\[[0-9]+\\] " "" unstamped "${line}")
    string(FIND "${out}" "${unstamped}" printed)
    if(printed EQUAL -1)
      file(READ ${log} whole)
      message(FATAL_ERROR "${name}: a line of the log went to the error stream:\n  ${line}\nThe whole log:\n${whole}")
    endif()
    string(TOLOWER "${line}" lower)
    foreach(word IN LISTS report_words)
      string(FIND "${lower}" "${word}" at)
      if(NOT at EQUAL -1)
        file(READ ${log} whole)
        message(FATAL_ERROR "${name}: a line of the log reads as an error or a warning (\"${word}\"):\n"
                            "  ${line}\nThe whole log:\n${whole}")
      endif()
    endforeach()
  endforeach()
  set(out "${out}" PARENT_SCOPE)
endfunction()

file(WRITE ${WORK}/menu.hs "1000 touch 1 began 490 523\n1005 touch 1 ended 490 523\n")
expect_clean_run("the launch through the menu into a game" 1600 --headless --screen 1024x768 --script
                 ${WORK}/menu.hs --frames 1600)
# The game ran: it was saved when the player ended.
if(NOT EXISTS ${save})
  message(FATAL_ERROR "the menu's Play opened no game: nothing was saved at ${save}")
endif()
expect_clean_run("the launch that resumes the game" 400 --headless --screen 1024x768 --frames 400 -startup-timings)
string(REGEX MATCH "[0-9.]+ +([0-9.]+)  first frame\n" engine "${out}")
set(engine_ms ${CMAKE_MATCH_1})
string(REGEX MATCH "[0-9.]+ +([0-9.]+)  first frame of the first scene\n" scene "${out}")
set(scene_ms ${CMAKE_MATCH_1})
if(NOT engine OR NOT scene OR NOT scene_ms GREATER engine_ms)
  message(FATAL_ERROR "expected the first scene's first frame after the engine's first frame:\n${out}")
endif()
