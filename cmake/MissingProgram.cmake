# Stands in for a test whose program is not installed: on a developer's
# machine the test is skipped with a message (its SKIP_REGULAR_EXPRESSION is
# "SKIPPED:"), on CI (CI=true) it fails, since a skipped check checks nothing.
#   cmake -DPROGRAM=<name> -DPACKAGE=<Debian package> -P MissingProgram.cmake
# A test script includes it after a failed find_program as well (PROGRAM and
# PACKAGE set first), then returns.
set(reason "${PROGRAM} is not installed (Debian package ${PACKAGE}; Tools/install-deps.sh installs it)")
if("$ENV{CI}" STREQUAL "true" OR "$ENV{CI}" STREQUAL "1")
  message(FATAL_ERROR "${reason}")
endif()
message("SKIPPED: ${reason}")
