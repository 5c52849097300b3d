#!/usr/bin/env bash
# CSV import: `velta import` of a generated file of whole numbers, texts, decimals, ISO
# dates and yes/no (every value typed on our side) beside, in the same run, the sqlite3
# shell's `.import --csv` (which stores every value as text), PostgreSQL's `\copy` into a
# table of those types, and DuckDB's read_csv into a table of its file (typing the
# values as it reads them). Prints the median times, Velta's ratio to each peer, and the
# peak memory of each side that is a process of its own, resident and anonymous; with
# VELTA_BENCH_BEFORE naming an earlier velta binary, its times and ratios from the same
# runs.
# Usage: bench/import.sh [ROWS...]   (default: 100000 1000000; see bench/lib.sh)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000)

bench_make velta
velta=$bench_build/bin/velta

tmp=$(mktemp -d)
trap 'pg_stop; rm -rf "$tmp"' EXIT
pg_start
echo "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
printf '%-9s %8s %8s %8s %8s %9s %9s %9s %6s  %s\n' rows "velta ms" sqlite3 postgres duckdb \
    /sqlite3 /postgres /duckdb MB "peak MB resident/anonymous"
for n in "${sizes[@]}"; do
    csv=$tmp/orders-$n.csv
    orders_csv "$n" >"$csv"
    mkdir -p "$tmp/work"
    printf '%s\n' "CREATE OR REPLACE TABLE orders AS SELECT * FROM read_csv('$csv', header = true);" \
        >"$tmp/duckdb.sql"
    run_velta() { "$velta" import "$csv" --work "$tmp/work" --name ORDERS --replace >/dev/null; }
    run_before() {
        "$bench_before" import "$csv" --work "$tmp/work" --name BEFORE --replace >/dev/null
    }
    run_shell() { rm -f "$tmp/shell.db" && sqlite3 "$tmp/shell.db" ".import --csv $csv orders"; }
    run_pg() {
        pg_sql -c "DROP TABLE IF EXISTS orders" -c "CREATE TABLE orders (Id integer, Name text,
            City text, Amount double precision, Day date, Paid boolean)" \
            -c "\\copy orders FROM '$csv' (FORMAT csv, HEADER)"
    }
    run_duckdb() { rm -f "$tmp/peer.duckdb" && duckdb_sql "$tmp/peer.duckdb" "$tmp/duckdb.sql"; }
    sides=(velta shell pg duckdb)
    [ -n "$bench_before" ] && sides=(velta before shell pg duckdb)
    for side in "${sides[@]}"; do "run_$side"; done # warm the page cache; stops when one fails
    declare -A times=()
    for _ in $(seq "$bench_runs"); do
        for side in "${sides[@]}"; do times[$side]+="$(elapsed "run_$side") "; done
    done
    declare -A ms=()
    for side in "${sides[@]}"; do ms[$side]=$(median ${times[$side]}); done
    memory="velta $(peak_memory /dev/null /dev/null "$velta" import "$csv" --work "$tmp/work" \
        --name ORDERS --replace | tr ' ' /)"
    rm -f "$tmp/shell.db"
    memory+=", sqlite3 $(peak_memory /dev/null /dev/null sqlite3 "$tmp/shell.db" \
        ".import --csv $csv orders" | tr ' ' /)"
    rm -f "$tmp/peer.duckdb"
    memory+=", duckdb $(peak_memory /dev/null /dev/null env NODE_PATH="$bench_node/node_modules" \
        node "$bench_root/bench/duckdb_run.cjs" "$tmp/peer.duckdb" "$tmp/duckdb.sql" | tr ' ' /)"
    printf '%-9s %8s %8s %8s %8s %9s %9s %9s %6s  %s\n' "$n" "${ms[velta]}" "${ms[shell]}" \
        "${ms[pg]}" "${ms[duckdb]}" "$(ratio "${ms[velta]}" "${ms[shell]}")" \
        "$(ratio "${ms[velta]}" "${ms[pg]}")" "$(ratio "${ms[velta]}" "${ms[duckdb]}")" \
        "$(($(stat -c %s "$csv") / 1048576))" "$memory"
    if [ -n "$bench_before" ]; then
        printf '%-9s %8s %8s %8s %8s %9s %9s %9s\n' "  before" "${ms[before]}" "" "" "" \
            "$(ratio "${ms[before]}" "${ms[shell]}")" "$(ratio "${ms[before]}" "${ms[pg]}")" \
            "$(ratio "${ms[before]}" "${ms[duckdb]}")"
    fi
    rm -f "$csv"
done
