#!/usr/bin/env bash
# Installs what is missing, builds the program and makes its Debian package under
# build/release (vesplin_<version>-1_<arch>.deb), checked as the tests check it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh release
scripts/check_package.sh build/release build/release/package
cp build/release/package/vesplin_*.deb build/release/
ls build/release/vesplin_*.deb
