#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: once in the normal build and once
# under AddressSanitizer and UndefinedBehaviorSanitizer (the include order is one of the tests);
# runs clang-tidy over src/ and then checks the formatting of the sources.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

scripts/build.sh release
ctest --test-dir build/release --output-on-failure -j "$jobs"

# clang-tidy with .clang-tidy over src/, against the release build's compile commands.
scripts/tidy.sh

scripts/build.sh sanitize
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  LSAN_OPTIONS=suppressions=$(pwd)/tests/support/lsan.supp \
  ctest --test-dir build/sanitize --output-on-failure -j "$jobs"

# The sources as .clang-format says; checks only, changes nothing.
scripts/check_format.sh
