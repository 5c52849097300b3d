#!/usr/bin/env bash
# Lists that follow the catalogue while another user changes it: a scripted session fed
# through a pipe a few commands at a time, with `velta catalogue` run in between as
# another user would. The main form's Table drop-down shows a table catalogued from the
# command line at the next input, the chosen table kept; the catalogue form's lists show
# a table that another user removed gone, a move acts on the lists as they stand, and
# the status line says another user changed the catalogue. The transcript must be the
# one expected below.
#   another_user.sh VELTA APP_DIR
set -uo pipefail
velta=$1 app=$2
tmp=$(mktemp -d)
session=
trap '[ -n "$session" ] && kill "$session" 2>/dev/null; rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
work=$tmp/work
mkdir -p "$work" "$tmp/priv"
"$(dirname "$velta")/table_fixture" "$work" <<'END' || exit 1
table VLTTBLS.DB TblName:A12 TblDesc:A20
table VLTLINKS.DB TblName1:A12 TblName2:A12 Seq:+ key TblName1 TblName2
table VLTJOINS.DB Seq:I FldLink1:A40 FldLink2:A40 key Seq FldLink1 FldLink2
table ALBUMS.DB AlbumId:I Title:A40
table ARTISTS.DB ArtistId:I Name:A40
table GENRES.DB GenreId:I Name:A40
table MEDIA.DB MediaId:I Name:A40
END
"$velta" catalogue add ALBUMS ARTISTS GENRES --work "$work" >/dev/null || exit 1

mkfifo "$tmp/in"
"$velta" --headless --script - --work "$work" --priv "$tmp/priv" --app "$app" \
    <"$tmp/in" >"$tmp/out" 2>"$tmp/err" &
session=$!
exec 3>"$tmp/in"
# Sends the commands, then waits until the session has run them: the clipboard line
# that follows them is printed.
syncs=0
send() {
    syncs=$((syncs + 1))
    printf '%s\n' "$@" "clipboard \"sync $syncs\"" clipboard >&3
    for _ in $(seq 1 400); do
        grep -qx "clipboard \"sync $syncs\"" "$tmp/out" && return 0
        sleep 0.05
    done
    echo "the session did not run: $*" >&2
    cat "$tmp/err" >&2
    exit 1
}

send "open VELTA" "choose AT_TableDescription ARTISTS" "state TblDescList"
# Another user catalogues MEDIA.DB from the command line.
"$velta" catalogue add MEDIA --desc Media --work "$work" >/dev/null || exit 1
send "focus AS_SourceListBox" "statusline" "state TblDescList" "state AT_TableDescription"
send "closebox" "open VELTATBS" "select TableList 3" "state TableList"
# Another user takes ALBUMS.DB out of the catalogue: the selected GENRES.DB moves up
# one place, and the move acts on it where it stands now.
"$velta" catalogue remove ALBUMS --work "$work" >/dev/null || exit 1
send "push btnUp" "statusline" "state TableList" "state DescList"
exec 3>&-
wait "$session"
status=$?
session=

if ! diff -u - "$tmp/out" <<'END'; then
open VELTA
status "Creating an empty Velta Source table::PRIV:__VLTSRC.DB table."
list "ALBUMS" "ARTISTS" "GENRES" selection 2
clipboard "sync 1"
statusline "Another user changed VLTTBLS.DB: the lists show it as it stands now."
list "ALBUMS" "ARTISTS" "GENRES" "Media" selection 2
value "ARTISTS"
clipboard "sync 2"
close VELTA
open VELTATBS
list "ALBUMS.DB" "ARTISTS.DB" "GENRES.DB" "MEDIA.DB" selection 3
clipboard "sync 3"
statusline "Another user changed VLTTBLS.DB: the lists show it as it stands now."
list "GENRES.DB" "ARTISTS.DB" "MEDIA.DB" selection 1
list "GENRES" "ARTISTS" "Media" selection 1
clipboard "sync 4"
status "1"
status "2"
status "3"
close VELTATBS
END
    echo "another_user: the transcript differs" >&2
    exit 1
fi
[ "$status" -eq 0 ] && [ ! -s "$tmp/err" ] || { echo "velta exited with $status:"; cat "$tmp/err"; exit 1; }
