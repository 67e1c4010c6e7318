#!/usr/bin/env bash
# Reads mutated workbooks in the reader, the child process behind the system's limits, and prints how the reads
# ended (bench/reader_fuzz_bench.cpp). Not part of the test command.
#   bench/reader_fuzz_timing.sh [iterations] [seed] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
iterations=${1:-1000}
seed=${2:-1}
build=${3:-build}
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target bench_reader_fuzz >/dev/null
"$build/bin/bench_reader_fuzz" "$iterations" "$seed"
