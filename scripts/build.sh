#!/usr/bin/env bash
# Configures and builds one kind of build under build/<kind>:
#   release   the program, tests and benchmarks (gcc)
#   sanitize  the tests and the libFuzzer targets with AddressSanitizer and
#             UndefinedBehaviorSanitizer (clang)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release)  args=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc) ;;
  sanitize) args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVESPLIN_SANITIZE=ON -DVESPLIN_FUZZ=ON) ;;
  *) echo "usage: $0 [release|sanitize]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)"
