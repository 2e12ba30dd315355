#!/usr/bin/env bash
# A person's game in a real SDL window under Xvfb, as a person sees and
# hears it.
#
# The pictures: the acceptance game (its map, scenario and seed) in a
# 1024 x 768 window, played with the mouse and the keyboard: the acceptance
# script's drag draws the first line (West, Middle, East), the key 3 sets
# the fastest speed as soon as the game's clock runs, a second drag draws a
# line from the first station spawned (the bottom left one) to West, and
# the game runs at that speed until the outpost's overflow ends it. On the
# game-over card the history button (the screen's lower-right corner)
# opens the network's history, whose corner button (top left) comes back
# to the card, and the card's Leave goes to the menu. The sound is mixed in
# lockstep with the frames and the frames are bounded by --frames, so the
# run is the same every time. The window's frame at five points is
# written by the script's screenshots and compared, scaled down to 256 x 192
# in 64 colours (small goldens), with the golden pictures in GOLDEN (at most
# 0.25 % of the pixels differ by more than 12 %: the run is the same every
# time, and the map without the dragged line differs by three times that):
# the map at the game's start, the first line being dragged, trains
# carrying passengers on both lines, the game-over card come back from the
# history (without the hint plate the card shows over it before), and the
# menu after the card's Leave.
#
# The sound: the same game in a smaller window (640 x 480: the music does
# not depend on the window's size, and a frame costs less to draw) paced to
# real time for 600 refreshes (10 s: a loaded two-core machine takes some
# 4 s of them to launch the game before its first sound), mixed through
# SDL's device by its disk driver into a raw file: the file holds about the
# run's seconds of sound at the rate the output opened with (at least the
# refreshes' seconds less one, at most the seconds the run took: the device
# takes the mix in real time, the launch and the close add some), from its
# first sound on it holds at least 3 s that are not silent (their RMS above
# 0.008: the game's start mixes about 0.05, its quiet pads about 0.015), and
# the device never ran dry (0 underruns). SDL's disk driver says on the
# error stream that it is in use and which file it writes: those two
# lines are the only ones allowed there.
#   RunPersonsGameInAWindow.sh <ombra> <game data folder> <xvfb-run> <golden folder>
# With OMBRA_UPDATE_GOLDEN=1 the golden pictures are written instead.
# Everything goes to a temporary folder, removed when the run passes.
set -euo pipefail
PLAYER=$1
DATA=$2
XVFB_RUN=$3
GOLDEN=$4
for program in convert compare sox; do
  command -v "$program" >/dev/null || { echo "FAILED: $program is missing (Tools/install-deps.sh installs it)"; exit 1; }
done

WORK=$(mktemp -d)
export HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
unset EGL_PLATFORM

fail() {
  echo "FAILED: $*" >&2
  echo "(the run's files are kept in $WORK)" >&2
  exit 1
}

game=(-game-map=acceptance -game-script=acceptance-run -game-seed=7)
script_dir=$(cd "$(dirname "$0")" && pwd)
accept=$script_dir/Data/Acceptance/accept.hs

# run_in_window <name> <script> <size> <player arguments...>: the player in
# a window of <size> points of its own X server, its output in
# <name>-out.txt and -err.txt.
run_in_window() {
  local name=$1 script=$2 size=$3
  shift 3
  rm -rf "$WORK/data" "$WORK/config" "$WORK/cache"
  local started=$SECONDS
  "$XVFB_RUN" -a -s "-screen 0 1280x1024x24 -noreset" "$PLAYER" --screen "$size" --data-folder "$DATA" \
    "${game[@]}" "$@" --script "$script" >"$WORK/$name-out.txt" 2>"$WORK/$name-err.txt" ||
    fail "the $name run ended with $?:"$'\n'"$(cat "$WORK/$name-out.txt" "$WORK/$name-err.txt")"
  ! grep -q "(Filename:" "$WORK/$name-out.txt" ||
    fail "the $name run reported a warning or an error:"$'\n'"$(cat "$WORK/$name-out.txt")"
  run_seconds=$((SECONDS - started))
  echo "$name run: $run_seconds s"
}

# --- the pictures ---
# point name | refresh
points=("map|150" "dragging|172" "passengers|390" "gameover|2145" "menu|2190")
# The acceptance script's drag, 40 refreshes sooner (the game's first frame
# is near refresh 140), without its quit and its trip to the background.
first_line=$(grep -E '^[0-9]+ touch ' "$accept" | awk '{ $1 -= 40; print }')
# A drag of finger <finger> from <x0> <y0> to <x1> <y1> starting at
# <refresh>, in ten moves of one refresh each.
drag() {
  local finger=$1 refresh=$2 x0=$3 y0=$4 x1=$5 y1=$6 step
  echo "$refresh touch $finger began $x0 $y0"
  for step in $(seq 1 10); do
    echo "$((refresh + step)) touch $finger moved $((x0 + (x1 - x0) * step / 10)) $((y0 + (y1 - y0) * step / 10))"
  done
  echo "$((refresh + 12)) touch $finger ended $x1 $y1"
}
# A tap of finger <finger> at <x> <y> at <refresh>.
tap() {
  echo "$2 touch $1 began $3 $4"
  echo "$(($2 + 4)) touch $1 ended $3 $4"
}
{
  echo "$first_line"
  # The clock's fastest speed (its key 3); the game takes it once its
  # clock runs (the first refreshes of the game).
  echo "200 press 3 down"
  echo "201 press 3 up"
  # The second line: the station spawned at the bottom left (-400, -300 on
  # the map) to West (-240, -60), once the spawned station has settled.
  drag 2 300 112 684 272 444
  # The game ends near refresh 1720 and its card has landed by 1920: the
  # history's button; the history's corner once the history is in (its
  # card is back by 2120); the card's Leave (the menu has landed 30
  # refreshes later).
  tap 3 1940 960 700
  tap 3 1995 90 70
  tap 3 2150 400 430
  for entry in "${points[@]}"; do
    IFS='|' read -r name refresh <<<"$entry"
    echo "$refresh screenshot $WORK/$name.png"
  done
  echo "2192 quit"
} | sort -n -s -k1,1 >"$WORK/pictures.hs"
run_in_window pictures "$WORK/pictures.hs" 1024x768 --frames 2250 -audio-output=lockstep
[[ ! -s $WORK/pictures-err.txt ]] || fail "the pictures run wrote to the error stream:"$'\n'"$(cat "$WORK/pictures-err.txt")"
for entry in "${points[@]}"; do
  IFS='|' read -r name refresh <<<"$entry"
  [[ -f $WORK/$name.png ]] || fail "the window's frame at refresh $refresh ($name) was not written"
  convert "$WORK/$name.png" -resize 256x192 -colors 64 "PNG8:$WORK/$name-small.png"
  if [[ ${OMBRA_UPDATE_GOLDEN:-} == 1 ]]; then
    cp "$WORK/$name-small.png" "$GOLDEN/$name.png"
    echo "$name: golden written"
    continue
  fi
  [[ -f $GOLDEN/$name.png ]] || fail "no golden picture $GOLDEN/$name.png (OMBRA_UPDATE_GOLDEN=1 writes it)"
  differing=$(compare -metric AE -fuzz 12% "$WORK/$name-small.png" "$GOLDEN/$name.png" null: 2>&1 || true)
  [[ $differing =~ ^[0-9]+$ ]] || fail "$name: the pictures could not be compared: $differing"
  allowed=$((256 * 192 / 400))
  ((differing <= allowed)) || fail "$name (refresh $refresh): $differing pixels differ from the golden (at most $allowed)"
  echo "$name: $differing pixels differ (at most $allowed)"
done

# --- the sound ---
refreshes=600
echo "$refreshes quit" >"$WORK/sound.hs"
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$WORK/mix.raw
run_in_window sound "$WORK/sound.hs" 640x480 -audio-output=sdl
unset SDL_AUDIODRIVER SDL_DISKAUDIOFILE
others=$(grep -vxF -e "CRITICAL: You are using the SDL disk i/o audio driver!" \
  -e "CRITICAL:  Writing to file [$WORK/mix.raw]." "$WORK/sound-err.txt" || true)
[[ -z $others ]] || fail "the sound run wrote to the error stream:"$'\n'"$others"
opened=$(grep -oE "the SDL output opened at [0-9]+ Hz, [0-9]+ channels, [a-z0-9 -]+ samples" "$WORK/sound-out.txt" || true)
[[ $opened =~ at\ ([0-9]+)\ Hz,\ ([0-9]+)\ channels,\ (16-bit|32-bit\ float)\ samples ]] ||
  fail "the sound run did not open the SDL output:"$'\n'"$(cat "$WORK/sound-out.txt")"
rate=${BASH_REMATCH[1]}
channels=${BASH_REMATCH[2]}
format=${BASH_REMATCH[3]}
case $format in
  16-bit) sox_format=(-e signed -b 16) sample_bytes=2 ;;
  "32-bit float") sox_format=(-e floating-point -b 32) sample_bytes=4 ;;
  *) fail "the SDL output opened with $format samples" ;;
esac
grep -qE "the SDL output closed at DSP clock [0-9]+: [0-9]+ frames handed to the device, 0 underruns\." \
  "$WORK/sound-out.txt" || fail "the SDL output ran dry or did not close:"$'\n'"$(grep "Audio kit" "$WORK/sound-out.txt")"
[[ -f $WORK/mix.raw ]] || fail "SDL's disk driver wrote no file"
bytes=$(stat -c %s "$WORK/mix.raw")
seconds_x10=$((bytes * 10 / (rate * channels * sample_bytes)))
# The device takes the mix in real time: at least the refreshes' seconds
# (less the launch's), at most the run's own (a loaded machine draws the
# refreshes slower than 60 a second).
((seconds_x10 >= refreshes * 10 / 60 - 10 && seconds_x10 <= (run_seconds + 1) * 10)) ||
  fail "the mix holds $((seconds_x10 / 10)).$((seconds_x10 % 10)) s of sound for a run of $((refreshes / 60)) s" \
    "of refreshes that took $run_seconds s"
# The level of the game's part: the mix from its first sound on (the launch
# is silent, and a loaded machine makes it longer), at least 3 s of it.
heard=$(sox -t raw -r "$rate" "${sox_format[@]}" -c "$channels" "$WORK/mix.raw" -n silence 1 0.05 0.1% stat 2>&1 |
  awk '/^Length \(seconds\)/ { length_s = $3 } /^RMS +amplitude/ { rms = $3 } END { print length_s, rms }')
read -r heard_seconds rms <<<"$heard"
[[ -n $rms ]] || fail "sox could not read the mix"
awk -v s="$heard_seconds" 'BEGIN { exit !(s >= 3) }' || fail "the mix holds only $heard_seconds s of sound"
awk -v rms="$rms" 'BEGIN { exit !(rms > 0.008) }' || fail "the mix is silent (RMS $rms)"
echo "sound: $((seconds_x10 / 10)).$((seconds_x10 % 10)) s at $rate Hz, $heard_seconds s heard at RMS $rms"
rm -rf "$WORK"
echo "persons-game-in-a-window: passed"
