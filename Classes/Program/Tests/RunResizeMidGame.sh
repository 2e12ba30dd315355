#!/usr/bin/env bash
# A window resized in the middle of a game keeps the game's layout: a game
# started at 1024 x 768 and resized to 1400 x 700 (a wider window, as a
# person drags it or full screen makes it) at refresh 100 draws its last
# frame as the same game started at 1400 x 700: the clock in the top right
# corner, the line slots down the right edge, the items at the left edge and
# the map under them (the river and a station) framed alike; each region of
# the picture within 1 % of its pixels of the other's (10 % fuzz: the
# clock's hand is drawn a little differently). The region of the station
# whose ring pulses is left out.
#   RunResizeMidGame.sh <ombra> <game data folder>
# Everything goes to a temporary folder, removed when the run passes.
set -euo pipefail
PLAYER=$1
DATA=$2
for program in convert compare; do
  command -v "$program" >/dev/null || { echo "FAILED: $program is missing (Tools/install-deps.sh installs imagemagick)"; exit 1; }
done

WORK=$(mktemp -d)
export HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy

fail() {
  echo "FAILED: $*" >&2
  echo "(the run's files are kept in $WORK)" >&2
  exit 1
}

run_game() {
  local name=$1
  shift
  rm -rf "$WORK/data"
  "$PLAYER" --headless --data-folder "$DATA" -audio-output=nosound -game-map=vessmouth -game-seed=3 \
    --frames 300 --screenshot "$WORK/$name.png" "$@" >"$WORK/$name-out.txt" 2>"$WORK/$name-err.txt" ||
    fail "the $name game ended with $?:"$'\n'"$(cat "$WORK/$name-err.txt")"
  [[ ! -s $WORK/$name-err.txt ]] || fail "the $name game reported:"$'\n'"$(cat "$WORK/$name-err.txt")"
}

echo "100 resize 1400 700" >"$WORK/resize.hs"
run_game resized --screen 1024x768 --script "$WORK/resize.hs"
run_game direct --screen 1400x700

# region name | geometry in the 1400 x 700 picture
regions=("clock|220x110+1180+0" "line slots|90x480+1310+220" "items|140x200+0+220" "map|1190x300+130+400")
for entry in "${regions[@]}"; do
  IFS='|' read -r name geometry <<<"$entry"
  convert "$WORK/resized.png" -crop "$geometry" +repage "$WORK/a.png"
  convert "$WORK/direct.png" -crop "$geometry" +repage "$WORK/b.png"
  differing=$(compare -metric AE -fuzz 10% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)
  size=${geometry%%+*}
  allowed=$((${size%x*} * ${size#*x} / 100))
  [[ $differing =~ ^[0-9]+$ ]] || fail "$name: the pictures could not be compared: $differing"
  ((differing <= allowed)) || fail "$name: $differing pixels differ (at most $allowed) after the resize"
  echo "$name: $differing pixels differ (at most $allowed)"
done
rm -rf "$WORK"
echo "resize-mid-game: passed"
