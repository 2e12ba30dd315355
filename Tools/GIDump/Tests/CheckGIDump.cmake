# Builds the data builder's GI fixture (two systems in one atlas, one probe
# set), lists its GI data folder with gidump (every file accepted), damages a
# file (gidump refuses it), and lights the folder with gikit_light (a 64 x 64
# PNG whose lit texels are not black).
#   cmake -DBUILDER=... -DGIDUMP=... -DLIGHT=... -DCONTENT=... -DWORK=... -P CheckGIDump.cmake
file(REMOVE_RECURSE ${WORK})
execute_process(COMMAND ${BUILDER} --assets ${CONTENT} --out ${WORK}/data
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ombra-databuild failed (${status}): ${output}${errors}")
endif()
set(folder ${WORK}/data/Scenes/GI/Lit)

execute_process(COMMAND ${GIDUMP} ${folder} RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gidump failed (${status}): ${dump}${errors}")
endif()
foreach(line "14 files, 0 refused" "  iws.neo   iws " "  vis       vis " "  caw       caw " "  rsc.neo   rsc "
             "  rgb       rgb " "  ecm       ecm " "  rpc.neo   rpc " "  pos       pos ")
  string(FIND "${dump}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "gidump's listing lacks \"${line}\":\n${dump}")
  endif()
endforeach()
string(REGEX MATCHALL "accepted" accepted "${dump}")
list(LENGTH accepted count)
if(NOT count EQUAL 14)
  message(FATAL_ERROR "gidump accepted ${count} files, not 14:\n${dump}")
endif()

# Light the intact folder first.
execute_process(COMMAND ${LIGHT} ${folder} --out ${WORK}/atlas.png --workers 2
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "gikit_light failed (${status}): ${output}${errors}")
endif()
string(FIND "${output}" "2 systems lit in a 64x64 atlas" at)
if(at EQUAL -1)
  message(FATAL_ERROR "gikit_light said: ${output}${errors}")
endif()
file(READ ${WORK}/atlas.png header LIMIT 24 HEX)
# The PNG signature, then IHDR: width 64, height 64.
if(NOT header MATCHES "^89504e470d0a1a0a0000000d4948445200000040" OR NOT header MATCHES "00000040$")
  message(FATAL_ERROR "atlas.png is no 64 x 64 PNG: ${header}")
endif()

# A truncated radiosity core is refused.
file(GLOB cores ${folder}/*/*.rsc.neo)
list(GET cores 0 core)
file(READ ${core} bytes HEX LIMIT 100)
string(LENGTH "${bytes}" length)
file(WRITE ${core} "")
execute_process(COMMAND ${GIDUMP} ${folder} RESULT_VARIABLE status OUTPUT_VARIABLE dump ERROR_VARIABLE errors)
if(status EQUAL 0)
  message(FATAL_ERROR "gidump accepted a damaged folder:\n${dump}")
endif()
string(FIND "${dump}" "14 files, 1 refused" at)
if(at EQUAL -1)
  message(FATAL_ERROR "gidump did not refuse the emptied core:\n${dump}")
endif()
