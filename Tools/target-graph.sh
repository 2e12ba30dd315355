#!/usr/bin/env bash
# Draws the engine's libraries and their links as docs/images/libraries.svg,
# from the build's own targets rather than by hand: the list the build writes
# for the layer check (Tools/LayerCheck/libraries.txt in the build folder:
# every library ombra_subsystem made, its folder and its direct links), so
# the tools' own helper libraries, the programs and the tests are never in
# it. Only the direct dependencies are drawn: a link that a longer path
# already implies is dropped (graphviz's tred), so each library sits right
# above what it uses.
#   Tools/target-graph.sh [build folder]   default: build/ (Tools/test.sh's)
# Needs graphviz (Tools/install-deps.sh installs it). Run it again after
# adding a library or changing a library's dependencies, and commit the
# picture: the LibraryPicture test (label Format) fails while the picture's
# libraries differ from the build's.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$ROOT/build}
for tool in dot tred; do
  command -v "$tool" >/dev/null || { echo "target-graph: $tool not found (Debian package graphviz)" >&2; exit 1; }
done

# Configuring writes the list afresh.
cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
LIBRARIES="$BUILD/Tools/LayerCheck/libraries.txt"
[[ -f $LIBRARIES ]] || { echo "target-graph: $LIBRARIES was not written" >&2; exit 1; }

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
{
  echo 'digraph "Ombra libraries" {'
  echo '  node [ fontname = "Helvetica", shape = box, style = rounded ];'
  echo '  ranksep = 0.35;'
  while read -r library folder dependencies; do
    echo "  \"$library\";"
    for dependency in $dependencies; do
      echo "  \"$library\" -> \"$dependency\";"
    done
  done <"$LIBRARIES"
  echo '}'
} >"$WORK/libraries.dot"
tred "$WORK/libraries.dot" >"$WORK/reduced.dot"
mkdir -p "$ROOT/docs/images"
dot -Tsvg "$WORK/reduced.dot" -o "$ROOT/docs/images/libraries.svg"
echo "target-graph: wrote docs/images/libraries.svg ($(wc -l <"$LIBRARIES") libraries)"
