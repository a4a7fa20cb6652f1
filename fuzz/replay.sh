#!/usr/bin/env bash
# Runs a fuzz target once over every input of the given folders, without generating new inputs.
#   replay.sh TARGET [--regressions DIR] SEED_DIR...
# Every seed folder must exist and hold at least one input: a replay whose inputs are gone
# fails. The regression folder holds inputs only once a fault has been found, so it may be
# absent. Fails when any input makes the target crash, leak or run out of time or memory.
set -uo pipefail
target=$1; shift
regressions=""
if [ "${1:-}" = "--regressions" ]; then
  regressions=$2
  shift 2
fi
[ $# -gt 0 ] || { echo "FAIL: no seed folder given"; exit 1; }

inputs_of() {
  find "$1" -type f ! -name '*.md' ! -name '*.html' -print0
}

files=()
for dir in "$@"; do
  [ -d "$dir" ] || { echo "FAIL: seed folder $dir is missing"; exit 1; }
  before=${#files[@]}
  while IFS= read -r -d '' f; do files+=("$f"); done < <(inputs_of "$dir")
  [ ${#files[@]} -gt "$before" ] || { echo "FAIL: no seeds in $dir"; exit 1; }
done
if [ -n "$regressions" ] && [ -d "$regressions" ]; then
  while IFS= read -r -d '' f; do files+=("$f"); done < <(inputs_of "$regressions")
fi

export QT_QPA_PLATFORM=offscreen
# Every picture decoded whole, however large: the fuzzers skip those above a megapixel.
export VESPLIN_FUZZ_ANY_SIZE=1
export LSAN_OPTIONS=suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/support/lsan.supp
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$target" -rss_limit_mb=2048 -timeout=60 "${files[@]}" >"$log" 2>&1; then
  tail -n 60 "$log"
  exit 1
fi
echo "replayed ${#files[@]} inputs"
