#!/usr/bin/env bash
# Builds Velta and starts it on the sample working directory (sample/, made from the
# Chinook data on first run). Without a display it runs a short headless session.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh run

cmake --preset release >/dev/null
cmake --build --preset release
velta=build-release/bin/velta
[ -f sample/VLTTBLS.DB ] || "$velta" sample sample
exec "$velta" --work sample --priv sample/.priv "$@"
