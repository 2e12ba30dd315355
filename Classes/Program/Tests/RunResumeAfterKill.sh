#!/usr/bin/env bash
# A game killed with SIGKILL at random moments and launched again each time.
#   RunResumeAfterKill.sh <ombra> <game data folder> [<seed>]
# The first launch opens a seeded game on the first map with its rules
# checked every frame; its host script sends the application to the
# background and back every few dozen refreshes, so the game is saved again
# and again (a saved game is on disk while the application is in the
# background). Each launch is killed after a delay drawn from a random
# source seeded with <seed> (default 206, printed first), which lands the
# kill anywhere: in a frame, in a save's write, in the start-up, in the
# resume. Before each relaunch the profile folder is read:
# - a saved game there (the file or its backup, and no resume of it under
#   way when the kill came): the relaunch resumes it,
#   at a game time that a save of the killed run wrote whole (the last save
#   its trace names, or a later one it had no time to name), with no report
#   of a damaged file;
# - none: the relaunch shows the menu (no game resumes), and the next launch
#   opens a new game.
# No launch writes an error (a broken rule, a damaged file) to its error
# stream. The last relaunch is quit as a closed window quits it and saves
# on its way out; the launch after it resumes that save.
# Everything goes to a temporary folder, removed when the run passes. The
# screen's points are drawn at a quarter of their pixels (only traces, lines
# and files are checked).
set -euo pipefail
PLAYER=$1
DATA=$2
SEED=${3:-206}
KILLS=${OMBRA_RESUME_KILLS:-8}

WORK=$(mktemp -d)
export HOME=$WORK XDG_DATA_HOME=$WORK/data XDG_CONFIG_HOME=$WORK/config XDG_CACHE_HOME=$WORK/cache
export EGL_PLATFORM=surfaceless SDL_AUDIODRIVER=dummy
DOCUMENTS=$WORK/data/OmbraMetro/Documents
SAVE=$DOCUMENTS/savedgame.dat
echo "resume-after-kill: seed $SEED, $KILLS kills, in $WORK"
RANDOM=$SEED

fail() {
  echo "FAILED: $*" >&2
  echo "(the run's files are kept in $WORK)" >&2
  exit 1
}

# Background and foreground every 40 refreshes: a save at each background.
for ((at = 30; at < 20000; at += 40)); do
  printf '%d background\n%d foreground\n' "$at" "$((at + 20))"
done >"$WORK/cycle.hs"

# The game time of the first "resume" line of a trace, else nothing.
resumed_at() { [[ ! -e $1 ]] || sed -n 's/^resume \(.*\)$/\1/p' "$1" | head -n 1; }
# The game time of the last "save" line of a trace, else nothing.
last_save() { [[ ! -e $1 ]] || sed -n 's/^save \(.*\)$/\1/p' "$1" | tail -n 1; }
# Whether a game time is at least another one (times are decimal texts).
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a + 0 >= b + 0) }'; }

# Launches the player with the given options in the background; sets PID.
launch() {
  local run=$1
  shift
  "$PLAYER" --headless --screen 1024x768@0.25 --data-folder "$DATA" -audio-output=nosound -game-checks \
    -game-trace="$WORK/trace-$run.txt" "$@" >"$WORK/out-$run.txt" 2>"$WORK/err-$run.txt" &
  PID=$!
}

check_quiet() {
  local run=$1
  if [[ -s "$WORK/err-$run.txt" ]]; then
    fail "launch $run wrote to its error stream:"$'\n'"$(cat "$WORK/err-$run.txt")"
  fi
  if grep -q "damaged\|could not be resumed" "$WORK/out-$run.txt"; then
    fail "launch $run reported a damaged saved game:"$'\n'"$(grep "damaged\|could not be resumed" "$WORK/out-$run.txt")"
  fi
  # (A kill in the middle of a resume leaves the resume's own guard, which
  # the next launch sets aside: that is no damage.)
  if ls "$DOCUMENTS" 2>/dev/null | grep -v "\.resuming\.damaged-" | grep -q "\.damaged-"; then
    fail "launch $run set a damaged file aside: $(ls "$DOCUMENTS")"
  fi
}

# Checks what launch `run` (resumed or not) made of the files the killed
# launch `before` left, by the expectation `expect` (game or menu).
check_relaunch() {
  local run=$1 before=$2 expect=$3
  local time
  time=$(resumed_at "$WORK/trace-$run.txt")
  if [[ $expect == menu ]]; then
    [[ -z $time ]] || fail "launch $run resumed a game at $time with no saved game on disk"
    return
  fi
  [[ -n $time ]] || fail "launch $run did not resume the saved game launch $before left:"$'\n'"$(tail -n 20 "$WORK/out-$run.txt")"
  local saved
  saved=$(last_save "$WORK/trace-$before.txt")
  if [[ -n $saved ]] && ! at_least "$time" "$saved"; then
    fail "launch $run resumed at $time, before launch $before's last whole save at $saved"
  fi
  echo "  launch $run resumed at game time $time (launch $before last saved at ${saved:-none})"
}

run=0
expect=new
# The launch whose saves are on disk.
source=0
for ((kill = 1; kill <= KILLS; ++kill)); do
  run=$((run + 1))
  if [[ $expect == new ]]; then
    launch "$run" -game-map=vessmouth -game-seed=$((RANDOM % 1000)) --script "$WORK/cycle.hs" --frames 100000
  else
    launch "$run" --script "$WORK/cycle.hs" --frames 100000
  fi
  # 0.4 s to 3 s: from the engine's start-up well into the game.
  delay=$((400 + RANDOM % 2600))
  sleep "$(awk -v ms="$delay" 'BEGIN { printf "%.3f", ms / 1000 }')"
  kill -KILL "$PID" 2>/dev/null || true
  wait "$PID" 2>/dev/null || true
  echo "launch $run killed after $delay ms; $(ls "$DOCUMENTS" 2>/dev/null | tr '\n' ' ')"
  check_quiet "$run"
  if [[ $expect == game && -z $(resumed_at "$WORK/trace-$run.txt") && -e $SAVE ]]; then
    # Killed before it came to the resume: the same save waits.
    echo "  launch $run was killed before it resumed"
  elif [[ $expect == game && -z $(resumed_at "$WORK/trace-$run.txt") && -e $SAVE.resuming ]]; then
    # Killed in the resume, after its guard was set: that save is not tried
    # again (the next launch shows the menu).
    echo "  launch $run was killed in its resume"
  else
    [[ $expect == game ]] && check_relaunch "$run" "$source" game
    source=$run
  fi
  # What the next launch must make of the files on disk (a kill in the
  # middle of a resume leaves its guard, and that save is not tried again).
  if [[ (-e $SAVE || -e $SAVE.bak) && ! -e $SAVE.resuming ]]; then
    expect=game
  else
    run=$((run + 1))
    launch "$run" --frames 300
    wait "$PID" || fail "the menu launch $run ended with $?"
    check_relaunch "$run" "$source" menu
    check_quiet "$run"
    echo "  launch $run showed the menu"
    expect=new
  fi
done

# The last launch is quit as a closed window quits it (the host's quit):
# the game is saved on the way out, and the launch after it resumes that
# save.
echo "200 quit" >"$WORK/quit.hs"
run=$((run + 1))
if [[ $expect == new ]]; then
  launch "$run" -game-map=vessmouth -game-seed=1 --script "$WORK/quit.hs" --frames 100000
else
  launch "$run" --script "$WORK/quit.hs" --frames 100000
fi
wait "$PID" || fail "launch $run ended with $?"
[[ $expect == new ]] || check_relaunch "$run" "$source" game
check_quiet "$run"
[[ -e $SAVE ]] || fail "launch $run quit mid-game without saving it"
run=$((run + 1))
launch "$run" --frames 300
wait "$PID" || fail "launch $run ended with $?"
check_relaunch "$run" "$((run - 1))" game
check_quiet "$run"
rm -rf "$WORK"
echo "resume-after-kill: passed"
