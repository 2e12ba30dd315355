# Runs the player program and checks what it prints and how it ends.
#   -DPLAYER=<ombra> -DMODE=<mode> -DWORK=<folder>
# headless: 120 frames without a display on the OpenGL ES device, with no
# warning or error on the data built from Assets/, and every line in the log
# file; noegl: 30 frames without any EGL driver, on the null device; window:
# 60 frames in a window under Xvfb on the OpenGL ES device, with its icon
# (skipped with a message where xvfb-run is missing, failed on CI); nodata:
# no data folder beside the program, so the engine start must fail cleanly,
# its reasons on the error stream and in the log; commandline: help, version
# and mistakes (unknown switches, an unwritable log file) end the player
# before anything starts; paced: headless without a frame count keeps to
# real time at a low rate and ends on SIGINT with the whole life cycle;
# paths: every path option is read against the folder the player runs in;
# display: a display that is named but cannot be opened is one line, and the
# run goes on headless; hint: the command the missing-data hint prints
# builds a data folder the player starts on; audio: the mix of a headless
# run written as a WAV file, 2 s for 60 frames, the same in two runs;
# firstsound: the player's first sound, a scene of its own (Tests/Data/FirstSound,
# built here with BUILDER from ASSETS, the managed metadata METADATA copied in)
# whose audio source plays the SineTone script's 440 Hz sine: the WAV of a
# headless run measured with sox (frequency, level, peak) and as long as the
# DSP clock the output closed at, the same in two runs; then the same scene
# on the SDL output with the dummy driver, ending cleanly without a report.
# gamemap: the game's data folder (DATA, Assets/Game/Play) opened on a map by
# its command line, "-game-map=vessmouth" with its rules checked every frame
# ("-game-checks"), 600 frames headless: status 0 and nothing on the error
# stream; then an unknown map id: one error line naming
# it, and the run goes on as usual to its last frame.
# gamemenu: the game's data folder without options: the main menu's intro
# page, its Play pressed by a script (a new player's Play opens the first
# game), 1800 frames with the mix written as a WAV file: status 0, no
# report, and the menu's and the game's sound in the mix.
# The player's per-user folders (its log among them) go below WORK, never to
# the real home.

include(${CMAKE_CURRENT_LIST_DIR}/GamePlayerRun.cmake)

function(expect_frames output minimum)
  string(REGEX MATCH "-> frames: ([0-9]+)" found "${output}")
  if(NOT found OR CMAKE_MATCH_1 LESS ${minimum})
    message(FATAL_ERROR "expected at least ${minimum} frames:\n${output}")
  endif()
endfunction()

set(ENV{SDL_AUDIODRIVER} dummy)
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK})
set(ENV{HOME} ${WORK})
set(ENV{XDG_DATA_HOME} ${WORK}/data)
set(ENV{XDG_CONFIG_HOME} ${WORK}/config)
set(ENV{XDG_CACHE_HOME} ${WORK}/cache)
if(MODE STREQUAL "headless")
  set(ENV{EGL_PLATFORM} surfaceless)
  execute_process(COMMAND ${PLAYER} --headless --frames 120 RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  expect_in("${out}" "-> applicationDidFinishLaunching()")
  expect_in("${out}" "-> applicationDidBecomeActive()")
  expect_in("${out}" "-> applicationWillTerminate()")
  expect_in("${out}" "OPENGL LOG: Creating OpenGL ES")
  expect_frames("${out}" 120)
  # One stream, each line once, and the same lines in the log file.
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "the player wrote to the error stream:\n${err}")
  endif()
  string(REGEX MATCHALL "-> applicationDidBecomeActive\\(\\)" active "${out}")
  list(LENGTH active activeLines)
  if(NOT activeLines EQUAL 1)
    message(FATAL_ERROR "a line printed ${activeLines} times:\n${out}")
  endif()
  file(READ ${WORK}/data/OmbraMetro/Logs/Player.log log)
  expect_in("${log}" "-> applicationDidBecomeActive()")
  expect_in("${log}" "-> registered managed modules 0x")
  # The run's last lines too.
  string(REGEX MATCH "-> frames: [0-9]+\n" lastLine "${out}")
  expect_in("${log}" "${lastLine}")
  foreach(noise "Player data archive not found" "quarn error" "(Filename:  Line:")
    string(FIND "${out}" "${noise}" at)
    if(NOT at EQUAL -1)
      message(FATAL_ERROR "a normal run printed \"${noise}\":\n${out}")
    endif()
  endforeach()
  # The built data boots without a warning or an error: reports of those
  # modes print the place they come from.
  string(FIND "${out}${err}" "(Filename:" reported)
  if(NOT reported EQUAL -1)
    message(FATAL_ERROR "the player reported a warning or an error on the built data:\n${out}\n${err}")
  endif()
elseif(MODE STREQUAL "gamemap")
  set(ENV{EGL_PLATFORM} surfaceless)
  # (Small frames, as in the menu's run below: only lines are checked.)
  execute_process(COMMAND ${PLAYER} --headless --data-folder ${DATA} --screen 1024x768@0.25 -game-map=vessmouth
                          -game-checks --frames 600
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 250)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  if(NOT err STREQUAL "")
    message(FATAL_ERROR "the game wrote to the error stream:\n${err}")
  endif()
  expect_frames("${out}" 600)
  string(FIND "${out}" "(Filename:" reported)
  if(NOT reported EQUAL -1)
    message(FATAL_ERROR "the game reported a warning or an error:\n${out}")
  endif()
  execute_process(COMMAND ${PLAYER} --headless --data-folder ${DATA} --screen 1024x768@0.25 -game-map=atlantis
                          --frames 400
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 250)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status} on an unknown map:\n${out}\n${err}")
  endif()
  expect_in("${err}" "-game-map: no map has the id 'atlantis'; the game starts as usual.")
  string(REGEX MATCHALL "game-map" mentions "${err}")
  list(LENGTH mentions mentionCount)
  if(NOT mentionCount EQUAL 1)
    message(FATAL_ERROR "expected one error line for the unknown map:\n${err}")
  endif()
  expect_frames("${out}" 400)
elseif(MODE STREQUAL "gamemenu")
  set(ENV{EGL_PLATFORM} surfaceless)
  file(WRITE ${WORK}/menu.hs "1000 touch 1 began 490 523\n1005 touch 1 ended 490 523\n")
  # (The screen's points drawn at a quarter of their pixels: the run checks
  # lines and sound, and full-size frames on the software rasteriser were
  # most of its time.)
  execute_process(COMMAND ${PLAYER} --headless --data-folder ${DATA} --screen 1024x768@0.25 --script ${WORK}/menu.hs
                          --frames 1800 -audio-output=wav:${WORK}/mix.wav
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 250)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  string(FIND "${out}" "(Filename:" reported)
  if(NOT err STREQUAL "" OR NOT reported EQUAL -1)
    message(FATAL_ERROR "the menu or the game reported a warning or an error:\n${out}\n${err}")
  endif()
  expect_frames("${out}" 1800)
  # The last ten seconds of the mix (16-bit stereo at the output's rate):
  # the game's music is heard there.
  file(SIZE ${WORK}/mix.wav bytes)
  math(EXPR tail "${bytes} - 800000")
  if(tail LESS 44)
    message(FATAL_ERROR "the mix is too short: ${bytes} bytes")
  endif()
  file(READ ${WORK}/mix.wav heard HEX OFFSET ${tail})
  string(REGEX REPLACE "0" "" loud "${heard}")
  string(LENGTH "${loud}" loudDigits)
  if(loudDigits LESS 100000)
    message(FATAL_ERROR "the game's mix is silent at its end (${loudDigits} non-zero digits)")
  endif()
elseif(MODE STREQUAL "noegl")
  # EGL without any vendor library: no context can be made, and the frames
  # still run on the null device.
  set(ENV{EGL_PLATFORM} surfaceless)
  set(ENV{__EGL_VENDOR_LIBRARY_FILENAMES} /nonexistent/egl-vendor.json)
  execute_process(COMMAND ${PLAYER} --headless --frames 30 RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  expect_in("${err}" "No OpenGL ES device could be created: running on the null graphics device, nothing is drawn")
  expect_in("${out}" "-> applicationWillTerminate()")
  expect_frames("${out}" 30)
elseif(MODE STREQUAL "window")
  find_program(XVFB_RUN xvfb-run)
  if(NOT XVFB_RUN)
    set(PROGRAM xvfb-run)
    set(PACKAGE xvfb)
    include(${CMAKE_CURRENT_LIST_DIR}/../../../cmake/MissingProgram.cmake)
    return()
  endif()
  # The window's context comes from EGL on the X display, not surfaceless.
  unset(ENV{EGL_PLATFORM})
  execute_process(COMMAND ${XVFB_RUN} -a ${PLAYER} --frames 60 RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  string(FIND "${out}${err}" "running headless" fellBack)
  if(NOT fellBack EQUAL -1)
    message(FATAL_ERROR "the player did not open its window:\n${out}\n${err}")
  endif()
  string(FIND "${out}${err}" "no window icon" noIcon)
  if(NOT noIcon EQUAL -1)
    message(FATAL_ERROR "the window has no icon:\n${out}\n${err}")
  endif()
  expect_in("${out}" "-> applicationWillTerminate()")
  expect_in("${out}" "OPENGL LOG: Creating OpenGL ES")
  expect_frames("${out}" 60)
elseif(MODE STREQUAL "nodata")
  set(ENV{EGL_PLATFORM} surfaceless)
  execute_process(COMMAND ${PLAYER} --headless --frames 120 RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "without data the player must end with 1, not ${status}:\n${out}\n${err}")
  endif()
  expect_in("${out}" "-> applicationDidFinishLaunching()")
  # The failure and its reasons are errors: on the error stream, and in the log.
  file(READ ${WORK}/data/OmbraMetro/Logs/Player.log log)
  foreach(stream err log)
    expect_in("${${stream}}" "No GlobalGameManagers file was found at")
    expect_in("${${stream}}" "   engine intialization failed\n")
    expect_in("${${stream}}" "   No player data in ")
  endforeach()
  string(FIND "${out}" "engine intialization failed" onOut)
  if(NOT onOut EQUAL -1)
    message(FATAL_ERROR "the failure went to the standard output:\n${out}")
  endif()
elseif(MODE STREQUAL "commandline")
  # (arguments; exit code; text expected in the output, then in the errors;
  # "-" for none)
  set(cases
      "--help|0|--frames|-"
      "-h|0|--data-folder|-"
      "--version|0|ombra |-"
      "--bogus|2|-|ombra: unknown option '--bogus'"
      "--headless,--frames,x|2|-|--frames needs a whole number of frames"
      "--headless,-gfx-api,bogus|2|-|unknown value 'bogus' (accepted: gles2, gles3, gles31, metal)"
      "--headless,-gfx-api=vulkan|2|-|accepted: gles2, gles3, gles31, metal"
      "-help|0|-force-gfx-mt|-"
      "-version|0|ombra |-"
      "--headless,-frobnicate|2|-|ombra: unknown option '-frobnicate'"
      "--headless,-frames,3|2|-|ombra: unknown option '-frames'"
      "--headless,-GFX-API,bogus|2|-|unknown value 'bogus'"
      "--headless,--frames,3,--log-file,${WORK}/a-file/Player.log|2|-|ombra: cannot write the log file '${WORK}/a-file/Player.log': Not a directory")
  file(WRITE ${WORK}/a-file "")
  foreach(entry IN LISTS cases)
    string(REPLACE "|" ";" fields "${entry}")
    list(GET fields 0 arguments)
    list(GET fields 1 expected)
    list(GET fields 2 inOut)
    list(GET fields 3 inErr)
    string(REPLACE "," ";" arguments "${arguments}")
    string(REGEX REPLACE "^-$" "" inOut "${inOut}")
    string(REGEX REPLACE "^-$" "" inErr "${inErr}")
    execute_process(COMMAND ${PLAYER} ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 30)
    if(NOT status EQUAL expected)
      message(FATAL_ERROR "ombra ${arguments} ended with ${status}, not ${expected}:\n${out}\n${err}")
    endif()
    expect_in("${out}" "${inOut}")
    expect_in("${err}" "${inErr}")
    # Nothing started.
    foreach(started "-> frames:" "applicationDidFinishLaunching")
      string(FIND "${out}" "${started}" at)
      if(NOT at EQUAL -1)
        message(FATAL_ERROR "ombra ${arguments} started the player:\n${out}")
      endif()
    endforeach()
  endforeach()
  # -gfx-api=gles2 is read like -gfx-api gles2: the device is the ES 2 one.
  set(ENV{EGL_PLATFORM} surfaceless)
  execute_process(COMMAND ${PLAYER} --headless --frames 3 -gfx-api=gles2 RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  expect_in("${out}" "OPENGL LOG: Creating OpenGL ES 2.0 graphics device")
  # The data folder from the option or the environment; without data there,
  # the failure says how the data is built.
  foreach(how "--data-folder;${WORK}/no-data" "ENV")
    set(arguments --headless --frames 3)
    if(how STREQUAL "ENV")
      set(ENV{OMBRA_DATA_FOLDER} ${WORK}/no-data)
    else()
      list(APPEND arguments ${how})
    endif()
    execute_process(COMMAND ${PLAYER} ${arguments} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                    TIMEOUT 100)
    unset(ENV{OMBRA_DATA_FOLDER})
    if(NOT status EQUAL 1)
      message(FATAL_ERROR "without data (${how}) the player must end with 1, not ${status}:\n${out}\n${err}")
    endif()
    expect_in("${err}" "No player data in ${WORK}/no-data. ./Tools/play.sh builds the player's own")
  endforeach()
  # Switches are matched regardless of letter case, as the engine reads them.
  execute_process(COMMAND ${PLAYER} --headless --frames 3 -GFX-API gles2 RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  expect_in("${out}" "OPENGL LOG: Creating OpenGL ES 2.0 graphics device")
elseif(MODE STREQUAL "paced")
  # Unpaced, a headless second is thousands of frames; paced, about sixty.
  set(ENV{EGL_PLATFORM} surfaceless)
  unset(ENV{DISPLAY})
  unset(ENV{WAYLAND_DISPLAY})
  unset(ENV{SDL_VIDEODRIVER})
  execute_process(COMMAND timeout --preserve-status -s INT 2 ${PLAYER} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "SIGINT must end the headless run with 0, not ${status}:\n${out}\n${err}")
  endif()
  expect_in("${out}" "no display: running headless")
  expect_in("${out}" "-> applicationWillTerminate()")
  # Nobody watches: a low refresh rate, far below 60 a second (the three
  # frames outside the display link come on top).
  string(REGEX MATCH "-> frames: ([0-9]+)" found "${out}")
  if(NOT found OR CMAKE_MATCH_1 GREATER 30)
    message(FATAL_ERROR "a headless run at a high rate (${CMAKE_MATCH_1} frames in 2 seconds):\n${out}")
  endif()
  # --realtime paces a run with a frame count too: 150 frames last at least
  # two and a half seconds of real time (unpaced they take a fraction of
  # that), at the refresh rate of a watched run.
  string(TIMESTAMP before "%s")
  execute_process(COMMAND ${PLAYER} --headless --realtime --frames 150 -audio-output=nosound RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  string(TIMESTAMP after "%s")
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the real-time run ended with ${status}:\n${out}\n${err}")
  endif()
  expect_frames("${out}" 153)
  math(EXPR seconds "${after} - ${before}")
  if(seconds LESS 2)
    message(FATAL_ERROR "150 frames with --realtime took ${seconds} s, not two and a half:\n${out}")
  endif()
elseif(MODE STREQUAL "paths")
  # The player started in another folder, every path option relative to it:
  # the script and the data folder are read from there, the screenshot and
  # the log written there (not into the data folder).
  set(ENV{EGL_PLATFORM} surfaceless)
  get_filename_component(bundle ${PLAYER} DIRECTORY)
  set(elsewhere ${WORK}/elsewhere)
  file(MAKE_DIRECTORY ${elsewhere})
  file(RELATIVE_PATH data ${elsewhere} ${bundle}/Data)
  file(WRITE ${elsewhere}/input.txt "5 memory-warning\n")
  execute_process(COMMAND ${PLAYER} --headless --frames 20 --screen 160x120 --script input.txt
                          --screenshot paths-test.png --log-file paths-test/run.log --data-folder ${data}
                  WORKING_DIRECTORY ${elsewhere} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  expect_in("${out}" "-> applicationDidReceiveMemoryWarning()")
  foreach(file paths-test.png paths-test/run.log)
    if(NOT EXISTS ${elsewhere}/${file})
      message(FATAL_ERROR "${file} was not written where the player ran:\n${out}\n${err}")
    endif()
  endforeach()
  file(READ ${elsewhere}/paths-test.png signature LIMIT 4 HEX)
  if(NOT signature STREQUAL "89504e47")
    message(FATAL_ERROR "paths-test.png is not a PNG file")
  endif()
  foreach(misplaced ${bundle}/Data/paths-test.png ${bundle}/Data/paths-test)
    if(EXISTS ${misplaced})
      message(FATAL_ERROR "the player wrote ${misplaced}")
    endif()
  endforeach()
elseif(MODE STREQUAL "display")
  # A display that is named and not there (no server has this number).
  unset(ENV{EGL_PLATFORM})
  unset(ENV{WAYLAND_DISPLAY})
  unset(ENV{SDL_VIDEODRIVER})
  set(ENV{DISPLAY} ":65531")
  set(ENV{XDG_RUNTIME_DIR} ${WORK}/no-runtime-dir)
  execute_process(COMMAND timeout --preserve-status -s INT 3 ${PLAYER} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "SIGINT must end the headless run with 0, not ${status}:\n${out}\n${err}")
  endif()
  if(NOT err STREQUAL "cannot open display ':65531': running headless\n")
    message(FATAL_ERROR "expected one line on the error stream:\n${err}")
  endif()
  expect_in("${out}" "OPENGL LOG: Creating OpenGL ES")
  expect_in("${out}" "-> applicationWillTerminate()")
elseif(MODE STREQUAL "hint")
  # Without data the player prints a command that builds it; run as printed,
  # it builds a folder the player starts on.
  set(ENV{EGL_PLATFORM} surfaceless)
  set(data ${WORK}/built)
  execute_process(COMMAND ${PLAYER} --headless --frames 3 --data-folder ${data} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 1)
    message(FATAL_ERROR "without data the player must end with 1, not ${status}:\n${out}\n${err}")
  endif()
  string(REGEX MATCH "to build this folder, run:\n   ([^\n]+)\n" found "${err}")
  if(NOT found)
    message(FATAL_ERROR "no command in the hint:\n${err}")
  endif()
  execute_process(COMMAND sh -c "${CMAKE_MATCH_1}" WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status
                  OUTPUT_VARIABLE built ERROR_VARIABLE errors TIMEOUT 300)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the hint's command failed (${status}): ${CMAKE_MATCH_1}\n${built}\n${errors}")
  endif()
  execute_process(COMMAND ${PLAYER} --headless --frames 3 --data-folder ${data} RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the player on the built folder ended with ${status}:\n${out}\n${err}")
  endif()
  expect_frames("${out}" 3)
  # A passing run leaves no second data folder in the build folder (a failing
  # one keeps it to look at).
  file(REMOVE_RECURSE ${data})
elseif(MODE STREQUAL "audio")
  # The mix of a headless run written by the WAV output (OMBRA_AUDIO_OUTPUT)
  # at the pace of the frames' clock: 60 ticks of the 30 Hz display link are
  # 2 s, at the project's 24000 Hz, 16-bit stereo, the same in every run.
  set(ENV{EGL_PLATFORM} surfaceless)
  set(ENV{OMBRA_AUDIO_OUTPUT} "wav:${WORK}/mix.wav")
  foreach(run first second)
    execute_process(COMMAND ${PLAYER} --headless --frames 60 RESULT_VARIABLE status OUTPUT_VARIABLE out
                    ERROR_VARIABLE err TIMEOUT 100)
    if(NOT status EQUAL 0 OR NOT err STREQUAL "")
      message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
    endif()
    file(SHA256 ${WORK}/mix.wav ${run})
  endforeach()
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "two runs wrote different mixes")
  endif()
  file(READ ${WORK}/mix.wav header LIMIT 44 HEX)
  # RIFF, WAVE, PCM, 2 channels, 24000 Hz (0x5dc0), 16 bits, then the data size.
  string(REGEX MATCH "^52494646........57415645666d7420100000000100(....)(........)........(....)(....)64617461(..)(..)(..)(..)$"
         fields "${header}")
  if(NOT fields OR NOT CMAKE_MATCH_1 STREQUAL "0200" OR NOT CMAKE_MATCH_2 STREQUAL "c05d0000"
     OR NOT CMAKE_MATCH_4 STREQUAL "1000")
    message(FATAL_ERROR "not a 24000 Hz 16-bit stereo WAV file: ${header}")
  endif()
  math(EXPR bytes "0x${CMAKE_MATCH_8}${CMAKE_MATCH_7}${CMAKE_MATCH_6}${CMAKE_MATCH_5}")
  math(EXPR seconds1000 "${bytes} * 1000 / (24000 * 4)")
  if(seconds1000 LESS 2000 OR seconds1000 GREATER 2100)
    message(FATAL_ERROR "the mix lasts ${seconds1000} ms, not about 2 s")
  endif()
elseif(MODE STREQUAL "firstsound")
  set(ENV{EGL_PLATFORM} surfaceless)
  # The scene's data folder: the project's managers with the tone's script,
  # the default resources, and the scene.
  set(assets ${WORK}/assets)
  file(MAKE_DIRECTORY ${assets}/Project)
  foreach(file GlobalGameManagersAssets.json DefaultResources.json)
    file(COPY ${ASSETS}/Project/${file} DESTINATION ${assets}/Project)
  endforeach()
  file(COPY ${ASSETS}/Shaders ${ASSETS}/Splash DESTINATION ${assets})
  file(COPY ${SOUND_DATA}/ DESTINATION ${assets}/FirstSound)
  execute_process(COMMAND ${CMAKE_COMMAND} -DMANAGERS=${ASSETS}/Project/GlobalGameManagers.json
                          -DSCRIPTS=${SOUND_DATA}/Scripts.json -DOUT=${WORK}/generated/FirstSound/GlobalGameManagers.json
                          -P ${MANAGERS_SCRIPT}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the scene's managers were not written:\n${out}\n${err}")
  endif()
  # Without the start-up splash, which holds the sound back while it shows:
  # the mix is the sine from its first frames on.
  set(managers ${WORK}/generated/FirstSound/GlobalGameManagers.json)
  file(READ ${managers} text)
  string(REPLACE "\"m_ShowOmbraSplashScreen\": true" "\"m_ShowOmbraSplashScreen\": false" text "${text}")
  file(WRITE ${managers} "${text}")
  execute_process(COMMAND ${BUILDER} --assets ${assets} --build FirstSound/Build.json --generated ${WORK}/generated
                          --out ${WORK}/Data
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 300)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the scene's data was not built (${status}):\n${out}\n${err}")
  endif()
  file(MAKE_DIRECTORY ${WORK}/Data/Managed/Metadata)
  file(COPY_FILE ${METADATA} ${WORK}/Data/Managed/Metadata/global-metadata.dat)
  foreach(run first second)
    execute_process(COMMAND ${PLAYER} --headless --frames 120 -audio-output=wav:${WORK}/${run}.wav
                            --data-folder ${WORK}/Data
                    RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
    if(NOT status EQUAL 0 OR NOT err STREQUAL "")
      message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
    endif()
    string(FIND "${out}" "(Filename:" reported)
    if(NOT reported EQUAL -1)
      message(FATAL_ERROR "the player reported a warning or an error:\n${out}")
    endif()
  endforeach()
  file(SHA256 ${WORK}/first.wav first)
  file(SHA256 ${WORK}/second.wav second)
  if(NOT first STREQUAL second)
    message(FATAL_ERROR "two runs wrote different mixes")
  endif()
  # The file holds every frame the clock counted.
  string(REGEX MATCH "closed at DSP clock ([0-9]+) with ([0-9]+) frames" closed "${out}")
  if(NOT closed)
    message(FATAL_ERROR "the WAV output did not say where it closed:\n${out}")
  endif()
  set(clock ${CMAKE_MATCH_1})
  set(logged ${CMAKE_MATCH_2})
  file(READ ${WORK}/second.wav header LIMIT 44 HEX)
  string(SUBSTRING "${header}" 80 8 size)
  string(REGEX REPLACE "(..)(..)(..)(..)" "\\4\\3\\2\\1" size "${size}")
  math(EXPR frames "0x${size} / 4")
  if(NOT frames EQUAL clock OR NOT logged EQUAL clock)
    message(FATAL_ERROR "the file holds ${frames} frames, the clock closed at ${clock}")
  endif()
  find_program(SOX sox)
  if(NOT SOX)
    message(FATAL_ERROR "sox is missing (Tools/install-deps.sh installs it)")
  endif()
  # 120 frames at 30 Hz are 4 s: the sine throughout, measured past its start
  # on the left channel (sox's rough frequency reads interleaved channels as
  # one signal).
  execute_process(COMMAND ${SOX} ${WORK}/second.wav -n remix 1 trim 0.5 3 stat RESULT_VARIABLE status
                  OUTPUT_VARIABLE out ERROR_VARIABLE stat)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "sox could not read the mix:\n${stat}")
  endif()
  string(REGEX MATCH "Rough[ ]+frequency:[ ]+([0-9]+)" found "${stat}")
  set(frequency ${CMAKE_MATCH_1})
  string(REGEX MATCH "RMS[ ]+amplitude:[ ]+([0-9.]+)" found "${stat}")
  set(rms ${CMAKE_MATCH_1})
  string(REGEX MATCH "Maximum amplitude:[ ]+([0-9.]+)" found "${stat}")
  set(peak ${CMAKE_MATCH_1})
  # 440 Hz within 2 %, the RMS of a sine at half scale (0.3536), a peak below 1.
  if(NOT frequency OR frequency LESS 431 OR frequency GREATER 449)
    message(FATAL_ERROR "not a 440 Hz tone (${frequency} Hz):\n${stat}")
  endif()
  if(NOT rms OR rms LESS 0.34 OR rms GREATER 0.37)
    message(FATAL_ERROR "not the sine's RMS (${rms}):\n${stat}")
  endif()
  if(NOT peak OR NOT peak LESS 1.0 OR peak LESS 0.45)
    message(FATAL_ERROR "not the sine's peak (${peak}):\n${stat}")
  endif()
  # The same scene on the SDL output (the dummy driver) ends cleanly.
  set(ENV{SDL_AUDIODRIVER} dummy)
  execute_process(COMMAND ${PLAYER} --headless --frames 120 -audio-output=sdl --data-folder ${WORK}/Data
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    message(FATAL_ERROR "the player on the SDL output ended with ${status}:\n${out}\n${err}")
  endif()
  string(FIND "${out}" "(Filename:" reported)
  if(NOT reported EQUAL -1)
    message(FATAL_ERROR "the player on the SDL output reported a warning or an error:\n${out}")
  endif()
  expect_in("${out}" "-> applicationWillTerminate()")
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
