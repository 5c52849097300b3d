#!/usr/bin/env bash
# Plays one scripted session on the desktop (offscreen) and runs it headless, each in
# fresh working and private directories, and compares the two transcripts: the tables
# shown, the states, the boxes and every status line must match.
#   same_session.sh VELTA APPDIR SCRIPT.vsc
# A SCRIPT.setup or setup.sh beside the script runs first, as for the scripted tests.
set -uo pipefail
velta=$1 app=$2 script=$3
base=${script%.vsc}
here=$(cd "$(dirname "$script")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

run() { # run NAME ARGS...: one session in $tmp/NAME
    local name=$1
    shift
    mkdir -p "$tmp/$name/work" "$tmp/$name/priv"
    export VELTA=$velta WORK=$tmp/$name/work PRIV=$tmp/$name/priv APP=$app HERE=$here
    export XDG_CONFIG_HOME=$tmp/$name/config VELTA_SYSTEM_SETTINGS=$tmp/$name/system/velta.settings
    for setup in "$here/setup.sh" "$base.setup"; do
        if [ -f "$setup" ]; then
            (cd "$tmp/$name" && bash -e "$setup") || { echo "setup failed: $setup"; exit 1; }
        fi
    done
    # A setup that makes app/ runs the case with it as :VELTA:, as for the scripted tests.
    local modules=$app
    [ -d "$tmp/$name/app" ] && modules=$tmp/$name/app
    (cd "$tmp/$name" && "$velta" "$@" --work "$WORK" --priv "$PRIV" --app "$modules" \
        >"$tmp/$name.out" 2>"$tmp/$name.err")
    echo $? >"$tmp/$name.status"
}

run headless --headless --script "$script"
QT_QPA_PLATFORM=offscreen run desktop --desktop-script "$script" --desktop-delay 0

failed=0
diff -u --label headless --label desktop "$tmp/headless.out" "$tmp/desktop.out" || failed=1
diff -u --label headless --label desktop "$tmp/headless.err" "$tmp/desktop.err" || failed=1
if [ "$(cat "$tmp/headless.status")" != "$(cat "$tmp/desktop.status")" ]; then
    echo "exit status: headless $(cat "$tmp/headless.status"), desktop $(cat "$tmp/desktop.status")"
    failed=1
fi
exit $failed
