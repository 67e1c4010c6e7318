#!/usr/bin/env bash
# Times the demo information base generator on a large base: N personal accounts (default 100000) with a year of
# closed months. Starts a private MariaDB in a temporary folder (durable settings, as scripts/run uses), then
#   1. generates the script into a file            (the generator alone),
#   2. loads that file with the mariadb client     (the server alone: the baseline of the same run),
#   3. generates straight into the mariadb client  (the figure: generate and load, as a user would),
# and prints the three times and the row counts of the loaded base. Not part of the test command.
#   bench/demo_db_timing.sh [accounts]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
dir=$(mktemp -d /tmp/demo-bench.XXXXXX)
chmod 755 "$dir"  # the server's account keeps its data here, removed with the folder (not under /var/lib)
cleanup() { scripts/dbserver stop "$dir" >/dev/null 2>&1 || true; rm -rf "$dir"; }
trap cleanup EXIT
scripts/dbserver start "$dir" --bases 'bench\_%' >/dev/null
conn="$dir/connection"
export MYSQL_PWD=$(sed -n 's/^password=//p' "$conn")
client=(mariadb -h 127.0.0.1 -P "$(sed -n 's/^port=//p' "$conn")" -u "$(sed -n 's/^user=//p' "$conn")")

now() { date +%s.%N; }
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f s", b - a }'; }
fresh() { "${client[@]}" -e "drop database if exists $1; create database $1 default character set cp1251"; }

t0=$(now)
python3 tools/gen_demo_db.py --accounts "$n" --output "$dir/demo.sql"
t1=$(now)
fresh bench_file
"${client[@]}" --default-character-set=utf8mb4 bench_file < "$dir/demo.sql"
t2=$(now)
size=$(stat -c %s "$dir/demo.sql")
rm -f "$dir/demo.sql"
"${client[@]}" -e "drop database bench_file"
fresh bench_pipe
t3=$(now)
python3 tools/gen_demo_db.py --accounts "$n" --output - | "${client[@]}" --default-character-set=utf8mb4 bench_pipe
t4=$(now)

echo "accounts:                     $n"
echo "script size:                  $((size / 1048576)) MiB"
echo "generate into a file:         $(elapsed "$t0" "$t1")"
echo "load the file (baseline):     $(elapsed "$t1" "$t2")"
echo "generate and load (piped):    $(elapsed "$t3" "$t4")"
"${client[@]}" bench_pipe -e "select (select count(*) from accounts) accounts, (select count(*) from houses) houses,
  (select count(*) from reg_accounts) reg_accounts, (select count(*) from reg_houses) reg_houses,
  (select count(*) from pay) pay, (select count(*) from countersval) readings, (select count(*) from recalc) recalc"
