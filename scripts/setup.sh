#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Vesplin need.
# Runs apt-get as root, or through sudo otherwise; does nothing when all are present.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev lld clang-format clang-tidy
  # libraries
  qt6-base-dev qt6-qpa-plugins qt6-wayland libjpeg62-turbo-dev libpng-dev libxcb1-dev
  # tests and benchmarks
  googletest libgtest-dev libgmock-dev libbenchmark-dev libjpeg-turbo-progs
  # the real program under a virtual display
  xvfb xdotool x11-utils imagemagick
  # window managers around it: openbox (the end-to-end test's second run), icewm, and weston
  # with XWayland (the third run)
  openbox icewm weston xwayland
  # the Debian package (debhelper) and the checks of its desktop entry and metainfo, lintian's
  # and hardening-check's (devscripts)
  dpkg-dev debhelper file desktop-file-utils appstream lintian devscripts
  # Qt's own texts in the user's language (the open dialog's buttons, read by the tests)
  qt6-translations-l10n
  # producers of the compatibility corpus
  python3 python3-pil icoutils
  # look-alikes of the Windows fonts the window and metafiles name
  fonts-liberation2 fonts-crosextra-carlito fonts-crosextra-caladea fonts-dejavu-core fontconfig
  # the fonts the metafile corpus's differences were recorded with: the PostScript names
  # (Times-Roman, Helvetica, Symbol), LibreOffice's formula font, and the fallbacks for
  # characters the named fonts lack
  fonts-urw-base35 fonts-opensymbol fonts-dejavu-extra fonts-wqy-microhei fonts-lato
  fonts-font-awesome
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
echo "Installing: ${missing[*]}"
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
