#!/usr/bin/env bash
# Builds the QBE fuzzer with clang (AddressSanitizer and UndefinedBehaviorSanitizer)
# in build-fuzz/ and runs it for SECONDS. A finding stops it with a non-zero exit and
# leaves the input as build-fuzz/crash-* (or leak-*, timeout-*).
# Usage: tools/fuzz.sh [SECONDS]   (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
tools/install-deps.sh test
dir=build-fuzz
. tools/llvm-version.sh
CC=clang-$llvm_version CXX=clang++-$llvm_version \
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELTA_FUZZ=ON -DVELTA_SANITIZE=ON -DVELTA_TESTS=OFF -DVELTA_BENCH=OFF >/dev/null
cmake --build "$dir" --target qbe_fuzzer
corpus=$dir/corpus
mkdir -p "$corpus"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp
cd "$dir"
exec ./bin/qbe_fuzzer -max_total_time="$seconds" -max_len=4096 -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -dict=../host/qbe/fuzz/qbe.dict corpus ../host/qbe/fuzz/corpus
