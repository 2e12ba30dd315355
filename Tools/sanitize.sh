#!/usr/bin/env bash
# The sanitizer suites: the whole test suite built and run under
# AddressSanitizer (with its leak checker), UndefinedBehaviorSanitizer and
# ThreadSanitizer, one after the other, each in its own build folder
# (build-address, build-undefined, build-thread) through Tools/test.sh. Too
# long for every CI run (each suite is a full build of its own): run it
# weekly, and before landing a change to memory ownership, threads or a
# reader of outside data.
#   Tools/sanitize.sh                        the three suites
#   Tools/sanitize.sh address                the ones named (address, undefined, thread)
#   Tools/sanitize.sh address -- -L Platform one suite on a ctest selection
#   OMBRA_JOBS=8 Tools/sanitize.sh           at most 8 compile jobs and 8 tests at a time
# Every suite runs even when an earlier one failed; the exit status is 0 only
# when all passed, and the last lines name the suites that failed.
set -uo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

SUITES=()
while (($#)) && [[ "$1" != "--" ]]; do
  case "$1" in
    address | undefined | thread) SUITES+=("$1") ;;
    *)
      echo "sanitize: unknown suite '$1' (address, undefined or thread)" >&2
      exit 2
      ;;
  esac
  shift
done
[[ "${1:-}" == "--" ]] && shift
((${#SUITES[@]})) || SUITES=(address undefined thread)

failed=()
for suite in "${SUITES[@]}"; do
  echo "sanitize: the ${suite} suite"
  started=$SECONDS
  if OMBRA_SANITIZE="$suite" "$ROOT/Tools/test.sh" "$@"; then
    echo "sanitize: the ${suite} suite passed in $((SECONDS - started))s"
  else
    echo "sanitize: the ${suite} suite failed after $((SECONDS - started))s"
    failed+=("$suite")
  fi
done
if ((${#failed[@]})); then
  echo "sanitize: failed: ${failed[*]}"
  exit 1
fi
echo "sanitize: every suite passed (${SUITES[*]})"
