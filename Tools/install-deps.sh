#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the player need.
# Idempotent: packages that dpkg already reports installed are skipped, so a
# machine that has everything pays only for the dpkg queries.
set -euo pipefail

PACKAGES=(
  # build and test tools
  cmake ninja-build pkg-config ccache mold g++ googletest libgtest-dev libgmock-dev libbenchmark-dev
  # compression, images, fonts, data formats
  zlib1g-dev libpng-dev libjpeg62-turbo-dev libturbojpeg0-dev libtinyexr-dev libstb-dev libfreetype-dev liblz4-dev
  lzma-dev liblzma-dev rapidjson-dev libxxhash-dev libflac-dev libvorbis-dev libogg-dev
  # runtime services
  libgc-dev libcurl4-openssl-dev libssl-dev uuid-dev libsamplerate0-dev
  # graphics, windowing, audio
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xauth
  # fonts the player renders with
  fonts-dejavu-core fonts-noto-core
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  SUDO=""
  [[ $(id -u) -ne 0 ]] && SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
