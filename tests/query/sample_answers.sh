#!/usr/bin/env bash
# The answers the main form's Query gives on the sample data, compared with the same
# questions asked in SQL of the same files through the sqlite3 shell.
#   sample_answers.sh VELTA APPDIR SCRIPT.vsc
# SCRIPT is the scripted session whose reports are checked; SCRIPT.sql beside it holds
# one question per report, in their order: the report's header line, then the SQL (the
# sample's tables by their names in lower case: album.data, artist.data, ...), then a
# blank line. Numbers that the answer calculates keep 15 significant digits:
# printf('%.15g', ...) gives them.
set -euo pipefail
velta=$1 app=$2 script=$3
questions=${script%.vsc}.sql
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

# Each question: its header in expectedN, its SQL in questionN.
awk -v dir="$tmp" '
    /^header / { n++; print > (dir "/expected" n); next }
    /^$/ { next }
    { print > (dir "/question" n) }
' "$questions"

# Rows as the transcript prints them: each value in double quotes, \ and " escaped. The
# tables the question names are attached (SQLite attaches ten at most).
sql() {
    local attach="" table name
    for table in "$tmp/work"/*.DB; do
        name=$(basename "$table" .DB | tr '[:upper:]' '[:lower:]')
        case "$1" in *"$name.data"*) attach+="ATTACH '$(basename "$table")' AS $name; " ;; esac
    done
    (cd "$tmp/work" && sqlite3 -batch -noheader -separator $'\x1f' :memory: "$attach $1") | awk -F'\x1f' '{
        line = "row"
        for (i = 1; i <= NF; i++) {
            v = $i; gsub(/\\/, "\\\\", v); gsub(/"/, "\\\"", v)
            line = line " \"" v "\""
        }
        print line
    }'
}

failed=0
count=$(ls "$tmp"/question* | wc -l)
for n in $(seq "$count"); do
    sql "$(cat "$tmp/question$n")" >>"$tmp/expected$n"
    if [ ! -f "$tmp/report$n" ]; then
        echo "report $n was not shown"; failed=1; continue
    fi
    if [ "$(grep -c '^row' "$tmp/expected$n")" -eq 0 ]; then
        echo "query $n finds nothing in SQL: the check would prove nothing"; failed=1
    fi
    diff -u "$tmp/expected$n" "$tmp/report$n" || failed=1
done
[ ! -f "$tmp/report$((count + 1))" ] || { echo "more reports than questions"; failed=1; }
exit $failed
