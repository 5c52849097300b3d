#!/usr/bin/env bash
# The rows the assistant says a filter keeps, compared with the same count in SQL of the
# same files through the sqlite3 shell.
#   assist_counts.sh VELTA APPDIR SCRIPT.vsc
# SCRIPT.sql beside the script holds one SELECT a line, one for each "keeps K of T rows"
# the transcript shows, in their order, counting the rows it keeps (the sample's tables
# by their names in lower case: track.data, invoice.data, ...); T is checked as the
# count of all rows of the table the SELECT reads.
set -euo pipefail
velta=$1 app=$2 script=$3
questions=${script%.vsc}.sql
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/priv"
"$velta" sample "$tmp/work" >/dev/null
"$velta" --headless --script "$script" --work "$tmp/work" --priv "$tmp/priv" --app "$app" \
    >"$tmp/transcript"
grep -o 'keeps [0-9,]* of [0-9,]* rows' "$tmp/transcript" | tr -d , \
    | awk '{ print $2 "|" $4 }' >"$tmp/shown"

count() {
    local attach="" table name first
    first=$(grep -o '[a-z]*\.data' <<<"$1" | head -1)
    for table in "$tmp/work"/*.DB; do
        name=$(basename "$table" .DB | tr '[:upper:]' '[:lower:]')
        case "$1" in *"$name.data"*) attach+="ATTACH '$(basename "$table")' AS $name; " ;; esac
    done
    (cd "$tmp/work" && sqlite3 -batch -noheader :memory: \
        "$attach SELECT ($1), (SELECT count(*) FROM $first);")
}
: >"$tmp/expected"
while IFS= read -r question; do
    [ -n "$question" ] || continue
    count "${question%;}" >>"$tmp/expected"
done <"$questions"
if ! diff "$tmp/expected" "$tmp/shown"; then
    echo "the assistant's counts (right) differ from SQL's (left)"
    exit 1
fi
echo "$(wc -l <"$tmp/shown") counts match SQL"
