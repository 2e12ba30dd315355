# Helpers that give every subsystem folder the same shape:
#
#   ombra_subsystem(<Name> [LABEL <ctest label>] [DEPS <libs...>] [TEST_DEPS <libs...>])
#
# builds library `Ombra<Name>` from every .cpp/.c under the calling folder except
# Tests/, and, when Tests/ exists, the test binary `<Name>Tests` from Tests/*.cpp.
# Sources are globbed so that adding a file never needs a CMake edit; the glob is
# re-checked on every build (CONFIGURE_DEPENDS).
#
# Engine code registers classes and start-up work from static objects. A static
# library drops objects that nothing references, so engine libraries are always
# linked whole: DEPS naming an Ombra* library do that, and executables use
# ombra_link_whole() for the engine libraries they name themselves.

function(ombra_link_whole target)
  foreach(lib IN LISTS ARGN)
    ombra_is_interface_library(${lib} interface)
    if(interface)
      target_link_libraries(${target} PRIVATE ${lib})
    else()
      target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
    endif()
  endforeach()
endfunction()

# The folder table of a library for the layer check (Tools/LayerCheck): where
# one library's folders call each other in a fixed order of floors, each row
# names a folder of the library and the folders of the same library its files
# may include directly, e.g. "Game/UI/Tween Game/Foundation"; what those rows
# may include is allowed too. A row covers its sub-folders that have no row of
# their own, so a sub-folder can stand on another floor than its parent. Once
# a library has a table, each of its files must lie under a row.
function(ombra_folder_table)
  foreach(row IN LISTS ARGN)
    set_property(GLOBAL APPEND PROPERTY OMBRA_LAYER_FOLDERS "${row}")
  endforeach()
endfunction()

# Whether an engine library has no sources yet (an interface library that only
# passes its own dependencies on): there is no archive to link whole.
function(ombra_is_interface_library lib result)
  set(${result} FALSE PARENT_SCOPE)
  if(TARGET ${lib})
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY")
      set(${result} TRUE PARENT_SCOPE)
    endif()
  endif()
endfunction()

# Test binaries are most of the compile time: they compile in batches
# (several test sources per translation unit) over a precompiled header of
# GoogleTest. Test sources therefore keep their file-local helpers in named
# namespaces or give them distinct names: two sources of one batch share one
# anonymous namespace. OMBRA_BATCH_TESTS=OFF compiles them one by one.
option(OMBRA_BATCH_TESTS "Compile test binaries in batches of sources" ON)
# By default ctest runs each test binary once: starting a large binary costs
# more than most of its cases, so one process per case would spend most of the
# run starting processes. Turn this on to list, select (-R) and run each case on
# its own, e.g. to hunt a case that depends on an earlier one.
option(OMBRA_TEST_EACH_CASE "Register every test case with ctest as its own process" OFF)
# Sixty-four: a batch's sources share the headers they parse and the inline
# functions they emit, so sixty-four game test sources compile in three
# quarters of the time of two batches of thirty-two, and the game library's
# in seven eighths (1.7 and 1.0 GB at their peaks); the objects are smaller by
# the copies they no longer each carry. A change to one source recompiles its
# whole batch.
set(OMBRA_SOURCES_PER_BATCH 64 CACHE STRING "C++ sources per batch")
# Whether a test source runs the collector itself (quarn::Collect(),
# CollectUntil, ScriptingGCCollect, GC_gcollect): such a source checks what a
# collection frees, so its own frames must not keep dead references (see
# ombra_test_compile_options).
function(ombra_calls_collector path out)
  file(STRINGS ${path} calls REGEX "(^|[^A-Za-z0-9_])Collect\\(\\)|CollectUntil\\(|GCCollect\\(|GC_gcollect"
       LIMIT_COUNT 1)
  if(calls)
    set(${out} TRUE PARENT_SCOPE)
  else()
    set(${out} FALSE PARENT_SCOPE)
  endif()
endfunction()

# Writes the batch files of one list of sources, named <prefix><index>.cpp
# from the index given, and appends them to the list `files`.
function(ombra_write_batches target sources prefix files)
  set(batch)
  set(written ${${files}})
  set(index 0)
  list(LENGTH sources count)
  set(position 0)
  foreach(path IN LISTS sources)
    math(EXPR position "${position} + 1")
    list(APPEND batch ${path})
    list(LENGTH batch size)
    if(size GREATER_EQUAL OMBRA_SOURCES_PER_BATCH OR position EQUAL count)
      set(content "// Generated: one translation unit for several sources of ${target}.\n")
      foreach(member IN LISTS batch)
        string(APPEND content "#include \"${member}\"\n")
      endforeach()
      set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}.batches/${prefix}${index}.cpp)
      set(existing "")
      if(EXISTS ${file})
        file(READ ${file} existing)
      endif()
      if(NOT existing STREQUAL content)
        file(WRITE ${file} "${content}")
      endif()
      set_source_files_properties(${batch} PROPERTIES HEADER_FILE_ONLY ON)
      list(APPEND written ${file})
      set(batch)
      math(EXPR index "${index} + 1")
    endif()
  endforeach()
  set(${files} ${written} PARENT_SCOPE)
endfunction()

# Compiles a target's C++ sources OMBRA_SOURCES_PER_BATCH at a time: each batch is a
# generated source that includes them, and the sources themselves are no longer
# compiled on their own. A batch file is rewritten only when its list changes,
# so configuring again rebuilds nothing. With TEST_CODE, the sources that run
# the collector (ombra_calls_collector) form batches of their own,
# "collector_batch_<i>.cpp", which keep -O1 (ombra_finish_test_options).
function(ombra_compile_in_batches target)
  cmake_parse_arguments(ARG "TEST_CODE" "" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  set(plain)
  set(collector)
  foreach(source IN LISTS sources)
    if(source MATCHES "\\.cpp$")
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
      set(calls FALSE)
      if(ARG_TEST_CODE)
        ombra_calls_collector(${path} calls)
      endif()
      if(calls)
        list(APPEND collector ${path})
      else()
        list(APPEND plain ${path})
      endif()
    endif()
  endforeach()
  set(batchFiles)
  ombra_write_batches(${target} "${plain}" batch_ batchFiles)
  ombra_write_batches(${target} "${collector}" collector_batch_ batchFiles)
  target_sources(${target} PRIVATE ${batchFiles})
endfunction()

# The home of a test's runs, in the build folder.
function(ombra_test_home test out)
  set(${out} ${CMAKE_BINARY_DIR}/TestHome/${test} PARENT_SCOPE)
endfunction()

# The environment of a test binary's runs: a home and per-user folders of its
# own in the build folder, so nothing a test does reaches the real home.
function(ombra_test_environment test out)
  ombra_test_home(${test} home)
  set(${out} "HOME=${home}" "XDG_DATA_HOME=${home}/.local/share" "XDG_CONFIG_HOME=${home}/.config"
             "XDG_CACHE_HOME=${home}/.cache" "XDG_STATE_HOME=${home}/.local/state" PARENT_SCOPE)
endfunction()

# The environment every test process starts with, whether ctest runs it
# from this build's test file or a script it runs starts it: ctest reads the
# file this writes before it starts any test, and the tests inherit what it
# sets.
# - OMBRA_GLSL_CACHE: the shader validator's answers, kept in the build folder
#   and shared by the test processes (Tools/ShaderBuilder/GlslValidator.h);
#   every process that builds player data validates the same shaders, and
#   starting the validator was most of such a test's time.
# - GC_MARKERS=1: the collector marks on the collecting thread alone. The
#   tests of managed code run it in stress mode, a collection every few
#   allocations on a small heap, where waking the parallel markers and
#   waiting for them cost more than they save (a fifth of the game's player
#   tests' time, more with two tests on two cores).
# - LP_NUM_THREADS=0: Mesa's software rasteriser draws on the thread that
#   calls it instead of handing each frame to a thread per core of the
#   machine (whatever cores the run is given): the pictures are the same,
#   and the player tests took a sixth less CPU time (438 against 363 CPU
#   seconds on three cores). A value in the environment is kept.
function(ombra_write_test_process_environment)
  set(file ${CMAKE_BINARY_DIR}/TestProcessEnvironment.cmake)
  file(WRITE ${file} "# Generated: the environment of every test process (cmake/Ombra.cmake).\n"
                     "set(ENV{OMBRA_GLSL_CACHE} \"${CMAKE_BINARY_DIR}/GlslCache\")\n"
                     "set(ENV{GC_MARKERS} 1)\n"
                     "if(NOT DEFINED ENV{LP_NUM_THREADS})\n  set(ENV{LP_NUM_THREADS} 0)\nendif()\n")
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# How many times its usual time limit a test gets: a sanitizer build runs
# two to three times slower, and the limits only stop a hang. A test whose
# usual run comes near its limit multiplies the limit by this.
if(OMBRA_SANITIZE)
  set(OMBRA_TEST_TIME_FACTOR 3)
else()
  set(OMBRA_TEST_TIME_FACTOR 1)
endif()

# Registers every case of a GoogleTest binary with ctest, found by listing
# them before the tests run, with a label and the usual time limit (three
# times as long in a sanitizer build; extra arguments go to
# gtest_discover_tests). Until the binary is built ctest
# knows only a placeholder test for it: that one gets the label too and names
# the binary as a required file, so that `Tools/test.sh -L <label>` finds
# what to build (Tools/TestTargets.cmake).
function(ombra_discover_tests target label)
  ombra_test_environment(${target} test_environment)
  math(EXPR timeout "120 * ${OMBRA_TEST_TIME_FACTOR}")
  gtest_discover_tests(${target} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${ARGN}
                       PROPERTIES LABELS ${label} TIMEOUT ${timeout} ENVIRONMENT "${test_environment}")
  set(file ${CMAKE_CURRENT_BINARY_DIR}/${target}_placeholder.cmake)
  file(GENERATE OUTPUT ${file} CONTENT
       "if(NOT EXISTS \"$<TARGET_FILE:${target}>\")
  set_tests_properties(${target}_NOT_BUILT PROPERTIES LABELS ${label} REQUIRED_FILES \"$<TARGET_FILE:${target}>\")
endif()
")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${file})
endfunction()

# Registers a GoogleTest binary with ctest as one test, or, with shards > 1,
# as that many tests `<test>.<i>of<n>` that each run every n-th case
# (GoogleTest's own sharding). A managed test binary runs the collector in
# stress mode, where every collection marks what the earlier cases of the
# process left alive: a long binary split into processes costs far less in
# total, and its shards run side by side. Each shard has a home of its own.
# An optional sixth argument, parts > 1, splits each shard's cases further
# into that many processes, each a contiguous run of them in their order
# (cmake/ShardedTestMain.cpp, which the binary must link instead of
# GoogleTest's main: ombra_sharded_test_main): the processes are
# `<test>.<i>of<shards * parts>`, and a case still meets only neighbours
# it met in its shard.
# Arguments: test, label, working folder, shards, time limit in seconds
# [, parts].
function(ombra_add_gtest test label workdir shards timeout)
  set(parts 1)
  if(ARGC GREATER 5)
    set(parts ${ARGV5})
  endif()
  math(EXPR processes "${shards} * ${parts}")
  if(processes GREATER 1)
    math(EXPR last "${processes} - 1")
    # What a process leaves in its home (a profile, caches) stays there for
    # the next run, and a part that runs a tail of its shard no longer meets
    # the cases before it that rewrote it: each run of the parts starts from
    # empty homes, as the first run in a fresh build folder does (a ctest
    # fixture: selecting any part runs this first).
    if(parts GREATER 1)
      set(homes)
      foreach(process RANGE ${last})
        math(EXPR number "${process} + 1")
        ombra_test_home(${test}.${number}of${processes} home)
        list(APPEND homes ${home})
      endforeach()
      add_test(NAME ${test}.EmptyHomes COMMAND ${CMAKE_COMMAND} -E rm -rf ${homes})
      set_tests_properties(${test}.EmptyHomes PROPERTIES LABELS ${label} FIXTURES_SETUP ${test}.Homes)
    endif()
    foreach(process RANGE ${last})
      math(EXPR number "${process} + 1")
      math(EXPR index "${process} / ${parts}")
      math(EXPR part "${process} % ${parts}")
      set(name ${test}.${number}of${processes})
      ombra_test_environment(${name} test_environment)
      list(APPEND test_environment "GTEST_TOTAL_SHARDS=${shards}" "GTEST_SHARD_INDEX=${index}")
      if(parts GREATER 1)
        list(APPEND test_environment "OMBRA_TEST_SHARD_PARTS=${parts}" "OMBRA_TEST_SHARD_PART=${part}")
      endif()
      add_test(NAME ${name} COMMAND ${test} WORKING_DIRECTORY ${workdir})
      # A binary is sharded because it runs long: its shards start before
      # the short tests (ctest runs the costliest first, and a fresh build
      # folder has no timings of its own), so that none of them starts last
      # and holds the run alone at its end.
      set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT ${timeout} ENVIRONMENT "${test_environment}"
                                              REQUIRED_FILES "$<TARGET_FILE:${test}>" COST 100)
      if(parts GREATER 1)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED ${test}.Homes)
      endif()
    endforeach()
  else()
    ombra_test_environment(${test} test_environment)
    add_test(NAME ${test} COMMAND ${test} WORKING_DIRECTORY ${workdir})
    # The binary as a required file too: ctest names no command for a
    # binary not built yet, and `Tools/test.sh -L <label>` finds what to
    # build from this (Tools/TestTargets.cmake).
    set_tests_properties(${test} PROPERTIES LABELS ${label} TIMEOUT ${timeout} ENVIRONMENT "${test_environment}"
                                            REQUIRED_FILES "$<TARGET_FILE:${test}>")
  endif()
endfunction()

# Links a test binary with the main that runs a shard's cases in parts
# (cmake/ShardedTestMain.cpp), compiled once for every binary that asks,
# in place of GoogleTest's main.
function(ombra_sharded_test_main target)
  ombra_test_objects(OmbraShardedTestMain ${CMAKE_SOURCE_DIR}/cmake/ShardedTestMain.cpp)
  target_link_libraries(${target} PRIVATE OmbraShardedTestMain)
endfunction()

# The compile options of test code.
function(ombra_test_compile_options target)
  target_compile_options(${target} PRIVATE ${OMBRA_WARNINGS})
  # GCC 12 reports std::string concatenations of test code as out of bounds
  # (a known false positive that the precompiled header brings out). Clang
  # knows none of these warnings but -Warray-bounds, which it gets right.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-array-bounds -Wno-stringop-overflow -Wno-stringop-overread
                                             -Wno-subobject-linkage)
  endif()
  # A test program reaches all of its test code: sections per function would
  # only make its objects larger (see CMakeLists.txt).
  target_compile_options(${target} PRIVATE -fno-function-sections -fno-data-sections)
  # Test code is most of what a clean build compiles, and most of that is
  # code generation (the engine's headers parse once per batch): unoptimised
  # and without debug information a batch compiles in about half the time it
  # takes at -O1, while the code under test, in the engine libraries, keeps
  # the build's optimisation. Sources that run the managed runtime's
  # collector themselves keep -O1 (ombra_finish_test_options decides, once
  # every source is known): unoptimised frames keep dead references in their
  # stack slots, which the conservative collector takes for live ones, and
  # their checks of what it frees would fail. OMBRA_TEST_DEBUG_INFO brings
  # the debug information back for stepping through a test.
  # Without it, test programs are linked without a symbol table or the
  # engine libraries' line tables either: some fifty test programs each
  # carried a copy of both (140 MB of symbol names, 65 MB of line tables,
  # a sixth of the build folder), and a test's failure names its file and
  # line from the test's own source. The player and the tools keep both.
  if(NOT CMAKE_BUILD_TYPE STREQUAL "Debug" AND NOT OMBRA_SANITIZE)
    set_property(GLOBAL APPEND PROPERTY OMBRA_TEST_CODE_TARGETS ${target})
    if(NOT OMBRA_TEST_DEBUG_INFO)
      target_compile_options(${target} PRIVATE -g0)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "EXECUTABLE")
        target_link_options(${target} PRIVATE -Wl,--strip-all)
        # At a fixed address: a position-independent program carries a
        # relocation record (24 bytes) for every pointer of its tables, a
        # twentieth of a test program; at a fixed address it has none, and
        # links in the same time. (The linker cannot write them packed in a
        # form this C library accepts.) Folding identical functions
        # (--icf=all) would take a further fourteenth off, but nearly
        # doubles the test programs' link time.
        target_link_options(${target} PRIVATE -no-pie)
      endif()
    endif()
  endif()
endfunction()

# The optimisation of test code and the precompiled header each test binary
# reuses, once every target and source exists (see
# ombra_test_compile_options). A source or batch that runs the collector
# compiles at -O1 without the precompiled header, which is made for
# unoptimised code (GCC takes a header only with the same optimisation).
function(ombra_finish_test_options)
  get_property(targets GLOBAL PROPERTY OMBRA_TEST_CODE_TARGETS)
  foreach(target IN LISTS targets)
    target_compile_options(${target} PRIVATE -O0)
    if(target STREQUAL "OmbraTestPch")
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      get_filename_component(path ${source} ABSOLUTE BASE_DIR ${source_dir})
      get_source_file_property(member ${path} TARGET_DIRECTORY ${target} HEADER_FILE_ONLY)
      if(member)
        continue()
      endif()
      get_filename_component(name ${path} NAME)
      if(path MATCHES "\\.batches/")
        string(REGEX MATCH "^collector_batch_" calls "${name}")
      elseif(EXISTS ${path})
        ombra_calls_collector(${path} calls)
      else()
        set(calls FALSE)
      endif()
      if(calls)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES COMPILE_OPTIONS -O1
                                    SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endforeach()
  endforeach()
  get_property(users GLOBAL PROPERTY OMBRA_TEST_PCH_USERS)
  foreach(target IN LISTS users)
    target_precompile_headers(${target} REUSE_FROM OmbraTestPch)
  endforeach()
endfunction()

# The standard headers most test sources include besides GoogleTest's own:
# each test batch parsed them anew, about a second of its compile.
set(OMBRA_PCH_STANDARD_HEADERS
    <algorithm> <array> <atomic> <chrono> <cmath> <condition_variable> <cstddef> <cstdint> <cstdio> <cstdlib>
    <cstring> <deque> <filesystem> <fstream> <functional> <limits> <map> <memory> <mutex> <optional> <set>
    <sstream> <string> <string_view> <thread> <unordered_map> <utility> <vector>)

# Every test binary reuses a precompiled header of GoogleTest, made once by a
# small object library with the same compile options, instead of each binary
# compiling its own. GoogleMock stays out of it: few test sources use its
# matchers (they include it themselves), and it made the header a quarter
# larger.
function(ombra_test_pch_target)
  if(TARGET OmbraTestPch)
    return()
  endif()
  set(source ${CMAKE_BINARY_DIR}/OmbraTestPch.cpp)
  file(WRITE ${source} "// Carries the precompiled header the test binaries reuse.\n")
  add_library(OmbraTestPch OBJECT ${source})
  target_link_libraries(OmbraTestPch PRIVATE GTest::gtest GTest::gmock)
  ombra_test_compile_options(OmbraTestPch)
  target_precompile_headers(OmbraTestPch PRIVATE <gtest/gtest.h> ${OMBRA_PCH_STANDARD_HEADERS})
endfunction()

function(ombra_fast_test_build target)
  if(OMBRA_BATCH_TESTS)
    ombra_compile_in_batches(${target} TEST_CODE)
  endif()
  ombra_test_pch_target()
  set_property(GLOBAL APPEND PROPERTY OMBRA_TEST_PCH_USERS ${target})
  ombra_test_compile_options(${target})
endfunction()

# Engine libraries compile in batches too: most of a library source's
# compile time goes to the headers it shares with its neighbours. A source that
# cannot share a translation unit (file-local names that clash with a
# neighbour's) is excluded from its batch in its folder's CMakeLists.
option(OMBRA_BATCH_LIBS "Compile engine libraries in batches of sources" ON)

function(ombra_subsystem name)
  # TEST_EXCLUDE: a regular expression of test sources that belong to another
  # test binary of the folder (one its CMakeLists makes itself). TEST_SHARDS:
  # how many processes the test binary's cases are split over
  # (ombra_add_gtest); TEST_PARTS: how many processes run each shard, in
  # contiguous parts (ombra_add_gtest, with the binary's main from
  # ombra_sharded_test_main).
  cmake_parse_arguments(ARG "" "LABEL;TEST_EXCLUDE;TEST_SHARDS;TEST_PARTS" "DEPS;PRIVATE_DEPS;TEST_DEPS" ${ARGN})
  if(NOT ARG_LABEL)
    set(ARG_LABEL ${name})
  endif()
  set(lib Ombra${name})

  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER sources EXCLUDE REGEX "/Tests/")
  list(FILTER sources EXCLUDE REGEX "/Benchmarks/")
  # A subfolder with a CMakeLists of its own is a library of its own.
  file(GLOB_RECURSE nested_lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(nested IN LISTS nested_lists)
    get_filename_component(nested_dir ${nested} DIRECTORY)
    list(FILTER sources EXCLUDE REGEX "^${nested_dir}/")
  endforeach()

  if(sources)
    add_library(${lib} STATIC ${sources})
    target_compile_options(${lib} PRIVATE ${OMBRA_WARNINGS})
    if(OMBRA_BATCH_LIBS)
      ombra_compile_in_batches(${lib})
      # A type of one source's anonymous namespace used inside a named type of
      # another source of the batch is harmless within one translation unit
      # (a warning only GCC has).
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${lib} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
    set(scope PUBLIC)
    # Its shared twin, linked by the test programs and tools (its links are
    # its archive's, given by ombra_share_engine once they are all known;
    # made here, where the names its links use are found).
    if(OMBRA_SHARED_ENGINE)
      add_library(${lib}-shared SHARED $<TARGET_OBJECTS:${lib}>)
      set_target_properties(${lib}-shared PROPERTIES OUTPUT_NAME ${lib} OMBRA_SHARED_ENGINE ON LINKER_LANGUAGE CXX)
    endif()
  else()
    add_library(${lib} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${lib} ${scope} ${CMAKE_SOURCE_DIR})
  # The layer check (Tools/LayerCheck) reads every library's folder and links.
  set_property(TARGET ${lib} PROPERTY OMBRA_SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY OMBRA_LAYER_LIBRARIES ${lib})
  # Engine libraries (Ombra*) always link whole, everywhere, so that a
  # dependency's static registrations reach every executable that uses it.
  foreach(dep IN LISTS ARG_DEPS)
    ombra_is_interface_library(${dep} interface)
    if(dep MATCHES "^Ombra" AND NOT interface)
      target_link_libraries(${lib} ${scope} "$<LINK_LIBRARY:WHOLE_ARCHIVE,${dep}>")
    else()
      target_link_libraries(${lib} ${scope} ${dep})
    endif()
  endforeach()
  target_link_libraries(${lib} ${scope} Threads::Threads)
  if(ARG_PRIVATE_DEPS AND sources)
    target_link_libraries(${lib} PRIVATE ${ARG_PRIVATE_DEPS})
  endif()

  if(OMBRA_BUILD_TESTS AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/Tests)
    file(GLOB_RECURSE test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Tests/*.cpp)
    if(ARG_TEST_EXCLUDE)
      list(FILTER test_sources EXCLUDE REGEX "${ARG_TEST_EXCLUDE}")
    endif()
    if(test_sources)
      set(test ${name}Tests)
      add_executable(${test} ${test_sources})
      ombra_fast_test_build(${test})
      target_include_directories(${test} PRIVATE ${CMAKE_SOURCE_DIR})
      # The library's own dependencies come whole too, so their static
      # registrations are present in the test binary.
      ombra_link_whole(${test} ${lib})
      target_link_libraries(${test} PRIVATE ${ARG_TEST_DEPS} GTest::gtest GTest::gmock Threads::Threads)
      if(NOT ARG_TEST_PARTS)
        set(ARG_TEST_PARTS 1)
      endif()
      if(ARG_TEST_PARTS GREATER 1)
        ombra_sharded_test_main(${test})
      elseif(NOT ARG_TEST_DEPS MATCHES "gtest_main")
        target_link_libraries(${test} PRIVATE GTest::gtest_main)
      endif()
      # Tests run in their Tests folder (fixtures are found relative to it),
      # with a home and per-user folders of their own in the build folder:
      # nothing a test does reaches the real home.
      ombra_test_environment(${test} test_environment)
      if(OMBRA_TEST_EACH_CASE)
        ombra_discover_tests(${test} ${ARG_LABEL} WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/Tests)
      else()
        if(NOT ARG_TEST_SHARDS)
          set(ARG_TEST_SHARDS 1)
        endif()
        ombra_add_gtest(${test} ${ARG_LABEL} ${CMAKE_CURRENT_SOURCE_DIR}/Tests ${ARG_TEST_SHARDS} 900 ${ARG_TEST_PARTS})
      endif()
    endif()
  endif()
endfunction()

# Test binaries that draw with compiled shaders on llvmpipe share one fixture
# (Tools/ShaderBuilder/Tests/ShaderDeviceGLES.h) over the OpenGL ES tests'
# headless shell; the target links OmbraShaderBuilder and the GLES device.
# The fixture's two sources compile once, as object libraries every such
# binary links, instead of once per binary.
function(ombra_shader_device_tests target)
  ombra_test_objects(OmbraHeadlessGLESTestObjects ${CMAKE_SOURCE_DIR}/Runtime/GfxBackends/opengles/Tests/HeadlessGLES.cpp)
  if(NOT TARGET OmbraShaderDeviceTestObjects)
    ombra_test_objects(OmbraShaderDeviceTestObjects ${CMAKE_SOURCE_DIR}/Tools/ShaderBuilder/Tests/ShaderDeviceGLES.cpp)
    target_compile_definitions(OmbraShaderDeviceTestObjects PRIVATE OMBRA_ASSETS_FOLDER="${CMAKE_SOURCE_DIR}/Assets")
  endif()
  target_link_libraries(${target} PRIVATE OmbraShaderDeviceTestObjects OmbraHeadlessGLESTestObjects)
  target_compile_definitions(${target} PRIVATE OMBRA_ASSETS_FOLDER="${CMAKE_SOURCE_DIR}/Assets")
endfunction()

# Test binaries that draw on the OpenGL ES tests' headless shell
# (Runtime/GfxBackends/opengles/Tests/HeadlessGLES.h) without the shader
# device fixture link the shell's objects, compiled once.
function(ombra_headless_gles_tests target)
  ombra_test_objects(OmbraHeadlessGLESTestObjects ${CMAKE_SOURCE_DIR}/Runtime/GfxBackends/opengles/Tests/HeadlessGLES.cpp)
  target_link_libraries(${target} PRIVATE OmbraHeadlessGLESTestObjects)
endfunction()

# An object library of test code that several test binaries link (made by the
# first that asks), compiled like their own test code.
function(ombra_test_objects name)
  if(TARGET ${name})
    return()
  endif()
  add_library(${name} OBJECT ${ARGN})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  # GoogleTest's own definitions, with which the precompiled header was made.
  target_link_libraries(${name} PRIVATE GTest::gtest)
  ombra_test_pch_target()
  set_property(GLOBAL APPEND PROPERTY OMBRA_TEST_PCH_USERS ${name})
  ombra_test_compile_options(${name})
endfunction()

# A shared engine library is always a needed library of what links it,
# referenced or not (the compiler links with --as-needed): its static
# registrations must run (ombra_share_engine).
foreach(language C CXX)
  set(CMAKE_${language}_LINK_LIBRARY_USING_OMBRA_NEEDED "LINKER:--push-state,--no-as-needed" "<LINK_ITEM>"
      "LINKER:--pop-state")
  set(CMAKE_${language}_LINK_LIBRARY_USING_OMBRA_NEEDED_SUPPORTED TRUE)
endforeach()

# Every target of the build, from the folder given down.
function(ombra_all_targets dir out)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    ombra_all_targets(${subdir} nested)
    list(APPEND targets ${nested})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The engine's code once in the build instead of once in every test program
# and tool. Linked statically and whole, the engine libraries were copied
# into each of some sixty test programs and a dozen tools: two thirds of the
# test programs' size and most of the tools' was engine code. Shared, the
# test programs take 111 MB instead of 287, the tools a megabyte or so each
# instead of 8 to 23, and the twins 46 MB: the build folder after a build
# and a test run went from 1128 to 903 MB, for the same compile time (the
# position-independent objects compile as fast) and the same suite time.
# With OMBRA_SHARED_ENGINE every engine library Ombra<X> also has a shared
# twin, Ombra<X>-shared (lib Ombra<X>.so), made from the same objects, and
# each program but the player and the benchmarks links the twins instead:
# an engine library is compiled once, for both.
# - The objects are position-independent. Calls and inlining inside the
#   engine stay as they were (-fno-semantic-interposition: no call into the
#   engine's own functions goes through the procedure table for the sake of
#   a program that might replace them), and thread-locals are reached at a
#   fixed offset of the thread pointer (-ftls-model=initial-exec, as in a
#   program: every twin is loaded at start, never opened later). The
#   player links the same objects statically, and the linker turns their
#   table accesses back into direct ones: its first frame and a late
#   game's frame took the time they took (within the runs' spread).
# - A twin holds all of its library's objects, as the whole-archive link
#   did, so the same static registrations run; a program names every twin
#   its libraries reach, ahead of the C++ runtime, so the engine's global
#   operator new and delete (OMBRA_OVERRIDE_NEW, in OmbraCoreServices)
#   serve every allocation of the process as before.
# - Which twin or archive a link names is decided per program: each link to
#   an engine library (whole, or plain) becomes a choice on the linking
#   program's OMBRA_SHARED_ENGINE property, so the libraries' own link
#   lists serve both kinds of program.
# The player and the benchmarks stay static: their start-up and speed are
# measured as the player ships. Fuzz builds keep everything static.
function(ombra_share_engine)
  if(NOT OMBRA_SHARED_ENGINE)
    return()
  endif()
  get_property(layer_libraries GLOBAL PROPERTY OMBRA_LAYER_LIBRARIES)
  set(engine)
  foreach(lib IN LISTS layer_libraries)
    get_target_property(type ${lib} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      list(APPEND engine ${lib})
    endif()
  endforeach()
  set(shared "$<BOOL:$<TARGET_PROPERTY:OMBRA_SHARED_ENGINE>>")

  ombra_all_targets(${CMAKE_SOURCE_DIR} targets)
  # Every link to an engine library, in every target's own and passed-on
  # links, names the twin for a program that links the shared engine.
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    set(properties INTERFACE_LINK_LIBRARIES)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      list(APPEND properties LINK_LIBRARIES)
    endif()
    foreach(property IN LISTS properties)
      get_target_property(links ${target} ${property})
      if(NOT links)
        continue()
      endif()
      set(changed FALSE)
      set(result)
      foreach(link IN LISTS links)
        foreach(lib IN LISTS engine)
          set(twin "$<LINK_LIBRARY:OMBRA_NEEDED,${lib}-shared>")
          if(link STREQUAL "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
            set(link "$<IF:${shared},${twin},$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>>")
            set(changed TRUE)
          elseif(link STREQUAL "$<LINK_ONLY:$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>>")
            set(link "$<LINK_ONLY:$<IF:${shared},${twin},$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>>>")
            set(changed TRUE)
          elseif(link STREQUAL "${lib}")
            set(link "$<IF:${shared},${twin},${lib}>")
            set(changed TRUE)
          elseif(link STREQUAL "$<LINK_ONLY:${lib}>")
            set(link "$<LINK_ONLY:$<IF:${shared},${twin},${lib}>>")
            set(changed TRUE)
          endif()
        endforeach()
        list(APPEND result "${link}")
      endforeach()
      if(changed)
        set_property(TARGET ${target} PROPERTY ${property} "${result}")
      endif()
    endforeach()
  endforeach()

  set(static_dependencies)
  foreach(lib IN LISTS engine)
    set_target_properties(${lib} PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(${lib} PRIVATE -fno-semantic-interposition -ftls-model=initial-exec)
    get_target_property(links ${lib} LINK_LIBRARIES)
    if(links)
      set_property(TARGET ${lib}-shared PROPERTY LINK_LIBRARIES "${links}")
      # Static libraries outside the engine that a twin takes in.
      foreach(link IN LISTS links)
        if(TARGET ${link})
          get_target_property(link_type ${link} TYPE)
          if(link_type STREQUAL "STATIC_LIBRARY")
            list(APPEND static_dependencies ${link})
          endif()
        endif()
      endforeach()
    endif()
    # What the archive passes on to its users, the twin passes on to its own.
    foreach(property INTERFACE_LINK_LIBRARIES INTERFACE_INCLUDE_DIRECTORIES INTERFACE_SYSTEM_INCLUDE_DIRECTORIES
                     INTERFACE_COMPILE_DEFINITIONS INTERFACE_COMPILE_OPTIONS INTERFACE_COMPILE_FEATURES
                     INTERFACE_LINK_OPTIONS INTERFACE_LINK_DIRECTORIES)
      get_target_property(value ${lib} ${property})
      if(value)
        set_property(TARGET ${lib}-shared APPEND PROPERTY ${property} "${value}")
      endif()
    endforeach()
  endforeach()
  foreach(dependency IN LISTS static_dependencies)
    set_target_properties(${dependency} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  endforeach()

  # Every program links the twins but the player and the benchmarks.
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(dir ${target} SOURCE_DIR)
    if(type STREQUAL "EXECUTABLE" AND NOT target STREQUAL "ombra" AND NOT dir MATCHES "^${CMAKE_SOURCE_DIR}/Benchmarks(/|$)")
      set_target_properties(${target} PROPERTIES OMBRA_SHARED_ENGINE ON)
    endif()
  endforeach()
endfunction()
