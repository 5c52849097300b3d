#!/usr/bin/env bash
# Checks the formatting of every tracked C++ file (clang-format) and runs clang-tidy with
# the root .clang-tidy over every source of the tree, in parallel. Exits non-zero on any
# finding. Usage: tools/lint.sh [BUILD_DIR]  (a configured build with compile_commands.json;
# default build/, made by ./test.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build}
tools/install-deps.sh test

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
echo "clang-format: ${#sources[@]} files"
clang-format --dry-run --Werror "${sources[@]}"

[ -f "$dir/compile_commands.json" ] || { echo "no $dir/compile_commands.json: run ./test.sh first" >&2; exit 1; }
# Qt's moc output and the fuzzer (built by clang only) are not ours to lint.
mapfile -t units < <(git ls-files '*.cpp' | grep -v '^host/qbe/fuzz/')
echo "clang-tidy: ${#units[@]} files"
run-clang-tidy-14 -quiet -p "$dir" -j "$(nproc)" "${units[@]/#/$PWD/}" > "$dir/clang-tidy.log" 2>&1 \
    || { grep -E 'warning:|error:' "$dir/clang-tidy.log" | sort -u >&2; exit 1; }
echo "clang-tidy: clean"
