#!/usr/bin/env bash
# velta qbe writes a CSV answer from its rows as they go into the answer table; written to
# a pipe given as -o, it still reads the answer table back. Both must be the same bytes,
# for every type of field, for answers found whole, in parts (side by side) and by the
# server, on a directory and on a PostgreSQL working database; and a run killed in the
# middle of its rows leaves the output file as it was, with nothing beside it.
#   streamed_answer.sh VELTA   (with VELTA_PG_URI set)
set -uo pipefail
velta=$1
[ -n "${VELTA_PG_URI:-}" ] || { echo "no server: run under tests/support/pg_cluster.sh"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
server="$VELTA_PG_URI&schema=streamed"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

cat >typed.csv <<'CSV'
Id:I,At:T,Ok:L,When:@,Price:$,Day:D,Note,Qty,Share,Big,Memo:M
1,13:45,Yes,2021-03-15 10:00:00,12.50,2021-03-15,first,3,0.899999999999999,1099511627776,"two
lines"
2,08:05:30,No,2021-03-16T11:30:00,7,2020-12-31,,,-5.4223198890686035,-3,"say ""hi"""
3,,,,,,"a, b",-4,1e-05,,
CSV
# Enough rows that a query keeping few of them is found in parts.
awk 'BEGIN { print "N:I,Word,Amount"; for (i = 1; i <= 140000; i++)
    printf "%d,w%d,%.2f\n", i, (i * 7919) % 1000, i / 7 }' >big.csv
mkdir dir
declare -A works=([dir]=dir [srv]=$server)
for where in dir srv; do
    work=${works[$where]}
    mkdir -p "priv-$where"
    for table in typed big; do
        "$velta" import "$table.csv" --work "$work" --name "${table^^}" >/dev/null \
            || fail "velta import $table.csv --work $work"
    done
done

questions=(
'TYPED.DB | Id | At | Ok | When | Price | Day | Note | Qty | Share | Big | Memo |
         | check | check | check | check | check | check | check | check | check | check | check |'
'BIG.DB | N | Word | Amount |
       | check <= 6000 | check | check |'
'BIG.DB | N | Word | Amount |
       | check | check w1.. | check |'
'BIG.DB | Word | Amount |
       | check | calc sum all |'
)
for i in "${!questions[@]}"; do
    printf 'Query\n%s\nEndQuery\n' "${questions[$i]}" >"q$i.qbe"
    for where in dir srv; do
        run() { "$velta" qbe "q$i.qbe" --work "${works[$where]}" --priv "priv-$where" "$@"; }
        run -o /dev/stdout | cat >"read-back.csv" || fail "q$i on $where to a pipe"
        run -o streamed.csv || fail "q$i on $where to a file"
        [ "$(wc -l <read-back.csv)" -gt 1 ] || fail "q$i on $where: no rows"
        cmp -s read-back.csv streamed.csv \
            || fail "q$i on $where: streamed.csv is not the answer table read back"

        cp read-back.csv "q$i-$where.csv"
    done
    cmp -s "q$i-dir.csv" "q$i-srv.csv" || fail "q$i: the directory and the server differ"
done

# Killed while its rows are being written, a run leaves the old output file as it was and
# no part of the new one beside it.
awk 'BEGIN { print "N:I,Word"; for (i = 1; i <= 2000000; i++) printf "%d,w%d\n", i, i % 977 }' \
    >huge.csv
"$velta" import huge.csv --work dir --name HUGE >/dev/null || fail "velta import huge.csv"
printf 'Query\nHUGE.DB | N | Word |\n | check | check |\nEndQuery\n' >huge.qbe
mkdir out
echo old >out/answer.csv
"$velta" qbe huge.qbe --work dir --priv priv-dir -o out/answer.csv &
pid=$!
for _ in $(seq 200); do
    [ -n "$(find out -name '.answer.csv.part*' -size +1k 2>/dev/null)" ] && break
    sleep 0.05
done
[ -n "$(find out -name '.answer.csv.part*' -size +1k)" ] || fail "no rows were being written"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
[ "$(cat out/answer.csv)" = old ] || fail "the killed run changed the output file"
# What the killed run left is the next run's to remove.
"$velta" qbe q0.qbe --work dir --priv priv-dir -o out/answer.csv || fail "the run after the kill"
[ "$(ls -A out)" = answer.csv ] || fail "left beside the output file: $(ls -A out)"

[ "$failed" -eq 0 ] && echo "streamed answers: all passed"
exit "$failed"
