#!/usr/bin/env bash
# Builds the fuzz targets (the clang sanitizer build) and fuzzes each for the given number of
# seconds (default 600), two at a time. New inputs go to fuzz-out/<target>/corpus, findings
# (crash-*, leak-*, oom-*, timeout-*) to fuzz-out/<target>/.
#   scripts/fuzz.sh [seconds] [target...]      targets: bmp ico jpeg emf wmf load
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-600}; shift || true
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(bmp ico jpeg emf wmf load)
scripts/setup.sh
scripts/build.sh sanitize
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp

# The seed folders the build lists (each must be there) and the target's regression inputs.
seeds_of() {
  local dir
  while IFS= read -r dir; do
    [ -d "$dir" ] || { echo "seed folder $dir is missing" >&2; return 1; }
    echo "$dir"
  done < "build/sanitize/fuzz/seeds_$1.txt"
  [ ! -d "tests/data/regressions/$1" ] || echo "tests/data/regressions/$1"
}

run_one() {
  local t=$1 out=fuzz-out/$1 seeds
  mkdir -p "$out/corpus"
  seeds=$(seeds_of "$t") || { echo "== $t: not fuzzed"; return 1; }
  mapfile -t seeds <<<"$seeds"
  build/sanitize/fuzz/fuzz_"$t" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=30 \
    -print_final_stats=1 -artifact_prefix="$out/" "$out/corpus" "${seeds[@]}" >"$out/log.txt" 2>&1 || true
  echo "== $t: $(grep -E '^stat::number_of_executed_units' "$out/log.txt" | awk '{print $2}') runs," \
       "$(grep -oE 'cov: [0-9]+' "$out/log.txt" | tail -1) edges," \
       "$(find "$out" -maxdepth 1 -name 'crash-*' -o -maxdepth 1 -name 'oom-*' -o -maxdepth 1 -name 'leak-*' -o -maxdepth 1 -name 'timeout-*' | wc -l) findings"
}

for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run_one "${targets[i]}" &
  [ $((i + 1)) -lt ${#targets[@]} ] && run_one "${targets[i + 1]}" &
  wait
done
