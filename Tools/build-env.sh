# Sourced by the build scripts: installs missing packages and sets the
# environment every build and test run shares.
ROOT=${ROOT:-$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)}
bash "$ROOT/Tools/install-deps.sh"

# ccache hits across fresh clones only when the cache folder is fixed and
# paths are hashed relative to the repository root. (CMakeLists.txt gives
# the compiler launcher the same settings, so preset builds share the cache.)
export CCACHE_DIR=${CCACHE_DIR:-${XDG_CACHE_HOME:-${HOME:-/root}/.cache}/ombra-ccache}
export CCACHE_BASEDIR="$ROOT"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-4G}
# Sources compiled over a precompiled header are cached only with these.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros}

# No sound card or display is assumed: audio goes nowhere, GL is surfaceless.
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
export EGL_PLATFORM=${EGL_PLATFORM:-surfaceless}
