#!/usr/bin/env bash
# Selections stored in the working set from the desktop, by two users, on a server's
# working database (in the cluster pg_cluster.sh started) and on a directory alike: the
# application window's Selection menu saves the included rows under a name, a second save
# of the name by another user is a new version beside the first, Open lists every version
# with its owner and opens the one chosen; the command line finds the same.
# With DESKTOP set to 1, alice's Open is played on the desktop (offscreen) too, where the
# list is a dialog of its own.
#   stored_selections.sh VELTA APP_DIR [DESKTOP]   (with VELTA_PG_URI set)
set -uo pipefail
velta=$1 app=$2 desktop=${3:-0}
[ -n "${VELTA_PG_URI:-}" ] || { echo "no server: run under tests/support/pg_cluster.sh"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# A session of USER on the working set (headless, or with a fourth argument on the
# desktop), its times of saving left out.
session() {
    local user=$1 set=$2 script=$3 how=(--headless --script "$3")
    [ -n "${4:-}" ] && how=(--desktop-script "$script" --desktop-delay 0)
    LOGNAME=$user USER=$user QT_QPA_PLATFORM=offscreen "$velta" "${how[@]}" --work "$set" \
        --priv "priv-$user" --app "$app" 2>&1 |
        sed -E 's/, [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}\)/, TIME)/'
}
# Includes ARTIST.DB's Name with the filter $1 (after ALBUM.DB's Title) and saves it as bands.
cat >save.vsc.in <<'END'
open VELTA
select AS_SourceList 2
push IncludeAddBtn
choose AT_TableDescription Artists
select AS_SourceList 2
push IncludeAddBtn
row VELTASRC 2
type AI_FldFilter FILTER
answer "bands"
menu "Se&lection" "Save to the &Working Database…"
END
sed 's|FILTER|AC/DC|' save.vsc.in >alice-save.vsc
sed 's|FILTER|Aerosmith|' save.vsc.in >bob-save.vsc
# Alice opens the list, her own version and the latest, and runs each; a name not stored
# is refused.
cat >alice-open.vsc <<'END'
open VELTA
answer "bands, version 1"
menu "Se&lection" "Open from the Working &Database…"
push AQ_QueryButton
answer "bands"
menu "Se&lection" "Open from the Working &Database…"
state VELTASRC
answer "songs"
menu "Se&lection" "Open from the Working &Database…"
END

for set in "$VELTA_PG_URI&schema=office" dir; do
    "$velta" sample "$set" >/dev/null || fail "velta sample $set"
    printf 'open VELTA\nmenu "Se&lection" "Open from the Working &Database…"\n' >empty.vsc
    session alice "$set" empty.vsc | grep -qx 'info "No Stored Selections" "No selection is stored in the working database."' ||
        fail "the list of none on $set"
    session alice "$set" alice-save.vsc | grep -qx 'status "Selection saved to the working database:bands, version 1"' ||
        fail "alice's save on $set"
    session bob "$set" bob-save.vsc | grep -qx 'status "Selection saved to the working database:bands, version 2"' ||
        fail "bob's save on $set"
    session alice "$set" alice-open.vsc >alice.out
    if [ "$desktop" = 1 ]; then
        session alice "$set" alice-open.vsc desktop >alice-desktop.out
        diff -u --label headless --label desktop alice.out alice-desktop.out ||
            fail "alice's session on the desktop on $set"
    fi
    if ! diff -u - alice.out <<'END'; then
open VELTA
prompt "Open from the Working Database"
choice "bands, version 2 (bob, TIME)"
choice "bands, version 1 (alice, TIME)"
status "Selection opened:bands, version 1 (alice)"
report ":priv:__velta.db"
header "Title" "Name"
row "For Those About To Rock We Salute You" "AC/DC"
row "Let There Be Rock" "AC/DC"
prompt "Open from the Working Database"
choice "bands, version 2 (bob, TIME)"
choice "bands, version 1 (alice, TIME)"
status "Selection opened:bands, version 2 (bob)"
header "Table" "Field" "Filter"
row "ALBUM.DB" "Title" ""
row "ARTIST.DB" "Name" "Aerosmith"
frame current 1
prompt "Open from the Working Database"
choice "bands, version 2 (bob, TIME)"
choice "bands, version 1 (alice, TIME)"
stop "Selection Error" "Unable to open the selection (no such selection is stored):songs"
close VELTA
END
        fail "alice's session on $set"
    fi
    "$velta" selection list --work "$set" | grep -q "^bands	bob	[0-9-]* [0-9:]*	version 2$" ||
        fail "the list on the command line on $set: $("$velta" selection list --work "$set")"
    [ "$("$velta" qbe --selection bands --work "$set" --priv priv | tr -d '\r' | tail -1)" = "Big Ones,Aerosmith" ] ||
        fail "the stored selection run on $set: $("$velta" qbe --selection bands --work "$set" --priv priv)"
done
exit $failed
