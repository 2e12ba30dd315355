#!/usr/bin/env bash
# Ten thousand frames of a whole game in the player, headless, with the
# game's rules checked after every frame: a seeded game on the first map
# that nobody plays, so its stations fill until one overflows and the game
# ends, and then the game-over panel runs to the last frame. The player's
# resident memory (VmRSS) is sampled every 100 ms; the figure after the
# first game day (the first trace event at game time 20 or later) is set
# against the last sample before the end; the figure when the game over is
# traced is reported too, with the growth from there to the end (the
# game-over screen's frames alone, where nothing new comes into the game).
# Goals: no broken rule (nothing on the error stream) and the end within
# 10 % of the first day's figure.
# About 150 s on the reference machine: run by hand, not among the tests.
#   GameLeakRun.sh <ombra> <game data folder> [<frames>]
set -euo pipefail
PLAYER=$1
DATA=$2
FRAMES=${3:-10000}
DAY=20

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
export HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy

"$PLAYER" --headless --data-folder "$DATA" -audio-output=nosound -game-map=vessmouth -game-seed=5 -game-checks \
  -game-trace="$WORK/trace.txt" --frames "$FRAMES" >"$WORK/out.txt" 2>"$WORK/err.txt" &
PID=$!
# Whether the trace has an event at the first day's end or later (the game
# time is the 4th field of a station, the 3rd of an overflow or a game
# over, the 2nd of the others).
past_first_day() {
  awk -v day="$DAY" '{ t = $1 == "station" ? $4 : ($1 == "overflow" || $1 == "gameover") ? $3 : $2 }
                     t + 0 >= day { found = 1 } END { exit !found }' "$WORK/trace.txt" 2>/dev/null
}
start=$(date +%s.%N)
first=""
over=""
last=""
while kill -0 "$PID" 2>/dev/null; do
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$PID/status" 2>/dev/null || true)
  if [[ -n $rss ]]; then
    last=$rss
    if [[ -z $first ]] && past_first_day; then
      first=$rss
    fi
    if [[ -z $over ]] && grep -q '^gameover' "$WORK/trace.txt" 2>/dev/null; then
      over=$rss
    fi
  fi
  sleep 0.1
done
status=0
wait "$PID" || status=$?
seconds=$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
echo "frames: $(sed -n 's/^-> frames: //p' "$WORK/out.txt"), status $status, $seconds s"
echo "game: $(grep -c '^delivery' "$WORK/trace.txt" || true) deliveries; $(grep '^gameover' "$WORK/trace.txt" || echo 'no game over')"
echo "resident memory: ${first:-?} kB after the first game day, ${over:-?} kB at the game over, ${last:-?} kB at the end"
if [[ -n $over ]]; then
  awk -v a="$over" -v b="$last" 'BEGIN { printf "growth over the game-over screen: %.1f %%\n", (b - a) / a * 100 }'
fi
if [[ -s $WORK/err.txt ]]; then
  echo "FAILED: the run reported errors:"
  head -n 20 "$WORK/err.txt"
  exit 1
fi
[[ $status == 0 ]] || { echo "FAILED: the player ended with $status"; exit 1; }
[[ -n $first ]] || { echo "FAILED: the game never reached its first day's end"; exit 1; }
awk -v a="$first" -v b="$last" 'BEGIN { r = (b - a) / a * 100; printf "growth: %.1f %%\n", r; exit !(r <= 10) }' ||
  { echo "FAILED: the memory grew by more than 10 %"; exit 1; }
