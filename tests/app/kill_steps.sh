#!/usr/bin/env bash
# The commands of several steps are all or nothing. velta is killed (SIGKILL) at random
# moments of each, and after each kill the next run leaves what a whole run leaves:
#   - catalogue add and remove: once the command is run again, the catalogue holds what
#     the command asked and the links are in line with it;
#   - import of three CSV files, and of an SQLite database of three tables, with
#     --catalogue: the next query finds all three tables or none, and the same import run
#     again catalogues all three with their links; an import with a bad file makes none;
#   - velta sample over a sample of other data: queries running all the while never see
#     tables of the two samples at once.
#   kill_steps.sh VELTA CHINOOK_DIR [SECONDS_PER_COMMAND]
set -uo pipefail
velta=$1 chinook=$2 budget=${3:-6}
bin=$(dirname "$velta")
tmp=$(mktemp -d)
readers=()
trap 'for r in "${readers[@]}"; do kill "$r" 2>/dev/null; done; rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
now_ms() { date +%s%3N; }
seed=${SEED:-$$}
RANDOM=$seed
echo "seed $seed (SEED=$seed repeats this run)"

# kill_at MILLISECONDS COMMAND...: runs the command and kills it after that long unless
# it ended first; one more in `killed` when it was killed. The run_ functions exec velta,
# so that the process killed is velta's: they run in a subshell of their own.
killed=0
kill_at() {
    local ms=$1 pid
    shift
    "$@" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((ms / 1000)) $((ms % 1000)))"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ $? -eq 137 ] && killed=$((killed + 1))
}

# A moment in a run that takes MILLISECONDS: anywhere in it, or every other round in its
# last third, where the steps after the first are.
moment() {
    local ms=$1 round=$2
    if [ $((round % 2)) -eq 0 ]; then
        echo $((RANDOM % (ms + 1)))
    else
        echo $((ms * 2 / 3 + RANDOM % (ms / 2 + 1)))
    fi
}

# timed COMMAND...: how long a whole run takes, in milliseconds (it must succeed).
timed() {
    local start
    start=$(now_ms)
    ("$@") >/dev/null 2>"$tmp/timed.err" || { fail "$*: $(cat "$tmp/timed.err")"; echo 1; return; }
    echo $(($(now_ms) - start))
}

# The catalogued tables, in name order.
catalogued() { "$velta" catalogue list --work "$1" | cut -f1 | sort | tr '\n' ' '; }

# --- catalogue add and remove ------------------------------------------------------------
saved=$tmp/saved work=$tmp/work
mkdir -p "$saved"
for i in 0 1 2 3 4 5 6 7; do
    echo "table T$i.DB Id:I Name:A20"
    echo "row $i name$i"
done | "$bin/table_fixture" "$saved" || exit 1
"$velta" catalogue add T0 T1 T2 T3 --work "$saved" >/dev/null || exit 1
fresh() { rm -rf "$work" && cp -r "$saved" "$work"; }
run_add() { exec "$velta" catalogue add T4 T5 T6 --work "$work"; }
run_remove() { exec "$velta" catalogue remove T1 T2 --work "$work"; }
declare -A expected=([add]="T0.DB T1.DB T2.DB T3.DB T4.DB T5.DB T6.DB " [remove]="T0.DB T3.DB ")
for command in add remove; do
    fresh
    ms=$(timed "run_$command")
    killed=0 round=0 deadline=$(($(now_ms) + budget * 1000))
    while [ "$(now_ms)" -lt "$deadline" ] || [ $round -lt 3 ]; do
        round=$((round + 1))
        fresh
        kill_at "$(moment "$ms" $round)" "run_$command"
        "$bin/check_working_tables" "$work" || fail "$command round $round: after the kill"
        # The same command again: refused when the killed run had done it, but the work
        # is complete either way.
        ("run_$command") >/dev/null 2>&1
        "$bin/check_working_tables" --links-complete "$work" ||
            { fail "$command round $round: the links after the next run"; break; }
        [ "$(catalogued "$work")" = "${expected[$command]}" ] ||
            { fail "$command round $round: the catalogue holds $(catalogued "$work")"; break; }
    done
    echo "catalogue $command: $killed of $round runs killed"
done

# --- import of several tables -----------------------------------------------------------
for name in alpha beta gamma; do
    /usr/bin/python3 - "$name" >"$tmp/$name.csv" <<'END'
import sys
print("Id:I*,Name")
for i in range(5000):
    print(f"{i},{sys.argv[1]} {i}")
END
done
sqlite3 "$tmp/shop.sqlite" <<'END'
CREATE TABLE parts(id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE makers(id INTEGER PRIMARY KEY, name TEXT);
CREATE TABLE offers(id INTEGER PRIMARY KEY, part INTEGER REFERENCES parts(id),
    maker INTEGER REFERENCES makers(id));
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000)
INSERT INTO parts SELECT i, 'part ' || i FROM n;
INSERT INTO makers SELECT id, 'maker ' || id FROM parts;
INSERT INTO offers SELECT id, id, id FROM parts;
END
run_csv() {
    exec "$velta" import "$tmp/alpha.csv" "$tmp/beta.csv" "$tmp/gamma.csv" --work "$work" \
        --catalogue "$@"
}
run_sqlite() { exec "$velta" import "$tmp/shop.sqlite" --work "$work" --catalogue "$@"; }
declare -A tables=([csv]="ALPHA.DB BETA.DB GAMMA.DB " [sqlite]="MAKERS.DB OFFERS.DB PARTS.DB ")
# The tables of the import that stand in the working directory, once a query has run there.
standing() {
    local first=${tables[$1]%% *}
    printf 'Query\n%s | Id |\n | check |\nEndQuery\n' "$first" >"$tmp/first.qbe"
    sed -i "s/| Id |/| $([ "$1" = sqlite ] && echo id || echo Id) |/" "$tmp/first.qbe"
    "$velta" qbe "$tmp/first.qbe" --work "$work" --priv "$tmp/priv" >/dev/null 2>&1
    for table in ${tables[$1]}; do
        [ -e "$work/$table" ] && printf '%s ' "$table"
    done
}
for kind in csv sqlite; do
    rm -rf "$work" && mkdir -p "$work"
    ms=$(timed "run_$kind")
    killed=0 round=0 deadline=$(($(now_ms) + budget * 1000))
    while [ "$(now_ms)" -lt "$deadline" ] || [ $round -lt 3 ]; do
        round=$((round + 1))
        rm -rf "$work" && mkdir -p "$work"
        kill_at "$(moment "$ms" $round)" "run_$kind"
        found=$(standing "$kind")
        [ -z "$found" ] || [ "$found" = "${tables[$kind]}" ] ||
            { fail "import $kind round $round: the kill left $found"; break; }
        # Every file sound; the working tables that a kill left missing the next run makes.
        for file in "$work"/*.DB; do
            [ ! -e "$file" ] || [ "$(sqlite3 "$file" 'PRAGMA integrity_check')" = ok ] ||
                fail "import $kind round $round: $file after the kill"
        done
        run_kind=$([ -n "$found" ] && echo --replace)
        ("run_$kind" $run_kind) >/dev/null 2>"$tmp/err" ||
            { fail "import $kind round $round: the next run: $(cat "$tmp/err")"; break; }
        [ "$(catalogued "$work")" = "${tables[$kind]}" ] ||
            { fail "import $kind round $round: the catalogue holds $(catalogued "$work")"; break; }
        "$bin/check_working_tables" --links-complete "$work" ||
            { fail "import $kind round $round: the links after the next run"; break; }
    done
    echo "import $kind: $killed of $round runs killed"
done

# A bad file among good ones: no table at all, and the status says it failed.
rm -rf "$work" && mkdir -p "$work"
printf 'Id:I,Name\n1,a\nx,b\n' >"$tmp/bad.csv"
"$velta" import "$tmp/alpha.csv" "$tmp/bad.csv" --work "$work" >/dev/null 2>&1 &&
    fail "an import with a bad file succeeded"
[ -z "$(ls -A "$work")" ] || fail "an import with a bad file left $(ls -A "$work")"

# --- velta sample under queries -----------------------------------------------------------
# Two sets of data whose genres and media types differ in every name: an answer with names
# of both is a mix of the two samples.
mkdir -p "$tmp/setA" "$tmp/setB"
cp "$chinook"/*.csv "$tmp/setA/"
cp "$chinook"/*.csv "$tmp/setB/"
/usr/bin/python3 - "$tmp/setB" <<'END'
import csv, pathlib, sys
for name in ("Genre.csv", "MediaType.csv"):
    file = pathlib.Path(sys.argv[1]) / name
    with file.open(newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    with file.open("w", newline="", encoding="utf-8") as f:
        csv.writer(f, lineterminator="\n").writerows(
            [rows[0]] + [row[:-1] + [row[-1] + " B"] for row in rows[1:]])
END
printf '%s\r\n' "Query" "" \
    "TRACK.DB | GenreId | MediaTypeId |" "         | _g      | _m          |" "" \
    "GENRE.DB | GenreId | Name  |" "         | _g      | check |" "" \
    "MEDIATYP.DB | MediaTypeId | Name  |" "            | _m          | check |" "" \
    "EndQuery" >"$tmp/pair.qbe"
rm -rf "$work"
"$velta" sample "$work" --data "$tmp/setA" >/dev/null || exit 1
# A reader: queries over and over, counting its answers and those that mix the samples.
reader() {
    local n=$1 answers=0 mixed=0
    mkdir -p "$tmp/reader$n"
    while [ ! -e "$tmp/stop" ]; do
        if "$velta" qbe "$tmp/pair.qbe" --work "$work" --priv "$tmp/reader$n" \
            >"$tmp/reader$n/answer.csv" 2>/dev/null; then
            answers=$((answers + 1))
            # Header, then "genre,media type": both end in " B" or neither does.
            awk -F, 'NR > 1 { b = ($1 ~ / B"?$/) + ($2 ~ / B"?\r?$/); if (b == 1) bad = 1 }
                END { exit bad }' "$tmp/reader$n/answer.csv" ||
                { mixed=$((mixed + 1)); cp "$tmp/reader$n/answer.csv" "$tmp/mixed$n-$mixed.csv"; }
        fi
    done
    echo "$answers $mixed" >"$tmp/reader$n.count"
}
for n in 1 2; do
    reader "$n" &
    readers+=($!)
done
run_sample() { exec "$velta" sample "$work" --data "$tmp/set$1"; }
ms=$(timed run_sample B)
killed=0 round=0 deadline=$(($(now_ms) + budget * 1000))
while [ "$(now_ms)" -lt "$deadline" ] || [ $round -lt 3 ]; do
    round=$((round + 1))
    kill_at "$(moment "$ms" $round)" run_sample "$([ $((round % 2)) -eq 0 ] && echo A || echo B)"
done
touch "$tmp/stop"
for r in "${readers[@]}"; do wait "$r"; done
readers=()
answers=0 mixed=0
for n in 1 2; do
    read -r a m <"$tmp/reader$n.count"
    answers=$((answers + a)) mixed=$((mixed + m))
done
echo "sample: $killed of $round runs killed; $answers answers read meanwhile, $mixed mixed"
[ "$answers" -gt 0 ] || fail "no query answered while the samples were made"
[ "$mixed" -eq 0 ] || { fail "$mixed answers mixed the two samples"; head -3 "$tmp"/mixed*.csv; }
"$bin/check_working_tables" "$work" || fail "the sample's tables"
exit $failed
