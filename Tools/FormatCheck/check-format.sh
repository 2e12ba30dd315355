#!/usr/bin/env bash
# Checks (or, with --fix, applies) the project's .clang-format on every tracked
# C and C++ source. Exit 0 when every file is formatted; 1 lists the ones that
# are not. Without clang-format the check is skipped (exit 0 with a note).
#   Tools/FormatCheck/check-format.sh [--fix]
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT"
CLANG_FORMAT=${CLANG_FORMAT:-clang-format}
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "check-format: $CLANG_FORMAT not found, format not checked"
  exit 0
fi
# The lint tool's fixtures are inputs of a test, not our code.
mapfile -t files < <(git ls-files '*.h' '*.hpp' '*.cpp' '*.c' 2>/dev/null | grep -v '^Tools/QuarnLint/Tests/' || true)
((${#files[@]})) || { echo "check-format: no sources (not a git checkout?)"; exit 0; }
if [[ ${1:-} == --fix ]]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$CLANG_FORMAT" -i
  exit 0
fi
bad=$(printf '%s\0' "${files[@]}" | xargs -0 -n 50 -P "$(nproc)" "$CLANG_FORMAT" --dry-run 2>&1 |
      sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: warning:.*/\1/p' | sort -u)
if [[ -n $bad ]]; then
  echo "check-format: these files are not formatted (run Tools/FormatCheck/check-format.sh --fix):"
  echo "$bad"
  exit 1
fi
echo "check-format: ${#files[@]} files formatted"
