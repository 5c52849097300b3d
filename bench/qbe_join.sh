#!/usr/bin/env bash
# The three-table join with a filter and a check on each table, run on generated
# tables through `velta qbe` and, in the same run, as the same query written by hand
# for the sqlite3 shell over the same files (as it is, and with the files
# memory-mapped as the QBE engine maps them) and for PostgreSQL, with the same rows
# loaded into a throwaway cluster with their keys and statistics. Every answer must be
# the same. Prints the median times and Velta's ratio to each peer.
# Usage: bench/qbe_join.sh [ROWS...]   (default: 100000 1000000; see bench/lib.sh for the
# environment: another source tree or build, the number of runs)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000)

bench_make velta qbe_join_data
velta=$bench_build/bin/velta

tmp=$(mktemp -d)
trap 'pg_stop; rm -rf "$tmp"' EXIT
pg_start
cat >"$tmp/join.sql" <<'SQL'
.mode csv
.headers on
ATTACH 'CUST.DB' AS c;
ATTACH 'ORDERS.DB' AS o;
ATTACH 'ITEMS.DB' AS i;
SELECT DISTINCT cu.Name AS Name, ord.Amount AS Amount, it.Product AS Product
FROM c.data AS cu
JOIN o.data AS ord ON ord.CustId = cu.CustId
JOIN i.data AS it ON it.OrderId = ord.OrderId
WHERE cu.City = 'City03' AND ord.Amount >= 900 AND it.Product LIKE 'P1%'
ORDER BY 1, 2, 3;
SQL
{
    echo ".output /dev/null"
    for schema in c o i; do echo "PRAGMA $schema.mmap_size = 1073741824;"; done
    echo ".output stdout"
} >"$tmp/mmap.sql"
sed -e "/^SELECT/e cat $tmp/mmap.sql" "$tmp/join.sql" >"$tmp/join-mmap.sql"
# The cluster's C locale sorts text byte by byte, as SQLite does; the pattern is matched
# without case, as Velta's `P1..` and SQLite's LIKE match it.
cat >"$tmp/join-pg.sql" <<'SQL'
SELECT DISTINCT cu.Name AS "Name", ord.Amount AS "Amount", it.Product AS "Product"
FROM cust AS cu
JOIN orders AS ord ON ord.CustId = cu.CustId
JOIN items AS it ON it.OrderId = ord.OrderId
WHERE cu.City = 'City03' AND ord.Amount >= 900 AND it.Product ILIKE 'P1%'
ORDER BY 1, 2, 3;
SQL

# Loads the rows of a table file into PostgreSQL as `name` (COLUMNS: "Name type, ..."),
# keyed on its first column.
pg_load() {
    local file=$1 name=$2 columns=$3 names
    names=$(echo "$columns" | sed -E 's/ [a-z]+(,|$)/\1/g')
    pg_sql -c "DROP TABLE IF EXISTS $name" -c "CREATE TABLE $name ($columns)"
    sqlite3 -csv "$file" "SELECT $names FROM data" | pg_sql -c "COPY $name FROM STDIN (FORMAT csv)"
    pg_sql -c "ALTER TABLE $name ADD PRIMARY KEY (${names%%,*})" -c "ANALYZE $name"
}

printf '%-10s %8s %8s %8s %8s %9s %9s %9s %7s\n' rows "velta ms" sqlite3 mmapped postgres \
    "/sqlite3" "/mmapped" "/postgres" answer
for n in "${sizes[@]}"; do
    data=$tmp/data-$n
    mkdir -p "$data/priv"
    "$bench_build/bin/qbe_join_data" "$data" "$n"
    pg_load "$data/CUST.DB" cust "CustId integer, Name text, City text, Score integer"
    pg_load "$data/ORDERS.DB" orders "OrderId integer, CustId integer, Amount integer, Status text"
    pg_load "$data/ITEMS.DB" items "ItemId integer, OrderId integer, Product text, Qty integer"
    cd "$data"
    run_velta() { "$velta" qbe "$bench_root/bench/join.qbe" --work . --priv priv --answer :PRIV:ANSWER.DB >velta.csv; }
    run_sqlite() { sqlite3 :memory: <"$tmp/join.sql" >sqlite.csv; }
    run_mapped() { sqlite3 :memory: <"$tmp/join-mmap.sql" >mapped.csv; }
    run_pg() { pg_sql --csv -f "$tmp/join-pg.sql" >pg.csv; }
    run_velta && run_sqlite && run_mapped && run_pg # warm the caches
    tr -d '\r' <velta.csv >velta-lf.csv
    if ! cmp -s velta.csv sqlite.csv || ! cmp -s velta.csv mapped.csv || ! cmp -s velta-lf.csv pg.csv; then
        echo "the answers differ at $n rows" >&2
        diff velta-lf.csv pg.csv | head >&2
        exit 1
    fi
    v=() s=() m=() p=()
    for _ in $(seq "$bench_runs"); do
        v+=("$(elapsed run_velta)")
        s+=("$(elapsed run_sqlite)")
        m+=("$(elapsed run_mapped)")
        p+=("$(elapsed run_pg)")
    done
    vm=$(median "${v[@]}")
    sm=$(median "${s[@]}")
    mm=$(median "${m[@]}")
    pm=$(median "${p[@]}")
    printf '%-10s %8s %8s %8s %8s %9s %9s %9s %7s\n' "$n" "$vm" "$sm" "$mm" "$pm" \
        "$(ratio "$vm" "$sm")" "$(ratio "$vm" "$mm")" "$(ratio "$vm" "$pm")" \
        "$(($(wc -l <velta.csv) - 1))"
    cd - >/dev/null
    rm -rf "$data"
done
