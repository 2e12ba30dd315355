# Prints the build targets that the selected tests need, one per line: the
# programs their commands run (for a program not built yet, which ctest lists
# without a command, the target named like the test) and the files they name
# (arguments, -DNAME=path values, REQUIRED_FILES), where the build knows how
# to make them. A test that
# needs what its command does not name (the data folder a player run reads)
# lists it as REQUIRED_FILES. A test that names nothing the build makes yet
# (its program is not built, and it lists no files) asks for `all`.
#   cmake -DBUILD=<build folder> -DTESTS=<ctest --show-only=json-v1 output>
#         -DOUTPUTS=<file with `ninja -t targets all` output> -DRESULT=<file written>
#         -P Tools/TestTargets.cmake
cmake_minimum_required(VERSION 3.25)
file(READ "${TESTS}" tests_json)
file(STRINGS "${OUTPUTS}" output_lines)
set(known)
foreach(line IN LISTS output_lines)
  string(REGEX REPLACE ":.*" "" output "${line}")
  list(APPEND known "${output}")
endforeach()

set(wanted)
# Every test's add_test line, for the programs ctest could not resolve.
file(GLOB_RECURSE test_file_names "${BUILD}/CTestTestfile.cmake")
set(test_files)
foreach(test_file IN LISTS test_file_names)
  file(READ "${test_file}" text)
  string(APPEND test_files "${text}")
endforeach()
string(JSON count LENGTH "${tests_json}" tests)
if(count GREATER 0)
  math(EXPR last "${count} - 1")
  foreach(t RANGE ${last})
    # One test's record at a time: every JSON query parses its whole input.
    string(JSON test GET "${tests_json}" tests ${t})
    set(paths)
    string(JSON command_count ERROR_VARIABLE no_command LENGTH "${test}" command)
    if(no_command)
      # ctest gives no command for a program that is not built yet: the
      # program is the first word of the test's add_test line.
      string(JSON name GET "${test}" name)
      string(REGEX REPLACE "([][.+*?^$()|\\])" "\\\\\\1" pattern "${name}")
      string(REGEX MATCH "add_test\\(\\[=\\[${pattern}\\]=\\] \"([^\"]*)\"" line "${test_files}")
      if(line)
        list(APPEND paths "${CMAKE_MATCH_1}")
      endif()
    endif()
    if(NOT no_command AND command_count GREATER 0)
      math(EXPR command_last "${command_count} - 1")
      foreach(a RANGE ${command_last})
        string(JSON argument GET "${test}" command ${a})
        string(REGEX REPLACE "^-D[A-Za-z_0-9]+=" "" argument "${argument}")
        list(APPEND paths "${argument}")
      endforeach()
    endif()
    string(JSON property_count ERROR_VARIABLE no_properties LENGTH "${test}" properties)
    if(NOT no_properties AND property_count GREATER 0)
      math(EXPR property_last "${property_count} - 1")
      foreach(p RANGE ${property_last})
        string(JSON name GET "${test}" properties ${p} name)
        if(name STREQUAL "REQUIRED_FILES")
          string(JSON file_count LENGTH "${test}" properties ${p} value)
          math(EXPR file_last "${file_count} - 1")
          foreach(f RANGE ${file_last})
            string(JSON file GET "${test}" properties ${p} value ${f})
            list(APPEND paths "${file}")
          endforeach()
        endif()
      endforeach()
    endif()
    # ctest names no command for a program that is not built yet: a test that
    # names no file either cannot say what it needs, so everything is built.
    if(NOT paths)
      list(APPEND wanted all)
    endif()
    foreach(path IN LISTS paths)
      string(FIND "${path}" "${BUILD}/" at)
      if(at EQUAL 0)
        string(LENGTH "${BUILD}/" prefix)
        string(SUBSTRING "${path}" ${prefix} -1 relative)
        if(relative IN_LIST known)
          list(APPEND wanted "${relative}")
        endif()
      endif()
    endforeach()
  endforeach()
endif()
list(REMOVE_DUPLICATES wanted)
list(JOIN wanted "\n" text)
file(WRITE "${RESULT}" "${text}\n")
