#!/usr/bin/env bash
# Stage 1 of the month closing on a local cluster of three nodes (scripts/dbserver cluster, in a temporary folder)
# holding a generated base of N accounts (default 60000): once with no fault, once with node 1 stopped (SIGSTOP)
# under it (bin/stage_one_failover_bench), which must end on another node, done, within 20 s of the stop. Not part
# of the test command.
#   bench/stage_one_failover_timing.sh [accounts] [build folder] [generated SQL file, reused when it exists]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-60000}
build=${2:-build}
sqlfile=${3:-}
dir=$(mktemp -d /tmp/stage-one-failover.XXXXXX)
chmod 755 "$dir"  # the server may run as its own user
trap 'scripts/dbserver cluster stop "$dir" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
scripts/dbserver cluster start "$dir" 3 --test
host=$(sed -n 's/^host=//p' "$dir/connection")
user=$(sed -n 's/^user=//p' "$dir/connection")
export MYSQL_PWD=$(sed -n 's/^password=//p' "$dir/connection")
port1=$(sed -n 's/^port=//p' "$dir/node1/connection")
client=(mariadb -h127.0.0.1 -P"$port1" -u"$user")
"${client[@]}" -e "create database e2e_failover default character set cp1251"
if [ -n "$sqlfile" ]; then
  [ -s "$sqlfile" ] || python3 tools/gen_demo_db.py --accounts "$n" --output "$sqlfile"
  "${client[@]}" --default-character-set=utf8mb4 e2e_failover < "$sqlfile"
else
  python3 tools/gen_demo_db.py --accounts "$n" --output - | "${client[@]}" --default-character-set=utf8mb4 e2e_failover
fi
echo "accounts: $n"
"$build/bin/stage_one_failover_bench" "$host" "$port1" "$user" e2e_failover "$(cat "$dir/node1/mysqld.pid")"
