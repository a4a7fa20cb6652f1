#!/usr/bin/env bash
# Plays every metafile listed in tests/data/corpus/metafiles/references.tsv and prints, per
# file, its difference to its stored reference (whole-picture mean and the mean over pixels
# not white in either picture, per channel 0..255), the difference recorded for it, and its
# difference to LibreOffice's rendering where one is stored; then the median and worst over the
# files whose reference is the system's player (gdi).
#   tools/metafile_render/compare_corpus.sh build/release/metafile_render [--record] [OUT_DIR]
# --record writes the measured differences into references.tsv as the new recorded ones (the
# corpus test allows each file its recorded difference + 0.5). OUT_DIR keeps our renderings.
set -euo pipefail
render=$(realpath "$1")
shift
record=0
if [ "${1:-}" = --record ]; then record=1; shift; fi
out=$(realpath -m "${1:-$(mktemp -d)}")
mkdir -p "$out"
data=$(cd "$(dirname "$0")/../../tests/data" && pwd)
manifest=$data/corpus/metafiles/references.tsv
export QT_QPA_PLATFORM=offscreen
measured=$(mktemp)
printf 'file\treference\twhole\tink\trecorded whole\trecorded ink\tto LibreOffice\n'
while IFS=$'\t' read -r path producer reference whole ink note; do
  case "$path" in '#'* | '') continue ;; esac
  dir=$data/$(dirname "$path") name=$(basename "$path")
  stem=${name%.*}_${name##*.}
  got=(- - - -)
  if [ "$reference" != none ]; then
    read -r -a got < <("$render" "$dir/$name" "$out/$name.png" "$dir/reference/$stem.$reference.png" || echo "failed - - -")
  fi
  lo=-
  if [ "$reference" != lo ] && [ -f "$dir/reference/$stem.lo.png" ]; then
    lo=$("$render" "$dir/$name" "$out/$name.png" "$dir/reference/$stem.lo.png" | cut -f1)
  fi
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$path" "$reference" "${got[0]}" "${got[1]}" "$whole" "$ink" "$lo"
  printf '%s\t%s\t%s\t%s\n' "$path" "$reference" "${got[0]}" "${got[1]}" >>"$measured"
done <"$manifest"
/usr/bin/env python3 - "$measured" <<'PY'
import statistics, sys
rows = [l.rstrip("\n").split("\t") for l in open(sys.argv[1])]
gdi = sorted(float(r[2]) for r in rows if r[1] == "gdi" and r[2] not in ("-", "failed"))
ink = sorted(float(r[3]) for r in rows if r[1] == "gdi" and r[3] not in ("-", "failed"))
if gdi:
    print(f"# against gdi, {len(gdi)} files: whole median {statistics.median(gdi):.2f}, worst {gdi[-1]:.2f}; "
          f"non-white median {statistics.median(ink):.2f}, worst {ink[-1]:.2f}; over 8: {sum(v > 8 for v in gdi)}")
PY
if [ "$record" = 1 ]; then
  /usr/bin/env python3 - "$manifest" "$measured" <<'PY'
import sys
manifest, measured = sys.argv[1], sys.argv[2]
got = {r[0]: r for r in (l.rstrip("\n").split("\t") for l in open(measured))}
lines = []
for line in open(manifest):
    cells = line.rstrip("\n").split("\t")
    if line.startswith("#") or len(cells) < 5 or cells[0] not in got or got[cells[0]][2] in ("-", "failed"):
        lines.append(line.rstrip("\n"))
        continue
    cells[3], cells[4] = got[cells[0]][2], got[cells[0]][3]
    lines.append("\t".join(cells))
open(manifest, "w").write("\n".join(lines) + "\n")
PY
fi
rm -f "$measured"
