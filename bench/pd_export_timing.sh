#!/usr/bin/env bash
# Times the payment-document export (13.1.0.3, 10,000 documents per part) of the closed month on a generated base of
# N accounts (default 100000) in a private MariaDB, against the xlsx engine alone writing the same cells into the
# same template parts; then the working month's export, whose charges are computed for every document, against the
# charge run plus the closed month's export. Not part of the test command.
#   bench/pd_export_timing.sh [accounts] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
build=${2:-build-bench}
. bench/private_server.sh
bench_private_server "$build" pd_export_bench pd-export-bench
"${client[@]}" -e "create database bench_pd default character set cp1251"
python3 tools/gen_demo_db.py --accounts "$n" --output - | "${client[@]}" --default-character-set=utf8mb4 bench_pd
echo "accounts: $n"
"$build/bin/pd_export_bench" "$host" "$port" "$user" bench_pd
