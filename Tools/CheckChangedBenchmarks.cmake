# The benchmark programs CI compiles for a change (ChangedBenchmarks.cmake),
# for a table of changes over a small list of programs and their folders: a
# library folder selects every program that links it, a benchmark's own
# folder only its programs, a folder whose name only starts like a listed one
# nothing, a shared header of the benchmarks or a shared build file
# everything, a file outside every folder nothing.
#   cmake -DWORK=<scratch folder> -P CheckChangedBenchmarks.cmake
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
file(WRITE "${WORK}/folders.txt"
     "MemoryBenchmarks Benchmarks/Memory Platform/System Runtime/CoreServices\n"
     "GameBenchmarks Benchmarks/Game Game Runtime/CoreServices\n"
     "GamePlayerBenchmarks Benchmarks/Game Game Runtime/CoreServices Runtime/Player\n"
     "AudioKitBenchmarks Benchmarks/AudioKit Platform/AudioKit\n")

# changed files (separated by commas) | programs selected, in order (ALL for all)
set(cases
  "Game/Foundation/DebugLog.cpp|GameBenchmarks,GamePlayerBenchmarks"
  "Runtime/CoreServices/Memory/MemoryManager.h|MemoryBenchmarks,GameBenchmarks,GamePlayerBenchmarks"
  "Runtime/Player/PlayerLoop.cpp|GamePlayerBenchmarks"
  "Benchmarks/Memory/MemoryBenchmarks.cpp|MemoryBenchmarks"
  "Benchmarks/Game/RouteBench.cpp,Platform/AudioKit/Tests/SoundFixtures.cpp|GameBenchmarks,GamePlayerBenchmarks,AudioKitBenchmarks"
  "Runtime/CoreServicesExtra/Thing.cpp|"
  "Platform/Systems/Thing.cpp|"
  "README.md,docs/architecture.md|"
  "Benchmarks/Support/BatchTiming.h|ALL"
  "Benchmarks/CMakeLists.txt|ALL"
  "Game/Foundation/DebugLog.cpp,cmake/Ombra.cmake|ALL"
  ".ci/run|ALL")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 changed)
  list(LENGTH fields count)
  set(wanted "")
  if(count GREATER 1)
    list(GET fields 1 wanted)
  endif()
  string(REPLACE "," "\n" changed_lines "${changed}")
  string(REPLACE "," ";" wanted "${wanted}")
  file(WRITE "${WORK}/changed.txt" "${changed_lines}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -DFOLDERS=${WORK}/folders.txt -DCHANGED=${WORK}/changed.txt
                          -DRESULT=${WORK}/programs.txt -P ${CMAKE_CURRENT_LIST_DIR}/ChangedBenchmarks.cmake
                  RESULT_VARIABLE ran ERROR_VARIABLE error)
  if(NOT ran EQUAL 0)
    message(FATAL_ERROR "ChangedBenchmarks.cmake failed on ${changed}: ${error}")
  endif()
  file(STRINGS "${WORK}/programs.txt" programs)
  if(NOT "${programs}" STREQUAL "${wanted}")
    message(FATAL_ERROR "${changed}: expected '${wanted}', got '${programs}'")
  endif()
endforeach()
