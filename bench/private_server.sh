# Sourced by the timing scripts: builds TARGET with benchmarks on in BUILD, starts a private MariaDB in a temporary
# folder (stopped and removed on exit) and sets host, port, user, MYSQL_PWD, the client command `client` and the
# server administrator's `server_admin`.
#   bench_private_server BUILD TARGET PREFIX
bench_private_server() {
    local build=$1 target=$2 prefix=$3
    # A new build folder is an optimised build of its own (timings of a debug build say little).
    local fresh=()
    [ -f "$build/CMakeCache.txt" ] || fresh=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DBILLING_PCH=OFF)
    cmake -S . -B "$build" "${fresh[@]}" -DBILLING_BENCH=ON >/dev/null
    cmake --build "$build" --target "$target" >/dev/null
    dir=$(mktemp -d "/tmp/$prefix.XXXXXX")
  # The server's own account must reach the folder (mktemp makes it 0700), or the server keeps its data in a folder
  # of its own under /var/lib that removing this one leaves behind, several GB a run.
  chmod 755 "$dir"
    trap 'scripts/dbserver stop "$dir" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT
    scripts/dbserver start "$dir" --bases 'bench\_%' >/dev/null
    local conn="$dir/connection"
    export MYSQL_PWD=$(sed -n 's/^password=//p' "$conn")
    host=127.0.0.1
    port=$(sed -n 's/^port=//p' "$conn")
    user=$(sed -n 's/^user=//p' "$conn")
    client=(mariadb -h "$host" -P "$port" -u "$user")
    # The server's own settings (the buffer pool's size) are the administrator's: the program's account may not
    # change them. Root of this machine reaches the private server through its socket.
    server_admin=(mariadb --defaults-file="$dir/my.cnf" -uroot)
    export BENCH_SERVER_SOCKET=$(sed -n 's/^socket=//p' "$conn")
}

# Generates a base of N accounts into DATABASE for the payment benchmarks: meter readings, residents and
# recalculations left empty (posting reads none of them), and one more service taking payments, divided over the
# housing services, on the first id free (the generated base ships services up to 101 and may ship more).
#   bench_payment_base DATABASE N
bench_payment_base() {
    local db=$1 n=$2
    "${client[@]}" -e "create database $db default character set cp1251"
    python3 tools/gen_demo_db.py --accounts "$n" --output - |
      awk 'BEGIN { keep = 1; split("countersval countersvalhome registered counters recalc", t, " ");
                   for (i in t) drop[t[i]] = 1 }
           /^INSERT INTO `/ { split($0, name, "`"); keep = !(name[2] in drop) }
           keep { print }
           /;[[:space:]]*$/ { keep = 1 }' |
      "${client[@]}" --default-character-set=utf8mb4 "$db"
    "${client[@]}" --default-character-set=utf8mb4 "$db" -e "insert into services
      (id, name, name_short, flag_all, flag_pay, flag_on, vardel)
      select max(id) + 1, 'Оплата за жилое помещение', 'Жилье', 1, 1, 1, 1 from services"
}

# Generates the demo base of N accounts into `bench_reestr` (the register benchmarks).
#   bench_reestr_base N
bench_reestr_base() {
    "${client[@]}" -e "create database bench_reestr default character set cp1251"
    python3 tools/gen_demo_db.py --accounts "$1" --output - | "${client[@]}" --default-character-set=utf8mb4 bench_reestr
    echo "accounts: $1"
}
