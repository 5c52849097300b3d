#!/usr/bin/env bash
# Checks the formatting of every tracked C++ file (clang-format) and runs clang-tidy with
# the root .clang-tidy over every source of the tree, in parallel. Exits non-zero on any
# finding. Usage: tools/lint.sh [BUILD_DIR]  (a configured build with compile_commands.json;
# default build/, made by ./test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
tools/install-deps.sh test
. tools/llvm-version.sh

# The tidy preset runs the same clang-tidy as this script.
mapfile -t preset_tidy < <(grep -o '"CMAKE_CXX_CLANG_TIDY": *"[^"]*"' CMakePresets.json |
    cut -d'"' -f4 | sort -u)
if [ "${preset_tidy[*]}" != "clang-tidy-$llvm_version" ]; then
    echo "CMakePresets.json runs ${preset_tidy[*]:-no clang-tidy}, tools/llvm-version.sh" \
        "names clang-tidy-$llvm_version: make the preset's CMAKE_CXX_CLANG_TIDY" \
        "clang-tidy-$llvm_version, or change llvm_version" >&2
    exit 1
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "clang-format-$llvm_version: ${#sources[@]} files"
clang-format-"$llvm_version" --dry-run --Werror "${sources[@]}" ||
    { echo "format them with clang-format-$llvm_version -i" >&2; exit 1; }

[ -f "$dir/compile_commands.json" ] || { echo "no $dir/compile_commands.json: run ./test.sh first" >&2; exit 1; }
# Qt's moc output and the fuzzer (built by clang only) are not ours to lint.
mapfile -t units < <(git ls-files '*.cpp' | grep -v '^host/qbe/fuzz/')
echo "clang-tidy-$llvm_version: ${#units[@]} files"
run-clang-tidy-"$llvm_version" -quiet -p "$dir" -j "$(nproc)" "${units[@]/#/$PWD/}" \
    > "$dir/clang-tidy.log" 2>&1 \
    || { grep -E 'warning:|error:' "$dir/clang-tidy.log" | sort -u >&2; exit 1; }
echo "clang-tidy: clean"
