#!/usr/bin/env bash
# The three-table join with a filter and a check on each table, run on generated
# tables through `velta qbe` and, in the same run, as the same query written by hand
# for the sqlite3 shell over the same files, once as it is and once with the files
# memory-mapped as the QBE engine maps them. Prints the median times and the ratios.
# Usage: bench/qbe_join.sh [ROWS...]   (default: 100000 1000000; 5 timed runs each)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VELTA_BENCH_BUILD:-build-bench}
runs=${VELTA_BENCH_RUNS:-5}
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100000 1000000)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVELTA_TESTS=OFF >/dev/null
cmake --build "$build" --target velta qbe_join_data -- -j 6 >/dev/null
velta=$PWD/$build/bin/velta

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cat >"$tmp/join.qbe" <<'QBE'
Query

CUST.DB | CustId | Name | City |
        | _c | check | City03 |

ORDERS.DB | OrderId | CustId | Amount |
          | _o | _c | check >= 900 |

ITEMS.DB | OrderId | Product |
         | _o | check P1.. |

EndQuery
QBE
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

. bench/timing.sh
printf '%-10s %8s %8s %8s %13s %13s %8s\n' rows "velta ms" "sqlite3" "mmapped" "ratio sqlite3" \
    "ratio mmapped" answer
for n in "${sizes[@]}"; do
    data="$tmp/data-$n"
    mkdir -p "$data/priv"
    "$PWD/$build/bin/qbe_join_data" "$data" "$n"
    cd "$data"
    run_velta() { "$velta" qbe "$tmp/join.qbe" --work . --priv priv --answer :PRIV:ANSWER.DB >velta.csv; }
    run_sqlite() { sqlite3 :memory: <"$tmp/join.sql" >sqlite.csv; }
    run_mapped() { sqlite3 :memory: <"$tmp/join-mmap.sql" >mapped.csv; }
    run_velta && run_sqlite && run_mapped # warm the page cache
    if ! cmp -s velta.csv sqlite.csv || ! cmp -s velta.csv mapped.csv; then
        echo "the two answers differ at $n rows" >&2
        diff velta.csv sqlite.csv | head >&2
        exit 1
    fi
    v=() s=() m=()
    for _ in $(seq "$runs"); do
        v+=("$(elapsed run_velta)")
        s+=("$(elapsed run_sqlite)")
        m+=("$(elapsed run_mapped)")
    done
    vm=$(median "${v[@]}")
    sm=$(median "${s[@]}")
    mm=$(median "${m[@]}")
    printf '%-10s %8s %8s %8s %13s %13s %8s\n' "$n" "$vm" "$sm" "$mm" "$(ratio "$vm" "$sm")" \
        "$(ratio "$vm" "$mm")" "$(($(wc -l <velta.csv) - 1))"
    cd - >/dev/null
done
