# A game recorded and played back to the same bytes, on the game's data
# folder (DATA) with the player PLAYER, below WORK (never the real home):
# run A plays vessmouth headless from seed 7 with its rules checked, records
# it into the action log "a" and traces it, and is sent `background` at
# refresh 400 (the game saves) and `quit` right after; run C, in a copy of
# A's folder without A's save, replays the log "a" with the same script.
# Both end with status 0 and nothing on the error stream or reported; A's
# log starts with its seed, A's trace holds the map's three stations, a
# station the spawner placed and the save; C's trace and C's save equal A's
# byte for byte, and no keyframe check failed on the way.

include(${CMAKE_CURRENT_LIST_DIR}/GamePlayerRun.cmake)

set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{EGL_PLATFORM} surfaceless)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a)
file(WRITE ${WORK}/save-at-400.hs "400 background\n401 quit\n")
set(documents data/OmbraMetro/Documents)

run_game_player(${WORK}/a ${WORK}/save-at-400.hs -game-map=vessmouth -game-seed=7 -game-checks -game-record=a
                -game-trace=a.txt)
file(STRINGS ${WORK}/a/${documents}/Replays/a.log log)
list(GET log 3 map)
list(GET log 5 first)
if(NOT map STREQUAL "vessmouth" OR NOT first MATCHES "^[0-9]+ Note:seed=7$")
  message(FATAL_ERROR "the log names ${map} and starts with \"${first}\"")
endif()
file(READ ${WORK}/a/a.txt trace)
foreach(line "station 1 1 " "station 2 2 " "station 3 4 " "station 4 " "\nsave ")
  expect_in("${trace}" "${line}")
endforeach()

file(COPY ${WORK}/a/ DESTINATION ${WORK}/c)
file(REMOVE ${WORK}/c/${documents}/savedgame.dat ${WORK}/c/${documents}/savedgame.dat.bak ${WORK}/c/a.txt)
run_game_player(${WORK}/c ${WORK}/save-at-400.hs -game-replay=a -game-checks -game-trace=c.txt)
file(READ ${WORK}/c/c.txt replayed)
if(NOT replayed STREQUAL trace)
  message(FATAL_ERROR "the replay's trace differs:\n${replayed}\nfrom the recording's:\n${trace}")
endif()
file(SHA256 ${WORK}/a/${documents}/savedgame.dat recorded)
file(SHA256 ${WORK}/c/${documents}/savedgame.dat replayedSave)
if(NOT recorded STREQUAL replayedSave)
  message(FATAL_ERROR "the replay's save differs from the recording's")
endif()
