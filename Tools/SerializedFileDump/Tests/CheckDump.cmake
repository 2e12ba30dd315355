# Runs the sample writer, then SerializedFileDump on its output, a missing
# file and a cut-off copy, and checks what the dump prints.
#   cmake -DWRITER=... -DDUMP=... -DOUT=... -P CheckDump.cmake

execute_process(COMMAND ${WRITER} ${OUT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the sample writer failed (${status})")
endif()

execute_process(COMMAND ${DUMP} ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE output)
message("${output}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "SerializedFileDump failed on the sample (${status})")
endif()

set(expected
  "  format version  17\n"
  "  byte order      little-endian\n"
  "  engine version  \"5.6.3f1\\n2\"\n"
  "  build target    9\n"
  "  type trees      yes\n"
  "Types (2)\n"
  "  [0] class 49 TextAsset, script index -1, hash "
  "TextAsset Base // ByteSize{ffffffff}"
  "    string m_Text // ByteSize{ffffffff}"
  "  [1] class 114 QuarnBehaviour, script index 0, hash "
  "Objects (3)\n"
  "  path id 1  class 49 TextAsset  type 0  offset "
  "  path id 2  class 114 QuarnBehaviour  type 1  offset "
  "  size 12\n"
  "  path id 7  class 49 TextAsset  type 0  offset "
  "Script references (1)\n  [0] file 1, path id 11500\n"
  "Externals (1)\n  [1] \"sharedassets0.assets\" type 2 guid 00000000000000000000000000000000\n"
)
foreach(line IN LISTS expected)
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump lacks: ${line}")
  endif()
endforeach()

# The field values, through the JSON write transfer.
execute_process(COMMAND ${DUMP} --values ${OUT} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "SerializedFileDump --values failed on the sample (${status}): ${output}${errors}")
endif()
# (The sample's classes are not the engine's: their fields are its defaults.)
foreach(line "Values (3)\n" "  path id 1  TextAsset\n" "  path id 2  QuarnBehaviour\n" "\"m_Enabled\": ")
  string(FIND "${output}" "${line}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "the dump with --values lacks: ${line}\n${output}")
  endif()
endforeach()

# --help is the usage, not a file to open; an unknown option is a usage error.
execute_process(COMMAND ${DUMP} --help RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 0 OR NOT output MATCHES "--values")
  message(FATAL_ERROR "--help must print the usage and end with 0 (${status}): ${output}")
endif()
execute_process(COMMAND ${DUMP} --bogus ${OUT} RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 2 OR NOT errors MATCHES "unknown option '--bogus'")
  message(FATAL_ERROR "an unknown option must end with 2 and name it (${status}): ${errors}")
endif()

execute_process(COMMAND ${DUMP} ${OUT}.missing RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 1 OR NOT output MATCHES "not found")
  message(FATAL_ERROR "a missing file must fail with \"not found\" (${status}): ${output}")
endif()

execute_process(COMMAND head -c 40 ${OUT} OUTPUT_FILE ${OUT}.cut)
execute_process(COMMAND ${DUMP} ${OUT}.cut RESULT_VARIABLE status OUTPUT_VARIABLE output)
if(NOT status EQUAL 1 OR NOT output MATCHES "not a valid serialized file")
  message(FATAL_ERROR "a cut-off file must fail as invalid (${status}): ${output}")
endif()
