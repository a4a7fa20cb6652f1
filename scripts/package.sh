#!/usr/bin/env bash
# Installs what is missing and makes the Debian package of this tree with dpkg-buildpackage,
# checked as the tests check it: build/release/vesplin_<version>-1_<arch>.deb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/check_package.sh . build/release/package
cp build/release/package/vesplin_*.deb build/release/
ls build/release/vesplin_*.deb
