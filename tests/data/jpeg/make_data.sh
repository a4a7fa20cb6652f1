#!/usr/bin/env bash
# Makes the JPEG test files derived from the IJG pictures under tests/data/corpus and the
# expected-pixel checksums the JPEG tests compare against (tools from libjpeg-turbo-progs).
#
# Each checksum is the SHA-256 of a picture's pixels as djpeg decodes them with the
# floating-point inverse DCT and its default block smoothing: 8-bit R, G, B, rows top first,
# no padding (djpeg's binary PPM with its three header lines cut off). A "name@N" line is the
# file cut after its first N bytes. Grey files are decoded as the picture class decodes them,
# through libjpeg's quantiser to 236 levels, and hashed one byte (the level) per pixel.
#
# Usage: make_data.sh [corpus-dir]    (default: tests/data/corpus)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
corpus="${1:-$here/../corpus}/libjpeg-turbo"
cd "$here"

# Grey and progressive versions of the IJG test picture. jpegtran keeps the coefficients, so
# the progressive file decodes to the same pixels as the baseline one once it is complete.
djpeg "$corpus/testorig.jpg" | cjpeg -grayscale -quality 90 > testorig_grey.jpg
jpegtran -progressive "$corpus/testorig.jpg" > testorig_progressive.jpg

# Cut after 2500 bytes the progressive file still lacks its last scans, so block smoothing
# changes its pixels (djpeg -nosmooth gives another checksum).
readonly progressive_cut=2500

rgb_sha256() { djpeg -dct float -ppm | tail -n +4 | sha256sum | cut -d' ' -f1; }
grey_sha256() { djpeg -dct float -colors 236 -pnm | tail -n +4 | sha256sum | cut -d' ' -f1; }

{
  for f in testorig.jpg testimgint.jpg testimgari.jpg; do
    echo "$(rgb_sha256 < "$corpus/$f") $f"
  done
  echo "$(rgb_sha256 < testorig_progressive.jpg) testorig_progressive.jpg"
  echo "$(grey_sha256 < testorig_grey.jpg) testorig_grey.jpg"
  echo "$(head -c $progressive_cut testorig_progressive.jpg | rgb_sha256 2>/dev/null) testorig_progressive.jpg@$progressive_cut"
} > djpeg_float_rgb.sha256
cat djpeg_float_rgb.sha256
