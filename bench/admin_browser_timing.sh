#!/usr/bin/env bash
# Times the object browser over 10,000 templates of one folder against the bare fetch of its statement: the fresh
# base (db/work_db.sql) in a private MariaDB in a temporary folder; bin/admin_browser_bench prints both figures and
# their ratio. Not part of the test command.
#   bench/admin_browser_timing.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
. bench/private_server.sh
bench_private_server "$build" admin_browser_bench admin-browser-bench
"${client[@]}" -e "create database bench_browser default character set cp1251"
"${client[@]}" --default-character-set=utf8mb4 bench_browser < db/work_db.sql
"$build/bin/admin_browser_bench" "$host" "$port" "$user" bench_browser
