#!/usr/bin/env bash
# Checks (or, with --fix, applies) the project's .clang-format on every C and
# C++ source of the checkout: tracked ones and new ones not yet added (but
# not what .gitignore leaves out, such as the build folders). Exit 0 when every file is formatted; 1 lists the ones that
# are not, and 1 too when the pinned clang-format is missing or another
# version is found (other versions format differently).
#   Tools/FormatCheck/check-format.sh [--fix]
# The pinned version is Debian 12's, clang-format 14 (package clang-format,
# which Tools/install-deps.sh installs); CLANG_FORMAT names another binary.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
cd "$ROOT"
PINNED_MAJOR=14
if [[ -z ${CLANG_FORMAT:-} ]]; then
  CLANG_FORMAT=clang-format
  command -v "clang-format-$PINNED_MAJOR" >/dev/null && CLANG_FORMAT="clang-format-$PINNED_MAJOR"
fi
if ! command -v "$CLANG_FORMAT" >/dev/null; then
  echo "check-format: $CLANG_FORMAT not found: install clang-format $PINNED_MAJOR (Tools/install-deps.sh does)" >&2
  exit 1
fi
version=$("$CLANG_FORMAT" --version | sed -n 's/.*clang-format version \([0-9]*\)\..*/\1/p')
if [[ $version != "$PINNED_MAJOR" ]]; then
  echo "check-format: $CLANG_FORMAT is version ${version:-unknown}, the check needs $PINNED_MAJOR" >&2
  exit 1
fi
# The lint tool's fixtures are inputs of a test, not our code.
# A tracked file deleted in the checkout is not there to check.
mapfile -t files < <(git ls-files --cached --others --exclude-standard '*.h' '*.hpp' '*.cpp' '*.c' 2>/dev/null |
                     grep -v '^Tools/QuarnLint/Tests/' | sort -u | while IFS= read -r file; do
                       [[ -f $file ]] && printf '%s\n' "$file"
                     done || true)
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
