#!/usr/bin/env bash
# Builds Velta and runs every test. Usage: ./test.sh [dev|asan]
#   dev   Debug build with warnings as errors (build/)
#   asan  the same with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/)
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh test

preset=${1:-dev}
case "$preset" in
    dev|asan) ;;
    *) echo "usage: $0 [dev|asan]" >&2; exit 2 ;;
esac

# The presets (CMakePresets.json) hold the build directories, flags and test environment.
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset" -j "$(nproc)"
