#!/usr/bin/env bash
# Times reading an honest document of 50 pages with pictures, stored as our document container and as RTF, in the
# program and in the reader, the child process behind the system's limits, alternately for a number of rounds;
# prints each run and the ratio of the medians for each format (the reader should take at most 1.3 times the
# program's time). Not part of the test command.
#   bench/document_read_timing.sh [build folder] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-5}
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target bench_document_read >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
for format in rvf rtf; do
  file="$work/pages.$format"
  "$build/bin/bench_document_read" make "$file"
  echo "file: $file $(du -k "$file" | cut -f1) KB"
  inprocess=()
  reader=()
  for ((k = 0; k < rounds; k++)); do
    for way in inprocess reader; do
      line=$("$build/bin/bench_document_read" "$way" "$file")
      echo "$line"
      seconds=$(sed -n 's/^[a-z]*: \([0-9.]*\) s.*/\1/p' <<<"$line")
      if [ "$way" = inprocess ]; then inprocess+=("$seconds"); else reader+=("$seconds"); fi
    done
  done
  a=$(median "${inprocess[@]}")
  b=$(median "${reader[@]}")
  awk -v f="$format" -v a="$a" -v b="$b" \
    'BEGIN {printf "median %s: in the program %.3f s, in the reader %.3f s, ratio %.2f\n", f, a, b, b / a}'
done
