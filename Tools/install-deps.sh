#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the player
# need. Idempotent and quick: one dpkg query finds what is missing, and apt runs
# only when something is. Later work adds its packages to this list.
set -euo pipefail

PACKAGES=(
  # build and test tools
  cmake ninja-build pkg-config ccache mold g++ clang-format googletest libgtest-dev libgmock-dev libbenchmark-dev libtbb-dev
  lcov gcovr clang clang-tidy cppcheck
  # compression, images, fonts, data formats
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libtinyexr-dev libstb-dev libfreetype-dev liblz4-dev
  lzma-dev liblzma-dev rapidjson-dev libxxhash-dev libflac-dev libvorbis-dev libogg-dev
  # runtime services
  libgc-dev libcurl4-openssl-dev libssl-dev uuid-dev libastcenc-dev libsamplerate0-dev libicu-dev tzdata
  # graphics, windowing, audio
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xauth x11-utils mesa-utils
  # fonts the player renders with, and the system font lookup
  fonts-dejavu-core fonts-noto-core libfontconfig-dev
  # the command line of the player and of every tool (Platform/System/ProgramOptions.h; headers only)
  libcli11-dev
  # command-line tools that check outputs (sound, images, archives, timing)
  flac vorbis-tools lz4 xz-utils xxhash astcenc sox imagemagick gifsicle hyperfine
)

installed=$(dpkg-query -W -f='${Package} ${db:Status-Abbrev}\n' "${PACKAGES[@]}" 2>/dev/null |
            awk '$2 == "ii" { print $1 }' || true)
missing=()
for pkg in "${PACKAGES[@]}"; do
  grep -qxF "$pkg" <<<"$installed" || missing+=("$pkg")
done
((${#missing[@]})) || exit 0

echo "install-deps: installing ${missing[*]}"
SUDO=""
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "install-deps: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  SUDO="sudo"
fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
