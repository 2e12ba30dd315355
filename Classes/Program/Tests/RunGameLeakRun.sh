#!/usr/bin/env bash
# Ten thousand frames of a whole game in the player, headless, with the
# game's rules checked after every frame: a seeded game on the first map
# that nobody plays, so its stations fill until one overflows and the game
# ends, and then the game-over panel runs to the last frame. The player's
# resident memory (VmRSS) is sampled every 100 ms together with the game
# time of the trace's newest line.
#   RunGameLeakRun.sh [--screen WxH[@S]] [--samples FILE] [--attempts N] <ombra> <game data folder> [<frames>]
# --screen: the player's screen (default the headless 1024 x 768); CI's
# test keeps the game's 1024 x 768 points and draws them at an eighth of
# their pixels, so the game plays as at full size while the rasteriser
# draws a 64th of the pixels. --samples: the samples kept in FILE, one line
# each: seconds since the start, resident kB, newest traced game time.
# --attempts: runs at most N times while the memory alone crosses its line
# (default 1). A leak per frame grows every run alike, while the
# collector's heap grows in steps of some 8 MB (3 %) that fall differently
# from run to run (sound runs measured 5.8 to 8.6 %): CI's test takes a
# second run before it calls a growth past the line a leak.
#
# The figures, each the median of several samples (one sample moves by a
# few per cent with the collector's cycles and the system heap's trims):
# - after the first game hour: the samples of the 1 s around the moment the
#   clock passes 5.0 (it starts at 05:00, time 4.1666665, and an hour lasts
#   0.8333333; the moment is found between the two traced times around it,
#   which the clock passes at a nearly even pace at the fastest speed).
#   Memory still climbs from the start-up there (some 1.5 s into CI's run).
# - at the end: the samples of the second half of what the game-over
#   screen runs after its hold (below; the game ends near frame 8,300 of
#   10,000), where nothing new comes into the game: what the frames leaked
#   is all there, and the game's content has stopped growing.
# - at the game over, and at the first day's end (the first traced time
#   of 20 or later), reported only.
# The player is stopped for 11 s once the game over is traced, then goes
# on: the engine gives back to the system what its heap holds free every
# 10 s of the steady clock, from a frame, so its next frame does. At the
# headless 1024 x 768 the game-over screen lasts some 40 s and always sees
# such a trim; drawn small it lasts 2 or 3 s and would see one or none by
# chance, which moved the end figure by some 5 MB (2 %).
# Goals: the game over reached and no broken rule (nothing on the error
# stream), the end within 10 % of the figure after the first game hour.
# Everything goes to a temporary folder, removed at the end.
set -euo pipefail
usage() {
  echo "$1; usage: $0 [--screen WxH[@S]] [--samples FILE] [--attempts N] <ombra> <game data folder> [<frames>]" >&2
  exit 2
}
SCREEN=
SAMPLES_COPY=
ATTEMPTS=1
while (($#)); do
  case $1 in
    --screen | --samples)
      (($# >= 2)) || usage "$1 needs a value"
      [[ $1 == --screen ]] && SCREEN=$2 || SAMPLES_COPY=$2
      shift 2
      ;;
    --attempts)
      (($# >= 2)) && [[ $2 =~ ^[1-9][0-9]*$ ]] || usage "$1 needs a count of 1 or more"
      ATTEMPTS=$2
      shift 2
      ;;
    -*) usage "unknown option $1" ;;
    *) break ;;
  esac
done
(($# >= 2)) || usage "the player and its data folder are needed"
PLAYER=$1
DATA=$2
FRAMES=${3:-10000}
HOUR=5.0
DAY=20
# Seconds of samples around the first game hour, and of the game-over
# screen's hold (see above).
HOUR_WINDOW=1
HOLD=11

WORK=$(mktemp -d)
PID=
# A player left running (the script stopped early) is ended with it.
trap '[[ -z $PID ]] || { kill -CONT "$PID"; kill "$PID"; wait "$PID"; } 2>/dev/null; rm -rf "$WORK"' EXIT
trap 'exit 1' INT TERM
export HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy
# As every test process runs (cmake/Ombra.cmake), unless the caller says
# otherwise: the rasteriser draws on the thread that calls it and the
# collector marks alone, instead of a thread of each per core of the
# machine, so a run by hand measures what CI's does.
export LP_NUM_THREADS=${LP_NUM_THREADS:-0} GC_MARKERS=${GC_MARKERS:-1}

screen=()
[[ -z $SCREEN ]] || screen=(--screen "$SCREEN")
: >"$WORK/trace.txt"
"$PLAYER" --headless "${screen[@]}" --data-folder "$DATA" -audio-output=nosound -game-map=vessmouth -game-seed=5 \
  -game-checks -game-trace="$WORK/trace.txt" --frames "$FRAMES" >"$WORK/out.txt" 2>"$WORK/err.txt" &
PID=$!

# The sampler starts no process per sample (the run may have two cores and
# a busy neighbour): the status file and the trace are read by the shell,
# the trace through a descriptor that keeps its place, and the 100 ms wait
# is a read with a time limit on a pipe nobody writes.
exec {trace_fd}<"$WORK/trace.txt"
exec {idle_fd}<> <(:)
partial=
newest=
over_seen=
# The game time of a trace line: the 4th field of a station, the 3rd of an
# overflow or a game over, the 2nd of the others; over_seen once the game
# over is traced.
line_time() {
  local kind a b c
  read -r kind a b c _ <<<"$1"
  case $kind in
    station) newest=$c ;;
    overflow) newest=$b ;;
    gameover) newest=$b over_seen=1 ;;
    *) newest=$a ;;
  esac
}
# seconds_since_start <variable>: the seconds since the start, to 1/100.
seconds_since_start() {
  local now=$EPOCHREALTIME
  local elapsed=$(((${now/./} - ${start/./}) / 10000))
  printf -v "$1" '%d.%02d' $((elapsed / 100)) $((elapsed % 100))
}
start=$EPOCHREALTIME
threads=0
resumed=
cpu_ticks=0
: >"$WORK/samples.txt"
while kill -0 "$PID" 2>/dev/null; do
  rss=
  while read -r key value _; do
    case $key in
      VmRSS:) rss=$value ;;
      Threads:) ((value <= threads)) || threads=$value ;;
    esac
  done 2>/dev/null <"/proc/$PID/status" || true
  # utime and stime: the 14th and 15th fields, the 12th and 13th after the
  # program's name in parentheses.
  if read -r stat 2>/dev/null <"/proc/$PID/stat"; then
    read -r -a fields <<<"${stat##*) }"
    cpu_ticks=$((fields[11] + fields[12]))
  fi
  # Whole lines only: a line the player is still writing waits for its end.
  while IFS= read -r -u "$trace_fd" line; do
    line_time "$partial$line"
    partial=
  done
  partial+=$line
  if [[ -n $rss ]]; then
    seconds_since_start at
    echo "$at $rss $newest" >>"$WORK/samples.txt"
  fi
  if [[ -z $resumed && -n $over_seen ]]; then
    # The player goes on even if this script ends during the hold.
    kill -STOP "$PID" 2>/dev/null || true
    (sleep "$HOLD"; kill -CONT "$PID" 2>/dev/null) &
    wait $!
    seconds_since_start resumed
  fi
  read -r -t 0.1 -u "$idle_fd" _ || true
done
status=0
wait "$PID" || status=$?
PID=
seconds_since_start seconds
[[ -z $SAMPLES_COPY ]] || cp "$WORK/samples.txt" "$SAMPLES_COPY"
echo "frames: $(sed -n 's/^-> frames: //p' "$WORK/out.txt"), status $status, $seconds s (${resumed:+$HOLD s held})," \
  "about $(awk -v t="$cpu_ticks" -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.1f", t / hz }') CPU s, $threads threads at most"
gameover=$(awk '$1 == "gameover" { print $3; exit }' "$WORK/trace.txt")
echo "game: $(grep -c '^station' "$WORK/trace.txt" || true) stations, $(grep -c '^overflow' "$WORK/trace.txt" || true)" \
  "overflows; $(grep '^gameover' "$WORK/trace.txt" || echo 'no game over')"
# The figures (see above); "?" for one the run did not reach. The moment
# the clock passed HOUR is interpolated between the newest traced time
# below HOUR and the first at or above it, each at the sample that first
# saw it.
read -r first day over last count < <(awk -v hour="$HOUR" -v day="$DAY" -v gameover="$gameover" \
  -v hour_window="$HOUR_WINDOW" -v resumed="$resumed" '
  function median(from, to,   m, i, j, v, s) {
    m = 0
    for (i = 1; i <= n; i++) if (w[i] + 0 >= from && w[i] + 0 <= to) s[++m] = r[i] + 0
    if (m == 0) return "?"
    for (i = 2; i <= m; i++) { v = s[i]; for (j = i - 1; j >= 1 && s[j] > v; j--) s[j + 1] = s[j]; s[j + 1] = v }
    return m % 2 ? s[(m + 1) / 2] : (s[m / 2] + s[m / 2 + 1]) / 2
  }
  NF == 3 && $3 != seen { seen = $3
    if ($3 + 0 < hour) { w0 = $1; t0 = $3 }
    else if (w1 == "") { w1 = $1; t1 = $3 } }
  NF >= 2 { n++; w[n] = $1; r[n] = $2; if (d == "" && NF == 3 && $3 + 0 >= day) d = $2
            if (o == "" && gameover != "" && NF == 3 && $3 + 0 >= gameover + 0) o = $2 }
  END {
    at = w1 == "" ? "" : (w0 == "" ? w1 : w0 + (hour - t0) / (t1 - t0) * (w1 - w0))
    h = at == "" ? "?" : median(at - hour_window / 2, at + hour_window / 2)
    e = resumed == "" ? "?" : median((resumed + w[n]) / 2, w[n])
    print h, (d == "" ? "?" : d), (o == "" ? "?" : o), e, n }
' "$WORK/samples.txt")
echo "resident memory: $first kB after the first game hour, $day kB at the first day's end, $over kB at the game over," \
  "$last kB at the end ($count samples)"
if [[ -s $WORK/err.txt ]]; then
  echo "FAILED: the run reported errors:"
  head -n 20 "$WORK/err.txt"
  exit 1
fi
[[ $status == 0 ]] || { echo "FAILED: the player ended with $status"; exit 1; }
[[ $first != "?" ]] || { echo "FAILED: the game never passed its first hour"; exit 1; }
[[ -n $gameover ]] || { echo "FAILED: the game never ended"; exit 1; }
[[ $last != "?" ]] || { echo "FAILED: no sample in the second half of the game-over screen after its hold"; exit 1; }
if ! awk -v a="$first" -v b="$last" 'BEGIN { r = (b - a) / a * 100; printf "growth: %.1f %%\n", r; exit !(r <= 10) }'; then
  if ((ATTEMPTS > 1)); then
    # The same run with one attempt fewer; this run's folder goes when the
    # next run has ended.
    echo "the memory grew by more than 10 %: once more (attempts left: $((ATTEMPTS - 1)))"
    "$0" ${SCREEN:+--screen "$SCREEN"} ${SAMPLES_COPY:+--samples "$SAMPLES_COPY"} --attempts $((ATTEMPTS - 1)) \
      "$PLAYER" "$DATA" "$FRAMES"
    exit
  fi
  echo "FAILED: the memory grew by more than 10 %"
  exit 1
fi
