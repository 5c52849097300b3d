#!/usr/bin/env bash
# CSV import: `velta import` against the sqlite3 shell's `.import --csv` (which stores
# every value as text) on the same generated file, in the same run. The file has a
# whole number, two texts, a decimal number, an ISO date and a yes/no column, so that
# every value is typed on our side. Prints the median times and their ratio; with
# VELTA_BENCH_BEFORE naming another velta binary (an earlier build), its times and ratio
# too, from the same runs.
# Usage: bench/import.sh [ROWS...]   (default: 100000 1000000; 5 timed runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTA_BENCH_BUILD:-build-bench}
runs=${VELTA_BENCH_RUNS:-5}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_TESTS=OFF >/dev/null
cmake --build "$build" --target velta -- -j 6 >/dev/null
velta=$(cd "$build" && pwd)/bin/velta

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

. bench/timing.sh

before=${VELTA_BENCH_BEFORE:-}

if [ -n "$before" ]; then
    printf '%-10s %10s %10s %8s %10s %8s %8s\n' rows "velta ms" "sqlite3 ms" ratio "before ms" \
        ratio MB
else
    printf '%-10s %10s %10s %8s %8s\n' rows "velta ms" "sqlite3 ms" ratio MB
fi
for n in "${sizes[@]}"; do
    csv=$tmp/orders-$n.csv
    awk -v n="$n" 'BEGIN {
        srand(17)
        print "Id,Name,City,Amount,Day,Paid"
        for (i = 1; i <= n; i++) {
            day = sprintf("20%02d-%02d-%02d", 10 + i % 14, 1 + i % 12, 1 + i % 28)
            printf "%d,Name%07d,City%02d,%d.%02d,%s,%s\n", i, i, int(rand() * 20),
                int(rand() * 1000), int(rand() * 100), day, (rand() < 0.5 ? "yes" : "no")
        }
    }' >"$csv"
    mkdir -p "$tmp/work"
    run_velta() {
        "${1:-$velta}" import "$csv" --work "$tmp/work" --name ORDERS --replace >/dev/null
    }
    run_sqlite() {
        rm -f "$tmp/shell.db"
        sqlite3 "$tmp/shell.db" ".import --csv $csv orders"
    }
    run_velta # warm the page cache; stops the run when either fails
    run_sqlite
    [ -z "$before" ] || run_velta "$before"
    v=() s=() b=()
    for _ in $(seq "$runs"); do
        v+=("$(elapsed run_velta)")
        s+=("$(elapsed run_sqlite)")
        [ -z "$before" ] || b+=("$(elapsed run_velta "$before")")
    done
    vm=$(median "${v[@]}")
    sm=$(median "${s[@]}")
    mb=$(($(stat -c %s "$csv") / 1048576))
    if [ -n "$before" ]; then
        bm=$(median "${b[@]}")
        printf '%-10s %10s %10s %8s %10s %8s %8s\n' "$n" "$vm" "$sm" "$(ratio "$vm" "$sm")" \
            "$bm" "$(ratio "$bm" "$sm")" "$mb"
    else
        printf '%-10s %10s %10s %8s %8s\n' "$n" "$vm" "$sm" "$(ratio "$vm" "$sm")" "$mb"
    fi
done
