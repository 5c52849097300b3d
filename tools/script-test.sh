#!/usr/bin/env bash
# Runs one scripted session through `velta --headless` in fresh working and private
# directories and compares its transcript with the expected one.
#   script-test.sh VELTA APPDIR SCRIPT.vsc
# Beside SCRIPT.vsc: SCRIPT.expected (the transcript), optionally SCRIPT.setup (bash,
# run first with $VELTA, $WORK, $PRIV, $APP and $HERE set) and SCRIPT.stderr (expected
# errors; the run must then fail) and SCRIPT.lock (tables of the working directory, one a
# line, that another process holds locked while the session runs; "TABLE write": it holds
# only the table's write lock, as a user who is changing it; "TABLE record N", on a server
# only: the record lock of its row with _rowid_ N, as a user who is editing that row). The user's and system's settings files are the case's own. A setup that makes the directory app/ (beside work/
# and priv/) runs the case with it as :VELTA: instead of APPDIR.
set -uo pipefail
velta=$1 app=$2 script=$3
base=${script%.vsc}
here=$(cd "$(dirname "$script")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/priv"
export VELTA=$velta WORK=$tmp/work PRIV=$tmp/priv APP=$app HERE=$here
# The user's and the system's settings files of the case's own (the case may write them).
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings

for setup in "$here/setup.sh" "$base.setup"; do
    if [ -f "$setup" ]; then
        (cd "$tmp" && bash -e "$setup") || { echo "setup failed: $setup"; exit 1; }
    fi
done

work=$WORK
# With VELTA_TEST_WORK_SERVER (a connection URI) the session runs on a server's working
# database instead: the tables the setup made, copied into a fresh schema, and the working
# directory (where selections are) as the current one.
schema=
if [ -n "${VELTA_TEST_WORK_SERVER:-}" ]; then
    separator='?'
    case "$VELTA_TEST_WORK_SERVER" in *\?*) separator='&' ;; esac
    schema=s_$(basename "$tmp" | tr . _)
    work="$VELTA_TEST_WORK_SERVER${separator}schema=$schema"
    "$(dirname "$velta")/copy_to_server" "$WORK" "$work" || { echo "copy to the server failed"; exit 1; }
fi

# Each table to lock gets an sqlite3 shell of its own holding an exclusive lock (on a
# server, a psql holding the table locked against all), until its input closes after
# the session. The shell waits out the probe that looks for its lock, which holds the
# table for a moment and would otherwise make the shell's own BEGIN fail.
holders=() inputs=()
# Runs a check every 50 ms until it passes, for 5 s at the most.
wait_until() {
    for _ in $(seq 1 100); do
        "$@" && return 0
        sleep 0.05
    done
    return 1
}
# The server's answer to a count is 1.
server_counts_one() { [ "$(psql -X -At "$VELTA_TEST_WORK_SERVER" -c "$1")" = 1 ]; }
# The sqlite3 shell can't run the statement on the table: another holds its lock.
sqlite_refused() { ! sqlite3 "$WORK/$1" "$2" >/dev/null 2>&1; }
if [ -f "$base.lock" ]; then
    while read -r table how rowid; do
        [ -n "$table" ] || continue
        if [ "$how" = record ] && [ -z "$schema" ]; then
            echo "$base.lock: a record lock is a server's"
            exit 1
        fi
        mkfifo "$tmp/lock.$table"
        if [ -n "$schema" ]; then
            psql -X -q "$VELTA_TEST_WORK_SERVER" <"$tmp/lock.$table" >/dev/null 2>&1 &
        else
            sqlite3 "$WORK/$table" <"$tmp/lock.$table" >/dev/null 2>&1 &
        fi
        holders+=($!)
        exec {input}>"$tmp/lock.$table"
        inputs+=("$input")
        if [ "$how" = record ]; then
            # The key as the table engine makes it (host/data/server/record_locks.cpp).
            name=${table%.[Dd][Bb]}
            relation="'\"$schema\".\"$name\"'::regclass::oid"
            echo "SELECT pg_advisory_lock($relation::bigint::bit(32)::int4,
                $rowid::bigint::bit(32)::int4);" >&"$input"
            wait_until server_counts_one "SELECT count(*) FROM pg_locks
                WHERE locktype = 'advisory' AND granted AND objsubid = 2
                AND classid = $relation AND objid = $rowid"
        elif [ -n "$schema" ]; then
            name=${table%.[Dd][Bb]}
            mode="ACCESS EXCLUSIVE" lock=AccessExclusiveLock
            [ "$how" = write ] && mode="SHARE ROW EXCLUSIVE" lock=ShareRowExclusiveLock
            echo "BEGIN; LOCK TABLE \"$schema\".\"$name\" IN $mode MODE;" >&"$input"
            wait_until server_counts_one "SELECT count(*) FROM pg_locks
                WHERE relation = to_regclass('\"$schema\".\"$name\"') AND granted
                AND mode = '$lock'"
        elif [ "$how" = write ]; then
            echo ".timeout 10000" >&"$input"
            echo "BEGIN IMMEDIATE;" >&"$input"
            wait_until sqlite_refused "$table" "BEGIN IMMEDIATE; ROLLBACK;"
        else
            echo ".timeout 10000" >&"$input"
            echo "BEGIN EXCLUSIVE;" >&"$input"
            wait_until sqlite_refused "$table" "SELECT 1 FROM sqlite_master LIMIT 1"
        fi
    done <"$base.lock"
fi

cd "$tmp"
[ -d "$tmp/app" ] && app=$tmp/app
[ -n "$schema" ] && cd "$WORK"
"$velta" --headless --script "$script" --work "$work" --priv "$PRIV" --app "$app" \
    >"$tmp/out" 2>"$tmp/err"
status=$?
for input in "${inputs[@]}"; do exec {input}>&-; done
for holder in "${holders[@]}"; do wait "$holder"; done

failed=0
if ! diff -u "$base.expected" "$tmp/out"; then
    failed=1
fi
if [ -f "$base.stderr" ]; then
    diff -u "$base.stderr" "$tmp/err" || failed=1
    [ $status -ne 0 ] || { echo "expected a failing exit status"; failed=1; }
elif [ $status -ne 0 ] || [ -s "$tmp/err" ]; then
    echo "velta exited with $status:"; cat "$tmp/err"; failed=1
fi
exit $failed
