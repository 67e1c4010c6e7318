#!/usr/bin/env bash
# Repeats the cluster's tests of a closing that meets a posting on another node (test_cluster, the filter below)
# REPEATS times beside `stress-ng --cpu 4`, on a local cluster of three Galera nodes in a folder of the build
# (started afresh, --test settings), with every node's general log and its log of certification conflicts on.
# Prints the repeats run and failed, the slowest repeat and the load, and keeps the output and the nodes' logs of
# the run in the folder for a failing repeat to be read. Not part of the test command.
#   bench/month_race_loop.sh [repeats] [build folder] [gtest filter] [test binary]
set -euo pipefail
cd "$(dirname "$0")/.."
repeats=${1:-200}
build=${2:-build}
filter=${3:-'Cluster.AClosingCommittedOnAnotherNodeDuringAPosting*:Cluster.APostingWhoseWorkstationRowTheClosingsNodeLacks*'}
binary=${4:-$build/tests/test_cluster}
dir=$(realpath "$build")/race-cluster
[ -x "$binary" ] || cmake --build "$build" --target test_cluster >/dev/null
command -v stress-ng >/dev/null || { echo "stress-ng is not installed (apt-get install stress-ng)" >&2; exit 2; }
stress=""
cleanup() {
  [ -n "$stress" ] && kill "$stress" 2>/dev/null && wait "$stress" 2>/dev/null || true
  scripts/dbserver cluster stop "$dir" >/dev/null 2>&1 || true
}
trap cleanup EXIT
scripts/dbserver cluster start "$dir" 3 --reset --test >/dev/null
for k in 1 2 3; do
  scripts/dbserver cluster sql "$dir" "$k" "SET GLOBAL general_log_file='$dir/node$k/general.log'; SET GLOBAL general_log=1; SET GLOBAL wsrep_log_conflicts=1" >/dev/null
done
stress-ng --cpu 4 --quiet &
stress=$!
out="$dir/run.log"
start=$(date +%s)
set +e
BILLING_TEST_DB_DIR="$dir" "$binary" --gtest_filter="$filter" --gtest_repeat="$repeats" > "$out" 2>&1
rc=$?
set -e
end=$(date +%s)
tests=$(grep -c '^\[       OK \]' "$out" || true)
failed=$(grep -c '^\[  FAILED  \] Cluster\.[A-Za-z]* ([0-9]* ms)' "$out" || true)
slowest=$(sed -n 's/^\[       OK \] .* (\([0-9]*\) ms)$/\1/p; s/^\[  FAILED  \] .* (\([0-9]*\) ms)$/\1/p' "$out" | sort -n | tail -1)
echo "repeats: $repeats of '$filter'; tests passed: $tests, failed: $failed; slowest test: ${slowest:-?} ms;" \
     "wall: $((end - start)) s; load at the end: $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc); exit: $rc"
echo "output: $out; general logs and conflicts: $dir/node*/general.log, $dir/node*/mysqld.log"
[ "$failed" = 0 ]
