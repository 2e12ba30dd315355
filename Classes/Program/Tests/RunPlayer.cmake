# Runs the player program and checks what it prints and how it ends.
#   -DPLAYER=<ombra> -DMODE=headless|noegl|window|nodata
# headless: 120 frames without a display on the OpenGL ES device, with no
# warning or error on the data built from Assets/; noegl: 30
# frames without any EGL driver, on the null device; window: 60 frames in a
# window under Xvfb on the OpenGL ES device (skipped with a message where
# xvfb-run is missing); nodata: no data folder beside the program, so the
# engine start must fail cleanly.

function(expect_in output text)
  string(FIND "${output}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected \"${text}\" in the player's output:\n${output}")
  endif()
endfunction()

function(expect_frames output minimum)
  string(REGEX MATCH "-> frames: ([0-9]+)" found "${output}")
  if(NOT found OR CMAKE_MATCH_1 LESS ${minimum})
    message(FATAL_ERROR "expected at least ${minimum} frames:\n${output}")
  endif()
endfunction()

set(ENV{SDL_AUDIODRIVER} dummy)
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
  # The built data boots without a warning or an error: reports of those
  # modes print the place they come from.
  string(FIND "${out}${err}" "(Filename:" reported)
  if(NOT reported EQUAL -1)
    message(FATAL_ERROR "the player reported a warning or an error on the built data:\n${out}\n${err}")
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
  expect_in("${out}" "No OpenGL ES device could be created: running on the null graphics device, nothing is drawn")
  expect_in("${out}" "-> applicationWillTerminate()")
  expect_frames("${out}" 30)
elseif(MODE STREQUAL "window")
  find_program(XVFB_RUN xvfb-run)
  if(NOT XVFB_RUN)
    message("SKIPPED: xvfb-run is not installed (Debian package xvfb); the window test needs it")
    return()
  endif()
  # The window's context comes from EGL on the X display, not surfaceless.
  unset(ENV{EGL_PLATFORM})
  execute_process(COMMAND ${XVFB_RUN} -a ${PLAYER} --frames 60 RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err TIMEOUT 100)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the player ended with ${status}:\n${out}\n${err}")
  endif()
  string(FIND "${err}" "running headless" fellBack)
  if(NOT fellBack EQUAL -1)
    message(FATAL_ERROR "the player did not open its window:\n${err}")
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
  expect_in("${out}" "No GlobalGameManagers file was found at")
  expect_in("${out}" "   engine intialization failed\n")
else()
  message(FATAL_ERROR "unknown MODE ${MODE}")
endif()
