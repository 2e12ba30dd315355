# The acceptance game on the game's data folder (DATA) with the player
# PLAYER, below WORK (never the real home), headless at 1024x768: the map
# "acceptance" with its scenario "acceptance-run" from seed 7, its rules
# checked every frame, recorded into the action log "a" and traced, driven
# by the host script SCRIPT (one line drawn by touches through three
# stations, `background` and `foreground` at refresh K = 600, the quit after
# the game over). Every run ends with status 0 and nothing on the error
# stream or reported (no rule broken, no text missing).
#   MODE=full: the whole game in the language LANGUAGE (the device's
#   language list): its trace equals TRACE byte for byte (the map's four
#   stations, the spawner's on schedule, deliveries on the line, the
#   outpost's overflow and, 47 game units later, the game over with panel
#   1), and the log starts with the seed. The ended game leaves no save.
#   MODE=tosave: the game up to K only in the language LANGUAGE: its trace
#   is TRACE's up to the save, which it leaves (the other languages' run:
#   the whole game takes five times as long and the texts are its only
#   difference).
#   MODE=window: the game up to K in a window under Xvfb (XVFB_RUN): its
#   trace is TRACE's up to the save, and the frame at K is written through
#   the script's screenshot (a 1024x768 picture with the game on it).
#   MODE=resume: the game up to K only (sent `background` at K, quit right
#   after): its trace is TRACE's up to the save, its folder keeps the K
#   save. Run B, in a copy of that folder, resumes the save and is sent
#   `background` at the resumed game's first refresh: the save it writes
#   equals the K save byte for byte. Run C, in a copy without the save,
#   replays the log "a" up to K: the same trace and the same save bytes.

include(${CMAKE_CURRENT_LIST_DIR}/GamePlayerRun.cmake)

set(kRefresh 600)
# The first refresh at which the player shows a resumed game (the splash and
# the scene's loading come first, on the host's virtual clock).
set(kFirstGameRefresh 121)
set(documents data/OmbraMetro/Documents)

# A game time ("55.69932") in millionths of a unit, for whole-number sums.
function(micro_units time result)
  string(REGEX MATCH "^([0-9]+)\\.?([0-9]*)$" parts "${time}")
  string(SUBSTRING "${CMAKE_MATCH_2}000000" 0 6 fraction)
  math(EXPR value "${CMAKE_MATCH_1} * 1000000 + 1${fraction} - 1000000")
  set(${result} ${value} PARENT_SCOPE)
endfunction()

set(game -game-map=acceptance -game-script=acceptance-run -game-seed=7 -game-checks)
set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{EGL_PLATFORM} surfaceless)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a)
file(READ ${TRACE} expected)

if(MODE STREQUAL "full")
  set(ENV{LANGUAGE} ${LANGUAGE})
  run_game_player(${WORK}/a ${SCRIPT} ${game} -game-record=a -game-trace=a.txt)
  file(READ ${WORK}/a/a.txt trace)
  if(NOT trace STREQUAL expected)
    message(FATAL_ERROR "the game in \"${LANGUAGE}\" traced (a game that changes on purpose gets its new trace "
                        "in ${TRACE}):\n${trace}\ninstead of:\n${expected}")
  endif()
  # What the trace holds, beyond being the same: the game the acceptance
  # asks for.
  foreach(line "station 1 1 " "station 2 2 " "station 3 4 " "station 4 1 " "station 5 " "\ndelivery " "\noverflow 4 "
               "\nsave ")
    expect_in("${trace}" "${line}")
  endforeach()
  string(REGEX MATCH "\noverflow 4 ([0-9.]+)\n" overflow "${trace}")
  set(started ${CMAKE_MATCH_1})
  string(REGEX MATCH "\ngameover 4 ([0-9.]+) panel 1\n$" over "${trace}")
  if(NOT over)
    message(FATAL_ERROR "the trace does not end with the outpost's game over and panel 1:\n${trace}")
  endif()
  micro_units(${CMAKE_MATCH_1} ended)
  micro_units(${started} began)
  math(EXPR units "${ended} - ${began}")
  if(units LESS 47000000)
    message(FATAL_ERROR "the game ended ${units} millionths of a game unit after the overflow started")
  endif()
  file(STRINGS ${WORK}/a/${documents}/Replays/a.log log)
  list(GET log 3 map)
  list(GET log 5 first)
  if(NOT map STREQUAL "acceptance" OR NOT first MATCHES "^[0-9]+ Note:seed=7$")
    message(FATAL_ERROR "the log names ${map} and starts with \"${first}\"")
  endif()
  if(EXISTS ${WORK}/a/${documents}/savedgame.dat)
    message(FATAL_ERROR "the ended game left a save to resume")
  endif()
  return()
endif()

# Up to K: the script's lines before K, then `background` at K and the quit
# (in the window, the frame before it as a picture).
set(picture "")
if(MODE STREQUAL "tosave")
  set(ENV{LANGUAGE} ${LANGUAGE})
elseif(MODE STREQUAL "window")
  set(GAME_PLAYER_WINDOW ON)
  math(EXPR beforeK "${kRefresh} - 1")
  set(picture "${beforeK} screenshot ${WORK}/a/at-k.png\n")
endif()
file(STRINGS ${SCRIPT} lines)
set(toK "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([0-9]+) " AND CMAKE_MATCH_1 LESS kRefresh)
    string(APPEND toK "${line}\n")
  endif()
endforeach()
math(EXPR afterK "${kRefresh} + 1")
file(WRITE ${WORK}/to-k.hs "${toK}${picture}${kRefresh} background\n${afterK} quit\n")
run_game_player(${WORK}/a ${WORK}/to-k.hs ${game} -game-record=a -game-trace=a.txt)
file(READ ${WORK}/a/a.txt trace)
string(FIND "${expected}" "\nsave " saveAt)
math(EXPR lineStart "${saveAt} + 1")
string(SUBSTRING "${expected}" ${lineStart} -1 afterNewline)
string(FIND "${afterNewline}" "\n" lineEnd)
math(EXPR untilLength "${saveAt} + ${lineEnd} + 2")
string(SUBSTRING "${expected}" 0 ${untilLength} untilSave)
string(FIND "${trace}" "${untilSave}" at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "the game up to K traced:\n${trace}\ninstead of the whole game's start:\n${untilSave}")
endif()
set(saved ${WORK}/a/${documents}/savedgame.dat)
if(NOT EXISTS ${saved})
  message(FATAL_ERROR "the game up to K left no save")
endif()
file(SHA256 ${saved} kSave)
if(MODE STREQUAL "tosave")
  return()
endif()
if(MODE STREQUAL "window")
  # A PNG of the window's 1024x768 pixels (its header's width and height),
  # with the map, its stations and the line on it (a plain frame packs into
  # a few kilobytes).
  set(png ${WORK}/a/at-k.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "the window's frame at K was not written")
  endif()
  file(READ ${png} header HEX OFFSET 16 LIMIT 8)
  file(SIZE ${png} pngBytes)
  if(NOT header STREQUAL "0000040000000300" OR pngBytes LESS 50000)
    message(FATAL_ERROR "the window's frame at K is not a 1024x768 picture of the game (${header}, ${pngBytes} bytes)")
  endif()
  return()
endif()

# Run B. The resumed game's first refresh comes after the splash and the
# scene's loading (kFirstGameRefresh on the reference machine); where the
# loading took longer there is no game yet to send to the background, and
# the run is made again 10 refreshes later.
set(resumed "")
foreach(step RANGE 0 12)
  math(EXPR refresh "${kFirstGameRefresh} + 10 * ${step}")
  math(EXPR quitB "${refresh} + 1")
  file(REMOVE_RECURSE ${WORK}/b)
  file(COPY ${WORK}/a/ DESTINATION ${WORK}/b)
  file(REMOVE ${WORK}/b/a.txt)
  file(WRITE ${WORK}/resume.hs "${refresh} background\n${quitB} quit\n")
  run_game_player(${WORK}/b ${WORK}/resume.hs -game-trace=b.txt)
  if(EXISTS ${WORK}/b/b.txt)
    file(READ ${WORK}/b/b.txt resumed)
    break()
  endif()
endforeach()
string(REGEX MATCH "\nsave ([0-9.]+)\n" kLine "${untilSave}")
expect_in("${resumed}" "resume ${CMAKE_MATCH_1}\n")
expect_in("${resumed}" "\nsave ${CMAKE_MATCH_1}\n")
file(SHA256 ${WORK}/b/${documents}/savedgame.dat resumedSave)
if(NOT resumedSave STREQUAL kSave)
  message(FATAL_ERROR "the resumed game's save (sent to the background at refresh ${refresh}) differs from the "
                      "one it resumed:\n${resumed}")
endif()

# Run C.
file(COPY ${WORK}/a/ DESTINATION ${WORK}/c)
file(REMOVE ${WORK}/c/${documents}/savedgame.dat ${WORK}/c/${documents}/savedgame.dat.bak ${WORK}/c/a.txt)
run_game_player(${WORK}/c ${WORK}/to-k.hs -game-replay=a -game-checks -game-trace=c.txt)
file(READ ${WORK}/c/c.txt replayed)
if(NOT replayed STREQUAL trace)
  message(FATAL_ERROR "the replay's trace differs:\n${replayed}\nfrom the recording's:\n${trace}")
endif()
file(SHA256 ${WORK}/c/${documents}/savedgame.dat replayedSave)
if(NOT replayedSave STREQUAL kSave)
  message(FATAL_ERROR "the replay's save differs from the recording's")
endif()
