#!/usr/bin/env bash
# Times the form designer on a form of 300 elements against its description alone (read, parsed, written and
# stored by the same statements), on a fresh information base in a private MariaDB in a temporary folder.
# bin/form_designer_bench prints both and their ratio (target: at most 3). Not part of the test command.
#   bench/form_designer_timing.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-bench}
. bench/private_server.sh
bench_private_server "$build" form_designer_bench form-bench
"${client[@]}" -e "create database bench_form default character set cp1251"
"${client[@]}" --default-character-set=utf8mb4 bench_form < db/work_db.sql
"$build/bin/form_designer_bench" "$host" "$port" "$user" bench_form
