#!/usr/bin/env bash
# velta catalogue, velta link and velta unlink run for real: each step's exit status and
# message, what the catalogue, links and joins hold afterwards, and after every step the
# invariants of the working tables (check_working_tables --links-complete).
#   catalogue_cli.sh BIN_DIR FIXTURES_DIR
set -uo pipefail
bin=$1 fixtures=$2
velta=$bin/velta
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
work=$tmp/work app=$tmp/app
mkdir -p "$work" "$app"
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
failed=0
"$velta" import "$fixtures/ALBUM.csv" "$fixtures/ARTIST.csv" "$fixtures/GENRE.csv" \
    --work "$work" >/dev/null || exit 1
"$velta" import "$fixtures/GENRE.csv" --name LONGTABLENAME.DB --work "$work" >/dev/null || exit 1

# step STATUS TEXT ARGS...: velta ARGS exits with STATUS and says TEXT (on either output).
step() {
    local status=$1 text=$2
    shift 2
    local out
    out=$("$velta" "$@" --work "$work" --app "$app" 2>&1 </dev/null)
    local got=$?
    if [ "$got" -ne "$status" ] || ! grep -qF -- "$text" <<<"$out"; then
        echo "FAILED: velta $*: status $got (expected $status), said:"; echo "$out"; failed=1
    fi
    "$bin/check_working_tables" --links-complete "$work" || { echo "FAILED after velta $*"; failed=1; }
}
# holds NAME TEXT: the catalogue list, or a table's rows as a script shows them, is TEXT.
holds() {
    local got
    if [ "$1" = catalogue ]; then
        got=$("$velta" catalogue list --work "$work")
    else
        got=$(printf 'show %s\n' "$1" | "$velta" --headless --script - --work "$work" \
            --priv "$tmp/priv" --app "$app" | tail -n +3)
    fi
    [ "$got" = "$2" ] || { echo "FAILED: $1 holds:"; echo "$got"; echo "expected:"; echo "$2"; failed=1; }
}

# No catalogue yet: the list is empty, and how to make one is said.
out=$("$velta" catalogue list --work "$work" 2>&1)
[ $? -eq 0 ] && [ "$out" = "velta catalogue list: $work has no catalogue (VLTTBLS.DB) yet: velta \
import FILE... --catalogue makes one of the tables it imports, velta catalogue add TABLE... of \
tables already there" ] || { echo "FAILED: velta catalogue list without a catalogue: $out"; failed=1; }
step 0 'ALBUM.DB: catalogued as "ALBUM"' catalogue add album ARTIST.DB
holds catalogue $'ALBUM.DB\tALBUM\nARTIST.DB\tARTIST'
holds :WORK:VLTLINKS.DB 'row "ALBUM.DB" "ARTIST.DB" "1"'
# Refused before anything is added.
step 1 "ARTIST.DB is catalogued already; nothing was added" catalogue add GENRE ARTIST
step 1 "there is no table NOWHERE in the working directory" catalogue add NOWHERE
out=$(printf 'not a table' >"$work/JUNK.DB" && "$velta" catalogue add JUNK.DB --work "$work" 2>&1)
[ $? -eq 1 ] && grep -qF "JUNK.DB does not open as a table" <<<"$out" || {
    echo "FAILED: a file that is no table: $out"; failed=1; }
rm "$work/JUNK.DB"
step 1 "LONGTABLENAME.DB: a catalogued table's name may have at most 12 characters" \
    catalogue add LONGTABLENAME.DB
cp "$fixtures/ALBUM.csv" "$work/ALBUM.csv"
step 1 "ALBUM.csv: the catalogue takes tables whose files end in .DB" catalogue add ALBUM.csv
step 2 "--desc needs exactly one table" catalogue add GENRE JUNK --desc Both
holds catalogue $'ALBUM.DB\tALBUM\nARTIST.DB\tARTIST'
step 0 'GENRE.DB: catalogued as "Genres of every kind"' catalogue add genre \
    --desc "Genres of every kind there is"
holds :WORK:VLTLINKS.DB $'row "ALBUM.DB" "ARTIST.DB" "1"\nrow "ALBUM.DB" "GENRE.DB" "2"\nrow "ARTIST.DB" "GENRE.DB" "3"'

step 0 '"Albums, every one of" is kept' catalogue describe ALBUM "Albums, every one of them"
step 0 "" catalogue move GENRE up
step 0 "" catalogue move album up
holds catalogue $'ALBUM.DB\tAlbums, every one of\nGENRE.DB\tGenres of every kind\nARTIST.DB\tARTIST'
step 2 "DIRECTION: sideways not in {up,down}" catalogue move ALBUM sideways
step 1 "JUNK is not catalogued" catalogue move JUNK down

step 2 "--on takes FIELD1=FIELD2, not ArtistId" link ALBUM ARTIST --on ArtistId
step 1 "ARTIST.DB has no field Title" link ALBUM ARTIST --on Title=Title
step 1 "a table is not linked to itself" link ALBUM album.db --on Title=Title
# The pair is stored in its order, each field with its own table.
step 0 "ALBUM.DB+ARTIST.DB: Title=Name" link ARTIST ALBUM --on name=Title --on ArtistId=ArtistId
step 0 "ALBUM.DB+ARTIST.DB: ArtistId=ArtistId" link ALBUM ARTIST --on ArtistId=ArtistId
holds :WORK:VLTJOINS.DB $'row "1" "ArtistId" "ArtistId"\nrow "1" "Title" "Name"'
step 0 "ALBUM.DB+ARTIST.DB: 2 join fields removed" unlink ARTIST ALBUM
step 0 "ALBUM.DB+ARTIST.DB has no join fields; nothing was removed" unlink ALBUM ARTIST
holds :WORK:VLTJOINS.DB ''

step 0 "" catalogue remove ARTIST
holds catalogue $'ALBUM.DB\tAlbums, every one of\nGENRE.DB\tGenres of every kind'
holds :WORK:VLTLINKS.DB 'row "ALBUM.DB" "GENRE.DB" "2"'
step 1 "ARTIST is not catalogued" catalogue remove ARTIST GENRE

# A catalogue password lets in only those who give it; the list needs none.
printf 'Secret\n' | "$velta" passwd --app "$app" >/dev/null 2>&1
step 2 "a catalogue password is set: type it on a terminal, or give it on standard input with --password-stdin" \
    catalogue move GENRE up
out=$(printf 'wrong\n' | "$velta" catalogue move GENRE up --password-stdin --work "$work" --app "$app" 2>&1)
[ $? -eq 1 ] && grep -qF "that is not the catalogue password; nothing was changed" <<<"$out" || {
    echo "FAILED: a wrong password: $out"; failed=1; }
printf 'SECRET\n' | "$velta" catalogue move GENRE up --password-stdin --work "$work" --app "$app" || {
    echo "FAILED: the password"; failed=1; }
holds catalogue $'GENRE.DB\tGenres of every kind\nALBUM.DB\tAlbums, every one of'
# velta import --catalogue asks for it too, before it makes a table.
step 2 "velta import: a catalogue password is set" \
    import "$fixtures/ARTIST.csv" --name PAINTERS --catalogue
[ ! -e "$work/PAINTERS.DB" ] || { echo "FAILED: a table made without the password"; failed=1; }
out=$(printf 'SECRET\n' | "$velta" import "$fixtures/ARTIST.csv" --name PAINTERS --catalogue \
    --password-stdin --work "$work" --app "$app" 2>&1)
grep -qF "VLTTBLS.DB: 1 table catalogued; VLTLINKS.DB: 3 pairs" <<<"$out" || {
    echo "FAILED: velta import --catalogue with the password: $out"; failed=1; }
"$bin/check_working_tables" --links-complete "$work" || { echo "FAILED after the import"; failed=1; }
printf 'SECRET\n' | "$velta" catalogue remove PAINTERS --password-stdin --work "$work" --app "$app" || {
    echo "FAILED: the password"; failed=1; }
holds catalogue $'GENRE.DB\tGenres of every kind\nALBUM.DB\tAlbums, every one of'

# Another user holds the catalogue: the move waits, then says so and changes nothing.
rm "$app/velta.settings"
mkfifo "$tmp/holder"
sqlite3 "$work/VLTTBLS.DB" <"$tmp/holder" >/dev/null 2>&1 &
holder=$!
exec 3>"$tmp/holder"
# The holder waits out the probe below, which takes the lock for a moment while it looks.
printf '.timeout 10000\nBEGIN IMMEDIATE;\n' >&3
for tries in $(seq 200) never; do
    sqlite3 "$work/VLTTBLS.DB" "BEGIN IMMEDIATE; ROLLBACK;" 2>/dev/null || break
    sleep 0.05
done
[ "$tries" != never ] || { echo "FAILED: the catalogue was never locked"; failed=1; }
step 1 "Table Locked: Unable to change :WORK:VLTTBLS.DB: another user is changing it." \
    catalogue move GENRE down
exec 3>&- # the end of its input ends the holder, and its transaction
wait "$holder"
holds catalogue $'GENRE.DB\tGenres of every kind\nALBUM.DB\tAlbums, every one of'

# A catalogue that cannot be read is said to be so, and is never taken for an empty one.
head -c 2048 "$work/VLTTBLS.DB" >"$tmp/cut" && mv "$tmp/cut" "$work/VLTTBLS.DB"
for command in "catalogue list" "catalogue add ARTIST" "link ALBUM GENRE --on Title=Name"; do
    out=$("$velta" $command --work "$work" 2>&1)
    [ $? -eq 1 ] && grep -qE ":WORK:VLTTBLS.DB (cannot be read|is there but does not open)" <<<"$out" || {
        echo "FAILED: velta $command on a damaged catalogue: $out"; failed=1; }
done
holds :WORK:VLTLINKS.DB 'row "ALBUM.DB" "GENRE.DB" "2"'
exit $failed
