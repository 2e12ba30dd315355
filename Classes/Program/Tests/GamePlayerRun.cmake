# What the scripts that run the player program share (included by them):
#   expect_in(output text): fails the test unless `text` is in `output`.
#   run_game_player(folder script args...): the player PLAYER headless at
#   1024x768 on the data folder DATA with the host script `script` and the
#   arguments, its per-user folders below `folder` (never the real home),
#   run in `folder`; fails the test unless it ends with status 0 and writes
#   nothing to the error stream and reports no warning or error.
#   The runs check traces, logs and saved bytes, never pictures: the screen's
#   1024x768 points are drawn at a quarter of their pixels (a full-size frame
#   on the software rasteriser cost ten times the game's own work), and the
#   frames follow one another without waiting for the clock (`--frames`
#   only bounds the run; the script's quit ends it). The game sees the same
#   points and the same virtual clock either way.

#   fresh_player_home(folder): an empty folder whose per-user folders the
#   player's runs take for their home (never the real one), headless without
#   a display or a sound device, and without the environment's data folder
#   or schedule address.
function(fresh_player_home folder)
  file(REMOVE_RECURSE ${folder})
  file(MAKE_DIRECTORY ${folder})
  set(ENV{HOME} ${folder})
  set(ENV{XDG_DATA_HOME} ${folder}/data)
  set(ENV{XDG_CONFIG_HOME} ${folder}/config)
  set(ENV{XDG_CACHE_HOME} ${folder}/cache)
  set(ENV{EGL_PLATFORM} surfaceless)
  set(ENV{SDL_AUDIODRIVER} dummy)
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  unset(ENV{OMBRA_DATA_FOLDER})
  unset(ENV{OMBRA_SCHEDULE_URL})
endfunction()

function(expect_in output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in:\n${output}")
  endif()
endfunction()

#   With GAME_PLAYER_WINDOW set, the run is in a window of its own X server
#   instead (XVFB_RUN, Debian's xvfb-run): the SDL window at 1024x768 pixels
#   with the sound mixed in lockstep with the frames, as headless, so the
#   game is the one a headless run plays.
function(run_game_player folder script)
  if(GAME_PLAYER_WINDOW)
    unset(ENV{EGL_PLATFORM})
    set(launch ${XVFB_RUN} -a -s "-screen 0 1280x1024x24 -noreset" ${PLAYER} --screen 1024x768 -audio-output=lockstep)
  else()
    set(launch ${PLAYER} --headless --screen 1024x768@0.25)
  endif()
  set(ENV{HOME} ${folder})
  set(ENV{XDG_DATA_HOME} ${folder}/data)
  set(ENV{XDG_CONFIG_HOME} ${folder}/config)
  set(ENV{XDG_CACHE_HOME} ${folder}/cache)
  execute_process(COMMAND ${launch} --frames 100000 --data-folder ${DATA} ${ARGN} --script ${script}
                  WORKING_DIRECTORY ${folder} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 400)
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
