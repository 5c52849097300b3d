#!/usr/bin/env bash
# velta qbe --format pdf: the report of a 30-column answer with texts of up to 71
# characters printed without a display. The text of the pages (pdftotext, in the order
# they are drawn) holds every value whole, nothing ends in an ellipsis, and a number
# column shows every value with the column's decimals; the same from --selection and to
# standard output; a refused query or a file that can't be written leaves no file.
#   qbe_pdf.sh VELTA
set -euo pipefail
velta=$1
command -v pdftotext >/dev/null || { echo "pdftotext is missing: tools/install-deps.sh test" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
failed=0
fail() { echo "qbe_pdf: $*" >&2; failed=1; }

# Thirty columns: Id, an amount, 28 texts of words, the first ten long (up to 71 characters).
awk 'BEGIN {
    split("alpha bravo charlie delta echo foxtrot golf hotel india juliet kilo lima", w, " ")
    split("53724.01 84978.8 0 12.5 7 3.25 1000.1 0.05", amounts, " ")
    printf "Id,Amount"
    for (c = 3; c <= 30; c++) printf ",Text%02d", c
    printf "\n"
    for (r = 1; r <= 40; r++) {
        printf "%d,%s", r, amounts[(r - 1) % 8 + 1]
        for (c = 3; c <= 30; c++) {
            limit = c <= 12 ? 20 + (r * 7 + c) % 52 : 8
            text = ""
            for (k = r + c; length(text) < limit; k++) text = text (text == "" ? "" : " ") w[k % 12 + 1]
            printf ",%s", substr(text, 1, limit)
        }
        printf "\n"
    }
}' | sed 's/ ,/,/g; s/ $//' >"$tmp/WIDE.csv"
mkdir -p "$tmp/work" "$tmp/priv"
"$velta" import "$tmp/WIDE.csv" --work "$tmp/work" --catalogue >/dev/null

header="WIDE.DB | Id | Amount"
checks="        | check | check"
for c in $(seq -w 3 30); do header="$header | Text$c"; checks="$checks | check"; done
printf 'Query\n\n%s |\n%s |\n\nEndQuery\n' "$header" "$checks" >"$tmp/wide.qbe"

# The words of the pages in the order they are drawn, one blank between any two.
pdf_words() { pdftotext -raw "$1" - | tr '\n\f' '  ' | tr -s ' '; }

# Every text of the CSV stands whole, every amount with two decimals.
check_values() {
    local pdf=$1 words
    head -c 5 "$pdf" | grep -q '%PDF-' || { fail "$pdf is no PDF"; return; }
    words=" $(pdf_words "$pdf") "
    grep -q "…" <<<"$words" && fail "$pdf: a value ends in an ellipsis"
    while IFS= read -r value; do
        grep -qF -- " $value " <<<"$words" || fail "$pdf: not whole on any page: $value"
    done < <(tail -n +2 "$tmp/WIDE.csv" | cut -d, -f3- | tr ',' '\n' | sort -u)
    for amount in 53724.01 84978.80 0.00 12.50 7.00 3.25 1000.10 0.05; do
        grep -qF -- " $amount " <<<"$words" || fail "$pdf: the amount $amount is not shown so"
    done
    for bare in 84978.8 12.5 1000.1; do
        grep -qF -- " $bare " <<<"$words" && fail "$pdf: the amount $bare lacks its decimals"
    done
    return 0
}

"$velta" qbe "$tmp/wide.qbe" --work "$tmp/work" --priv "$tmp/priv" --format pdf -o "$tmp/wide.pdf" \
    || fail "qbe --format pdf exited with $?"
check_values "$tmp/wide.pdf"
pages=$(pdfinfo "$tmp/wide.pdf" | awk '/^Pages:/ { print $2 }')
[ "$pages" -gt 1 ] || fail "30 columns on $pages page"

# The query a selection file's rows compose, and standard output.
{
    printf '{"format": "velta-selection", "version": 1, "rows": [\n'
    printf '{"table": "WIDE.DB", "field": "Id"}, {"table": "WIDE.DB", "field": "Amount"}'
    for c in $(seq -w 3 30); do printf ', {"table": "WIDE.DB", "field": "Text%s"}' "$c"; done
    printf ']}\n'
} >"$tmp/wide.vsel"
"$velta" qbe --selection "$tmp/wide.vsel" --work "$tmp/work" --priv "$tmp/priv" --format pdf \
    >"$tmp/selection.pdf" || fail "qbe --selection --format pdf exited with $?"
check_values "$tmp/selection.pdf"
# The rows' pages alike; the About block that ends each says when its query ran.
rows_words() { pdf_words "$1" | sed 's/ About this answer .*//'; }
[ "$(rows_words "$tmp/selection.pdf")" = "$(rows_words "$tmp/wide.pdf")" ] \
    || fail "the selection's pages differ from the query text's"
pdf_words "$tmp/wide.pdf" | grep -q "About this answer .* Rows 40 $" \
    || fail "the PDF does not end with the About block"

# Whole or not at all: a refused query and a file that can't be written leave nothing.
printf 'Query\n\nWIDE.DB | Nope |\n | check |\n\nEndQuery\n' >"$tmp/bad.qbe"
if "$velta" qbe "$tmp/bad.qbe" --work "$tmp/work" --priv "$tmp/priv" --format pdf \
    -o "$tmp/bad.pdf" 2>"$tmp/err"; then
    fail "a refused query printed"
fi
[ -e "$tmp/bad.pdf" ] && fail "a refused query left a file"
mkdir "$tmp/locked" && chmod 500 "$tmp/locked"
if [ "$(id -u)" != 0 ]; then
    "$velta" qbe "$tmp/wide.qbe" --work "$tmp/work" --priv "$tmp/priv" --format pdf \
        -o "$tmp/locked/wide.pdf" 2>"$tmp/err" && fail "a PDF in a folder that can't be written"
    grep -q "^velta qbe: " "$tmp/err" || fail "no reason for a PDF that can't be written"
fi
[ -z "$(ls -A "$tmp/locked")" ] || fail "a PDF that can't be written left a file"
exit $failed
