# Runs SerializedFileDump on every file of the built data folder.
#   cmake -DDUMP=... -DDATA=... -P DumpEveryFile.cmake
file(GLOB files LIST_DIRECTORIES false ${DATA}/*)
list(FILTER files EXCLUDE REGEX "\\.ombra3d$")
if(NOT files)
  message(FATAL_ERROR "the data folder ${DATA} holds no built file")
endif()
foreach(file IN LISTS files)
  execute_process(COMMAND ${DUMP} ${file} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "SerializedFileDump failed on ${file} (${status}): ${output}${errors}")
  endif()
  message("${file}: ${output}")
endforeach()
