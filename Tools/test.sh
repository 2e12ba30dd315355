#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs every test.
#   Tools/test.sh                 all tests
#   Tools/test.sh -L CoreServices only one subsystem's tests (extra args go to ctest)
#   OMBRA_SANITIZE=address Tools/test.sh   the same under a sanitizer (own build folder)
#   OMBRA_JOBS=3 Tools/test.sh    at most 3 compile jobs and 3 tests at a time (default: all cores)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/Tools/build-env.sh"

BUILD="$ROOT/build"
EXTRA=()
if [[ -n "${OMBRA_SANITIZE:-}" ]]; then
  BUILD="$ROOT/build-$OMBRA_SANITIZE"
  # The engine asks for memory that may be refused (and handles the refusal):
  # the sanitizer's allocator then returns null instead of stopping the program.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-allocator_may_return_null=1}"
  export TSAN_OPTIONS="${TSAN_OPTIONS:-allocator_may_return_null=1}"
  # Memory system libraries keep for the process is not reported as leaked
  # (see the file: only system libraries are listed there).
  export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$ROOT/Tools/Sanitizers/lsan.supp:print_suppressions=0}"
  EXTRA+=("-DOMBRA_SANITIZE=$OMBRA_SANITIZE")
fi

cmake -S "$ROOT" -B "$BUILD" -G Ninja "${EXTRA[@]}" >/dev/null
JOBS=${OMBRA_JOBS:-$(nproc)}
cmake --build "$BUILD" -j "$JOBS"
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
