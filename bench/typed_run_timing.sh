#!/usr/bin/env bash
# Times a register of every account whose formula looks the house's street up per record, as level 0 and as a
# level-2 user whose run is read-only and guarded, on a generated base of N accounts (default 100000) in a private
# MariaDB. TYPED_RUN_BENCH_ROUNDS sets the rounds (default 3). Not part of the test command.
#   bench/typed_run_timing.sh [accounts] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
build=${2:-build-bench}
. bench/private_server.sh
bench_private_server "$build" typed_run_bench typed-run-bench
"${client[@]}" -e "create database bench_typed default character set cp1251"
python3 tools/gen_demo_db.py --accounts "$n" --output - | "${client[@]}" --default-character-set=utf8mb4 bench_typed
echo "accounts: $n"
"$build/bin/typed_run_bench" "$host" "$port" "$user" bench_typed
