#!/usr/bin/env bash
# Runs clang-tidy with the project's .clang-tidy over the sources of src/, one process per core,
# against the compile commands of a build. Fails on any finding (a check that does not fit the
# code is turned off in .clang-tidy, with its reason).
#   scripts/tidy.sh [FILE...]     default: every .cpp under src/ (headers through them)
# BUILD_DIR (default build/release) names the build whose compile_commands.json is used; it must
# have been configured.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build/release}
[ -f "$build/compile_commands.json" ] || { echo "tidy: no $build/compile_commands.json (configure first)" >&2; exit 2; }

files=("$@")
[ ${#files[@]} -gt 0 ] || mapfile -t files < <(find src -name '*.cpp' | sort)

log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
start=$SECONDS
# Each file's findings go to a file of their own, so that parallel runs do not interleave.
status=0
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -I{} sh -c 'clang-tidy -p "$1" --quiet --warnings-as-errors="*" "$2" >"$3/$(echo "$2" | tr / _).log" 2>&1' \
    _ "$build" {} "$log" || status=1
# clang-tidy reports how many warnings it suppressed in code outside src/; only findings count.
findings=$(cat "$log"/*.log | grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed|^Use -header-filter|^[0-9]+ warnings? treated as errors?$' || true)
if [ "$status" -ne 0 ] || [ -n "$findings" ]; then
  echo "$findings"
  echo "tidy: findings in ${#files[@]} files ($((SECONDS - start)) s)" >&2
  exit 1
fi
echo "tidy: ${#files[@]} files clean ($((SECONDS - start)) s)"
