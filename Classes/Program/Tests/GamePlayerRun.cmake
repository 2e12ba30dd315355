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

function(expect_in output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in:\n${output}")
  endif()
endfunction()

function(run_game_player folder script)
  set(ENV{HOME} ${folder})
  set(ENV{XDG_DATA_HOME} ${folder}/data)
  set(ENV{XDG_CONFIG_HOME} ${folder}/config)
  set(ENV{XDG_CACHE_HOME} ${folder}/cache)
  execute_process(COMMAND ${PLAYER} --headless --screen 1024x768@0.25 --frames 100000 --data-folder ${DATA} ${ARGN}
                          --script ${script}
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
