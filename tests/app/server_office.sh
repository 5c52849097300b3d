#!/usr/bin/env bash
# An office on one server (in the cluster pg_cluster.sh started): two users editing the
# join rows of one table through the link form at once, two rows and then the same one;
# the connections a desktop session with a Query and its report holds, and 20 velta qbe
# at once, counted in pg_stat_activity against the budget the README states.
#   server_office.sh VELTA APP_DIR   (with VELTA_PG_URI set)
set -uo pipefail
velta=$1 app=$2
[ -n "${VELTA_PG_URI:-}" ] || { echo "no server: run under tests/support/pg_cluster.sh"; exit 1; }
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
sessions=()
trap 'for s in "${sessions[@]}"; do kill "$s" 2>/dev/null; done; rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
failed=0
fail() { echo "FAILED: $*"; failed=1; }
sql() { psql -X -At "$VELTA_PG_URI" -c "$1"; }
# Velta's connections to the database now.
connections() { sql "SELECT count(*) FROM pg_stat_activity WHERE application_name = 'velta'"; }

# A scripted session NAME fed through a pipe: start NAME ARGS..., then send NAME
# COMMANDS... runs them and waits until the session has (the clipboard line after them
# is printed); finish NAME ends it.
start() {
    local name=$1
    shift
    mkfifo "$tmp/$name.in"
    "$velta" --headless --script - --priv "$tmp/$name.priv" --app "$app" "$@" \
        <"$tmp/$name.in" >"$tmp/$name.out" 2>"$tmp/$name.err" &
    sessions+=($!)
    eval "exec {fd_$name}>\"$tmp/$name.in\""
    eval "syncs_$name=0"
}
send() {
    local name=$1 fd syncs
    shift
    eval "fd=\$fd_$name; syncs=\$((syncs_$name + 1)); syncs_$name=\$syncs"
    printf '%s\n' "$@" "clipboard \"sync $syncs\"" clipboard >&"$fd"
    for _ in $(seq 1 600); do
        grep -qx "clipboard \"sync $syncs\"" "$tmp/$name.out" && return 0
        sleep 0.05
    done
    echo "the session $name did not run: $*" >&2
    cat "$tmp/$name.err" >&2
    exit 1
}
finish() {
    local fd
    eval "fd=\$fd_$name"
    eval "exec $fd>&-"
}

# The link forms' tables, as their scripted sessions have them.
links="$VELTA_PG_URI&schema=links"
"$velta" setup --work "$links" >/dev/null || fail "velta setup"
(HERE=$here/../links/cases VELTA=$velta WORK=$links && source "$here/../links/cases/setup.sh") ||
    fail "the link forms' tables"

# Alice edits the join row Title/Name of ALBUM.DB and TRACK.DB and has not left it; Bob
# changes the pair's other row at the same time, then tries Alice's row: the lock box,
# and the status line names Alice's program and since when (not compared: a time). Once
# Alice has left her row, Bob sees her change.
PGAPPNAME=alice start alice --work "$links"
PGAPPNAME=bob start bob --work "$links"
send alice "open VELTALK1" "row VLTLINKS 3" "focus VLTJOINS.FldLink2" "key Down" \
    "type VLTJOINS.FldLink2 TrackName"
send bob "open VELTALK1" "row VLTLINKS 3" "focus VLTJOINS.FldLink2" \
    "type VLTJOINS.FldLink2 AlbumKey" "row VLTLINKS 2" "row VLTLINKS 3" "state VLTJOINS"
send bob "focus VLTJOINS.FldLink2" "key Down" "key X" "statusline" "state VLTJOINS"
send alice "row VLTLINKS 2"
send bob "key Escape" "row VLTLINKS 2" "row VLTLINKS 3" "state VLTJOINS" "show :WORK:VLTJOINS.DB"
grep -q '^statusline "Another user is editing the record (postgres (alice) since [0-9][0-9]:[0-9][0-9]:[0-9][0-9])."$' \
    "$tmp/bob.out" || fail "the status line after the lock box: $(grep statusline "$tmp/bob.out")"
grep -v '^statusline\|^clipboard' "$tmp/bob.out" >bob.transcript
if ! diff -u - bob.transcript <<'END'; then
open VELTALK1
header "Field" "Field"
row "AlbumId" "AlbumKey"
row "Title" "Name"
frame current 1
stop "Record Locked" "Another user is changing this record. Try again when they have finished."
header "Field" "Field"
row "AlbumId" "AlbumKey"
row "Title" "Name"
frame current 2
header "Field" "Field"
row "AlbumId" "AlbumKey"
row "Title" "TrackName"
frame current 1
table ":WORK:VLTJOINS.DB"
header "Seq" "FldLink1" "FldLink2"
row "1" "ArtistId" "ArtistId"
row "2" "AlbumId" "AlbumKey"
row "2" "Title" "TrackName"
row "3" "Name" "Composer"
row "9" "Orphan1" "Orphan2"
END
    fail "Bob's session"
fi

# The connections of one desktop session with a Query run and its report open, the
# assistant having counted the filter: its own and the assistant's (the query's was
# closed as the query ended).
sample="$VELTA_PG_URI&schema=sample"
"$velta" sample "$sample" >/dev/null || fail "velta sample"
start desk --work "$sample"
send desk "open VELTA" "select AS_SourceList 2" "push IncludeAddBtn" \
    "choose AT_TableDescription Artists" "select AS_SourceList 2" "push IncludeAddBtn" \
    "row VELTASRC 2" "type AI_FldFilter AC/DC" "assist" "push AQ_QueryButton"
grep -q '^report ' "$tmp/desk.out" || fail "the desktop's query: $(cat "$tmp/desk.err")"
desk=$(connections)
echo "a desktop with a Query and its report open: $desk connections (budget 2)"
[ "$desk" -le 2 ] || fail "a desktop holds $desk connections"

# The server restarted under the desktop: the next Query works as if nothing happened; an
# edit begun before the restart is not saved, and the status line says why.
pg_bin=$(ls -d /usr/lib/postgresql/*/bin | sort -V | tail -1)
as_postgres() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
send alice "row VLTLINKS 3" "focus VLTJOINS.FldLink2" "type VLTJOINS.FldLink2 AlbumRef"
(cd / && as_postgres "$pg_bin/pg_ctl" -D "$VELTA_PG_DIR/data" -m fast -w restart >/dev/null) ||
    fail "the server's restart"
before=$(grep -c '^report ' "$tmp/desk.out")
send desk "push AQ_QueryButton"
[ "$(grep -c '^report ' "$tmp/desk.out")" -eq $((before + 1)) ] && ! grep -q '^stop' "$tmp/desk.out" ||
    fail "the Query after the restart: $(tail -5 "$tmp/desk.out")"
send alice "row VLTLINKS 2" "statusline"
grep -q '^stop "Record Not Posted" "The server was restarted; your last change was not saved.' \
    "$tmp/alice.out" ||
    fail "the edit lost in the restart: $(tail -4 "$tmp/alice.out")"
[ "$(sql "SELECT count(*) FROM links.\"VLTJOINS\" WHERE \"FldLink2\" = 'AlbumRef'")" = 0 ] ||
    fail "the lost edit was written"
name=desk finish

# 20 velta qbe at once: each within its budget of 2 (its own, its query's), counted at
# the most seen at once.
printf 'Query\nTRACK.DB | Name | Composer |\n | check | check ..a.. |\nEndQuery\n' >q.qbe
pids=()
for i in $(seq 1 20); do
    "$velta" qbe q.qbe --work "$sample" --priv "priv$i" >"answer$i.csv" 2>"err$i" &
    pids+=($!)
done
most=0
while kill -0 "${pids[@]}" 2>/dev/null; do
    now=$(connections)
    [ "$now" -gt "$most" ] && most=$now
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || fail "velta qbe $i: $(cat "err$((i + 1))")"
done
echo "20 velta qbe at once: at most $most connections seen (budget 40)"
[ "$most" -le 40 ] || fail "20 velta qbe held $most connections"
cmp -s answer1.csv answer20.csv || fail "the answers differ"
exit $failed
