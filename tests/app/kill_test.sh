#!/usr/bin/env bash
# Kills velta with SIGKILL at random moments of a query, an import and `velta sample`,
# round after round, and checks after each kill that every table passes SQLite's
# integrity check and that the answer, the imported table or the sample's set of tables
# is whole: the one from before the kill or the one the killed run was making, never a
# mix. What a killed run leaves behind is gone after the next run of the same command.
#   kill_test.sh VELTA CHINOOK_DIR [SECONDS_PER_COMMAND]
set -uo pipefail
velta=$1 chinook=$2 budget=${3:-7}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }
# The checker of the working tables, when the build has it.
checker="$(dirname "$velta")/check_working_tables"

# show DIR TABLE...: the tables as `show` prints them (DIR is :PRIV: too).
show() {
    local dir=$1 script=$tmp/show.vsc
    shift
    printf 'show %s\n' "$@" >"$script"
    "$velta" --headless --script "$script" --work "$dir" --priv "$dir" 2>&1
}

# Every table file in the directories opens and passes the integrity check.
check_tables() {
    local dir file result
    for dir in "$@"; do
        for file in "$dir"/*.DB; do
            [ -e "$file" ] || continue
            result=$(sqlite3 "$file" "PRAGMA integrity_check" 2>&1)
            [ "$result" = ok ] || fail "$file: $result"
        done
    done
    if [ -x "$checker" ]; then
        "$checker" "$@" || fail "the working tables' invariants"
    fi
}

# Files a process that is gone left in DIR: .NAME.tmp-PID-N and .velta-sample-PID-XXXXXX.
abandoned() {
    local name pid
    for name in $(ls -A "$1"); do
        case $name in
            .*.tmp-*) pid=${name##*.tmp-}; pid=${pid%%-*} ;;
            .velta-sample-*) pid=${name#.velta-sample-}; pid=${pid%%-*} ;;
            *) continue ;;
        esac
        kill -0 "$pid" 2>/dev/null || echo "$name"
    done
}

# kill_at SECONDS COMMAND...: runs the command and kills it after SECONDS unless it
# ended; true (and one more in `killed`) when it was killed.
kill_at() {
    local delay=$1
    shift
    "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "$delay"
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ $? -eq 137 ] && killed=$((killed + 1))
}

# A moment in the run of a command that takes MILLISECONDS: anywhere in it, or, every
# other round, in its last fifth, where the files are renamed into place.
moment() {
    local ms=$1 round=$2 at
    if [ $((round % 2)) -eq 0 ]; then
        at=$((RANDOM % (ms + ms / 5 + 1)))
    else
        at=$((ms * 4 / 5 + RANDOM % (ms / 3 + 1)))
    fi
    printf '%d.%03d' $((at / 1000)) $((at % 1000))
}

now_ms() { date +%s%3N; }

# kill_rounds NAME: rounds of `run_NAME KIND`, for the kinds A and B by turns, each killed
# at a random moment unless it ends first, and followed by `after_NAME`, which checks the
# tables and prints what stands; that must be what a whole run of one of the two kinds
# leaves: the one before the kill or the one the killed run was making. First each kind
# runs once to its end, to see what it leaves and how long it takes.
kill_rounds() {
    local name=$1 kind start ms last=A next round=0 killed=0 deadline
    for kind in B A; do
        start=$(now_ms)
        ("run_$name" "$kind") >/dev/null 2>&1 || fail "$name $kind"
        ms=$(($(now_ms) - start))
        "after_$name" >"$tmp/$name$kind.shown"
    done
    cmp -s "$tmp/${name}A.shown" "$tmp/${name}B.shown" && fail "$name: A and B leave the same"
    deadline=$(($(now_ms) + budget * 1000))
    while [ "$(now_ms)" -lt "$deadline" ] || [ $round -lt 3 ]; do
        round=$((round + 1))
        next=$([ $last = A ] && echo B || echo A)
        kill_at "$(moment "$ms" $round)" "run_$name" "$next"
        "after_$name" >"$tmp/shown"
        if cmp -s "$tmp/shown" "$tmp/$name$next.shown"; then
            last=$next
        elif ! cmp -s "$tmp/shown" "$tmp/$name$last.shown"; then
            fail "$name round $round: what stands is neither the old nor the new"
            diff "$tmp/$name$last.shown" "$tmp/shown" | head -5
            break
        fi
    done
    echo "$name: $killed of $round runs killed"
}

work=$tmp/work priv=$tmp/priv
mkdir -p "$work" "$priv"

# velta sample, from two sets of CSV files that differ in every table's rows.
mkdir -p "$tmp/setA" "$tmp/setB" "$tmp/empty"
cp "$chinook"/*.csv "$tmp/setA/"
/usr/bin/python3 - "$tmp/setA" "$tmp/setB" <<'END'
import csv, pathlib, sys
source, target = map(pathlib.Path, sys.argv[1:])
for file in source.glob("*.csv"):
    with file.open(newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    with (target / file.name).open("w", newline="", encoding="utf-8") as f:
        csv.writer(f, lineterminator="\n").writerows(rows[:-1])
END
run_sample() { exec "$velta" sample "$work" --data "$tmp/set$1"; }
after_sample() {
    # The next run finishes or drops what a killed one left, before it fails on no data.
    "$velta" sample "$work" --data "$tmp/empty" >/dev/null 2>&1 && fail "sample without data"
    [ -z "$(abandoned "$work")" ] || fail "a sample left $(abandoned "$work")"
    check_tables "$work"
    show "$work" ALBUM.DB ARTIST.DB CUSTOMER.DB EMPLOYEE.DB GENRE.DB INVOICE.DB INVLINE.DB \
        MEDIATYP.DB PLAYLIST.DB PLAYTRK.DB TRACK.DB VLTTBLS.DB VLTLINKS.DB VLTJOINS.DB
}
kill_rounds sample

# velta qbe, asking for the rock or the jazz tracks into the one answer table.
for kind in A B; do
    genre=$([ $kind = A ] && echo Rock || echo Jazz)
    printf '%s\r\n' "Query" "" \
        ":WORK:TRACK.DB | TrackId | Name  | AlbumId | GenreId |" \
        "               | check   | check | _a      | _g      |" "" \
        ":WORK:GENRE.DB | GenreId | Name |" "               | _g      | $genre |" "" \
        ":WORK:ALBUM.DB | AlbumId | Title |" "               | _a      | check |" "" \
        "EndQuery" >"$tmp/query$kind.qbe"
done
run_query() { exec "$velta" qbe "$tmp/query$1.qbe" --work "$work" --priv "$priv"; }
after_query() {
    check_tables "$work" "$priv"
    show "$priv" __VELTA.DB
}
kill_rounds query
(run_query A) >/dev/null || fail "the last query"
[ -z "$(abandoned "$priv")" ] || fail "queries left $(abandoned "$priv")"

# velta import, replacing a table by one of two contents.
for kind in A B; do
    /usr/bin/python3 - "$kind" >"$tmp/import$kind.csv" <<'END'
import sys
step = 1 if sys.argv[1] == "A" else 2
print("Id:I*,Name,Amount:N")
for i in range(0, 30000 * step, step):
    print(f"{i},name {i} {sys.argv[1]},{i * 1.5}")
END
done
run_import() { exec "$velta" import "$tmp/import$1.csv" --work "$work" --name IMP.DB --replace; }
after_import() {
    check_tables "$work"
    show "$work" IMP.DB
}
kill_rounds import
(run_import A) >/dev/null || fail "the last import"
[ -z "$(abandoned "$work")" ] || fail "imports left $(abandoned "$work")"
exit $failed
