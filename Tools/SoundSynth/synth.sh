#!/usr/bin/env bash
# Renders the game's sounds from recipes.txt with sox into mono 16-bit
# 24000 Hz FLAC files, and writes manifest.json, the slice names in bank
# order, beside them.
#   Tools/SoundSynth/synth.sh            into Assets/Game/Sounds
#   Tools/SoundSynth/synth.sh <folder>   into another folder
# sox runs with -R (its random generators seeded the same every time) and
# without dither, so the same recipes give the same bytes. A recipe's fields
# are passed to sox as separate arguments, never through a shell.
set -euo pipefail
HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
OUT=${1:-$HERE/../../Assets/Game/Sounds}
mkdir -p "$OUT"

names=()
while read -r line; do
  [[ -z "$line" || "$line" == \#* ]] && continue
  read -ra fields <<<"$line"
  name=${fields[0]} rate=${fields[1]} channels=${fields[2]}
  if [[ ! "$name" =~ ^[a-z]+_[0-9]{2}$ ]]; then
    echo "synth.sh: \"$name\" is not a sound name (letters, an underscore, two digits)" >&2
    exit 1
  fi
  sox -R -D -r "$rate" -c "$channels" -n -r 24000 -b 16 -c 1 "$OUT/$name.flac" "${fields[@]:3}"
  names+=("$name")
done <"$HERE/recipes.txt"

{
  printf '{\n  "sampleRate": 24000,\n  "slices": [\n'
  for i in "${!names[@]}"; do
    sep=","
    ((i == ${#names[@]} - 1)) && sep=""
    printf '    "%s"%s\n' "${names[$i]}" "$sep"
  done
  printf '  ]\n}\n'
} >"$OUT/manifest.json"
