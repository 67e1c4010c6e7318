#!/usr/bin/env bash
# Times how long the program, with its own settings, waits on a line that went dead under a change: the open
# connection alone frozen, and the whole server silent (bin/frozen_line_bench, ROUNDS rounds of each, on a private
# MariaDB in a temporary folder). Prints the median, 95th percentile and slowest wait in milliseconds. Not part of
# the test command.
#   bench/frozen_line_timing.sh [rounds] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-3}
build=${2:-build-bench}
. bench/private_server.sh
bench_private_server "$build" frozen_line_bench frozen-bench
"${client[@]}" -e "create database bench_frozen"
"$build/bin/frozen_line_bench" "$host" "$port" "$user" bench_frozen "$rounds"
