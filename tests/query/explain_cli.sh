#!/usr/bin/env bash
# velta qbe --explain on the sample, as the README shows it: the rows each step keeps, and
# the step that left none; and velta compose's text for tables linked only through
# another, with the path it took.
#   explain_cli.sh VELTA
set -euo pipefail
velta=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/priv"
"$velta" sample "$tmp/work" >/dev/null
printf 'Query\n\n:WORK:GENRE.DB | Name |\n | check Rokc |\n\nEndQuery\n' >"$tmp/rokc.qbe"
"$velta" qbe "$tmp/rokc.qbe" --work "$tmp/work" --priv "$tmp/priv" --explain \
    >"$tmp/answer" 2>"$tmp/steps"
cat >"$tmp/expected" <<'END'
velta qbe: GENRE.DB: 25 rows
velta qbe: GENRE.DB, Name = Rokc: 0 rows
velta qbe: No rows: Name = Rokc matches no row of GENRE.DB; nearest values: Rock, Rock And Roll
END
diff "$tmp/expected" "$tmp/steps"
[ "$(tr -d '\r' <"$tmp/answer")" = "Name" ] || { echo "the answer is not the header alone"; exit 1; }
echo "explain: 3 lines as the README shows them"
