#!/usr/bin/env bash
# Times the menu and toolbar set designer on a set of 1,000 items: the fresh base (db/work_db.sql) in a private
# MariaDB in a temporary folder, menu set 1 replaced by the benchmark's texts; bin/menuset_bench prints its figures
# beside the baseline. Not part of the test command.
#   bench/menuset_timing.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
. bench/private_server.sh
bench_private_server "$build" menuset_bench menuset-bench
"${client[@]}" -e "create database bench_menuset default character set cp1251"
"${client[@]}" --default-character-set=utf8mb4 bench_menuset < db/work_db.sql
"$build/bin/menuset_bench" "$host" "$port" "$user" bench_menuset
