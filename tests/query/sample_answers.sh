#!/usr/bin/env bash
# The answers the main form's Query gives on the sample data, compared with the same
# questions asked in SQL of the same files through the sqlite3 shell.
#   sample_answers.sh VELTA APPDIR SCRIPT.vsc
# SCRIPT is the scripted session whose reports are checked (cases/query_sample.vsc).
set -euo pipefail
velta=$1 app=$2 script=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/priv"
"$velta" sample "$tmp/work" >/dev/null
"$velta" --headless --script "$script" --work "$tmp/work" --priv "$tmp/priv" --app "$app" \
    >"$tmp/transcript"

# The header and rows of each report, one file per report.
awk -v dir="$tmp" '
    /^report / { n++; file = dir "/report" n; printf "" > file; state = 1; next }
    state == 1 && /^header / { print > file; state = 2; next }
    state == 2 && /^row / { print > file; next }
    { state = 0 }
' "$tmp/transcript"

# Rows as the transcript prints them: each value in double quotes, \ and " escaped.
sql() {
    (cd "$tmp/work" && sqlite3 -batch -noheader -separator $'\x1f' ALBUM.DB "$1") | awk -F'\x1f' '{
        line = "row"
        for (i = 1; i <= NF; i++) {
            v = $i; gsub(/\\/, "\\\\", v); gsub(/"/, "\\\"", v)
            line = line " \"" v "\""
        }
        print line
    }'
}
attach="ATTACH 'ARTIST.DB' AS artist; ATTACH 'TRACK.DB' AS track;"

{
    echo 'header "Title" "Name"'
    sql "$attach
        SELECT DISTINCT al.Title, ar.Name
        FROM main.data al JOIN artist.data ar ON ar.ArtistId = al.ArtistId
        WHERE ar.Name = 'AC/DC'
        ORDER BY 1, 2;"
} >"$tmp/expected1"
{
    echo 'header "Title" "Name" "Name_1" "Milliseconds"'
    sql "$attach
        SELECT DISTINCT al.Title, ar.Name, t.Name, t.Milliseconds
        FROM main.data al JOIN artist.data ar ON ar.ArtistId = al.ArtistId
            JOIN track.data t ON t.AlbumId = al.AlbumId
        WHERE ar.Name = 'AC/DC' AND t.Milliseconds > 360000
        ORDER BY 1, 2, 3, 4;"
} >"$tmp/expected2"

failed=0
for n in 1 2; do
    if [ ! -f "$tmp/report$n" ]; then
        echo "report $n was not shown"; failed=1; continue
    fi
    if [ "$(grep -c '^row' "$tmp/expected$n")" -eq 0 ]; then
        echo "query $n finds nothing in SQL: the check would prove nothing"; failed=1
    fi
    diff -u "$tmp/expected$n" "$tmp/report$n" || failed=1
done
exit $failed
