#!/usr/bin/env bash
# The register of every account opened in the real program under a private X server (bench/reestr_program.py) on a
# generated base of N accounts (default 100000) in a private MariaDB, for the administrator and for the operator
# of level 2: the seconds of the run and of the document, and the program's peak memory; pictures in OUT.
# Not part of the test command.
#   bench/reestr_program.sh [accounts] [out folder] [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
n=${1:-100000}
out=${2:-/tmp/reestr-program}
build=${3:-build-bench}
. bench/private_server.sh
bench_private_server "$build" talvex reestr-program
bench_reestr_base "$n"
for who in "admin 1" "operator 2"; do
  set -- $who
  python3 bench/reestr_program.py --program "$build/bin/talvex" --connection "$dir" --database bench_reestr \
    --user "$1" --user-id "$2" --out "$out"
done
