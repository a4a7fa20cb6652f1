#!/usr/bin/env bash
# Configures and builds one kind of build under build/<kind>:
#   release   the program, tests and benchmarks (gcc)
#   sanitize  the tests and the libFuzzer targets with AddressSanitizer and
#             UndefinedBehaviorSanitizer (clang)
# Targets named after the kind are built alone (e.g. scripts/build.sh sanitize fuzz_bmp).
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
shift || true
targets=(); [ $# -eq 0 ] || targets=(--target "$@")
case "$kind" in
  release)  args=(-DCMAKE_CXX_COMPILER=g++ -DCMAKE_C_COMPILER=gcc) ;;
  sanitize) args=(-DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DVESPLIN_SANITIZE=ON -DVESPLIN_FUZZ=ON) ;;
  *) echo "usage: $0 [release|sanitize] [target...]" >&2; exit 2 ;;
esac
cmake -S . -B "build/$kind" -G Ninja "${args[@]}" >/dev/null
cmake --build "build/$kind" -j "$(nproc)" "${targets[@]}"
