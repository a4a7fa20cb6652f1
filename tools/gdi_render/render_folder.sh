#!/usr/bin/env bash
# Renders every .emf and .wmf of a folder with the system's own player under Wine:
#   tools/gdi_render/render_folder.sh IN_DIR OUT_DIR [FILE...]
# writes OUT_DIR/NAME_EXT.gdi.png per file (only the FILEs named, if any) and prints one line
# per file: its name and gdi_render's exit code (0 written; 3 refused; 4 played with a failure
# reported; 124 timed out; other codes: Wine crashed). Builds gdi_render.exe with mingw-w64 when
# it is missing and makes a scratch Wine prefix (wine_prefix.sh) under OUT_DIR/.wine on first use.
# Maintainers only: needs wine, wine64, gcc-mingw-w64-x86-64-win32, xvfb and python3-pil.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
in=$(realpath "$1")
out=$(realpath -m "$2")
shift 2
mkdir -p "$out"
exe=$here/gdi_render.exe
if [ ! -f "$exe" ] || [ "$here/gdi_render.c" -nt "$exe" ]; then
  x86_64-w64-mingw32-gcc -O2 -Wall -o "$exe" "$here/gdi_render.c" -lgdi32
fi
export WINEPREFIX=${WINEPREFIX:-$out/.wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" WINEARCH=win64
# Text unsmoothed, as the program draws it. Wine 8.0 smooths text drawn on a DIB section even
# with FontSmoothing "0" in the prefix (wine_prefix.sh); it follows fontconfig's antialias
# setting instead, so the fonts it finds are given antialias false.
cat >"$out/fonts.conf" <<'CONF'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <include ignore_missing="yes">/etc/fonts/fonts.conf</include>
  <match target="font"><edit name="antialias" mode="assign"><bool>false</bool></edit></match>
</fontconfig>
CONF
export FONTCONFIG_FILE=$out/fonts.conf

# One virtual display for the whole folder.
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'wineserver -k 2>/dev/null || true; kill $xvfb 2>/dev/null || true' EXIT
export DISPLAY=$display
sleep 1
[ -d "$WINEPREFIX/drive_c" ] || "$here/wine_prefix.sh" "$WINEPREFIX" >"$out/wine_settings.txt"
wineserver -p 2>/dev/null || true  # kept running between files

cd "$in"
if [ $# -eq 0 ]; then set -- $(ls | grep -i -E '\.(emf|wmf)$' | sort); fi
for f in "$@"; do
  base=${f%.*} ext=${f##*.}
  png=$out/${base}_${ext,,}.gdi.png
  rc=0
  timeout 60 wine "$exe" "$f" "$out/render.bmp" >/dev/null 2>&1 || rc=$?
  if [ -f "$out/render.bmp" ]; then
    /usr/bin/python3 -c 'import sys; from PIL import Image; Image.open(sys.argv[1]).convert("RGB").save(sys.argv[2], optimize=True)' \
      "$out/render.bmp" "$png"
    rm -f "$out/render.bmp"
  fi
  printf '%s\t%s\n' "$f" "$rc"
done
