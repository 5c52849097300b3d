#!/usr/bin/env bash
# The three-table join with a filter and a check on each table, run on generated tables
# through `velta qbe` and, in the same run, as the same query written by hand for the
# sqlite3 shell over the same files, for PostgreSQL (the rows loaded into a throwaway
# cluster with their keys and statistics) and for DuckDB (loaded into a file of its
# own); each side keeps the answer as a table and writes it as CSV, and every answer
# must be the same. Prints the median times, Velta's ratio to each peer and the peak
# memory of each side (bench/lib.sh: compare_query).
# Usage: bench/qbe_join.sh [ROWS...]   (default: 100000 1000000; see bench/lib.sh for the
# environment: another source tree or build, an earlier binary, the number of runs)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000)

bench_make velta qbe_join_data
velta=$bench_build/bin/velta

tmp=$(mktemp -d)
trap 'pg_stop; rm -rf "$tmp"' EXIT
pg_start
echo "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
compare_header
for n in "${sizes[@]}"; do
    peer_tables "$tmp/data" "$n"
    cd "$tmp/data"
    compare_query "$n" "$bench_root/bench/join.qbe" \
        'SELECT DISTINCT cu.Name AS "Name", ord.Amount AS "Amount", it.Product AS "Product"
        FROM cust AS cu JOIN orders AS ord ON ord.CustId = cu.CustId
        JOIN items AS it ON it.OrderId = ord.OrderId
        WHERE cu.City = '"'City03'"' AND ord.Amount >= 900 AND it.Product ILIKE '"'P1%'"'
        ORDER BY 1, 2, 3'
    cd - >/dev/null
    rm -rf "$tmp/data"
done
