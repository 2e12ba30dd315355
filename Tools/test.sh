#!/usr/bin/env bash
# Installs what is missing, configures, builds and runs the tests.
#   Tools/test.sh                 every test (builds everything)
#   Tools/test.sh -L CoreServices one label's tests, building only what they run
#                                 (any ctest selection works: -R, -E, -LE, ...;
#                                 other arguments go to ctest as well)
#   OMBRA_SANITIZE=address Tools/test.sh   the same under a sanitizer (own build folder)
#   OMBRA_JOBS=2 Tools/test.sh    at most 2 compile jobs and 2 tests at a time (default: all cores)
# The build folder is build/, the one Tools/play.sh builds the player in.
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

TARGETS=()
if (($#)); then
  # A selection: build only the programs and files the selected tests name
  # (Tools/TestTargets.cmake).
  WORK=$(mktemp -d)
  trap 'rm -rf "$WORK"' EXIT
  ctest --test-dir "$BUILD" -N --show-only=json-v1 "$@" >"$WORK/tests.json"
  ninja -C "$BUILD" -t targets all >"$WORK/outputs.txt"
  cmake -DBUILD="$BUILD" -DTESTS="$WORK/tests.json" -DOUTPUTS="$WORK/outputs.txt" -DRESULT="$WORK/targets.txt" \
        -P "$ROOT/Tools/TestTargets.cmake"
  mapfile -t TARGETS < <(grep -v '^$' "$WORK/targets.txt" || true)
  if ((${#TARGETS[@]})); then
    cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"
  fi
else
  cmake --build "$BUILD" -j "$JOBS"
fi
ctest --test-dir "$BUILD" --output-on-failure -j "$JOBS" "$@"
