#!/usr/bin/env bash
# Renders every corpus metafile and every metafile written from our own test drawing, and
# prints its mean difference to each stored reference rendering (docs/compatibility.md,
# "Metafiles").
#   tools/metafile_render/compare_corpus.sh build/release/metafile_render [OUT_DIR]
set -euo pipefail
render=$(realpath "$1")
out=$(realpath "${2:-$(mktemp -d)}")
data=$(dirname "$0")/../../tests/data
export QT_QPA_PLATFORM=offscreen
for dir in corpus/metafiles metafile_drawings; do
  (
    cd "$data/$dir"
    for f in *.emf *.wmf; do
      base=${f%.*} ext=${f##*.}
      for who in lo inkscape; do
        ref=reference/${base}_${ext}.$who.png
        [ -f "$ref" ] || continue
        printf '%s\t%s\t%s\n' "$f" "$who" "$("$render" "$f" "$out/$base.$ext.png" "$ref")"
      done
    done
  )
done
