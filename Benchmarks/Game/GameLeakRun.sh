#!/usr/bin/env bash
# Ten thousand frames of a whole game in the player, headless, with the
# game's rules checked after every frame: a seeded game on the first map
# that nobody plays, so its stations fill until one overflows and the game
# ends, and then the game-over panel runs to the last frame. The player's
# resident memory (VmRSS) is sampled every 100 ms together with the game
# time of the trace's newest line. The figure after the first game hour
# (the game clock starts at 05:00, time 4.1666665, and an hour lasts
# 0.8333333: the moment the clock passes 5.0, found between the two traced
# times around it, which the clock passes at a nearly even pace at the
# fastest speed) is set against the last sample before the end; the figure
# at the end of the game's first day (the first traced time of 20 or later)
# and the one when the game over is traced are reported too, with the
# growth from the game over to the end (the game-over screen's frames
# alone, where nothing new comes into the game).
# Goals: no broken rule (nothing on the error stream) and the end within
# 10 % of the figure after the first game hour.
# About 260 CPU s on one core (llvmpipe at the headless 1,024 x 768): run by
# hand, not among the tests.
#   GameLeakRun.sh <ombra> <game data folder> [<frames>]
set -euo pipefail
PLAYER=$1
DATA=$2
FRAMES=${3:-10000}
HOUR=5.0
DAY=20

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy

"$PLAYER" --headless --data-folder "$DATA" -audio-output=nosound -game-map=vessmouth -game-seed=5 -game-checks \
  -game-trace="$WORK/trace.txt" --frames "$FRAMES" >"$WORK/out.txt" 2>"$WORK/err.txt" &
PID=$!
# The game time of the trace's newest line (the 4th field of a station,
# the 3rd of an overflow or a game over, the 2nd of the others), or nothing.
newest_time() {
  tail -n 1 "$WORK/trace.txt" 2>/dev/null |
    awk '{ print $1 == "station" ? $4 : ($1 == "overflow" || $1 == "gameover") ? $3 : $2 }'
}
start=$(date +%s.%N)
# One line per sample: seconds since the start, resident kB, newest game time.
: >"$WORK/samples.txt"
while kill -0 "$PID" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null || true)
  if [[ -n $rss ]]; then
    echo "$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') $rss $(newest_time)" \
      >>"$WORK/samples.txt"
  fi
  sleep 0.1
done
status=0
wait "$PID" || status=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "frames: $(sed -n 's/^-> frames: //p' "$WORK/out.txt"), status $status, $seconds s"
echo "game: $(grep -c '^delivery' "$WORK/trace.txt" || true) deliveries; $(grep '^gameover' "$WORK/trace.txt" || echo 'no game over')"
# The figures: after the first game hour (the first sample from the moment
# the clock passed HOUR, that moment interpolated between the newest traced
# time below HOUR and the first at or above it, each at the sample that
# first saw it), at the first day's end, at the game over, at the end.
read -r first day over last < <(awk -v hour="$HOUR" -v day="$DAY" '
  NF == 3 && $3 != seen { seen = $3
    if ($3 + 0 < hour) { w0 = $1; t0 = $3 }
    else if (w1 == "") { w1 = $1; t1 = $3 } }
  NF >= 2 { n++; w[n] = $1; r[n] = $2; if (d == "" && NF == 3 && $3 + 0 >= day) d = $2
            if (o == "" && gameover != "" && NF == 3 && $3 + 0 >= gameover + 0) o = $2 }
  END {
    at = w1 == "" ? "" : (w0 == "" ? w1 : w0 + (hour - t0) / (t1 - t0) * (w1 - w0))
    for (i = 1; i <= n && at != ""; i++) if (w[i] + 0 >= at) { h = r[i]; break }
    print (h == "" ? "?" : h), (d == "" ? "?" : d), (o == "" ? "?" : o), (n ? r[n] : "?") }
' gameover="$(awk '$1 == "gameover" { print $3; exit }' "$WORK/trace.txt" 2>/dev/null)" "$WORK/samples.txt")
echo "resident memory: $first kB after the first game hour, $day kB at the first day's end, $over kB at the game over, $last kB at the end"
if [[ $over != "?" ]]; then
  awk -v a="$over" -v b="$last" 'BEGIN { printf "growth over the game-over screen: %.1f %%\n", (b - a) / a * 100 }'
fi
if [[ -s $WORK/err.txt ]]; then
  echo "FAILED: the run reported errors:"
  head -n 20 "$WORK/err.txt"
  exit 1
fi
[[ $status == 0 ]] || { echo "FAILED: the player ended with $status"; exit 1; }
[[ $first != "?" ]] || { echo "FAILED: the game never passed its first hour"; exit 1; }
awk -v a="$first" -v b="$last" 'BEGIN { r = (b - a) / a * 100; printf "growth: %.1f %%\n", r; exit !(r <= 10) }' ||
  { echo "FAILED: the memory grew by more than 10 %"; exit 1; }
