#!/usr/bin/env bash
# The player's own files damaged or missing at launch: the saved game, the
# profile and the preferences, each missing, empty, garbage or cut short
# while the other two are whole.
#   RunPlayerOnDamagedFiles.sh <ombra> <game data folder>
# Each launch shows the menu (no game resumes: only the saved-game cases
# hold a saved game, and there it is the damaged file) and ends with status
# 0. A damaged file gives one line on the error stream (and the engine's
# line of where it came from): the file, that it was set aside, and where;
# the file set aside holds the damaged bytes unchanged, and nothing else is
# reported. A missing file is a first launch's usual case: nothing is
# reported. A damaged profile with a whole backup reads the backup, says so
# in its one line, and keeps the backup.
# Everything goes to a temporary folder, removed when the run passes. The
# screen's points are drawn at a quarter of their pixels: only lines and
# files are checked, and full-size frames on the software rasteriser were
# most of the run's time.
set -euo pipefail
PLAYER=$1
DATA=$2

WORK=$(mktemp -d)
export HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy
DOCUMENTS=$WORK/data/OmbraMetro/Documents

fail() {
  echo "FAILED: $*" >&2
  echo "(the run's files are kept in $WORK)" >&2
  exit 1
}

run_player() {
  "$PLAYER" --headless --screen 1024x768@0.25 --data-folder "$DATA" -audio-output=nosound "$@" \
    >"$WORK/out.txt" 2>"$WORK/err.txt" || fail "the player ended with $?:"$'\n'"$(cat "$WORK/err.txt")"
}

# A whole saved game: a game opened on a map, ended by the frame count and
# saved on its way out.
run_player -game-map=vessmouth -game-seed=3 --frames 200
[[ -e $DOCUMENTS/savedgame.dat ]] || fail "the game that makes the whole save did not save"
mkdir "$WORK/whole"
cp "$DOCUMENTS/savedgame.dat" "$WORK/whole/savedgame.dat"
printf '{"version": "1", "hasPlayed": true, "soundOn": true}' >"$WORK/whole/profile.json"
printf '{"windowSize": [1024, 768], "windowed": 1, "imageEffect": "Passed"}' >"$WORK/whole/preferences.json"

# file | damage | "backup" when a whole backup of the file is there
cases=(
  "savedgame.dat|missing|-" "savedgame.dat|empty|-" "savedgame.dat|garbage|-" "savedgame.dat|truncated|-"
  "profile.json|missing|-" "profile.json|empty|-" "profile.json|garbage|-" "profile.json|truncated|-"
  "preferences.json|missing|-" "preferences.json|empty|-" "preferences.json|garbage|-"
  "preferences.json|truncated|-" "profile.json|garbage|backup" "savedgame.dat|truncated|backup-damaged"
)
for entry in "${cases[@]}"; do
  IFS='|' read -r name damage backup <<<"$entry"
  label="$name $damage ($backup)"
  rm -rf "$WORK/data" "$WORK/config" "$WORK/cache"
  mkdir -p "$DOCUMENTS"
  cp "$WORK/whole/profile.json" "$WORK/whole/preferences.json" "$DOCUMENTS/"
  [[ $name != savedgame.dat ]] || cp "$WORK/whole/savedgame.dat" "$DOCUMENTS/"
  target=$DOCUMENTS/$name
  case $damage in
    missing) rm -f "$target" ;;
    empty) : >"$target" ;;
    garbage) printf 'PK\003\004\000\377 not one of our files {[\177' >"$target" ;;
    truncated) head -c "$(($(stat -c %s "$WORK/whole/$name") / 2))" "$WORK/whole/$name" >"$target" ;;
  esac
  case $backup in
    backup) cp "$WORK/whole/$name" "$target.bak" ;;
    backup-damaged) printf 'not a save' >"$target.bak" ;;
  esac
  [[ $damage == missing ]] || cp "$target" "$WORK/damaged"
  run_player -game-trace="$WORK/trace.txt" --frames 200
  # The menu: no game was resumed (the trace follows a game only).
  [[ ! -e $WORK/trace.txt ]] || fail "$label: a game was resumed:"$'\n'"$(cat "$WORK/trace.txt")"
  grep -q -- "-> frames: 2[0-9][0-9]" "$WORK/out.txt" || fail "$label: the run did not reach its frames"
  # The reports, without the engine's lines of where each came from.
  reports=$(grep -v '^[A-Za-z0-9_.]*:[A-Za-z0-9_]*()$' "$WORK/err.txt" || true)
  aside=$(ls "$DOCUMENTS" | grep "^$name\.damaged-" || true)
  if [[ $damage == missing ]]; then
    [[ -z $reports ]] || fail "$label: a missing file was reported:"$'\n'"$reports"
    [[ -z $aside ]] || fail "$label: a missing file was set aside as $aside"
    continue
  fi
  [[ $(grep -c . <<<"$reports") == 1 ]] || fail "$label: not one line:"$'\n'"$reports"
  [[ -n $aside ]] || fail "$label: the damaged file was not set aside: $(ls "$DOCUMENTS")"
  cmp -s "$WORK/damaged" "$DOCUMENTS/$aside" || fail "$label: the file set aside is not the damaged file"
  expected="$target does not hold valid data; it was set aside as $DOCUMENTS/$aside"
  [[ $reports == "$expected"* ]] || fail "$label: expected \"$expected...\", got:"$'\n'"$reports"
  if [[ $backup == backup ]]; then
    [[ $reports == *"; the backup $target.bak was read instead"* ]] ||
      fail "$label: the line does not say the backup was read:"$'\n'"$reports"
    cmp -s "$WORK/whole/$name" "$target.bak" || fail "$label: the backup was not kept"
  else
    [[ $reports == *"; no usable backup was found"* ]] ||
      fail "$label: the line does not say no backup was used:"$'\n'"$reports"
  fi
  echo "$label: $reports"
done
rm -rf "$WORK"
echo "damaged-files: passed"
