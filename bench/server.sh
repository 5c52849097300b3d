#!/usr/bin/env bash
# A working database on PostgreSQL, in a throwaway cluster: the three-table join of
# bench/qbe_join.sh and the large answer (every row of a table checked) through
# `velta qbe --work URI`, against psql running the same query as CREATE TABLE ... AS and
# copying its rows out, in the same run over the same rows (the answers must be the same);
# and a cursor on the server's largest table against psql running the statements its
# moves stand for.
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


# The large answer: every row of ITEMS checked, one answer row per table row, written as
# CSV; psql makes the same answer table sorted and copies it out.
cat >"$tmp/answer.qbe" <<'QBE'
Query

ITEMS.DB | ItemId | OrderId | Product |
         | check | check | check |

EndQuery
QBE
cat >"$tmp/answer.sql" <<'SQL'
DROP TABLE IF EXISTS answer;
CREATE TABLE answer AS
SELECT DISTINCT it."ItemId", it."OrderId", it."Product" FROM velta."ITEMS" AS it ORDER BY 1, 2, 3;
\copy (SELECT * FROM answer ORDER BY 1, 2, 3) TO STDOUT (FORMAT csv, HEADER)
SQL

# Times `velta qbe QBE` against `psql -f SQL` on the rows of $data, the answers compared;
# prints NAME, the medians, their ratio and the answer's rows.
compare_answers() {
    local name=$1 qbe=$2 sql=$3 v=() p=() vm pm
    run_velta() { "$bin/velta" qbe "$qbe" --work "$uri" --priv priv >velta.csv; }
    run_psql() { pg_sql -f "$sql" >psql.csv; }
    run_velta && run_psql # warm the caches
    tr -d '\r' <velta.csv >velta-lf.csv
    if ! cmp -s velta-lf.csv psql.csv; then
        echo "the two answers of $name differ at $n rows" >&2
        diff velta-lf.csv psql.csv | head >&2
        exit 1
    fi
    for _ in $(seq "$bench_runs"); do
        v+=("$(elapsed run_velta)")
        p+=("$(elapsed run_psql)")
    done
    vm=$(median "${v[@]}") pm=$(median "${p[@]}")
    printf '%-10s %-8s %9s %9s %7s %9s\n' "$n" "$name" "$vm" "$pm" "$(ratio "$vm" "$pm")" \
        "$(($(wc -l <velta-lf.csv) - 1))"
}

# A cursor on ITEMS.DB, against psql running the statements that stand for each figure
# (\timing: the server's work and the rows' transfer, no connecting): open and first page
# (count(*) and LIMIT), a jump to the middle record (OFFSET), a step over a page (the
# keyset window), and the read of the whole order that a cursor made before it could
# count or move.
page=1000
cursor_figures() {
    local mid=$((n / 2))
    local items='velta."ITEMS"' order='ORDER BY "ItemId" NULLS FIRST'
    cat >"$tmp/cursor.sql" <<SQL
\timing on
SELECT count(*) FROM $items;
SELECT * FROM $items $order LIMIT $page;
SELECT * FROM $items $order LIMIT 256 OFFSET $mid;
SELECT * FROM $items WHERE "ItemId" > $mid $order LIMIT $page;
SELECT _rowid_, "ItemId" FROM $items $order;
SQL
    "$bin/server_cursor_bench" "$uri" ITEMS.DB "$page" >/dev/null # warm the caches
    : >"$tmp/cursor.out"
    : >"$tmp/psql.out"
    for _ in $(seq "$bench_runs"); do
        "$bin/server_cursor_bench" "$uri" ITEMS.DB "$page" >>"$tmp/cursor.out"
        pg_sql -o /dev/null -f "$tmp/cursor.sql" | awk '/^Time:/ { print ++n, $2 }' >>"$tmp/psql.out"
    done
    local open_page psql_open psql_step
    open_page=$(awk -v a="$(figure open_ms)" -v b="$(figure page_ms)" 'BEGIN { print a + b }')
    psql_open=$(awk -v a="$(statement_ms 1)" -v b="$(statement_ms 2)" 'BEGIN { print a + b }')
    psql_step=$(awk -v a="$(statement_ms 4)" -v p="$page" 'BEGIN { printf "%.1f", a * 1000 / p }')
    cursor_lines+=("$(printf '%-10s %-30s %10s %10s %8s' "$n" "open + first page, ms" \
        "$open_page" "$psql_open" "$(ratio "$open_page" "$psql_open")")")
    cursor_lines+=("$(printf '%-10s %-30s %10s %10s %8s' "$n" "jump to the middle, ms" \
        "$(figure jump_ms)" "$(statement_ms 3)" "$(ratio "$(figure jump_ms)" "$(statement_ms 3)")")")
    cursor_lines+=("$(printf '%-10s %-30s %10s %10s %8s' "$n" "step over a page, us a row" \
        "$(figure step_us)" "$psql_step" "$(ratio "$(figure step_us)" "$psql_step")")")
    cursor_lines+=("$(printf '%-10s %-30s %10s %10s' "$n" "step back, us a row" \
        "$(figure back_us)" -)")
    cursor_lines+=("$(printf '%-10s %-30s %10s %10s' "$n" "whole order read, ms (no more)" - \
        "$(statement_ms 5)")")
}
# The figure NAME of the cursor benchmark's output lines, the median over the runs.
figure() { median $(tr ' ' '\n' <"$tmp/cursor.out" | awk -F= -v n="$1" '$1 == n { print $2 }'); }
# The milliseconds of statement N of cursor.sql, the median over the runs.
statement_ms() { median $(awk -v n="$1" '$1 == n { print $2 }' "$tmp/psql.out"); }

cursor_lines=()
printf '%-10s %-8s %9s %9s %7s %9s\n' rows query "velta ms" "psql ms" ratio answer
for n in "${sizes[@]}"; do
    data=$tmp/data-$n
    mkdir -p "$data/priv"
    "$bin/qbe_join_data" "$data" "$n"
    "$bin/copy_to_server" "$data" "$uri"
    pg_sql -c "ANALYZE"
    cd "$data"
    compare_answers join "$bench_root/bench/join.qbe" "$tmp/join.sql"
    compare_answers answer "$tmp/answer.qbe" "$tmp/answer.sql"
    cursor_figures
    cd "$bench_root"
    # The next size's tables replace these.
    rm -rf "$data"
done

echo
echo "a cursor on ITEMS.DB, pages of $page rows (psql: count(*) and LIMIT, OFFSET, the keyset"
echo "window; velta also connects and reads the table's fields):"
printf '%-10s %-30s %10s %10s %8s\n' rows figure velta psql ratio
printf '%s\n' "${cursor_lines[@]}"
