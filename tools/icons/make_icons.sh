#!/usr/bin/env bash
# Draws the PNG icons in data/icons from data/icons/vesplin.svg, at every size the desktop's
# icon theme looks for. Needs inkscape; run by hand after a change of the drawing.
set -euo pipefail
cd "$(dirname "$0")/../../data/icons"
for size in 16 22 24 32 48 64 128 256; do
  inkscape vesplin.svg --export-width="$size" --export-height="$size" --export-filename="vesplin-$size.png" >/dev/null 2>&1
done
ls vesplin-*.png
