#!/usr/bin/env bash
# The command line on a server's working database (in the cluster pg_cluster.sh started):
# velta sample and velta import write there, the same questions get the same answers as
# on a directory, a bad location is refused, and velta sample killed in the middle leaves
# the schema as it was or whole.
#   server_cli.sh VELTA   (with VELTA_PG_URI set)
set -uo pipefail
velta=$1
[ -n "${VELTA_PG_URI:-}" ] || { echo "no server: run under tests/support/pg_cluster.sh"; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
server="$VELTA_PG_URI&schema=office"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

"$velta" sample dir >/dev/null || fail "velta sample on a directory"
"$velta" sample "$server" >sample.out || fail "velta sample on the server"
grep -q "^TRACK.DB: 3503 rows" sample.out || fail "the sample's report: $(cat sample.out)"

# The same questions of both: joins, patterns, sounds alike, comparisons, dates, summaries.
questions=(
'ALBUM.DB | AlbumId | Title | ArtistId |
         | check | check | _a |
ARTIST.DB | ArtistId | Name |
          | _a | check AC/DC |'
'TRACK.DB | Name | Milliseconds | UnitPrice |
         | check ..love.. | check > 360000 | check |'
'ARTIST.DB | Name |
          | check like Metalica |'
'INVOICE.DB | BillingCountry | Total | InvoiceDate |
           | check | calc sum all | >= 2024-06-01 |'
'TRACK.DB | AlbumId | GenreId | Composer |
         | check _a | check | blank |
ALBUM.DB | AlbumId | Title |
         | _a | check A@.. |'
)
for i in "${!questions[@]}"; do
    printf 'Query\n%s\nEndQuery\n' "${questions[$i]}" >"q$i.qbe"
    "$velta" qbe "q$i.qbe" --work dir --priv priv1 >"dir$i.csv" || fail "question $i on the directory"
    "$velta" qbe "q$i.qbe" --work "$server" --priv priv2 >"server$i.csv" ||
        fail "question $i on the server"
    [ -s "dir$i.csv" ] && [ "$(wc -l <"dir$i.csv")" -gt 1 ] || fail "question $i has no answer"
    cmp -s "dir$i.csv" "server$i.csv" || { fail "question $i answered otherwise:"; diff "dir$i.csv" "server$i.csv" | head; }
done

# velta copy both ways: the sample's directory onto the server and back into a new
# directory, every table with the catalogue, links and joins; the same answers, and a
# table there already is refused unless --replace.
"$velta" copy --from dir --work "$VELTA_PG_URI&schema=copied" >copy.out || fail "velta copy onto the server"
grep -qx "TRACK.DB: 3503 rows" copy.out && grep -q "^14 tables copied from" copy.out ||
    fail "velta copy said $(cat copy.out)"
"$velta" copy --from dir --work "$VELTA_PG_URI&schema=copied" >/dev/null 2>err
[ $? -eq 1 ] && grep -q "ALBUM.DB is already in .*; --replace replaces it" err || fail "a second copy: $(cat err)"
"$velta" copy --from dir --work "$VELTA_PG_URI&schema=copied" --replace >/dev/null || fail "velta copy --replace"
mkdir back
"$velta" copy --from "$VELTA_PG_URI&schema=copied" --work back >/dev/null || fail "velta copy into a directory"
for i in "${!questions[@]}"; do
    "$velta" qbe "q$i.qbe" --work "$VELTA_PG_URI&schema=copied" --priv priv2 >copied$i.csv &&
        cmp -s "dir$i.csv" "copied$i.csv" || fail "question $i on the copy on the server"
    "$velta" qbe "q$i.qbe" --work back --priv priv1 >back$i.csv && cmp -s "dir$i.csv" "back$i.csv" ||
        fail "question $i on the copy back"
done
[ "$("$velta" catalogue list --work back)" = "$("$velta" catalogue list --work dir)" ] ||
    fail "the catalogue copied back"

# Selections stored in the working set, from two users: saved, listed with their owners,
# a second save of a name a new version beside the first, each version shown and run
# (velta qbe --selection NAME when no such file exists), removed. On the server and on a
# directory alike.
printf '{"format": "velta-selection", "version": 1, "rows": [{"table": "ARTIST.DB", "field": "Name", "filter": "AC/DC"}]}\n' >acdc.vsel
printf '{"format": "velta-selection", "version": 1, "rows": [{"table": "ARTIST.DB", "field": "Name", "filter": "Aerosmith"}]}\n' >aero.vsel
for set in "$server" dir; do
    [ "$(USER=alice "$velta" selection save bands acdc.vsel --work "$set")" = "bands: version 1 saved" ] ||
        fail "alice's save on $set"
    [ "$(USER=bob "$velta" selection save bands aero.vsel --work "$set")" = "bands: version 2 saved" ] ||
        fail "bob's save on $set"
    "$velta" selection list --work "$set" | grep -q "^bands	bob	[0-9-]* [0-9:]*	version 2$" ||
        fail "the list on $set: $("$velta" selection list --work "$set")"
    [ "$("$velta" selection versions bands --work "$set" | cut -f1,2 | tr '\t' ' ' | tr '\n' ,)" = "version 2 bob,version 1 alice," ] ||
        fail "the versions on $set"
    "$velta" selection show bands --version 1 --work "$set" | cmp -s - acdc.vsel || fail "version 1 on $set"
    [ "$("$velta" qbe --selection bands --work "$set" --priv priv2 | tr -d '\r')" = "$(printf 'Name\nAerosmith')" ] ||
        fail "the stored selection run on $set"
    [ "$("$velta" selection remove bands --work "$set")" = "bands: 2 versions removed" ] || fail "remove on $set"
    "$velta" qbe --selection bands --work "$set" --priv priv2 >/dev/null 2>err
    [ $? -eq 1 ] && grep -q "nor a selection of that name" err || fail "a removed selection ran on $set"
done

# velta import: a table there already is refused, --replace replaces it.
printf 'Id,Name\n1,pen\n2,ink\n' >Stock.csv
"$velta" import Stock.csv --work "$server" >/dev/null || fail "import"
"$velta" import Stock.csv --work "$server" >/dev/null 2>err
[ $? -eq 1 ] && grep -q "already there" err || fail "a second import: $(cat err)"
printf 'Id,Name\n3,nib\n' >Stock.csv
"$velta" import Stock.csv --replace --work "$server" >/dev/null || fail "import --replace"
printf 'Query\nSTOCK.DB | Id | Name |\n | check | check |\nEndQuery\n' >stock.qbe
[ "$("$velta" qbe stock.qbe --work "$server" --priv priv2 | tr -d '\r')" = "$(printf 'Id,Name\n3,nib')" ] ||
    fail "the replaced table"

# Without --work, the work setting of the settings file names the working database: a
# server, or a directory taken from the settings file's own directory.
mkdir -p config/velta
printf 'work = %s\n' "$server" >config/velta/velta.settings
[ "$("$velta" qbe stock.qbe --priv priv2 | tr -d '\r')" = "$(printf 'Id,Name\n3,nib')" ] ||
    fail "the server that the work setting names"
printf 'work = ../../dir\n' >config/velta/velta.settings
"$velta" qbe q0.qbe --priv priv1 >setting0.csv && cmp -s dir0.csv setting0.csv ||
    fail "the directory that the work setting names"
rm config/velta/velta.settings

# The same database as a libpq keyword string, as --work and as the work setting.
keywords="host=$VELTA_PG_DIR user=postgres dbname=postgres schema=office"
[ "$("$velta" qbe stock.qbe --work "$keywords" --priv priv2 | tr -d '\r')" = "$(printf 'Id,Name\n3,nib')" ] ||
    fail "the keyword string"
printf 'work = %s\n' "$keywords" >config/velta/velta.settings
[ "$("$velta" qbe stock.qbe --priv priv2 | tr -d '\r')" = "$(printf 'Id,Name\n3,nib')" ] ||
    fail "the keyword string of the work setting"
rm config/velta/velta.settings

# A schema is made on purpose: a mistyped one is refused by every command that only
# reads or edits, and made by velta setup.
for command in "catalogue list" "qbe stock.qbe --priv priv2" "link A B --on X=Y"; do
    # shellcheck disable=SC2086
    "$velta" $command --work "$VELTA_PG_URI&schema=typo" >/dev/null 2>err
    status=$?
    name=${command%% *}
    [ "$name" = catalogue ] && name="catalogue list"
    [ $status -eq 1 ] && [ "$(cat err)" = "velta $name: schema typo does not exist in database postgres" ] ||
        fail "velta $command on a missing schema: status $status, $(cat err)"
done
[ "$(psql -X -At "$VELTA_PG_URI" -c "SELECT count(*) FROM pg_namespace WHERE nspname = 'typo'")" = 0 ] ||
    fail "a missing schema was made"
"$velta" setup --work "$VELTA_PG_URI&schema=typo" >out || fail "velta setup"
[ "$(cat out)" = "schema typo: ready" ] || fail "velta setup said $(cat out)"
"$velta" catalogue list --work "$VELTA_PG_URI&schema=typo" >out 2>err
[ $? -eq 0 ] && [ ! -s out ] && grep -q "has no catalogue (VLTTBLS.DB) yet: velta import" err ||
    fail "the catalogue of a new schema: $(cat out err)"
"$velta" setup --work made/here >/dev/null && [ -d made/here ] || fail "velta setup of a directory"

# A user who may read the schema but not make the sound-alike function in it: "like"
# is answered as before, here instead of in the server.
"$velta" sample "$VELTA_PG_URI&schema=plain" >/dev/null || fail "velta sample into plain"
psql -X -q "$VELTA_PG_URI" -c "CREATE ROLE reader LOGIN" \
    -c "GRANT USAGE ON SCHEMA plain TO reader" \
    -c "GRANT SELECT ON ALL TABLES IN SCHEMA plain TO reader" || fail "the reader's role"
"$velta" qbe q2.qbe --work "${VELTA_PG_URI/postgres@/reader@}&schema=plain" --priv priv3 \
    >reader2.csv && cmp -s dir2.csv reader2.csv || fail "like for a user who can't make functions"
[ "$(psql -X -At "$VELTA_PG_URI" -c "SELECT to_regprocedure('plain.velta_soundex(text)')")" = "" ] ||
    fail "the reader made a function"

# A location that can't be read, or no server there: refused, exit status 1.
for bad in "postgresql://h/d?bogus=1" "postgresql://nobody@/none?host=$tmp/nothing"; do
    "$velta" qbe stock.qbe --work "$bad" --priv priv2 >/dev/null 2>err
    status=$?
    [ $status -eq 1 ] && [ -s err ] || fail "--work $bad: status $status, $(cat err)"
done

# libpq is loaded only when a server is reached; where it can't be, the server is refused
# with the reason, and a working directory needs no libpq at all. (The sanitizer build
# loads libpq at start.)
# grep reads all of ldd's lines: stopping at the first, it could end ldd with SIGPIPE.
if ! ldd "$velta" | grep libpq >/dev/null; then
    mkdir -p broken-libpq && echo "not a library" >broken-libpq/libpq.so.5
    LD_LIBRARY_PATH=$PWD/broken-libpq "$velta" qbe stock.qbe --work "$VELTA_PG_URI" --priv priv2 >/dev/null 2>err
    status=$?
    [ $status -eq 1 ] && grep -q "libpq.so.5 can't be loaded" err || fail "without libpq: status $status, $(cat err)"
    LD_LIBRARY_PATH=$PWD/broken-libpq "$velta" qbe q2.qbe --work dir --priv priv1 >nolibpq.csv 2>err &&
        cmp -s dir2.csv nolibpq.csv || fail "a working directory without libpq: $(cat err)"
fi



# velta sample killed at moments through its run: the schema has all of it or none.
for delay in 0.5 1.0 1.5 2.0 2.5; do
    target="$VELTA_PG_URI&schema=killed"
    "$velta" sample "$target" >/dev/null 2>&1 &
    pid=$!
    sleep "$delay"
    kill -KILL "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    tables=$(psql -X -At "$VELTA_PG_URI" -c "SELECT count(*) FROM killed._velta_tables" 2>/dev/null || echo 0)
    [ "$tables" = 0 ] || [ "$tables" = 14 ] || fail "killed after ${delay}s: $tables tables"
    if [ "$tables" = 14 ]; then
        rows=$(psql -X -At "$VELTA_PG_URI" -c 'SELECT count(*) FROM killed."TRACK"')
        [ "$rows" = 3503 ] || fail "killed after ${delay}s: $rows tracks"
    fi
done
exit $failed
