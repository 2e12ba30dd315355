# The LZMA SDK as Debian's lzma-dev ships it: C sources in the include folder,
# no library. The engine only ever decodes LZMA, so the program links the
# decoder alone; the encoder belongs to the archive tool (Tools/ArchiveTool),
# which writes LZMA blocks, and to the test fixtures and fuzz seeds. It must
# never be linked into an engine library.
#
#   LzmaSdkDecoder   LzmaDec.c                single-threaded (_7ZIP_ST)
#   LzmaSdkEncoder   LzmaEnc.c, LzFind.c      the archive tool, tests, fuzz seeds
#
# Callers include the SDK headers as <lzma/LzmaDec.h>; the SDK's own
# "Types.h" is then found beside them. The folder itself is never added to
# the include path: xz's liblzma keeps its headers in the same folder.

set(OMBRA_LZMA_SDK_DIR /usr/include/lzma CACHE PATH "Folder holding the LZMA SDK C sources")

if(NOT EXISTS ${OMBRA_LZMA_SDK_DIR}/LzmaDec.c)
  message(FATAL_ERROR "LZMA SDK sources not found in ${OMBRA_LZMA_SDK_DIR} (Debian package lzma-dev)")
endif()

add_library(LzmaSdkDecoder STATIC ${OMBRA_LZMA_SDK_DIR}/LzmaDec.c)
target_compile_definitions(LzmaSdkDecoder PUBLIC _7ZIP_ST)
# Third-party code: compiled as shipped, without our warning set.
target_compile_options(LzmaSdkDecoder PRIVATE -w)
if(OMBRA_FUZZ)
  # Fuzz builds check the decoder under the sanitizers but take no coverage
  # from inside it: that feedback only steers the fuzzers into the SDK's own
  # state machine, and its instrumentation made every decode several times
  # slower (a stream with the largest literal context spends a second
  # initialising its 3M probabilities a few dozen times).
  target_compile_options(LzmaSdkDecoder PRIVATE -fno-sanitize=fuzzer-no-link)
endif()

add_library(LzmaSdkEncoder STATIC
  ${OMBRA_LZMA_SDK_DIR}/LzmaEnc.c
  ${OMBRA_LZMA_SDK_DIR}/LzFind.c)
target_compile_definitions(LzmaSdkEncoder PUBLIC _7ZIP_ST)
target_compile_options(LzmaSdkEncoder PRIVATE -w)
