#!/usr/bin/env bash
# A filter on one table: three checked fields of the customer table of bench/qbe_join_data,
# one of them equal to a value and one at least a number (one row in 40 in all),
# through `velta qbe` and, in the same run, the same query for the sqlite3 shell over the
# same file, for PostgreSQL and for DuckDB; each side keeps the answer as a table and
# writes it as CSV, and every answer must be the same. Prints the median times, Velta's
# ratio to each peer and the peak memory of each side (bench/lib.sh: compare_query).
# Usage: bench/qbe_filter.sh [ROWS...]   (default: 1000000; see bench/lib.sh for the
# environment)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000000)

bench_make velta qbe_join_data
velta=$bench_build/bin/velta

tmp=$(mktemp -d)
trap 'pg_stop; rm -rf "$tmp"' EXIT
pg_start
cat >"$tmp/filter.qbe" <<'QBE'
Query

CUST.DB | Name | City | Score |
        | check | check City03 | check >= 500 |

EndQuery
QBE
echo "$(nproc) cores, load $(cut -d' ' -f1 /proc/loadavg)"
compare_header
for n in "${sizes[@]}"; do
    peer_tables "$tmp/data" "$n"
    cd "$tmp/data"
    compare_query "$n" "$tmp/filter.qbe" \
        'SELECT DISTINCT Name AS "Name", City AS "City", Score AS "Score" FROM cust
        WHERE City = '"'City03'"' AND Score >= 500 ORDER BY 1, 2, 3'
    cd - >/dev/null
    rm -rf "$tmp/data"
done
