# The format check in a small checkout of its own: a tracked source that is
# formatted, a new source not yet added that is not, and an ignored one that
# is not either. The check fails and names the new file only; with --fix it
# formats the new file and the check then passes.
#   cmake -DSCRIPT=<check-format.sh> -DSTYLE=<.clang-format> -DWORK=<folder> -P CheckNewFiles.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/Tools/FormatCheck ${WORK}/build)
file(COPY ${SCRIPT} DESTINATION ${WORK}/Tools/FormatCheck)
file(COPY ${STYLE} DESTINATION ${WORK})
file(WRITE ${WORK}/.gitignore "/build/\n")
file(WRITE ${WORK}/Tracked.cpp "int Tracked()\n{\n    return 1;\n}\n")
set(unformatted "int   New( ){return 2;}\n")
file(WRITE ${WORK}/New.cpp "${unformatted}")
file(WRITE ${WORK}/build/Ignored.cpp "${unformatted}")

set(ENV{HOME} ${WORK})
set(ENV{GIT_CONFIG_NOSYSTEM} 1)
foreach(step "init;-q" "add;.gitignore;.clang-format;Tracked.cpp;Tools"
        "-c;user.name=test;-c;user.email=test@localhost;commit;-q;-m;start")
  execute_process(COMMAND git ${step} WORKING_DIRECTORY ${WORK} RESULT_VARIABLE status OUTPUT_VARIABLE out
                  ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "git ${step} failed:\n${out}\n${err}")
  endif()
endforeach()

set(check ${WORK}/Tools/FormatCheck/check-format.sh)
execute_process(COMMAND ${check} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT out MATCHES "\nNew\\.cpp\n" OR out MATCHES "Tracked|Ignored")
  message(FATAL_ERROR "the check must fail on the new file alone (status ${status}):\n${out}\n${err}")
endif()
execute_process(COMMAND ${check} --fix RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
execute_process(COMMAND ${check} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "after --fix the check must pass (status ${status}):\n${out}\n${err}")
endif()
file(READ ${WORK}/build/Ignored.cpp ignored)
if(NOT ignored STREQUAL unformatted)
  message(FATAL_ERROR "--fix formatted an ignored file")
endif()
file(REMOVE_RECURSE ${WORK})
