# Writes a file of stored classes (the settings, unless -DWHAT names other
# ones), dumps it with SerializedFileDump and compares the type trees with
# the golden dump kept beside this script. Object offsets and hashes are left
# out of the comparison (they follow from the trees).
#   cmake -DWRITER=... -DDUMP=... -DOUT=... -DGOLDEN=... [-DWHAT=...] -P CheckSettingsDump.cmake

if(NOT DEFINED WHAT)
  set(WHAT settings)
endif()

execute_process(COMMAND ${WRITER} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the ${WHAT} writer failed (${status})")
endif()
execute_process(COMMAND ${DUMP} ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "SerializedFileDump failed on the ${WHAT} (${status})")
endif()

# From "Types" to "Objects", without the hash of each type.
string(FIND "${output}" "Types (" begin)
string(FIND "${output}" "Objects (" end)
if(begin EQUAL -1 OR end EQUAL -1)
  message(FATAL_ERROR "the dump has no types section:\n${output}")
endif()
math(EXPR length "${end} - ${begin}")
string(SUBSTRING "${output}" ${begin} ${length} types)
string(REGEX REPLACE ", hash [0-9a-f]+" "" types "${types}")

file(READ ${GOLDEN} golden)
if(NOT types STREQUAL golden)
  file(WRITE ${OUT}.types.txt "${types}")
  message(FATAL_ERROR "the ${WHAT}' type trees differ from ${GOLDEN}; the dump is in ${OUT}.types.txt")
endif()
