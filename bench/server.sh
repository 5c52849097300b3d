#!/usr/bin/env bash
# A working database on PostgreSQL, in a throwaway cluster: the three-table join of
# bench/qbe_join.sh through `velta qbe --work URI`, against psql running the same query as
# CREATE TABLE ... AS and reading its rows out, in the same run over the same rows (the
# answers must be the same); and a cursor on the server's largest table against psql
# running the statements its moves stand for.
# Usage: bench/server.sh [ROWS...]   (default: 100000 1000000; see bench/lib.sh for the
# environment)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000)

# The tools come from the tests (copy_to_server), so this build has them: a build of
# its own, beside the other benchmarks' build without the tests.
[ -n "${VELTA_BENCH_BUILD:-}" ] || bench_build=$bench_root/build-bench-server
"$bench_root/tools/install-deps.sh" bench
cmake -S "$bench_source" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELTA_BENCH=ON >/dev/null
cmake --build "$bench_build" --target velta qbe_join_data copy_to_server server_cursor_bench \
    >/dev/null
bin=$bench_build/bin

tmp=$(mktemp -d)
trap 'pg_stop; rm -rf "$tmp"' EXIT
pg_start
uri=$VELTA_PG_URI

# The same question of the same tables, on the server; its C locale sorts as Velta does.
# The pattern is matched without case, as Velta's `P1..` is (and as Velta sends it).
cat >"$tmp/join.sql" <<'SQL'
DROP TABLE IF EXISTS answer;
CREATE TABLE answer AS
SELECT DISTINCT cu."Name", ord."Amount", it."Product"
FROM velta."CUST" AS cu
JOIN velta."ORDERS" AS ord ON ord."CustId" = cu."CustId"
JOIN velta."ITEMS" AS it ON it."OrderId" = ord."OrderId"
WHERE cu."City" = 'City03' AND ord."Amount" >= 900 AND CAST(it."Product" AS text) ILIKE 'P1%'
ORDER BY 1, 2, 3;
\copy (SELECT * FROM answer ORDER BY 1, 2, 3) TO STDOUT (FORMAT csv, HEADER)
SQL


printf '%-10s %8s %8s %8s %8s\n' rows "velta ms" "psql ms" ratio answer
for n in "${sizes[@]}"; do
    data=$tmp/data-$n
    mkdir -p "$data/priv"
    "$bin/qbe_join_data" "$data" "$n"
    "$bin/copy_to_server" "$data" "$uri"
    pg_sql -c "ANALYZE"
    cd "$data"
    run_velta() { "$bin/velta" qbe "$bench_root/bench/join.qbe" --work "$uri" --priv priv >velta.csv; }
    run_psql() { pg_sql -f "$tmp/join.sql" >psql.csv; }
    run_velta && run_psql # warm the caches
    tr -d '\r' <velta.csv >velta-lf.csv
    if ! cmp -s velta-lf.csv psql.csv; then
        echo "the two answers differ at $n rows" >&2
        diff velta-lf.csv psql.csv | head >&2
        exit 1
    fi
    v=() p=()
    for _ in $(seq "$bench_runs"); do
        v+=("$(elapsed run_velta)")
        p+=("$(elapsed run_psql)")
    done
    vm=$(median "${v[@]}") pm=$(median "${p[@]}")
    printf '%-10s %8s %8s %8s %8s\n' "$n" "$vm" "$pm" "$(ratio "$vm" "$pm")" \
        "$(($(wc -l <velta-lf.csv) - 1))"
    cd "$bench_root"
done

# A cursor on the largest ITEMS.DB, against psql running the statements that stand for
# each figure (\timing: the server's work and the rows' transfer, no connecting), and
# the read of the whole order that a cursor made before it could count or move.
page=1000
mid=$((n / 2))
items='velta."ITEMS"' order='ORDER BY "ItemId" NULLS FIRST'
cat >"$tmp/cursor.sql" <<SQL
\timing on
SELECT count(*) FROM $items;
SELECT * FROM $items $order LIMIT $page;
SELECT * FROM $items $order LIMIT 256 OFFSET $mid;
SELECT * FROM $items WHERE "ItemId" > $mid $order LIMIT $page;
SELECT _rowid_, "ItemId" FROM $items $order;
SQL
# The figure NAME of the cursor benchmark's output lines, the median over the runs.
figure() { median $(tr ' ' '\n' <"$tmp/cursor.out" | awk -F= -v n="$1" '$1 == n { print $2 }'); }
# The milliseconds of statement N of cursor.sql, the median over the runs.
statement_ms() { median $(awk -v n="$1" '$1 == n { print $2 }' "$tmp/psql.out"); }
"$bin/server_cursor_bench" "$uri" ITEMS.DB "$page" >/dev/null # warm the caches
: >"$tmp/cursor.out"
: >"$tmp/psql.out"
for _ in $(seq "$bench_runs"); do
    "$bin/server_cursor_bench" "$uri" ITEMS.DB "$page" >>"$tmp/cursor.out"
    pg_sql -o /dev/null -f "$tmp/cursor.sql" | awk '/^Time:/ { print ++n, $2 }' >>"$tmp/psql.out"
done
open_page=$(awk -v a="$(figure open_ms)" -v b="$(figure page_ms)" 'BEGIN { print a + b }')
psql_open=$(awk -v a="$(statement_ms 1)" -v b="$(statement_ms 2)" 'BEGIN { print a + b }')
psql_step=$(awk -v a="$(statement_ms 4)" -v p="$page" 'BEGIN { printf "%.1f", a * 1000 / p }')
echo
echo "a cursor on ITEMS.DB of $(figure rows) rows, pages of $page rows:"
printf '%-36s %10s %10s %8s\n' figure velta psql ratio
printf '%-36s %10s %10s %8s\n' "open + first page, ms (psql: count," "$open_page" "$psql_open" \
    "$(ratio "$open_page" "$psql_open")"
printf '%-36s\n' "  first page; velta also connects)"
printf '%-36s %10s %10s %8s\n' "jump to the middle record, ms" "$(figure jump_ms)" \
    "$(statement_ms 3)" "$(ratio "$(figure jump_ms)" "$(statement_ms 3)")"
printf '%-36s %10s %10s %8s\n' "step over a page, us a row" "$(figure step_us)" "$psql_step" \
    "$(ratio "$(figure step_us)" "$psql_step")"
printf '%-36s %10s\n' "step back over two pages, us a row" "$(figure back_us)"
printf '%-36s %10s %10s\n' "the whole order read, ms (no more)" - "$(statement_ms 5)"
