#!/usr/bin/env bash
# Checks that C++ sources follow .clang-format (clang-format 14); prints what differs and
# fails when anything does. With file arguments it checks only those files; without, every
# source under src/, tests/, bench/, fuzz/ and tools/. Fix a file with `clang-format -i FILE`.
set -euo pipefail
cd "$(dirname "$0")/.."
format=$(command -v clang-format-14 || command -v clang-format)
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(find src tests bench fuzz tools -type f \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) | sort)
fi
"$format" --dry-run -Werror "${files[@]}"
echo "format: ${#files[@]} files as .clang-format says"
