#!/usr/bin/env bash
# Builds Velta and runs every test. Usage: ./test.sh [dev|asan]
#   dev   Debug build with warnings as errors (build/)
#   asan  the same with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

preset=${1:-dev}
case "$preset" in
    dev)  dir=build      flags=(-DCMAKE_BUILD_TYPE=Debug -DVELTA_WERROR=ON) ;;
    asan) dir=build-asan flags=(-DCMAKE_BUILD_TYPE=Debug -DVELTA_WERROR=ON -DVELTA_SANITIZE=ON
                                -DVELTA_BENCH=OFF) ;;
    *)    echo "usage: $0 [dev|asan]" >&2; exit 2 ;;
esac

cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir"
export QT_QPA_PLATFORM=offscreen
if [ "$preset" = asan ]; then
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp
fi
ctest --test-dir "$dir" --output-on-failure -j "$(nproc)"
