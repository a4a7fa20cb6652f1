#!/usr/bin/env bash
# Builds the fuzz targets (the clang sanitizer build) and fuzzes each for the given number of
# seconds (default 600), two at a time, from its seeds (fuzz/corpus/<target>, inputs of at most
# 8 KiB) with the dictionary of its format (fuzz/dictionaries; the load target gets all of
# them). New inputs go to fuzz-out/<target>/corpus, findings (crash-*, leak-*, oom-*,
# timeout-*) to fuzz-out/<target>/. Afterwards the inputs that reach code the seeds do not are
# merged, minimised, into fuzz/corpus/<target> (scripts/coverage.sh reports how far they
# reach). Prints, per target, the executions, the executions a second and the findings.
#   scripts/fuzz.sh [seconds] [target...]      targets: bmp ico jpeg emf wmf load
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}; shift || true
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(bmp ico jpeg emf wmf load)
scripts/setup.sh
scripts/build.sh sanitize "${targets[@]/#/fuzz_}"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp

# The seeds the fuzzer starts from: the target's folder of fuzz/corpus, which must hold inputs.
seeds_of() {
  [ -n "$(ls -A "fuzz/corpus/$1" 2>/dev/null)" ] || { echo "fuzz/corpus/$1 is missing or empty" >&2; return 1; }
  echo "fuzz/corpus/$1"
}

dictionary_of() {
  if [ "$1" = load ]; then
    cat fuzz/dictionaries/*.dict >"fuzz-out/load/all.dict"
    echo "fuzz-out/load/all.dict"
  elif [ "$1" = ico ]; then
    echo "fuzz/dictionaries/bmp.dict"
  else
    echo "fuzz/dictionaries/$1.dict"
  fi
}

# Adds to fuzz/corpus/<target> the inputs of fuzz-out/<target>/corpus that reach code the
# seeds do not, as few as do so (libFuzzer's merge, with the seeds already in place). Only
# inputs under 8 KiB are kept, so that the seeds stay small and quick to run.
keep_new_coverage() {
  local t=$1 small=fuzz-out/$1/small
  rm -rf "$small"
  mkdir -p "$small"
  find "fuzz-out/$t/corpus" -type f -size -8k -exec cp -t "$small" {} +
  build/sanitize/fuzz/fuzz_"$t" -merge=1 -rss_limit_mb=2048 -timeout=30 "fuzz/corpus/$t" "$small" \
    >"fuzz-out/$t/merge.txt" 2>&1 || { echo "== $t: merge failed (fuzz-out/$t/merge.txt)"; return 1; }
}

run_one() {
  local t=$1 out=fuzz-out/$1 seeds dict dict_option
  mkdir -p "$out/corpus"
  seeds=$(seeds_of "$t") || { echo "== $t: not fuzzed"; return 1; }
  mapfile -t seeds <<<"$seeds"
  dict=$(dictionary_of "$t")
  dict_option=(); [ ! -f "$dict" ] || dict_option=(-dict="$dict")
  # The processor time the fuzzer had (bash's times: the children's user and system time),
  # since on a busy machine the executions a second of wall time say more of the load.
  (
    build/sanitize/fuzz/fuzz_"$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 "${dict_option[@]}" \
      -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "${seeds[@]}" >"$out/log.txt" 2>&1 || true
    times >"$out/times.txt"
  )
  keep_new_coverage "$t" || true
  local runs cpu
  runs=$(grep -E '^stat::number_of_executed_units' "$out/log.txt" | awk '{print $2}')
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.0f", t }' "$out/times.txt")
  echo "== $t: $runs runs," \
       "$(grep -E '^stat::average_exec_per_sec' "$out/log.txt" | awk '{print $2}') a second," \
       "$(awk -v r="$runs" -v c="$cpu" 'BEGIN { printf "%.0f", (c > 0 ? r / c : 0) }') a second of processor time ($cpu s)," \
       "$(grep -oE 'cov: [0-9]+' "$out/log.txt" | tail -1) edges," \
       "$(find "$out" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'oom-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' | wc -l) findings"
}

for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run_one "${targets[i]}" &
  [ $((i + 1)) -lt ${#targets[@]} ] && run_one "${targets[i + 1]}" &
  wait
done
