#!/usr/bin/env bash
# A window resized in the middle of a game keeps the game's layout: a game
# started at 1024 x 768 and resized to 1400 x 700 (a wider window, as a
# person drags it or full screen makes it) once it is on the screen draws
# the same frame as the game started at 1400 x 700 at the same game time:
# the clock in the top right corner, the line slots down the right edge, the
# items at the left edge and the map under them (the river and a station)
# framed alike; each region of the picture within 1 % of its pixels of the
# other's (10 % fuzz: the clock's hand is drawn a little differently). The
# region of the station whose ring pulses is left out.
#
# Both games run on the lockstep sound output, so their clocks follow the
# frames, not the wall clock. How many refreshes the splash and the scene's
# load take still follows the wall clock, so the two are compared at a game
# time, not a refresh: each run's trace ends with the save its quit writes
# (the game time of its last refresh), and the direct game's frames are
# written over a window of refreshes, of which the one at the resized
# game's time is compared. The resized game must have started at 1024 x 768
# (the scene screen logs the size it starts at): a game whose scene came
# after the resize is run again with the resize later.
#   RunResizeMidGame.sh <ombra> <game data folder>
# Everything goes to a temporary folder, removed when the run passes.
set -euo pipefail
PLAYER=$1
DATA=$2
for program in convert compare awk; do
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

# Refreshes the game runs after the resize; the direct game's frames are
# written from this many refreshes before the resized game's last to as
# many after (the two games' starts differ by a few refreshes at most on a
# loaded machine).
kAfterResize=100
kWindow=20
# One refresh of the game's clock at its normal speed.
kStep=$(awk 'BEGIN { printf "%.9f", 1 / 60 }')

# run_game <name> <frames> <script> <player arguments...>: the game traced
# into <name>.txt; its last game time in $last_time.
run_game() {
  local name=$1 frames=$2 script=$3
  shift 3
  rm -rf "$WORK/data"
  "$PLAYER" --headless --data-folder "$DATA" -audio-output=lockstep -game-map=vessmouth -game-seed=3 \
    -game-trace="$WORK/$name.txt" --frames "$frames" --script "$script" "$@" \
    >"$WORK/$name-out.txt" 2>"$WORK/$name-err.txt" ||
    fail "the $name game ended with $?:"$'\n'"$(cat "$WORK/$name-err.txt")"
  [[ ! -s $WORK/$name-err.txt ]] || fail "the $name game reported:"$'\n'"$(cat "$WORK/$name-err.txt")"
  last_time=$(awk '$1 == "save" { time = $2 } END { print time }' "$WORK/$name.txt")
  [[ -n $last_time ]] || fail "the $name game saved no game time at its quit:"$'\n'"$(cat "$WORK/$name.txt")"
}

# The resized game: the resize at refresh 200, or 150 refreshes later while
# the game's scene came after it.
started=""
for resize in 200 350 500; do
  end=$((resize + kAfterResize))
  printf '%s\n' "$resize resize 1400 700" "$end screenshot $WORK/resized.png" >"$WORK/resize.hs"
  run_game resized "$end" "$WORK/resize.hs" --screen 1024x768
  started=$(grep -oE "Scene screen: orientation [0-9]+, [0-9]+ x [0-9]+ pixels" "$WORK/resized-out.txt" | head -1)
  [[ $started == *", 1024 x 768 pixels" ]] && break
done
[[ $started == *", 1024 x 768 pixels" ]] ||
  fail "the resized game's scene never started before its resize (at refresh $resize): ${started:-no scene screen}"
[[ -f $WORK/resized.png ]] || fail "the resized game's frame at refresh $end was not written"
resized_time=$last_time

# The direct game: its frames over the window around the resized game's
# last refresh, the one at the same game time compared.
first=$((end - kWindow))
last=$((end + kWindow))
for refresh in $(seq "$first" "$last"); do
  echo "$refresh screenshot $WORK/direct-$refresh.png"
done >"$WORK/direct.hs"
run_game direct "$last" "$WORK/direct.hs" --screen 1400x700
match=$(awk -v at="$resized_time" -v lastTime="$last_time" -v last="$last" -v step="$kStep" \
  'BEGIN { d = (lastTime - at) / step; printf "%d", last - (d < 0 ? int(d - 0.5) : int(d + 0.5)) }')
((match >= first && match <= last)) ||
  fail "the direct game reached the resized game's time ($resized_time) at refresh $match, outside refreshes" \
    "$first-$last (its time at $last: $last_time)"
[[ -f $WORK/direct-$match.png ]] || fail "the direct game's frame at refresh $match was not written"
echo "compared at game time $resized_time: the resized game's refresh $end, the direct game's $match"

# region name | geometry in the 1400 x 700 picture
regions=("clock|220x110+1180+0" "line slots|90x480+1310+220" "items|140x200+0+220" "map|1190x300+130+400")
failed=""
for entry in "${regions[@]}"; do
  IFS='|' read -r name geometry <<<"$entry"
  convert "$WORK/resized.png" -crop "$geometry" +repage "$WORK/a.png"
  convert "$WORK/direct-$match.png" -crop "$geometry" +repage "$WORK/b.png"
  differing=$(compare -metric AE -fuzz 10% "$WORK/a.png" "$WORK/b.png" null: 2>&1 || true)
  size=${geometry%%+*}
  allowed=$((${size%x*} * ${size#*x} / 100))
  [[ $differing =~ ^[0-9]+$ ]] || fail "$name: the pictures could not be compared: $differing"
  echo "$name: $differing pixels differ (at most $allowed)"
  ((differing <= allowed)) || failed+=" $name"
done
# Every region is reported before the run fails.
[[ -z $failed ]] || fail "too many pixels differ after the resize in:$failed"
rm -rf "$WORK"
echo "resize-mid-game: passed"
