#!/usr/bin/env bash
# Times the payment documents of a house of N accounts (default 1000) with their QR codes, to PDF, on a fresh base
# in a private MariaDB, against Qt alone painting the same pages; bin/receipts_pdf_bench prints both and the ratio.
# Not part of the test command.
#   bench/receipts_timing.sh [accounts] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000}
build=${2:-build-bench}
. bench/private_server.sh
bench_private_server "$build" receipts_pdf_bench receipts-bench
"${client[@]}" -e "create database bench_receipts default character set cp1251"
"${client[@]}" --default-character-set=utf8mb4 bench_receipts < db/work_db.sql
python3 - "$n" <<'PY' | "${client[@]}" --default-character-set=utf8mb4 bench_receipts
import sys
n = int(sys.argv[1])
print("UPDATE `setup` SET `date_calc`='2024-03-01';")
for alias, value in (("name", "ООО «УК Демо-Сервис»"), ("inn", "7701234567"), ("kpp", "770101001"),
                     ("rs", "40702810900000012345"), ("bank", "ПАО «Демо-Банк»"), ("bik", "044525999"),
                     ("ks", "30101810400000000999")):
    print("UPDATE `constant` SET `value`='%s' WHERE `alias`='%s';" % (value, alias))
print("INSERT INTO `houses` (`id`, `street`, `home`) VALUES (1, 'ул. Ленина', 1);")
rows = []
for i in range(1, n + 1):
    rows.append("(%d, '%010d', 'Жилец%d', 'Иван', 'Петрович', 1, %d)" % (i, i, i, i))
    if len(rows) == 500 or i == n:
        print("INSERT INTO `accounts` (`id`, `code`, `last_name`, `first_name`, `middle_name`, `addres`, `flat`) VALUES "
              + ",".join(rows) + ";")
        rows = []
rows = ["(%d, '202403', %d.%02d)" % (i, -(i % 5000), i % 100) for i in range(1, n + 1)]
print("INSERT INTO `reg_accounts` (`idowner`, `date`, `balance`) VALUES " + ",".join(rows) + ";")
PY
mkdir -p "$dir/out"
# The statements the run sends: the server's counters before and after (nothing else talks to this server).
counters() {
  "${server_admin[@]}" -N -e "show global status where variable_name in ('Questions', 'Com_select', 'Com_commit')" |
    awk '{ v[$1] = $2 } END { print v["Questions"] + 0, v["Com_select"] + 0, v["Com_commit"] + 0 }'
}
read -r q0 s0 c0 < <(counters)
${BENCH_WRAP:-} "$build/bin/receipts_pdf_bench" "$host" "$port" "$user" bench_receipts "$dir/out"
read -r q1 s1 c1 < <(counters)
# (The counters' own client adds a statement or two: nothing per receipt.)
awk -v n="$n" -v q=$((q1 - q0)) -v s=$((s1 - s0)) -v c=$((c1 - c0)) \
  'BEGIN { printf "round trips per receipt: %.2f statements (%.2f reads, %.2f commits)\n", q / n, s / n, c / n }'
