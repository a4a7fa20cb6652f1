#!/usr/bin/env bash
# Makes a scratch Wine prefix for gdi_render.exe and prints the settings it records:
#   tools/gdi_render/wine_prefix.sh PREFIX_DIR
# The font replacements (HKCU\Software\Wine\Fonts\Replacements) are generated from the
# substitute table of the program's own player (src/platform/metafile/canvas/font_matching.cpp), one
# `reg add` per pair, so that Wine draws a file's Arial with the Liberation Sans we draw it with.
# The table has no pair for Symbol: the program draws Symbol-font text by its codes in Standard
# Symbols PS, a face of the Symbol encoding, and Wine, which keeps the codes too, gets Wine's own
# Symbol font (fonts-wine's symbol.ttf, installed into the prefix; the package itself is not
# installed, as its other fonts would take the place of the program's substitutes).
# Font smoothing is set off (FontSmoothing "0"), as the program draws text without smoothing;
# the screen keeps Wine's default of 96 pixels per inch (LogPixels).
# Needs wine and wine64 (and fetches fonts-wine with apt-get download); must run on an X
# display (render_folder.sh starts one with Xvfb).
set -euo pipefail
prefix=$(realpath -m "$1")
here=$(cd "$(dirname "$0")" && pwd)
table=$here/../../src/platform/metafile/canvas/font_matching.cpp
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
mkdir -p "$prefix"
wine wineboot -i >/dev/null 2>&1
wineserver -w
# The pairs of the table: lines {"From", "To"}, between "kPairs[] = {" and its "};".
pairs=$(sed -n '/kPairs\[\] = {/,/};/s/^ *{"\([^"]*\)", "\([^"]*\)"},$/\1\t\2/p' "$table")
[ -n "$pairs" ] || { echo "no substitute pairs found in $table" >&2; exit 1; }
while IFS=$'\t' read -r from to; do
  wine reg add 'HKCU\Software\Wine\Fonts\Replacements' /v "$from" /t REG_SZ /d "$to" /f >/dev/null 2>&1
done <<<"$pairs"
fonts=$(mktemp -d)
(cd "$fonts" && apt-get download fonts-wine >/dev/null && dpkg-deb -x fonts-wine_*.deb .)
cp "$fonts/usr/share/wine/fonts/symbol.ttf" "$prefix/drive_c/windows/Fonts/"
rm -rf "$fonts"
wine reg add 'HKCU\Control Panel\Desktop' /v FontSmoothing /t REG_SZ /d 0 /f >/dev/null 2>&1
wineserver -w
echo "Wine: $(wine --version)"
echo "Font replacements:"
wine reg query 'HKCU\Software\Wine\Fonts\Replacements' 2>/dev/null | tr -d '\r' | sed -n 's/^ \+/  /p'
echo "Font smoothing:"
wine reg query 'HKCU\Control Panel\Desktop' 2>/dev/null | tr -d '\r' | grep -i 'FontSmoothing' | sed 's/^ \+/  /'
echo "LogPixels:"
wine reg query 'HKCU\Control Panel\Desktop' /v LogPixels 2>/dev/null | tr -d '\r' | grep -i LogPixels |
  sed 's/^ \+/  /' || echo "  (not set: Wine's default, 96)"
