#!/usr/bin/env bash
# Renders every corpus metafile and prints its mean difference to each stored reference
# rendering (docs/compatibility.md, "Metafiles").
#   tools/metafile_render/compare_corpus.sh build/release/metafile_render [OUT_DIR]
set -euo pipefail
render=$1
out=${2:-$(mktemp -d)}
cd "$(dirname "$0")/../../tests/data/corpus/metafiles"
export QT_QPA_PLATFORM=offscreen
for f in *.emf *.wmf; do
  base=${f%.*} ext=${f##*.}
  for who in lo inkscape; do
    ref=reference/${base}_${ext}.$who.png
    [ -f "$ref" ] || continue
    printf '%s\t%s\t%s\n' "$f" "$who" "$("$render" "$f" "$out/$base.$ext.png" "$ref")"
  done
done
