#!/usr/bin/env bash
# Runs the lint over a fixture tree and compares what it reports, and its
# exit status, with what the fixture expects.
#   run-fixture.sh <lint> <fixture folder> <expected status>
set -u
lint=$1 fixture=$2 status=$3
output=$("$lint" "$fixture")
actual=$?
expected=$( [[ -f "$fixture/expected.txt" ]] && cat "$fixture/expected.txt" || true )
if [[ "$actual" != "$status" ]]; then
  echo "quarn-lint exited with $actual, expected $status"; echo "$output"; exit 1
fi
if [[ "$output" != "$expected" ]]; then
  echo "quarn-lint reported:"; echo "$output"; echo "expected:"; echo "$expected"; exit 1
fi
