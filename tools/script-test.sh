#!/usr/bin/env bash
# Runs one scripted session through `velta --headless` in fresh working and private
# directories and compares its transcript with the expected one.
#   script-test.sh VELTA APPDIR SCRIPT.vsc
# Beside SCRIPT.vsc: SCRIPT.expected (the transcript), optionally SCRIPT.setup (bash,
# run first with $VELTA, $WORK, $PRIV, $APP and $HERE set) and SCRIPT.stderr (expected
# errors; the run must then fail) and SCRIPT.lock (tables of the working directory, one a
# line, that another process holds locked while the session runs). The user's and system's settings files are the case's own. A setup that makes the directory app/ (beside work/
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

# Each table to lock gets an sqlite3 shell of its own holding an exclusive lock, until its
# input closes after the session.
holders=() inputs=()
if [ -f "$base.lock" ]; then
    while read -r table; do
        [ -n "$table" ] || continue
        mkfifo "$tmp/lock.$table"
        sqlite3 "$WORK/$table" <"$tmp/lock.$table" >/dev/null 2>&1 &
        holders+=($!)
        exec {input}>"$tmp/lock.$table"
        inputs+=("$input")
        echo "BEGIN EXCLUSIVE;" >&"$input"
        for _ in $(seq 1 100); do
            sqlite3 "$WORK/$table" "SELECT 1 FROM sqlite_master LIMIT 1" >/dev/null 2>&1 || break
            sleep 0.05
        done
    done <"$base.lock"
fi

cd "$tmp"
[ -d "$tmp/app" ] && app=$tmp/app
"$velta" --headless --script "$script" --work "$WORK" --priv "$PRIV" --app "$app" \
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
