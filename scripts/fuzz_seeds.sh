#!/usr/bin/env bash
# Makes each target's seeds, fuzz/corpus/<target>, anew: the fewest inputs of at most 8 KiB
# that reach what the target reaches over everything the test command replays through it (the
# corpora under tests/data/corpus, the project's fixtures, fuzz/seeds, the regression inputs
# and fuzz/corpus itself). A longer file first takes part cut to its first 8 KiB (libFuzzer's
# merge with -max_len), which still holds its headers and first records; a second merge then
# adds, whole, the few longer files that reach code no cut one does (a bitmap's rows are
# decoded only when all of them are there). Uses the sanitizer build; scripts/coverage.sh then
# tells how far the new seeds reach.
#   scripts/fuzz_seeds.sh [target...]      targets: bmp ico jpeg emf wmf load
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(bmp ico jpeg emf wmf load)
scripts/build.sh sanitize "${targets[@]/#/fuzz_}"
export QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=1
export LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp

for t in "${targets[@]}"; do
  inputs=()
  while IFS= read -r dir; do
    [ -d "$dir" ] || { echo "input folder $dir is missing" >&2; exit 1; }
    inputs+=("$dir")
  done <"build/sanitize/fuzz/replay_$t.txt"
  [ ! -d "tests/data/regressions/$t" ] || inputs+=("tests/data/regressions/$t")
  # The inputs the replay takes, without the notes and scripts beside them, numbered, since
  # names repeat.
  fresh=fuzz-out/$t/seeds all=fuzz-out/$t/all
  rm -rf "$fresh" "$all"
  mkdir -p "$fresh" "$all"
  n=0
  while IFS= read -r -d '' f; do
    n=$((n + 1))
    cp "$f" "$all/$n-$(basename "$f")"
  done < <(find "${inputs[@]}" -type f ! -name '*.md' ! -name '*.html' ! -name '*.py' ! -name '*.sh' ! -name '*.sha256' ! -name '*.tsv' ! -name '*.txt' -print0)
  # Every BMP Suite file stays, cut to its first 4 KiB: each tries another header, and the
  # merge cannot tell them apart where the compiler made a switch over a header field into a
  # table, with no edge of its own per case.
  if [ "$t" = bmp ]; then
    for f in "$(dirname "${inputs[0]}")"/{g,q,b}/*.bmp; do head -c 4096 "$f" >"$fresh/suite-$(basename "$f")"; done
  fi
  # The second merge counts an edge as reached or not, so that a long file is not kept only
  # for running the same code more times.
  for pass in "-max_len=8192" "-use_counters=0"; do
    build/sanitize/fuzz/fuzz_"$t" -merge=1 "$pass" -rss_limit_mb=2048 -timeout=60 "$fresh" "$all" \
      >"fuzz-out/$t/seeds.txt" 2>&1 || { tail -n 30 "fuzz-out/$t/seeds.txt"; exit 1; }
  done
  rm -rf "fuzz/corpus/$t"
  mv "$fresh" "fuzz/corpus/$t"
  echo "== $t: $(find "fuzz/corpus/$t" -type f | wc -l) seeds, $(du -cb "fuzz/corpus/$t"/* | tail -n 1 | cut -f 1) bytes," \
       "$(find "fuzz/corpus/$t" -type f -size +8k | wc -l) of them above 8 KiB"
done
