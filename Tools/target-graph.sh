#!/usr/bin/env bash
# Draws the engine's libraries and their links as docs/images/libraries.svg,
# from the build's own targets (CMake's --graphviz) rather than by hand. Only
# the direct dependencies are drawn: a link that a longer path already implies
# is dropped (graphviz's tred), so each library sits right above what it uses.
#   Tools/target-graph.sh [build folder]   default: build/ (Tools/test.sh's)
# Needs graphviz (Tools/install-deps.sh installs it). Run it again after
# adding a library or changing a library's dependencies, and commit the picture.
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=${1:-$ROOT/build}
for tool in dot tred; do
  command -v "$tool" >/dev/null || { echo "target-graph: $tool not found (Debian package graphviz)" >&2; exit 1; }
done

WORK=$(mktemp -d)
OPTIONS="$BUILD/CMakeGraphVizOptions.cmake"
trap 'rm -rf "$WORK" "$OPTIONS"' EXIT
mkdir -p "$BUILD"
# The engine's static libraries only: no programs, tests, system libraries
# or the tools' own helper libraries.
cat >"$OPTIONS" <<'OPTIONS_END'
set(GRAPHVIZ_GRAPH_NAME "Ombra libraries")
set(GRAPHVIZ_EXECUTABLES FALSE)
set(GRAPHVIZ_EXTERNAL_LIBS FALSE)
set(GRAPHVIZ_INTERFACE_LIBS FALSE)
set(GRAPHVIZ_OBJECT_LIBS FALSE)
set(GRAPHVIZ_CUSTOM_TARGETS FALSE)
set(GRAPHVIZ_GENERATE_PER_TARGET FALSE)
set(GRAPHVIZ_GENERATE_DEPENDERS FALSE)
set(GRAPHVIZ_IGNORE_TARGETS "^(LzmaSdk.*|OmbraTestPch|DataBuilderCore|OmbraArchiveTool|OmbraLayerCheckCore)$")
OPTIONS_END
cmake -S "$ROOT" -B "$BUILD" -G Ninja --graphviz="$WORK/targets.dot" >/dev/null

# Without CMake's legend (a subgraph of sample shapes), with plain boxes.
awk '/^subgraph clusterLegend/ { skip = 1 } !skip { print } skip && /^}/ { skip = 0 }' "$WORK/targets.dot" |
  sed -e 's/shape = octagon/shape = box/' \
      -e 's/^digraph "\(.*\)" {/digraph "\1" {\n  node [ fontname = "Helvetica", style = rounded ];\n  ranksep = 0.35;/' \
      >"$WORK/libraries.dot"
tred "$WORK/libraries.dot" >"$WORK/reduced.dot"
mkdir -p "$ROOT/docs/images"
dot -Tsvg "$WORK/reduced.dot" -o "$ROOT/docs/images/libraries.svg"
echo "target-graph: wrote docs/images/libraries.svg"
