#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer (the include order is one of the tests);
# runs clang-tidy over src/ and then checks the formatting of the sources.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh release

# clang-tidy with .clang-tidy over src/, against the release build's compile commands, beside
# the release build's tests: those wait for displays and run debhelper and lintian on one core
# much of the time, which clang-tidy fills. Its report is printed after theirs.
tidy_log=$(mktemp)
trap 'rm -f "$tidy_log"' EXIT
scripts/tidy.sh >"$tidy_log" 2>&1 &
tidy_pid=$!
tests_status=0
ctest --test-dir build/release --output-on-failure -j "$jobs" || tests_status=$?
tidy_status=0
wait "$tidy_pid" || tidy_status=$?
cat "$tidy_log"
[ "$tests_status" -eq 0 ] || { echo "release tests failed" >&2; exit 1; }
[ "$tidy_status" -eq 0 ] || { echo "clang-tidy failed" >&2; exit 1; }

scripts/build.sh sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The sources as .clang-format says; checks only, changes nothing.
scripts/check_format.sh
