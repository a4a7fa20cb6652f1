#!/usr/bin/env bash
# How much of the readers the fuzz seeds reach: builds the fuzz targets with clang's
# source-based coverage (no sanitizers) under build/coverage, runs each target once over its
# seeds (fuzz/corpus/<target>, what scripts/fuzz.sh starts from), and reports line coverage of
# the raster readers (src/platform/formats) and the metafile engine (src/platform/metafile):
# per target, then for all targets together, per file and, for every function not wholly
# reached, its missed lines. An HTML view goes to build/coverage/html.
#   scripts/coverage.sh [target...]      targets: bmp ico jpeg emf wmf load
set -euo pipefail
cd "$(dirname "$0")/.."
targets=("$@"); [ ${#targets[@]} -gt 0 ] || targets=(bmp ico jpeg emf wmf load)
scripts/setup.sh
out=build/coverage
cmake -S . -B "$out" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DVESPLIN_FUZZ=ON -DVESPLIN_COVERAGE=ON -DVESPLIN_TESTS=OFF -DVESPLIN_BENCH=OFF >/dev/null
cmake --build "$out" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"

export QT_QPA_PLATFORM=offscreen
readers=(src/platform/formats src/platform/metafile)
rm -rf "$out/profiles"
mkdir -p "$out/profiles"
# The files each target is for (every target links all readers; only these can it reach).
sources_of() {
  case $1 in
    bmp) echo src/platform/formats/bmp_reader.cpp src/platform/formats/bmp_dib.cpp src/platform/formats/byte_reader.h ;;
    ico) echo src/platform/formats/ico_reader.cpp src/platform/formats/bmp_icon_dib.cpp src/platform/formats/png_icon.cpp ;;
    jpeg) echo src/platform/formats/jpeg_reader.cpp ;;
    emf | wmf) echo src/platform/metafile ;;
    *) echo "${readers[@]}" ;;
  esac
}

objects=()
for t in "${targets[@]}"; do
  [ -n "$(ls -A "fuzz/corpus/$t" 2>/dev/null)" ] || { echo "fuzz/corpus/$t is missing or empty" >&2; exit 1; }
  LLVM_PROFILE_FILE="$out/profiles/$t-%p.profraw" \
    "$out/fuzz/fuzz_$t" -runs=0 -rss_limit_mb=4096 -timeout=60 "fuzz/corpus/$t" >"$out/profiles/$t.log" 2>&1 ||
    { tail -n 30 "$out/profiles/$t.log"; exit 1; }
  llvm-profdata merge -sparse "$out/profiles/$t"-*.profraw -o "$out/profiles/$t.profdata"
  # shellcheck disable=SC2046
  lines=$(llvm-cov report "$out/fuzz/fuzz_$t" -instr-profile="$out/profiles/$t.profdata" $(sources_of "$t") |
    awk '/^TOTAL/ {print $10 " of " $8 " lines"}')
  echo "== $t: $lines of $(sources_of "$t") over its corpus"
  objects+=(-object "$out/fuzz/fuzz_$t")
done

llvm-profdata merge -sparse "$out/profiles"/*.profraw -o "$out/profiles/all.profdata"
echo "== all targets together, per file (lines, missed, reached):"
llvm-cov report "${objects[@]:1}" -instr-profile="$out/profiles/all.profdata" "${readers[@]}" 2>/dev/null |
  awk 'NF == 13 && $1 != "Filename" {print $1, $8, $9, $10}' | column -t
echo "== functions not wholly reached (file, function, lines missed of lines):"
files=$(find "${readers[@]}" -name '*.cpp' -o -name '*.h' | sort)
# shellcheck disable=SC2086
llvm-cov report -show-functions "${objects[@]:1}" -instr-profile="$out/profiles/all.profdata" $files |
  awk '/^File / {file = $2; sub(".*/src/", "", file); gsub(/[\047:]/, "", file)}
       /^Name/ || /^-/ || /^File / || /^TOTAL/ || NF < 10 {next}
       $6 > 0 {printf "%s  %s  %d of %d lines missed\n", file, $1, $6, $5}' | c++filt
llvm-cov show "${objects[@]:1}" -instr-profile="$out/profiles/all.profdata" -format=html \
  -output-dir="$out/html" "${readers[@]}" >/dev/null
echo "HTML view: $out/html/index.html"
