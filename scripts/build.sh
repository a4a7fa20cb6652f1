#!/usr/bin/env bash
# Configures and builds one kind of build under build/<kind>:
#   release   the program, tests and benchmarks (gcc)
#   sanitize  tests with AddressSanitizer and UndefinedBehaviorSanitizer (clang)
#   fuzz      the libFuzzer targets and the sanitizer tests (clang)
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
case "$kind" in
  release)  args=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc) ;;
  sanitize) args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVESPLIN_SANITIZE=ON) ;;
  fuzz)     args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVESPLIN_FUZZ=ON) ;;
  *) echo "usage: $0 [release|sanitize|fuzz]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)"
