#!/usr/bin/env bash
# From another program's SQLite database to answers: a database whose foreign keys join a
# field of numbers and a text among them and pairs of fields, whose composite key is blank
# in every row, and whose long table names are cut alike, imported whole with --catalogue
# and queried across its keys through the main form; the answers are those the sqlite3
# shell gives to the same questions in SQL. Two of its tables imported alone with --table
# keep their names, and the query text composed over the whole import answers the same
# over them.
#   database_to_query.sh VELTA APPDIR
set -uo pipefail
velta=$1 app=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/part" "$tmp/priv"
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
cd "$tmp" || exit 1
failed=0
fail() { echo "FAILED: $*"; failed=1; }

sqlite3 geo.sqlite <<'SQL'
CREATE TABLE ellipsoid(code INTEGER_OR_TEXT PRIMARY KEY, name TEXT NOT NULL);
INSERT INTO ellipsoid VALUES (7030, 'WGS 84'), (7019, 'GRS 1980'), (7022, 'International 1924'),
    ('Sphere_X', 'Sphere');
CREATE TABLE geodetic_datum(auth_name TEXT, code INTEGER, name TEXT,
    ellipsoid_code INTEGER REFERENCES ellipsoid(code), PRIMARY KEY(auth_name, code));
INSERT INTO geodetic_datum VALUES ('EPSG', 6326, 'World Geodetic System 1984', 7030),
    ('EPSG', 6269, 'North American Datum 1983', 7019), ('EPSG', 6230, 'European Datum 1950', 7022),
    ('ESRI', 6326, 'WGS84 as ESRI has it', 7030);
CREATE TABLE geodetic_crs(auth_name TEXT, code INTEGER, name TEXT, datum_auth_name TEXT,
    datum_code INTEGER, PRIMARY KEY(auth_name, code),
    FOREIGN KEY(datum_auth_name, datum_code) REFERENCES geodetic_datum(auth_name, code));
INSERT INTO geodetic_crs VALUES ('EPSG', 4326, 'WGS 84', 'EPSG', 6326),
    ('EPSG', 4269, 'NAD83', 'EPSG', 6269), ('EPSG', 4230, 'ED50', 'EPSG', 6230),
    ('ESRI', 104000, 'GCS WGS84', 'ESRI', 6326);
CREATE TABLE usage(auth_name TEXT, code TEXT, object_auth_name TEXT, object_code INTEGER,
    scope TEXT, PRIMARY KEY(auth_name, code),
    FOREIGN KEY(object_auth_name, object_code) REFERENCES geodetic_crs(auth_name, code));
INSERT INTO usage VALUES (NULL, NULL, 'EPSG', 4326, 'Horizontal component of 3D system'),
    (NULL, NULL, 'EPSG', 4269, 'Geodesy'), (NULL, NULL, 'EPSG', 4230, 'Geodesy'),
    (NULL, NULL, 'ESRI', 104000, 'Not known');
SQL

"$velta" import geo.sqlite --work work --catalogue >import.out || {
    echo "FAILED: velta import"; cat import.out; exit 1; }
expected_import='ELLIPSOI.DB: 4 rows from geo.sqlite, table ellipsoid; code A8* (text: "Sphere_X" is no number), name A18
GEODETV1.DB: 4 rows from geo.sqlite, table geodetic_datum; auth_name A4*, code I*, name A26, ellipsoid_code A8 (as ellipsoid.code, which a foreign key joins it to)
GEODETYJ.DB: 4 rows from geo.sqlite, table geodetic_crs; auth_name A4*, code I*, name A9, datum_auth_name A4, datum_code I
USAGE.DB: 4 rows from geo.sqlite, table usage; auth_name A1 (no key: 4 rows repeat the key auth_name, code, with blanks in it, which SQLite allows and a Velta key does not), code A1, object_auth_name A4, object_code I, scope A33
VLTTBLS.DB: 4 tables catalogued; VLTLINKS.DB: 6 pairs; VLTJOINS.DB: 5 field pairs from foreign keys'
[ "$(cat import.out)" = "$expected_import" ] || { echo "FAILED: velta import said:"; cat import.out; failed=1; }

# The answer of a session's Query, as lines of values separated by "|", into answer.
form_answer() {
    "$velta" --headless --script "$1" --work "$2" --priv priv --app "$app" >transcript 2>err || {
        echo "FAILED: the session $1:"; cat transcript err; exit 1; }
    awk '/^report / { on = 1; next } on && /^header / { next } on && /^row / { print; next }
        { on = 0 }' transcript | sed 's/^row "//; s/"$//; s/" "/|/g' >answer
}
# The rows of an SQL question of the database, into expected; the check proves nothing
# without any.
sql_answer() {
    sqlite3 -batch -noheader geo.sqlite "$1" >expected
    [ -s expected ] || fail "SQL finds nothing for: $1"
}
same() {
    sql_answer "$2"
    form_answer "$3" "$4"
    diff -u --label SQL --label velta expected answer || fail "the answers to $1 differ"
}

# The datums and systems of two ellipsoids: across the foreign key from a field of whole
# numbers to one that holds a text too, and across a foreign key of two fields.
cat >ellipsoids.vsc <<'VSC'
open VELTA
choose AT_TableDescription ellipsoid
select AS_SourceList 2
push IncludeAddBtn
row VELTASRC 1
type AI_FldFilter "WGS 84 or GRS 1980"
choose AT_TableDescription geodetic_datum
select AS_SourceList 3
push IncludeAddBtn
choose AT_TableDescription geodetic_crs
select AS_SourceList 3
push IncludeAddBtn
push AQ_QueryButton
VSC
same "the ellipsoids' systems" "SELECT DISTINCT e.name, d.name, c.name FROM ellipsoid e
    JOIN geodetic_datum d ON d.ellipsoid_code = e.code
    JOIN geodetic_crs c ON c.datum_auth_name = d.auth_name AND c.datum_code = d.code
    WHERE e.name IN ('WGS 84', 'GRS 1980') ORDER BY 1, 2, 3" ellipsoids.vsc work

# The systems used in geodesy: from the table whose key is blank.
cat >usage.vsc <<'VSC'
open VELTA
choose AT_TableDescription usage
select AS_SourceList 5
push IncludeAddBtn
row VELTASRC 1
type AI_FldFilter "Geodesy"
choose AT_TableDescription geodetic_crs
select AS_SourceList 3
push IncludeAddBtn
push AQ_QueryButton
VSC
same "the systems of a use" "SELECT DISTINCT u.scope, c.name FROM usage u
    JOIN geodetic_crs c ON c.auth_name = u.object_auth_name AND c.code = u.object_code
    WHERE u.scope = 'Geodesy' ORDER BY 1, 2" usage.vsc work

# Two of the tables alone: the names of the whole import, and the query text composed over
# it answers the same over them.
"$velta" import geo.sqlite --table geodetic_crs --table geodetic_datum --work part \
    --catalogue >part.out || { echo "FAILED: velta import --table"; cat part.out; exit 1; }
[ "$(grep -v '^VLTTBLS' part.out | sort)" = "$(grep '^GEODET' import.out | sort)" ] || {
    echo "FAILED: velta import --table said:"; cat part.out; failed=1; }
cat >datums.vsc <<'VSC'
open VELTA
choose AT_TableDescription geodetic_crs
select AS_SourceList 3
push IncludeAddBtn
choose AT_TableDescription geodetic_datum
select AS_SourceList 3
push IncludeAddBtn
push AQ_QueryButton
VSC
datums="SELECT DISTINCT c.name, d.name FROM geodetic_crs c
    JOIN geodetic_datum d ON c.datum_auth_name = d.auth_name AND c.datum_code = d.code
    ORDER BY 1, 2"
same "the systems' datums" "$datums" datums.vsc work
"$velta" compose --work work --priv priv >datums.qbe || fail "velta compose"
"$velta" qbe datums.qbe --work part --priv priv >part.csv || fail "velta qbe over the part"
sql_answer "$datums"
tail -n +2 part.csv | tr -d '\r' | tr , '|' >answer
diff -u --label SQL --label "velta qbe" expected answer || fail "the part's answer differs"
same "the systems' datums in the part" "$datums" datums.vsc part
exit $failed
