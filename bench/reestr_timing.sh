#!/usr/bin/env bash
# Times a register of every account (ten simple columns) on a generated base of N accounts (default 100000) in a
# private MariaDB: the bare selection query, the run with its in-memory sort, the workbook, and rich text with its
# PDF of R rows (default 5000, the size above which the window asks first) and of 2R rows, or of a list of sizes
# ("5000,10000,50000"), each ROUNDS times (REESTR_BENCH_ROUNDS, default 3), with the ratio of each size's median to
# the one before. REESTR_BENCH_PDF_DIR keeps the PDFs; REESTR_BENCH_WHOLE=1 reads the selection whole (not streamed);
# REESTR_BENCH_FILTER='<condition>' filters the register as a user's typed filter (e.g. 'accounts.space_total > 40').
# Not part of the test command.
#   bench/reestr_timing.sh [accounts] [rich-text rows R or R1,R2,...] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
rich=${2:-5000}
build=${3:-build-bench}
. bench/private_server.sh
bench_private_server "$build" reestr_bench reestr-bench
bench_reestr_base "$n"
"$build/bin/reestr_bench" "$host" "$port" "$user" bench_reestr "$rich"
