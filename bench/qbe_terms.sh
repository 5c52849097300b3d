#!/usr/bin/env bash
# A cell of N `or` values on the sample's TRACK.DB (3503 rows), run through `velta qbe`
# and, in the same run, the same question written by hand for the sqlite3 shell over the
# same file (an IN list of literals). Prints the median times and the ratios.
# Usage: bench/qbe_terms.sh [N...]   (default: 1000 5000 20000; 5 timed runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTA_BENCH_BUILD:-build-bench}
runs=${VELTA_BENCH_RUNS:-5}
counts=("$@")
[ ${#counts[@]} -eq 0 ] && counts=(1000 5000 20000)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_TESTS=OFF >/dev/null
cmake --build "$build" --target velta -- -j 6 >/dev/null
velta=$PWD/$build/bin/velta

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/priv"
"$velta" sample "$tmp/work" >/dev/null

. bench/timing.sh

printf '%-8s %8s %8s %8s %8s\n' terms "velta ms" "sqlite3" ratio answer
cd "$tmp/work"
for n in "${counts[@]}"; do
    values=$(seq -s ' or ' 1 "$n")
    printf 'Query\nTRACK.DB | TrackId |\n | check %s |\nEndQuery\n' "$values" >"$tmp/terms.qbe"
    {
        echo ".mode csv"
        echo ".headers on"
        echo "ATTACH 'TRACK.DB' AS t;"
        echo "SELECT DISTINCT TrackId FROM t.data WHERE TrackId IN ($(seq -s ', ' 1 "$n"))"
        echo "ORDER BY 1;"
    } >"$tmp/terms.sql"
    run_velta() { "$velta" qbe "$tmp/terms.qbe" --work . --priv ../priv >velta.csv; }
    run_sqlite() { sqlite3 :memory: <"$tmp/terms.sql" >sqlite.csv; }
    run_velta && run_sqlite
    if ! cmp -s velta.csv sqlite.csv; then
        echo "the two answers differ at $n terms" >&2
        diff velta.csv sqlite.csv | head >&2
        exit 1
    fi
    v=() s=()
    for _ in $(seq "$runs"); do
        v+=("$(elapsed run_velta)")
        s+=("$(elapsed run_sqlite)")
    done
    vm=$(median "${v[@]}")
    sm=$(median "${s[@]}")
    printf '%-8s %8s %8s %8s %8s\n' "$n" "$vm" "$sm" "$(ratio "$vm" "$sm")" \
        "$(($(wc -l <velta.csv) - 1))"
done
