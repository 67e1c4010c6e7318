#!/usr/bin/env bash
# Times the receipts journal and the registry sums of the end of a shift on a large `kkm_pay`: N rows (default
# 1000000) over the three years 2022-2024 from four desks, each with a register of its own, and one day
# (2024-06-14) of exactly 300 rows, in a fresh base (db/work_db.sql) of a private MariaDB in a temporary folder.
# bin/kkm_journal_bench then prints the opening of that day's journal and the registry sums of one of its shifts
# beside the bare indexed select of the same rows. Not part of the test command.
#   bench/kkm_journal_timing.sh [rows] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-1000000}
build=${2:-build-bench}
day=2024-06-14
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-4}
. bench/private_server.sh
bench_private_server "$build" kkm_journal_bench kkm-bench
"${client[@]}" -e "create database bench_kkm default character set cp1251"
"${client[@]}" --default-character-set=utf8mb4 bench_kkm < db/work_db.sql
columns='`idowner`, `date`, `sum`, `service`, `org`, `place`, `cod_o`, `slip`, `sn_kkm`, `id_comp`, `v_o`, `n_sh`,
         `section`, `scod_plat`, `status`, `fio`, `address`, `date_ins`, `author`'
# A row of desk k (0..3) has the register "SN<k>" and the computer k+1; every fiftieth payment was refunded.
row() { # $1 the date expression
  echo "1 + seq % 20000, $1, (100 + (seq * 7919) % 500000) / 100, 101 + seq % 3, 1, 1, if(seq % 50 = 0, '2', '1'),
        seq, concat('SN', seq % 4), 1 + seq % 4, '1', 1, 1, 101 + seq % 3, 0, 'Иванов И.И.', 'ул. Ленина, д. 1', now(), 1"
}
spread="timestamp('2022-01-01') + interval (seq % 1096) day + interval (28800 + (seq * 7919) % 36000) second"
"${client[@]}" --default-character-set=utf8mb4 bench_kkm <<SQL
insert into \`accounts\` (\`id\`, \`code\`, \`last_name\`, \`first_name\`, \`middle_name\`)
  select seq, lpad(seq, 10, '0'), concat('Иванов ', seq), 'Иван', 'Иванович' from seq_1_to_20000;
insert into \`services\` (\`id\`, \`name\`, \`name_short\`) values
  (101, 'Отопление', 'Отоп'), (102, 'Холодная вода', 'ХВС'), (103, 'Содержание жилья', 'Сод');
insert into \`kkm_pay\` ($columns)
  select $(row "$spread") from seq_1_to_$((n - 300)) where date($spread) <> '$day';
insert into \`kkm_pay\` ($columns)
  select $(row "timestamp('$day') + interval (28800 + seq * 113) second") from seq_1_to_300;
analyze table \`kkm_pay\`;
SQL
QT_QPA_PLATFORM=offscreen "$build/bin/kkm_journal_bench" "$host" "$port" "$user" bench_kkm "$day" SN0
