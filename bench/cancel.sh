#!/usr/bin/env bash
# How soon a query stops once Cancel is pressed, on a directory and on a server's working
# database, beside the whole run on the same rows (bench/cancel_stop.cpp).
# Usage: bench/cancel.sh [N]   (N rows in each of the two tables joined: N squared answer
# rows; default 1000)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
n=${1:-1000}
bench_make cancel_stop
tmp=$(mktemp -d)
trap 'pg_stop; rm -rf "$tmp"' EXIT
pg_start
"$bench_build/bin/cancel_stop" "$tmp" "$n"
"$bench_build/bin/cancel_stop" "$VELTA_PG_URI" "$n"
