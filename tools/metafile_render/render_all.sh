#!/usr/bin/env bash
# Plays every file the metafile engine is fed by the tests and the fuzz replays and prints one
# line per file: a digest of its renderings (or the refusal's message) and its path, sorted by
# path. Two builds render the same when their outputs are the same:
#   tools/metafile_render/render_all.sh build/release/metafile_render > before.tsv
#   ... change, rebuild ...
#   tools/metafile_render/render_all.sh build/release/metafile_render | diff before.tsv -
# Files: every .emf and .wmf under tests/data (its corpus included), and every file of the EMF,
# WMF and load fuzz corpora, seeds and regression inputs (a load input that is no metafile gives
# its refusal, which must not change either). Qt's and libpng's warnings on damaged files are dropped.
set -euo pipefail
render=$(realpath "$1")
cd "$(dirname "$0")/../.."
{
  find tests/data -type f \( -iname '*.emf' -o -iname '*.wmf' \)
  find fuzz/corpus/{emf,wmf,load} fuzz/seeds/{emf,wmf,load} tests/data/regressions/{emf,wmf,load} -type f
} | LC_ALL=C sort -u | QT_QPA_PLATFORM=offscreen "$render" --hash 2>/dev/null | LC_ALL=C sort -t$'\t' -k2
