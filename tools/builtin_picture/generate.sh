#!/usr/bin/env bash
# Regenerates the built-in picture: draws the scene, encodes it as a baseline 4:2:0 JPEG with
# cjpeg (libjpeg-turbo-progs) and writes its bytes into src/picture/builtin_picture_data.inc.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
out="$here/../../src/picture/builtin_picture_data.inc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

c++ -std=c++20 -O2 -Wall -Wextra -o "$work/builtin_picture" "$here/builtin_picture.cpp"
"$work/builtin_picture" draw > "$work/picture.ppm"
cjpeg -quality 90 -sample 2x2,1x1,1x1 -dct float -outfile "$here/builtin_picture.jpg" "$work/picture.ppm"
"$work/builtin_picture" embed "$here/builtin_picture.jpg" > "$out"
echo "$(stat -c %s "$here/builtin_picture.jpg") bytes -> $out"
