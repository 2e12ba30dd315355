#!/usr/bin/env bash
# Installs every Debian package the build, the tests, the tools and the player
# need, each group with the code that uses it. Idempotent and quick: one dpkg
# query finds what is missing, and apt runs only when something is. Work that
# needs a new package adds it here with its user.
set -euo pipefail

PACKAGES=(
  # Building: CMakeLists.txt (CMake, Ninja, pkg-config, GCC), the compiler
  # cache and the linker it picks up when present, and clang for the clang
  # preset and the fuzz targets (Fuzz/).
  cmake ninja-build pkg-config g++ ccache mold clang
  # Tools/FormatCheck: the pinned clang-format (14), and git, which lists the
  # sources it checks (and names the commit --version prints)
  clang-format git
  # Every test binary (GoogleTest and GoogleMock)
  googletest libgtest-dev libgmock-dev
  # Benchmarks/ (Google Benchmark; TBB is the job benchmarks' anchor, the lz4
  # program the archive pack benchmark's, mimalloc an anchor of the memory
  # benchmarks, loaded by them at run time and never linked into the engine,
  # SDL_mixer the audio kit benchmark's, linked into that benchmark only)
  libbenchmark-dev libtbb-dev lz4 libmimalloc-dev libsdl2-mixer-dev
  # Runtime/CoreServices and Runtime/FileSystem: CRC-32 and zlib blocks,
  # LZ4 blocks, the LZMA SDK decoder (cmake/LzmaSdk.cmake), xxHash
  zlib1g-dev liblz4-dev lzma-dev libxxhash-dev
  # Runtime/Textures/Image: PNG, JPEG, EXR, stb (resizing), ASTC decoding
  libpng-dev libjpeg62-turbo-dev libtinyexr-dev libstb-dev libastcenc-dev
  # JSON: the persistence JSON transfer, the host's property lists, the data builder
  rapidjson-dev
  # Platform/Quarn: the collected heap (Boehm GC)
  libgc-dev
  # Platform/AudioKit: Ogg Vorbis (pkg-config vorbisfile vorbis ogg; its
  # tests' fixtures with vorbisenc), FLAC (flac), rate conversion
  # (samplerate); its driver identifiers hash with xxHash (libxxhash, above)
  # and its SDL output uses libsdl2-dev (below)
  libvorbis-dev libogg-dev libflac-dev libsamplerate0-dev
  # Runtime/CoreServices (SHA-1, UUIDs), Platform/Host (URL connections over
  # libcurl, TLS test servers), Platform/GameService (identifiers)
  libssl-dev uuid-dev libcurl4-openssl-dev
  # Platform/MediaKit and Tools/MovieMaker: movies over FFmpeg's libraries
  # (demuxing, decoding, conversion, resampling; the maker encodes with
  # libavcodec's own encoders, so the ffmpeg program is not needed)
  libavformat-dev libavcodec-dev libavutil-dev libswscale-dev libswresample-dev
  # Platform/Host: time zones and calendars (ICU, the zoneinfo files)
  libicu-dev tzdata
  # Platform/Host and Runtime/GfxBackends/opengles: EGL and OpenGL ES on Mesa
  # (llvmpipe headless), SDL2 windows and sound; xvfb-run (with xauth) for
  # the window tests
  libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri libsdl2-dev xvfb xauth
  # Runtime/Player/Platform: system fonts through fontconfig; DejaVu for its
  # tests, Noto for the player's fallback font list
  libfontconfig-dev fonts-dejavu-core fonts-noto-core
  # Runtime/MeshRendering/Text: FreeType renders the fonts' glyphs; the data
  # builder makes the built-in "Arial.ttf" from Liberation Sans
  libfreetype-dev fonts-liberation2
  # Tools/FontBuilder: the game's bitmap fonts, placed with HarfBuzz, from
  # Noto (fonts-noto-core: Sans, Arabic, Thai, Devanagari, Hebrew), DejaVu
  # and, for CJK, WenQuanYi Micro Hei
  libharfbuzz-dev fonts-wqy-microhei
  # Tools/target-graph.sh: the library graph of docs/ (dot, tred)
  graphviz
  # Platform/System/ProgramOptions: the command line of the player and of
  # every tool (CLI11, headers only)
  libcli11-dev
  # Programs tests read their output back with (a test skips without its
  # program, and fails under CI=true: Runtime/CoreServices/Tests/Support/
  # RequiredPrograms.h): ImageMagick's identify and convert read the image
  # writers' files (Runtime/Textures/Image) and the GIF clips (Game/Shapes),
  # gifsicle decodes the GIF clips
  imagemagick gifsicle
  # Tools/ShaderBuilder: every shader stage is validated with glslangValidator
  glslang-tools
  # Game/Audio tests: soxi reads back the WAV headers the toolkit builds;
  # Platform/AudioKit tests and Tools/AudioKitTone's: sox measures the
  # frequency and level of what the kit played; Tools/SoundSynth renders
  # the game's sounds with it
  sox
  # Game/NativePlugins tests: flac -t checks the streams the FLAC decoder's
  # tests encode
  flac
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
