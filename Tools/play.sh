#!/usr/bin/env bash
# Installs what is missing, builds the player with its data folder (the game)
# and starts it: in a window when a display is there, headless otherwise. It builds in
# build/, the folder and configuration of Tools/test.sh (optimised, with debug
# information and the engine's debug assertions), so that the two commands
# compile the engine once between them; `cmake --preset release` builds a
# Release player in build-release/ instead. Arguments go to the player:
#   Tools/play.sh                        the game (its menu first), until its window is closed
#                                        (without a display: 300 frames headless, then exit 0)
#   Tools/play.sh --headless --frames 120  120 frames without a display, then exit 0
#   Tools/play.sh --scene3d-demo         the engine's 3-D first scene (Assets/Scene3DDemo) instead
#                                        of the game: its own data folder, built first
#   Tools/play.sh --scene2d-demo         the 2-D scene demo (Assets/Game/Demo) instead of
#                                        the game: its own data folder, built first
#   Tools/play.sh --sound-demo           the sound demo (Assets/Game/AudioDemo: the generated
#                                        music, one-shots, a clip and a pause; its own data
#                                        folder, built first), on the sound device
#   Tools/play.sh -game-map=vessmouth    the game opened on a map by its id (--game, the
#                                        default, is taken too)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
source "$ROOT/Tools/build-env.sh"

BUILD="$ROOT/build"
# --scene3d-demo, --scene2d-demo, --sound-demo and --game (this script's own
# options, taken out of the player's): a demo's data folder is built and the
# player starts on it; the game (the player's own data folder) is the
# default. Either way at 1024 x 768 unless --screen says otherwise.
SCENE3D_DEMO=0
DEMO=0
SOUND_DEMO=0
PLAYER_ARGS=()
for argument in "$@"; do
  if [[ "$argument" == "--scene3d-demo" ]]; then
    SCENE3D_DEMO=1
  elif [[ "$argument" == "--scene2d-demo" ]]; then
    DEMO=1
  elif [[ "$argument" == "--sound-demo" ]]; then
    SOUND_DEMO=1
  elif [[ "$argument" == "--game" ]]; then
    continue
  else
    PLAYER_ARGS+=("$argument")
  fi
done
cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
JOBS=${OMBRA_JOBS:-$(nproc)}
TARGETS=(ombra)
# The player's data and the managed runtime's metadata file, which the
# player checks against its code at start. grep reads the whole list (no -q):
# stopping at the first match would end ninja with SIGPIPE, which pipefail
# turns into "no such target".
ALL_TARGETS=$(ninja -C "$BUILD" -t targets all 2>/dev/null || true)
DATA_TARGETS=(PlayerData QuarnMetadataFile)
((SCENE3D_DEMO)) && DATA_TARGETS+=(Scene3DDemoData)
((DEMO)) && DATA_TARGETS+=(DemoData)
((SOUND_DEMO)) && DATA_TARGETS+=(AudioDemoData)
for target in "${DATA_TARGETS[@]}"; do
  if grep "^${target}:" >/dev/null <<<"$ALL_TARGETS"; then
    TARGETS+=("$target")
  fi
done
cmake --build "$BUILD" -j "$JOBS" --target "${TARGETS[@]}"

ARGS=("${PLAYER_ARGS[@]}")
[[ " ${ARGS[*]} " == *" --screen "* ]] || ARGS+=(--screen 1024x768@1)
if ((SCENE3D_DEMO)); then
  ARGS+=(--data-folder "$BUILD/Scene3DDemo/Data")
elif ((DEMO)); then
  ARGS+=(--data-folder "$BUILD/Demo/Data")
elif ((SOUND_DEMO)); then
  ARGS+=(--data-folder "$BUILD/AudioDemo/Data")
fi
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  # No display: headless (and a window's EGL settings do not apply).
  [[ " ${ARGS[*]} " == *" --headless "* ]] || ARGS=(--headless "${ARGS[@]}")
else
  unset EGL_PLATFORM
fi
# Headless nobody can close the window: without a frame count the run ends
# after 300 frames.
if [[ " ${ARGS[*]} " == *" --headless "* && " ${ARGS[*]} " != *" --frames "* ]]; then
  ARGS+=(--frames 300)
fi
exec "$BUILD/ombra" "${ARGS[@]}"
