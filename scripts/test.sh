#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer (the include order is one of the tests);
# runs clang-tidy over src/ and then checks the formatting of the sources. Prints each step's
# wall time and processor time (user and system, of everything it started).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Processor time of the finished children so far, in seconds, into $cpu (bash's times, second
# line; called in this shell, since a subshell's times start again from nothing).
read_cpu() {
  times >"$scratch/times"
  cpu=$(awk 'NR == 2 { for (i = 1; i <= 2; i++) { split($i, p, /[ms]/); t += p[1] * 60 + p[2] } printf "%.0f", t }' \
    "$scratch/times")
}
read_cpu
step_start=$SECONDS
step_cpu=$cpu
step_done() {
  read_cpu
  echo "== $1: $((SECONDS - step_start)) s, $((cpu - step_cpu)) s of processor time"
  step_start=$SECONDS
  step_cpu=$cpu
}

scripts/setup.sh
step_done setup

scripts/build.sh release
step_done "release build"

# clang-tidy with .clang-tidy over src/, against the release build's compile commands, beside
# the release build's tests: those wait for displays and run debhelper and lintian on one core
# much of the time, which clang-tidy fills. Its report is printed after theirs.
scripts/tidy.sh >"$scratch/tidy.log" 2>&1 &
tidy_pid=$!
tests_status=0
ctest --test-dir build/release --output-on-failure -j "$jobs" || tests_status=$?
tidy_status=0
wait "$tidy_pid" || tidy_status=$?
cat "$scratch/tidy.log"
step_done "release tests and clang-tidy"
[ "$tests_status" -eq 0 ] || { echo "release tests failed" >&2; exit 1; }
[ "$tidy_status" -eq 0 ] || { echo "clang-tidy failed" >&2; exit 1; }

scripts/build.sh sanitize
step_done "sanitizer build"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"
step_done "sanitizer tests"

# The sources as .clang-format says; checks only, changes nothing.
scripts/check_format.sh
step_done format
