#!/usr/bin/env bash
# Runs the README's own examples: every command of a fenced block that starts
# with ./Tools/ or build/ (after NAME=value assignments, which it keeps),
# each in a folder of its own outside the repository, with a home of its own,
# no display and no sound card, so that what an example writes lands there.
#   Tools/CheckReadmeExamples.sh <repository> <build folder> <work folder>
# How each kind of command runs:
#   build/ombra ...        the player headless (--headless added), with its own
#                          --frames or --frames 30; a relative --screenshot
#                          file must appear in the folder it ran in
#   build/<other> ...      as written (the build folder is the test's)
#   ./Tools/play.sh ...    as build/ombra, through the script (which installs,
#                          configures and builds build/ first); only when the
#                          test's build folder is build/
#   ./Tools/test.sh ...    this test runs under it: its selection is listed
#                          (ctest -N) and must be valid and, when given, name a test
# Any other ./Tools/ command fails the test until it gets a rule here. Exit 0
# when every example ran as expected.
set -uo pipefail
ROOT=$1
BUILD=$2
WORK=$3
rm -rf "$WORK"
mkdir -p "$WORK"

failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

# The fenced blocks' lines, comments after " #" removed.
mapfile -t commands < <(awk '
  /^```/ { fenced = !fenced; next }
  fenced {
    line = $0
    sub(/[ \t]+#.*$/, "", line)
    sub(/^[ \t]+/, "", line)
    sub(/[ \t]+$/, "", line)
    if (line != "") print line
  }' "$ROOT/README.md")

# A home, per-user folders and devices of the example's own.
example_environment=(
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u OMBRA_DATA_FOLDER
  EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy
)

# The player's arguments for a headless run with a small frame count.
headless_arguments() {
  local has_headless=0 has_frames=0 argument
  for argument in "$@"; do
    [[ $argument == --headless ]] && has_headless=1
    [[ $argument == --frames || $argument == --frames=* ]] && has_frames=1
  done
  ((has_headless)) || printf '%s\0' --headless
  (($#)) && printf '%s\0' "$@"
  ((has_frames)) || printf '%s\0' --frames 30
}

# A relative --screenshot file of the arguments must be in `folder`, a PNG.
check_screenshot() {
  local folder=$1
  shift
  local previous="" argument file
  for argument in "$@"; do
    file=""
    [[ $previous == --screenshot ]] && file=$argument
    [[ $argument == --screenshot=* ]] && file=${argument#--screenshot=}
    previous=$argument
    [[ -n $file && $file != /* ]] || continue
    if [[ ! -f $folder/$file ]] || [[ $(head -c 4 "$folder/$file" | od -An -tx1 | tr -d ' \n') != 89504e47 ]]; then
      fail "no PNG file $file in the folder the example ran in"
    fi
  done
}

# Runs the command in `folder` with the example's own assignments.
run_in_folder() {
  local folder=$1
  shift
  mkdir -p "$folder/home"
  (cd "$folder" && "${example_environment[@]}" HOME="$folder/home" XDG_DATA_HOME="$folder/home/data" \
    XDG_CONFIG_HOME="$folder/home/config" XDG_CACHE_HOME="$folder/home/cache" "${assignments[@]}" \
    timeout 900 "$@") >"$folder/output.txt" 2>&1
}

number=0
ran=0
for command in "${commands[@]}"; do
  if [[ $command =~ [\;\&\|\<\>\`] || $command == *'$('* ]]; then
    [[ $command =~ ^([A-Za-z_][A-Za-z0-9_]*=[^ ]*\ +)*(\./Tools/|build/) ]] &&
      fail "'$command': shell syntax; an example must be one program with its arguments"
    continue
  fi
  # Words as a shell splits them (quotes honoured, nothing expanded).
  mapfile -d '' words < <(printf '%s\n' "$command" | xargs printf '%s\0')
  assignments=()
  while ((${#words[@]})) && [[ ${words[0]} =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
    assignments+=("${words[0]}")
    words=("${words[@]:1}")
  done
  ((${#words[@]})) || continue
  program=${words[0]}
  arguments=("${words[@]:1}")
  [[ $program == ./Tools/* || $program == build/* ]] || continue
  number=$((number + 1))
  folder="$WORK/example-$number"
  mkdir -p "$folder"
  echo "example $number: $command"
  case $program in
    ./Tools/test.sh)
      # The build's tests, listed from a folder of this test's own, so that
      # the listing leaves the running ctest's files alone.
      mkdir -p "$folder/ctest"
      echo "subdirs(\"$BUILD\")" >"$folder/ctest/CTestTestfile.cmake"
      if ! ctest --test-dir "$folder/ctest" -N "${arguments[@]}" >"$folder/output.txt" 2>&1; then
        fail "'$command': ctest does not take the selection"
        cat "$folder/output.txt"
      elif ((${#arguments[@]})) && grep -q "^Total Tests: 0$" "$folder/output.txt"; then
        fail "'$command' selects no test"
      fi
      continue
      ;;
    ./Tools/play.sh)
      if [[ $(cd "$BUILD" && pwd) != "$(cd "$ROOT" && pwd)/build" ]]; then
        echo "  not run: Tools/play.sh builds in build/, and this test's build folder is $BUILD"
        continue
      fi
      mapfile -d '' arguments < <(headless_arguments "${arguments[@]}")
      run_in_folder "$folder" "$ROOT/Tools/play.sh" "${arguments[@]}"
      ;;
    build/ombra)
      mapfile -d '' arguments < <(headless_arguments "${arguments[@]}")
      run_in_folder "$folder" "$BUILD/ombra" "${arguments[@]}"
      ;;
    build/*)
      run_in_folder "$folder" "$BUILD/${program#build/}" "${arguments[@]}"
      ;;
    *)
      fail "'$command': no rule to run this command headless (add one to Tools/CheckReadmeExamples.sh)"
      continue
      ;;
  esac
  status=$?
  ran=$((ran + 1))
  if ((status != 0)); then
    fail "'$command' ended with $status"
    tail -n 40 "$folder/output.txt"
    continue
  fi
  if [[ $program == ./Tools/play.sh || $program == build/ombra ]]; then
    grep -q -- "-> frames: " "$folder/output.txt" || fail "'$command' printed no frame count"
    check_screenshot "$folder" "${arguments[@]}"
  fi
done

((number)) || fail "no example found in README.md"
echo "README examples: $number found, $ran run, $failures failed"
((failures == 0)) && rm -rf "$WORK"
((failures == 0))
