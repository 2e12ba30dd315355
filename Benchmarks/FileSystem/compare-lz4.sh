#!/usr/bin/env bash
# Archive reader throughput against the lz4 tool on the same 64 MiB of data.
#   Benchmarks/FileSystem/compare-lz4.sh [build folder]
# Builds the benchmarks (Release) if needed, runs them, then times the lz4
# tool's own decompression of the same data cut into 128 KiB blocks: its
# in-memory benchmark (lz4 -b) and a file decompression to /dev/null (lz4 -d).
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
BUILD=${1:-$ROOT/build-bench}
export OMBRA_BENCH_DIR=${OMBRA_BENCH_DIR:-/tmp/ombra-bench}

mkdir -p "$OMBRA_BENCH_DIR"
cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release -DOMBRA_BUILD_BENCHMARKS=ON -DOMBRA_BUILD_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target FileSystemBenchmarks >/dev/null
"$BUILD/Benchmarks/FileSystem/FileSystemBenchmarks" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_out="$OMBRA_BENCH_DIR/reader.json" --benchmark_out_format=json

DATA=$OMBRA_BENCH_DIR/data.bin
lz4 -q -f -1 -B131072 -BI "$DATA" "$DATA.lz4"
echo "--- lz4 -b (in-memory, 128 KiB blocks)"
lz4 -b1 -B131072 -i5 "$DATA" 2>&1 | tail -1
echo "--- lz4 -d (file to /dev/null)"
best=""
for _ in 1 2 3 4 5; do
  start=$(date +%s.%N); lz4 -q -d -c "$DATA.lz4" >/dev/null; end=$(date +%s.%N)
  t=$(echo "$end - $start" | bc -l)
  if [[ -z "$best" ]] || (( $(echo "$t < $best" | bc -l) )); then best=$t; fi
done
size=$(stat -c %s "$DATA")
echo "lz4 -d: $(echo "$size / $best / 1048576" | bc -l | cut -c1-7) MiB/s (best of 5)"
