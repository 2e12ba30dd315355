# Writes the benchmark programs a change can break, one per line: those whose
# own sources or linked libraries lie in a folder that holds a changed file
# (the folders Benchmarks/CMakeLists.txt lists per program). A change to what
# every build shares (the top CMakeLists.txt, cmake/, the CI and build
# scripts) or to a file under Benchmarks/ outside every program's folder (a
# shared header, the folder's CMakeLists.txt) writes the single line `ALL`.
#   cmake -DFOLDERS=<build>/Benchmarks/benchmark-folders.txt
#         -DCHANGED=<file of changed paths, relative to the repository, one per line>
#         -DRESULT=<file written> -P Tools/ChangedBenchmarks.cmake
cmake_minimum_required(VERSION 3.25)
file(STRINGS "${FOLDERS}" lines)
file(STRINGS "${CHANGED}" changed)

include(${CMAKE_CURRENT_LIST_DIR}/ChangedFiles.cmake)

set(shared_prefixes "cmake/" ".ci/" "Tools/test.sh" "Tools/build-env.sh" "Tools/install-deps.sh"
                    "Tools/ChangedBenchmarks.cmake" "Tools/ChangedFiles.cmake" "CMakeLists.txt")
set(own_folders)
foreach(line IN LISTS lines)
  string(REPLACE " " ";" fields "${line}")
  list(GET fields 1 own)
  list(APPEND own_folders "${own}")
endforeach()

function(ombra_path_in_folder path folder result)
  string(FIND "${path}" "${folder}/" at)
  if(at EQUAL 0)
    set(${result} TRUE PARENT_SCOPE)
  else()
    set(${result} FALSE PARENT_SCOPE)
  endif()
endfunction()

ombra_any_path_starts_with("${changed}" "${shared_prefixes}" shared)
if(shared)
  file(WRITE "${RESULT}" "ALL\n")
  return()
endif()
foreach(path IN LISTS changed)
  string(FIND "${path}" "Benchmarks/" at)
  if(at EQUAL 0)
    set(inside FALSE)
    foreach(own IN LISTS own_folders)
      ombra_path_in_folder("${path}" "${own}" inside)
      if(inside)
        break()
      endif()
    endforeach()
    if(NOT inside)
      file(WRITE "${RESULT}" "ALL\n")
      return()
    endif()
  endif()
endforeach()

set(selected)
foreach(line IN LISTS lines)
  string(REPLACE " " ";" fields "${line}")
  list(POP_FRONT fields program)
  set(touched FALSE)
  foreach(path IN LISTS changed)
    foreach(folder IN LISTS fields)
      ombra_path_in_folder("${path}" "${folder}" touched)
      if(touched)
        break()
      endif()
    endforeach()
    if(touched)
      break()
    endif()
  endforeach()
  if(touched)
    list(APPEND selected ${program})
  endif()
endforeach()
list(JOIN selected "\n" text)
file(WRITE "${RESULT}" "${text}\n")
