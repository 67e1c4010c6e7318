#!/usr/bin/env bash
# Runs every timing script of bench/ at a small size (ACCOUNTS personal accounts, default 2000, one round), each
# on its own private server, and fails when one of them fails; the figures are not judged. Run it after changing a
# benchmark, a generator or what a benchmark sets up. Not part of the test command.
#   bench/smoke.sh [accounts] [build folder]       (each script's output goes to <build>/smoke/<script>.log)
set -uo pipefail
cd "$(dirname "$0")/.."
n=${1:-2000}
build=${2:-build-bench}
# Eight engineers share the machine: the benchmarks' build uses at most three jobs unless told otherwise.
export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-3}
mkdir -p "$build/smoke"
runs=(
  "admin_browser_timing.sh $build"
  "admin_ref_timing.sh $n $build 1"
  "form_designer_timing.sh $build"
  "menuset_timing.sh $build"
  "pd_export_timing.sh $n $build"
  "result_import_timing.sh $n $build 1"
  "bulk_services_timing.sh $n $build"
  "charge_run_timing.sh $n $build 1"
  "dataset_model_timing.sh $n $build"
  "demo_db_timing.sh $n"
  "dump_timing.sh $n $build 1"
  "frozen_line_timing.sh 1 $build"
  "kkm_journal_timing.sh $((n * 10)) $build"
  "kkm_receipt_timing.sh $n $build"
  "load_timing.sh $n $build 200"
  "list_window_timing.sh $n $build"
  "month_close_timing.sh $n $build '' 1"
  "opening_balances_timing.sh $n $build '' 1"
  "payment_post_timing.sh $n $build"
  "receipts_timing.sh $n $build"
  "reestr_timing.sh $n 500 $build"
  "document_read_timing.sh $build 1"
  "xlsx_read_timing.sh $build 1"
  "reader_fuzz_timing.sh 50 1 $build"
  "stage_one_failover_timing.sh $n $build"
  "typed_run_timing.sh $n $build"
)
# Every timing script of the folder has its run above.
for script in bench/*_timing.sh; do
  name=$(basename "$script")
  printf '%s\n' "${runs[@]}" | grep -q "^$name " || { echo "smoke: no run for $name" >&2; exit 1; }
done
failed=()
for run in "${runs[@]}"; do
  eval "set -- $run"
  name=$1
  shift
  log="$build/smoke/${name%.sh}.log"
  start=$(date +%s)
  if bash "bench/$name" "$@" >"$log" 2>&1; then
    echo "ok      $name ($(( $(date +%s) - start )) s)"
  else
    echo "FAILED  $name ($(( $(date +%s) - start )) s): $(tail -n 3 "$log" | tr '\n' ' ')"
    failed+=("$name")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "smoke: ${#failed[@]} of ${#runs[@]} timing scripts failed: ${failed[*]}"
  exit 1
fi
echo "smoke: all ${#runs[@]} timing scripts ran to their end"
