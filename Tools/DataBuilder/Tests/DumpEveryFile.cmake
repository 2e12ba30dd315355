# Builds Assets/ with the archive into a work folder, runs SerializedFileDump
# on every data file (the default resources with their built-in meshes) and
# checks that the archive tool lists each of them. BUILD names another build
# description inside the assets folder (by default Build.json).
#   cmake -DBUILDER=... -DASSETS=... -DGENERATED=... -DDUMP=... -DARCHIVE_TOOL=... -DWORK=... [-DBUILD=...]
#         -P DumpEveryFile.cmake
file(REMOVE_RECURSE ${WORK})
if(NOT BUILD)
  set(BUILD Build.json)
endif()
execute_process(COMMAND ${BUILDER} --assets ${ASSETS} --build ${BUILD} --generated ${GENERATED} --out ${WORK} --archive
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ombra-databuild failed (${status}): ${output}${errors}")
endif()
file(GLOB files LIST_DIRECTORIES false ${WORK}/*)
list(FILTER files EXCLUDE REGEX "\\.ombra3d$")
if(NOT files)
  message(FATAL_ERROR "the builder wrote no data file into ${WORK}")
endif()
execute_process(COMMAND ${ARCHIVE_TOOL} list ${WORK}/data.ombra3d RESULT_VARIABLE status OUTPUT_VARIABLE listing
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "ombra-archive failed on data.ombra3d (${status}): ${listing}${errors}")
endif()
message("${listing}")
execute_process(COMMAND ${ARCHIVE_TOOL} verify ${WORK}/data.ombra3d RESULT_VARIABLE status OUTPUT_VARIABLE verified
                ERROR_VARIABLE errors)
if(NOT status EQUAL 0 OR NOT verified MATCHES "intact")
  message(FATAL_ERROR "ombra-archive verify does not find data.ombra3d intact (${status}): ${verified}${errors}")
endif()
foreach(file IN LISTS files)
  # With every object's field values: each class of the built data is made,
  # read and written out.
  execute_process(COMMAND ${DUMP} --values ${file} RESULT_VARIABLE status OUTPUT_VARIABLE output
                  ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "SerializedFileDump failed on ${file} (${status}): ${output}${errors}")
  endif()
  get_filename_component(name ${file} NAME)
  # The built-in meshes the renderers and probes load by path id.
  if(name STREQUAL "ombra default resources")
    foreach(id 10202 10210 10211 10212 10213)
      if(NOT output MATCHES "path id ${id}  class 43 Mesh  type [0-9]+  offset [0-9]+  size [1-9]")
        message(FATAL_ERROR "the dump of ${name} lists no mesh ${id}: ${output}")
      endif()
    endforeach()
  endif()
  if(name STREQUAL "globalgamemanagers" AND NOT output MATCHES "\"productName\": \"Ombra Metro\"")
    message(FATAL_ERROR "the values of ${name} lack the product name: ${output}")
  endif()
  string(FIND "${listing}" "${name}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "data.ombra3d does not list ${name}")
  endif()
endforeach()
file(REMOVE_RECURSE ${WORK})
