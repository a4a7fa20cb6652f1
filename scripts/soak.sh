#!/usr/bin/env bash
# Builds the program and drives it under Xvfb through many mixed operations (default 1000),
# sampling its memory at one fixed state every 250 operations, then checks that it still answers
# and that its memory stays flat (tests/soak/soak.py says how).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
exec scripts/xvfb.sh -s 1280x1024x24 /usr/bin/python3 tests/soak/soak.py build/release/src/app/vesplin "$(pwd)/tests/data/corpus" "${1:-1000}"
