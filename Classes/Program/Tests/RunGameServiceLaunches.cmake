# The game on the local game service, five headless launches on the
# player's own data folder, the service's state prepared as files in its
# storage folder (<persistent data>/GameService) before each launch:
# 1. A player who has played on this machine (a profile with an achievement
#    unlocked here and never reported) and on an iPad (the service holds
#    that device's copy of the profile and an achievement completed there).
#    The launch signs the local player in (the service makes its player
#    file), syncs the achievements both ways (the iPad's is unlocked in the
#    profile, this machine's reaches the service), merges the iPad's copy
#    into the profile and writes the merged profile back as the one version
#    of this device.
# 2. An iPhone's copy added since: the fetch finds two versions, the merge
#    takes the iPhone's too, and again one version is left. Touches open
#    the scores of Vessmouth and then its expert board: both load, and each
#    sends the service the player's best of this machine.
# 3. A hostile copy of a tablet (lists far beyond real use, under the size
#    limit): read within its bounds, one warning line, the run ends as usual.
# 4. A game on Saltmere left through its menu: the ended game's score goes
#    to the map's board, whose load after it sends the better best of this
#    machine (a new player's, on a service of its own).
# 5. The acceptance game (the host script ACCEPT, its quit moved past the
#    share) played by the player signed in: after the game over the card's
#    corner button opens the history panel, whose share button hands the
#    game's animated history to the service platform's share sheet, which
#    saves it into the share outbox (<export folder>/Shared) as a GIF; the
#    ended game's profile goes to the service as this device's one version
#    (a new player's, on a service of its own).
# Each launch ends with 0 and reports nothing but what is asked for.
#   -DPLAYER=<ombra> -DDATA=<the game's data folder> -DWORK=<folder>
#   -DACCEPT=<the acceptance game's host script>
# The player's per-user folders go below WORK, never to the real home.
cmake_minimum_required(VERSION 3.25)

include(${CMAKE_CURRENT_LIST_DIR}/GamePlayerRun.cmake)
fresh_player_home(${WORK})
set(documents ${WORK}/data/OmbraMetro/Documents)
set(service ${documents}/GameService)
file(MAKE_DIRECTORY ${service}/SavedGames)

# Runs the player for `frames` frames (the screen's points drawn at a
# quarter of their pixels), with the further arguments; `errors_out` gets
# its error stream.
function(launch name frames errors_out)
  execute_process(COMMAND ${PLAYER} --headless --screen 1024x768@0.25 --data-folder ${DATA} --frames ${frames} ${ARGN}
                  WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err
                  TIMEOUT 200)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${name}: the player ended with ${status}:\n${out}\n${err}")
  endif()
  expect_in("${out}" "-> applicationWillTerminate()")
  set(${errors_out} "${err}" PARENT_SCOPE)
endfunction()

# Stores a version of the profile's saved game as another device wrote it.
function(add_device_copy device text)
  file(READ ${service}/SavedGames.json games)
  string(JSON version GET "${games}" nextVersion)
  string(JSON count LENGTH "${games}" savedGames)
  math(EXPR next "${version} + 1")
  string(JSON games SET "${games}" nextVersion ${next})
  string(JSON games SET "${games}" savedGames ${count}
         "{\"version\": ${version}, \"name\": \"Profile\", \"deviceName\": \"${device}\", \"modificationDate\": 1767000000}")
  file(WRITE ${service}/SavedGames/${version}.bin "${text}")
  file(WRITE ${service}/SavedGames.json "${games}")
endfunction()

# The one version left: "<device> <name>", and its bytes in `bytes_out`.
function(only_version label out bytes_out)
  file(READ ${service}/SavedGames.json games)
  string(JSON count LENGTH "${games}" savedGames)
  if(NOT count EQUAL 1)
    message(FATAL_ERROR "${label}: expected one saved version, found ${count}:\n${games}")
  endif()
  string(JSON device GET "${games}" savedGames 0 deviceName)
  string(JSON name GET "${games}" savedGames 0 name)
  string(JSON version GET "${games}" savedGames 0 version)
  file(READ ${service}/SavedGames/${version}.bin bytes)
  set(${out} "${device} ${name}" PARENT_SCOPE)
  set(${bytes_out} "${bytes}" PARENT_SCOPE)
endfunction()

# "<value>" of the local player's score on `board` in the service's state,
# "none" without one.
function(service_score board out)
  file(READ ${service}/Player.json player)
  string(JSON player_id GET "${player}" playerID)
  set(found none)
  if(EXISTS ${service}/Scores.json)
    file(READ ${service}/Scores.json scores)
    string(JSON count LENGTH "${scores}" scores)
    if(count GREATER 0)
      math(EXPR last "${count} - 1")
      foreach(i RANGE ${last})
        string(JSON id GET "${scores}" scores ${i} playerID)
        string(JSON on GET "${scores}" scores ${i} leaderboard)
        if(id STREQUAL player_id AND on STREQUAL board)
          string(JSON found GET "${scores}" scores ${i} value)
        endif()
      endforeach()
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# The profile's numbers as a list.
function(profile_numbers text out)
  string(JSON count LENGTH "${text}" numbers)
  set(numbers "")
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON number GET "${text}" numbers ${i})
      list(APPEND numbers ${number})
    endforeach()
  endif()
  set(${out} "${numbers}" PARENT_SCOPE)
endfunction()

# "<id>:<unlocked>:<reported>" of the profile's achievement `id`, "none".
function(profile_achievement text id out)
  string(JSON count LENGTH "${text}" achievements)
  set(found none)
  if(count GREATER 0)
    math(EXPR last "${count} - 1")
    foreach(i RANGE ${last})
      string(JSON entry GET "${text}" achievements ${i} id)
      if(entry STREQUAL id)
        string(JSON unlocked GET "${text}" achievements ${i} unlocked)
        string(JSON reported GET "${text}" achievements ${i} reported)
        set(found "${id}:${unlocked}:${reported}")
      endif()
    endforeach()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# --- 1. this machine and an iPad ------------------------------------------------------------------------
file(WRITE ${documents}/profile.json
     "{\"hasPlayed\":true,\"numbers\":[1],\"achievements\":[{\"id\":\"vessmouth-score-1000\",\"unlocked\":true,"
     "\"resetMark\":false,\"reported\":false}]}")
file(WRITE ${service}/Achievements.json
     "{\"achievements\": [{\"identifier\": \"vessmouth-score-500\", \"percentComplete\": 100.0, "
     "\"lastReportedDate\": 1767000000}]}")
file(WRITE ${service}/SavedGames.json "{\"nextVersion\": 1, \"savedGames\": []}")
add_device_copy("iPad" "{\"hasPlayed\":true,\"numbers\":[77],\"ratingCounterB\":3}")
launch("the launch that merges the iPad's copy" 150 err)
if(NOT err STREQUAL "")
  message(FATAL_ERROR "the first launch wrote to the error stream:\n${err}")
endif()

file(READ ${service}/Player.json player)
string(JSON player_id GET "${player}" playerID)
if(NOT player_id MATCHES "^L:")
  message(FATAL_ERROR "the local player did not sign in:\n${player}")
endif()
file(READ ${service}/Achievements.json achievements)
expect_in("${achievements}" "vessmouth-score-1000")
file(READ ${documents}/profile.json profile)
profile_achievement("${profile}" vessmouth-score-500 ipad_achievement)
profile_achievement("${profile}" vessmouth-score-1000 own_achievement)
if(NOT ipad_achievement STREQUAL "vessmouth-score-500:ON:ON" OR NOT own_achievement STREQUAL
                                                                 "vessmouth-score-1000:ON:ON")
  message(FATAL_ERROR "the achievements did not sync (${ipad_achievement}, ${own_achievement}):\n${profile}")
endif()
profile_numbers("${profile}" numbers)
string(JSON rating GET "${profile}" ratingCounterB)
if(NOT numbers STREQUAL "1;77" OR NOT rating EQUAL 3)
  message(FATAL_ERROR "the iPad's copy was not merged (numbers ${numbers}, rating ${rating}):\n${profile}")
endif()
only_version("the first launch" left bytes)
if(NOT left STREQUAL "Linux Profile")
  message(FATAL_ERROR "the merged profile was not written back as this device's version: ${left}")
endif()
profile_numbers("${bytes}" cloud_numbers)
if(NOT cloud_numbers STREQUAL "1;77")
  message(FATAL_ERROR "the version written back is not the merged profile:\n${bytes}")
endif()

# --- 2. an iPhone's copy beside this machine's, and the scores of a map ---------------------------------
# The player has bests on Vessmouth's two boards that the service has never
# had. The menu's Play, the map selection's scores button (the Vessmouth
# board of the classic mode) and, once it has loaded, the scores page's
# expert row: each board, loaded after its last request, finds the player
# without a row and sends the best of this machine to the service.
add_device_copy("iPhone" "{\"hasPlayed\":true,\"numbers\":[88]}")
file(READ ${documents}/profile.json profile)
string(CONCAT maps "{\"vessmouth\":{\"records\":{\"Mode0\":{\"bestScore\":120,\"bestScoreDay\":4},"
       "\"Mode2\":{\"bestScore\":80,\"bestScoreDay\":3}}}}")
string(JSON profile SET "${profile}" maps "${maps}")
file(WRITE ${documents}/profile.json "${profile}")
file(WRITE ${WORK}/scores.hs "400 touch 1 began 490 160\n402 touch 1 ended 490 160\n"
                             "550 touch 2 began 600 632\n552 touch 2 ended 600 632\n"
                             "700 touch 3 began 900 666\n702 touch 3 ended 900 666\n1500 quit\n")
launch("the launch that merges the iPhone's copy" 4000 err --script ${WORK}/scores.hs)
if(NOT err STREQUAL "")
  message(FATAL_ERROR "the second launch wrote to the error stream:\n${err}")
endif()
service_score(vessmouth classic)
service_score(vessmouth_expert expert)
if(NOT classic EQUAL 120 OR NOT expert EQUAL 80)
  file(READ ${service}/Scores.json scores)
  message(FATAL_ERROR "the scores page's boards did not load (classic ${classic}, expert ${expert}):\n${scores}")
endif()
file(READ ${documents}/profile.json profile)
profile_numbers("${profile}" numbers)
if(NOT numbers STREQUAL "1;77;88")
  message(FATAL_ERROR "the iPhone's copy was not merged (numbers ${numbers}):\n${profile}")
endif()
only_version("the second launch" left bytes)
if(NOT left STREQUAL "Linux Profile")
  message(FATAL_ERROR "the two versions were not resolved into this device's: ${left}")
endif()

# --- 3. a hostile tablet copy ---------------------------------------------------------------------------
set(hostile "")
foreach(i RANGE 1000 6000)
  string(APPEND hostile "${i},")
endforeach()
add_device_copy("Tablet" "{\"hasPlayed\":true,\"numbers\":[${hostile}7]}")
launch("the launch that merges a hostile copy" 120 err)
string(REGEX MATCHALL "A cloud profile was read without what it does not know: numbers beyond 4096" reports
                      "${err}")
list(LENGTH reports report_count)
if(NOT report_count EQUAL 1)
  message(FATAL_ERROR "expected one report of the cut copy, found ${report_count}:\n${err}")
endif()
foreach(fault "Exception" "rror")
  string(FIND "${err}" "${fault}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "the hostile copy made more than its report:\n${err}")
  endif()
endforeach()
file(READ ${documents}/profile.json profile)
string(JSON count LENGTH "${profile}" numbers)
# 1, 77 and 88, then the first 4096 of the copy (1000 to 5095).
if(NOT count EQUAL 4099)
  message(FATAL_ERROR "the hostile copy's numbers were not cut at the bound (${count})")
endif()
only_version("the third launch" left bytes)
if(NOT left STREQUAL "Linux Profile")
  message(FATAL_ERROR "the hostile version was not resolved into this device's: ${left}")
endif()

# --- 4. a game on Saltmere left for the menu --------------------------------------------------------------
# A player of its own with a best on Saltmere the service has never had.
# The game's corner button opens its menu, whose Main menu ends the game:
# its score goes to the map's board, which is loaded again after it and,
# finding the player's row below the best of this machine, is sent that.
file(REMOVE_RECURSE ${documents})
file(MAKE_DIRECTORY ${service}/SavedGames)
file(WRITE ${service}/SavedGames.json "{\"nextVersion\": 1, \"savedGames\": []}")
file(WRITE ${documents}/profile.json
     "{\"hasPlayed\":true,\"maps\":{\"saltmere\":{\"records\":{\"Mode0\":{\"bestScore\":300,\"bestScoreDay\":6}}}}}")
file(WRITE ${WORK}/saltmere.hs "300 touch 1 began 40 40\n302 touch 1 ended 40 40\n"
                               "420 touch 2 began 780 520\n422 touch 2 ended 780 520\n1400 quit\n")
launch("the game on Saltmere" 4000 err -game-map=saltmere --script ${WORK}/saltmere.hs)
if(NOT err STREQUAL "")
  message(FATAL_ERROR "the game on Saltmere wrote to the error stream:\n${err}")
endif()
service_score(saltmere saltmere_best)
if(NOT saltmere_best EQUAL 300)
  file(READ ${service}/Scores.json scores)
  message(FATAL_ERROR "the Saltmere board was not loaded after the game (${saltmere_best}):\n${scores}")
endif()

# --- 5. the acceptance game, its history shared ---------------------------------------------------------
# Points of the 1024x768 screen: the game-over card's corner button (the
# history), then the history panel's share button, once each has come in.
# A player of its own (the profile the hostile copy left holds more than a
# cloud copy may, and would be reported again at each fetch).
file(REMOVE_RECURSE ${documents})
file(MAKE_DIRECTORY ${service}/SavedGames)
file(WRITE ${service}/SavedGames.json "{\"nextVersion\": 1, \"savedGames\": []}")
set(ENV{OMBRA_EXPORT_DIR} ${WORK}/exports)
file(STRINGS ${ACCEPT} accept_lines)
set(script "")
foreach(line IN LISTS accept_lines)
  if(line MATCHES "^[0-9]+ " AND NOT line MATCHES " quit$")
    string(APPEND script "${line}\n")
  endif()
endforeach()
string(APPEND script "3500 touch 5 began 940 650\n3502 touch 5 ended 940 650\n"
                     "3800 touch 6 began 950 690\n3802 touch 6 ended 950 690\n4000 quit\n")
file(WRITE ${WORK}/share.hs "${script}")
execute_process(COMMAND ${PLAYER} --headless --screen 1024x768@0.25 --data-folder ${DATA} --frames 100000
                        -game-map=acceptance -game-script=acceptance-run -game-seed=7 --script ${WORK}/share.hs
                WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 200)
if(NOT status EQUAL 0 OR NOT err STREQUAL "")
  message(FATAL_ERROR "the acceptance game ended with ${status}:\n${out}\n${err}")
endif()
string(FIND "${out}" "(Filename:" reported)
if(NOT reported EQUAL -1)
  message(FATAL_ERROR "the acceptance game reported a warning or an error:\n${out}")
endif()
# The platform of the game service hands the animation to its share sheet,
# whose activity (saving, on this machine) puts the GIF into the outbox.
set(outbox ${WORK}/exports/Shared)
set(shared_gif ${outbox}/SaveToCameraRoll-1.gif)
if(NOT EXISTS ${shared_gif} OR EXISTS ${outbox}/network-1.gif)
  file(GLOB shared ${outbox}/*)
  message(FATAL_ERROR "the history was not shared through the service's sheet (the outbox holds: ${shared}):\n${out}")
endif()
file(READ ${shared_gif} gif_header LIMIT 6 HEX)
file(SIZE ${shared_gif} gif_bytes)
if(NOT gif_header STREQUAL "474946383961" OR gif_bytes LESS 1000)
  message(FATAL_ERROR "the shared history is not the game's GIF (${gif_header}, ${gif_bytes} bytes)")
endif()
only_version("the acceptance game" left bytes)
if(NOT left STREQUAL "Linux Profile")
  message(FATAL_ERROR "the ended game's profile did not reach the service as this device's version: ${left}")
endif()
expect_in("${bytes}" "acceptance")
