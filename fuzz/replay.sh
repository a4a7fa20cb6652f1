#!/usr/bin/env bash
# Runs a fuzz target once over every file of the given folders (those that exist), without
# generating new inputs. Fails when any input makes the target crash.
set -uo pipefail
target=$1; shift
files=()
for dir in "$@"; do
  [ -d "$dir" ] || continue
  while IFS= read -r -d '' f; do files+=("$f"); done < <(find "$dir" -type f ! -name '*.md' ! -name '*.html' -print0)
done
[ ${#files[@]} -gt 0 ] || { echo "no seeds"; exit 0; }
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$(cd "$(dirname "$0")/.." && pwd)/tests/support/lsan.supp
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if ! "$target" -rss_limit_mb=2048 -timeout=60 "${files[@]}" >"$log" 2>&1; then
  tail -n 60 "$log"
  exit 1
fi
echo "replayed ${#files[@]} inputs"
