#!/usr/bin/env bash
# A large answer: three checked fields of the customer table of bench/qbe_join_data, no
# filter, one answer row per table row, written as CSV by `velta qbe`; beside it, in
# the same run, the sqlite3 shell making the same rows with CREATE TABLE AS and writing
# them with .mode csv. The two outputs must be the same bytes. Prints the median times,
# their ratio and the peak memory of each side (resident, and anonymous: heap and stacks
# without the pages of mapped files).
# Usage: bench/qbe_answer.sh [ROWS...]   (default: 1000000; see bench/lib.sh for the
# environment: another source tree or build, the number of runs)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(1000000)

bench_make velta qbe_join_data
velta=$bench_build/bin/velta

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/answer.qbe" <<'QBE'
Query

CUST.DB | Name | City | Score |
        | check | check | check |

EndQuery
QBE
cat >"$tmp/answer.sql" <<'SQL'
ATTACH 'CUST.DB' AS c;
CREATE TABLE answer AS SELECT DISTINCT Name, City, Score FROM c.data ORDER BY 1, 2, 3;
.mode csv
.headers on
SELECT * FROM answer;
SQL

printf '%-10s %9s %9s %7s %15s %15s\n' rows "velta ms" "sqlite3" ratio "velta MB" "sqlite3 MB"
for n in "${sizes[@]}"; do
    data=$tmp/data-$n
    mkdir -p "$data/priv"
    "$bench_build/bin/qbe_join_data" "$data" "$n"
    cd "$data"
    velta_command=("$velta" qbe "$tmp/answer.qbe" --work . --priv priv --answer :PRIV:ANSWER.DB)
    run_velta() { "${velta_command[@]}" >velta.csv; }
    run_sqlite() {
        rm -f shell.db
        sqlite3 shell.db <"$tmp/answer.sql" >sqlite.csv
    }
    # The first runs warm the page cache and give the peaks of memory.
    read -r v_rss v_anon < <(peak_memory /dev/null velta.csv "${velta_command[@]}")
    rm -f shell.db
    read -r s_rss s_anon < <(peak_memory "$tmp/answer.sql" sqlite.csv sqlite3 shell.db)
    if ! cmp -s velta.csv sqlite.csv; then
        echo "the two answers differ at $n rows" >&2
        exit 1
    fi
    v=() s=()
    for _ in $(seq "$bench_runs"); do
        v+=("$(elapsed run_velta)")
        s+=("$(elapsed run_sqlite)")
    done
    vm=$(median "${v[@]}")
    sm=$(median "${s[@]}")
    printf '%-10s %9s %9s %7s %15s %15s\n' "$n" "$vm" "$sm" "$(ratio "$vm" "$sm")" \
        "$v_rss ($v_anon anon)" "$s_rss ($s_anon anon)"
    cd - >/dev/null
    rm -rf "$data"
done
