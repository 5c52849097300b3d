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
# ended; true when it was killed.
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

# --- the sample: two sets of tables that differ in every table's rows ------------------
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
tables="ALBUM.DB ARTIST.DB CUSTOMER.DB EMPLOYEE.DB GENRE.DB INVOICE.DB INVLINE.DB MEDIATYP.DB
    PLAYLIST.DB PLAYTRK.DB TRACK.DB VLTTBLS.DB VLTLINKS.DB VLTJOINS.DB"
for kind in A B; do
    start=$(now_ms)
    "$velta" sample "$tmp/sample$kind" --data "$tmp/set$kind" >/dev/null || fail "sample $kind"
    sample_ms=$(($(now_ms) - start))
    # shellcheck disable=SC2086
    show "$tmp/sample$kind" $tables >"$tmp/sample$kind.shown"
done
cmp -s "$tmp/sampleA.shown" "$tmp/sampleB.shown" && fail "the two sample sets are alike"
work=$tmp/sampleA last=A round=0 killed=0 deadline=$(($(now_ms) + budget * 1000))
while [ "$(now_ms)" -lt "$deadline" ] || [ $round -lt 3 ]; do
    round=$((round + 1))
    next=$([ $last = A ] && echo B || echo A)
    kill_at "$(moment "$sample_ms" $round)" "$velta" sample "$work" --data "$tmp/set$next"
    # The next run finishes or drops what the killed one left, before it fails on no data.
    "$velta" sample "$work" --data "$tmp/empty" >/dev/null 2>&1 && fail "sample without data"
    [ -z "$(abandoned "$work")" ] || fail "sample round $round left $(abandoned "$work")"
    check_tables "$work"
    # shellcheck disable=SC2086
    show "$work" $tables >"$tmp/shown"
    if cmp -s "$tmp/shown" "$tmp/sample$next.shown"; then
        last=$next
    elif ! cmp -s "$tmp/shown" "$tmp/sample$last.shown"; then
        fail "sample round $round: the tables are neither the old set nor the new one"
        diff "$tmp/sample$last.shown" "$tmp/shown" | head -5
        break
    fi
done
echo "sample: $killed of $round runs killed"

# --- a query: two questions whose answers differ, into one answer table ----------------
work=$tmp/sampleA priv=$tmp/priv
mkdir -p "$priv"
for genre in Rock Jazz; do
    printf '%s\r\n' "Query" "" \
        ":WORK:TRACK.DB | TrackId | Name  | AlbumId | GenreId |" \
        "               | check   | check | _a      | _g      |" "" \
        ":WORK:GENRE.DB | GenreId | Name |" "               | _g      | $genre |" "" \
        ":WORK:ALBUM.DB | AlbumId | Title |" "               | _a      | check |" "" \
        "EndQuery" >"$tmp/$genre.qbe"
    start=$(now_ms)
    "$velta" qbe "$tmp/$genre.qbe" --work "$work" --priv "$priv" >/dev/null || fail "query $genre"
    query_ms=$(($(now_ms) - start))
    show "$priv" __VELTA.DB >"$tmp/$genre.shown"
done
last=Jazz round=0 killed=0 deadline=$(($(now_ms) + budget * 1000))
while [ "$(now_ms)" -lt "$deadline" ] || [ $round -lt 3 ]; do
    round=$((round + 1))
    next=$([ $last = Rock ] && echo Jazz || echo Rock)
    if ! kill_at "$(moment "$query_ms" $round)" \
        "$velta" qbe "$tmp/$next.qbe" --work "$work" --priv "$priv"; then
        last=$next # it ran to its end
    fi
    check_tables "$work" "$priv"
    show "$priv" __VELTA.DB >"$tmp/shown"
    if cmp -s "$tmp/shown" "$tmp/$next.shown"; then
        last=$next
    elif ! cmp -s "$tmp/shown" "$tmp/$last.shown"; then
        fail "query round $round: the answer is neither the old one nor the new one"
        break
    fi
done
"$velta" qbe "$tmp/Rock.qbe" --work "$work" --priv "$priv" >/dev/null || fail "the last query"
[ -z "$(abandoned "$priv")" ] || fail "queries left $(abandoned "$priv")"
echo "query: $killed of $round runs killed"

# --- an import that replaces a table with one of two contents --------------------------
for kind in A B; do
    /usr/bin/python3 - "$kind" >"$tmp/imp$kind.csv" <<'END'
import sys
step = 1 if sys.argv[1] == "A" else 2
print("Id:I*,Name,Amount:N")
for i in range(0, 30000 * step, step):
    print(f"{i},name {i} {sys.argv[1]},{i * 1.5}")
END
    start=$(now_ms)
    "$velta" import "$tmp/imp$kind.csv" --work "$work" --name IMP.DB --replace >/dev/null \
        || fail "import $kind"
    import_ms=$(($(now_ms) - start))
    show "$work" IMP.DB >"$tmp/imp$kind.shown"
done
last=B round=0 killed=0 deadline=$(($(now_ms) + budget * 1000))
while [ "$(now_ms)" -lt "$deadline" ] || [ $round -lt 3 ]; do
    round=$((round + 1))
    next=$([ $last = A ] && echo B || echo A)
    if ! kill_at "$(moment "$import_ms" $round)" \
        "$velta" import "$tmp/imp$next.csv" --work "$work" --name IMP.DB --replace; then
        last=$next
    fi
    check_tables "$work"
    show "$work" IMP.DB >"$tmp/shown"
    if cmp -s "$tmp/shown" "$tmp/imp$next.shown"; then
        last=$next
    elif ! cmp -s "$tmp/shown" "$tmp/imp$last.shown"; then
        fail "import round $round: IMP.DB is neither the old table nor the new one"
        break
    fi
done
"$velta" import "$tmp/impA.csv" --work "$work" --name IMP.DB --replace >/dev/null \
    || fail "the last import"
[ -z "$(abandoned "$work")" ] || fail "imports left $(abandoned "$work")"
echo "import: $killed of $round runs killed"
exit $failed
