# Runs ombra-archive as a user does: packs a folder, lists and extracts the
# archive, and checks the exit status of a usage error and of a damaged
# archive (whose report must reach the error stream).
#   cmake -DTOOL=<ombra-archive> -DWORK=<scratch folder> -P CheckProgram.cmake

file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/in/sub)
file(WRITE ${WORK}/in/a.txt "station line train\n")
file(WRITE ${WORK}/in/sub/b.bin "tunnel bridge carriage\n")
file(WRITE ${WORK}/junk.ombra3d "OmbraFS is not followed by its NUL here")

function(run expected)
  execute_process(COMMAND ${TOOL} ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL ${expected})
    message(FATAL_ERROR "ombra-archive ${ARGN}: exit ${status}, expected ${expected}\n${out}\n${err}")
  endif()
  set(OUT "${out}" PARENT_SCOPE)
  set(ERR "${err}" PARENT_SCOPE)
endfunction()

function(expect_in text what)
  string(FIND "${text}" "${what}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "expected '${what}' in:\n${text}")
  endif()
endfunction()

run(0 pack ${WORK}/in ${WORK}/data.ombra3d --lz4 --block-size 16)
run(0 list ${WORK}/data.ombra3d)
expect_in("${OUT}" "sub/b.bin")
expect_in("${OUT}" "signature   OmbraFS")
run(0 extract ${WORK}/data.ombra3d ${WORK}/out)
foreach(name a.txt sub/b.bin)
  file(READ ${WORK}/in/${name} original)
  file(READ ${WORK}/out/${name} extracted)
  if(NOT original STREQUAL extracted)
    message(FATAL_ERROR "${name} extracted differently: '${extracted}'")
  endif()
endforeach()

run(0 --help)
expect_in("${OUT}" "Usage: ombra-archive")
run(2 frobnicate)
expect_in("${ERR}" "unexpected argument 'frobnicate'")
run(1 list ${WORK}/junk.ombra3d)
expect_in("${ERR}" "Unable to read header from archive file: ${WORK}/junk.ombra3d")
