#!/usr/bin/env bash
# Times reading an honest large workbook (200,000 rows by 30 columns) in the program and in the reader, the child
# process behind the system's limits, alternately for a number of rounds; prints each run and the ratio of the
# medians (the reader should take at most 1.3 times the program's time). The reader reads as the exchange's import
# does ("reader", the default) or as a script's OPENXLS does ("openxls"). "checked" times a template of a few
# hundred styled cells instead, opened as reports and the template designer open one (counted in the reader, then
# opened in the program) against opened in the program alone: the difference is what the check costs. Not part
# of the test command.
#   bench/xlsx_read_timing.sh [build folder] [rounds] [reader|openxls|checked]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-3}
child=${3:-reader}
cmake --build "$build" -j"${CMAKE_BUILD_PARALLEL_LEVEL:-3}" --target bench_xlsx_read >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ "$child" = checked ]; then make=maketemplate; else make=make; fi
"$build/bin/bench_xlsx_read" "$make" "$work/large.xlsx"
echo "file: $(stat -c %s "$work/large.xlsx") bytes"
declare -a inprocess reader
for ((k = 0; k < rounds; k++)); do
  for way in inprocess "$child"; do
    line=$("$build/bin/bench_xlsx_read" "$way" "$work/large.xlsx")
    echo "$line"
    seconds=$(sed -n 's/^[a-z]*: \([0-9.]*\) s.*/\1/p' <<<"$line")
    if [ "$way" = inprocess ]; then inprocess+=("$seconds"); else reader+=("$seconds"); fi
  done
done
median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
a=$(median "${inprocess[@]}")
b=$(median "${reader[@]}")
awk -v a="$a" -v b="$b" 'BEGIN {printf "median: in the program %.1f ms, in the reader %.1f ms, ratio %.2f, difference %.1f ms\n", a * 1000, b * 1000, b / a, (b - a) * 1000}'
