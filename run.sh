#!/usr/bin/env bash
# Builds Velta and starts it on the sample working directory (sample/, made from the
# Chinook data on first run). Without a display it runs a short headless session.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run

cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_TESTS=OFF \
      -DVELTA_BENCH=OFF >/dev/null
cmake --build build-release
velta=build-release/bin/velta
[ -f sample/VLTTBLS.DB ] || "$velta" sample sample
exec "$velta" --work sample --priv sample/.priv "$@"
