#!/usr/bin/env bash
# Database import: `velta import` of a table of an SQLite database against `velta import`
# of the same rows as a CSV file, and against the sqlite3 shell copying the table into a
# database of its own (ATTACH, CREATE TABLE AS SELECT), in the same run. The rows are
# those of bench/import.sh: a whole number, two texts, a decimal number, an ISO date and a
# logical, declared INTEGER, TEXT, TEXT, REAL, DATE and BOOLEAN, so that both imports make
# the same table (Id I, Name A11, City A6, Amount N, Day D, Paid L). A second table has
# the same rows keyed on Id (INTEGER PRIMARY KEY), imported beside a CSV file whose header
# marks Id as the key. Prints the median times and the ratios; with VELTA_BENCH_BEFORE
# naming another velta binary (an earlier build), its database import's time and ratio to
# the CSV import too, from the same runs.
# Usage: bench/database_import.sh [ROWS...]   (default: 1000000 2100000; 5 timed runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000000 2100000)

bench_make velta
velta=$bench_build/bin/velta

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work"

before=${VELTA_BENCH_BEFORE:-}
format='%-10s %-6s %10s %10s %8s %10s %8s'
header=(rows key "db ms" "csv ms" ratio "sqlite3 ms" ratio)
if [ -n "$before" ]; then
    format="$format %10s %8s"
    header+=("before ms" ratio)
fi
# shellcheck disable=SC2059 # the format is built above
printf "$format\n" "${header[@]}"
for n in "${sizes[@]}"; do
    csv=$tmp/orders-$n.csv
    orders_csv "$n" >"$csv"
    sed '1s/^Id,/Id:I*,/' "$csv" >"$tmp/keyed-$n.csv"
    db=$tmp/orders-$n.sqlite
    rm -f "$db"
    sqlite3 "$db" <<SQL
CREATE TABLE orders(Id INTEGER, Name TEXT, City TEXT, Amount REAL, Day DATE, Paid BOOLEAN);
.import --csv --skip 1 $csv orders
UPDATE orders SET Paid = (Paid = 'yes');
CREATE TABLE keyed(Id INTEGER PRIMARY KEY, Name TEXT, City TEXT, Amount REAL, Day DATE,
    Paid BOOLEAN);
INSERT INTO keyed SELECT * FROM orders;
SQL
    for table in orders keyed; do
        source_csv=$csv
        [ "$table" = keyed ] && source_csv=$tmp/keyed-$n.csv
        run_database() {
            "${1:-$velta}" import "$db" --table "$table" --work "$tmp/work" --name FROMDB \
                --replace >"$tmp/database.out"
        }
        run_csv() {
            "$velta" import "$source_csv" --work "$tmp/work" --name FROMCSV --replace \
                >"$tmp/csv.out"
        }
        run_sqlite() {
            rm -f "$tmp/shell.db"
            sqlite3 "$tmp/shell.db" "ATTACH '$db' AS source;
                CREATE TABLE copied AS SELECT * FROM source.$table;"
        }
        run_database # warm the page cache; stops the run when one fails
        run_csv
        run_sqlite
        # Both imports make the same table.
        if [ "$(cut -d';' -f2- "$tmp/database.out")" != "$(cut -d';' -f2- "$tmp/csv.out")" ]; then
            echo "the imports differ:" >&2
            cat "$tmp/database.out" "$tmp/csv.out" >&2
            exit 1
        fi
        [ -z "$before" ] || run_database "$before"
        d=() c=() s=() b=()
        for _ in $(seq "$bench_runs"); do
            d+=("$(elapsed run_database)")
            c+=("$(elapsed run_csv)")
            s+=("$(elapsed run_sqlite)")
            [ -z "$before" ] || b+=("$(elapsed run_database "$before")")
        done
        dm=$(median "${d[@]}")
        cm=$(median "${c[@]}")
        sm=$(median "${s[@]}")
        key=no
        [ "$table" = keyed ] && key=Id
        figures=("$n" "$key" "$dm" "$cm" "$(ratio "$dm" "$cm")" "$sm" "$(ratio "$dm" "$sm")")
        if [ -n "$before" ]; then
            bm=$(median "${b[@]}")
            figures+=("$bm" "$(ratio "$bm" "$cm")")
        fi
        # shellcheck disable=SC2059
        printf "$format\n" "${figures[@]}"
    done
done
