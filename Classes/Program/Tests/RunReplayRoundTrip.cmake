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

function(expect_in output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in:\n${output}")
  endif()
endfunction()

function(run_player folder)
  set(ENV{HOME} ${folder})
  set(ENV{XDG_DATA_HOME} ${folder}/data)
  set(ENV{XDG_CONFIG_HOME} ${folder}/config)
  set(ENV{XDG_CACHE_HOME} ${folder}/cache)
  execute_process(COMMAND ${PLAYER} --headless --screen 1024x768 --data-folder ${DATA} ${ARGN}
                          --script ${WORK}/save-at-400.hs
                  WORKING_DIRECTORY ${folder} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 250)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "the game wrote to the error stream:\n${err}")
  endif()
  string(FIND "${out}" "(Filename:" reported)
  if(NOT reported EQUAL -1)
    message(FATAL_ERROR "the game reported a warning or an error:\n${out}")
  endif()
endfunction()

set(ENV{SDL_AUDIODRIVER} dummy)
set(ENV{EGL_PLATFORM} surfaceless)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/a)
file(WRITE ${WORK}/save-at-400.hs "400 background\n401 quit\n")
set(documents data/OmbraMetro/Documents)

run_player(${WORK}/a -game-map=vessmouth -game-seed=7 -game-checks -game-record=a -game-trace=a.txt)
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
run_player(${WORK}/c -game-replay=a -game-checks -game-trace=c.txt)
file(READ ${WORK}/c/c.txt replayed)
if(NOT replayed STREQUAL trace)
  message(FATAL_ERROR "the replay's trace differs:\n${replayed}\nfrom the recording's:\n${trace}")
endif()
file(SHA256 ${WORK}/a/${documents}/savedgame.dat recorded)
file(SHA256 ${WORK}/c/${documents}/savedgame.dat replayedSave)
if(NOT recorded STREQUAL replayedSave)
  message(FATAL_ERROR "the replay's save differs from the recording's")
endif()
