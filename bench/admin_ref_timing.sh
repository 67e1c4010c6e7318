#!/usr/bin/env bash
# Times adding a column to a table of N rows (default 100000) through the table designer's save path against the
# bare ALTER TABLE ... ADD on a twin table, side by side, in a private MariaDB in a temporary folder holding a fresh
# information base (db/work_db.sql). Not part of the test command. Pin it to two cores, as the timing notes in
# README say: taskset -c 2,3 bench/admin_ref_timing.sh
#   bench/admin_ref_timing.sh [rows] [build folder] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
build=${2:-build-bench}
rounds=${3:-15}
. bench/private_server.sh
bench_private_server "$build" admin_ref_bench admin-ref-bench
"${server_admin[@]}" -e "set global innodb_buffer_pool_size=1073741824"
"${client[@]}" -e "create database bench_admin default character set cp1251"
"${client[@]}" --default-character-set=utf8mb4 bench_admin < db/work_db.sql
"$build/bin/admin_ref_bench" "$host" "$port" "$user" bench_admin "$n" "$rounds"
