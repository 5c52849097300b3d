#!/usr/bin/env bash
# The sample's Invoice table, all fields, through the query report to PDF: every
# invoice date and every country reads whole in the text of the pages, nothing ends
# in an ellipsis, and the pages are turned. With OUT_DIR the first pages are also
# rendered to PNG there (pdftoppm) for people to look at.
#   invoice_pdf.sh VELTA REPORT_PDF APP_DIR [OUT_DIR]
set -euo pipefail
velta=$1 report_pdf=$2 app=$3 out=${4:-}
command -v pdftotext >/dev/null || { echo "pdftotext is missing: tools/install-deps.sh test" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$velta" sample "$tmp/work" >/dev/null
"$report_pdf" "$tmp/work" "$app" INVOICE.DB "$tmp/invoice.pdf"

pdftotext -layout "$tmp/invoice.pdf" "$tmp/invoice.txt"
(cd "$tmp/work" && sqlite3 -batch -noheader INVOICE.DB \
    "SELECT DISTINCT InvoiceDate FROM data; SELECT DISTINCT BillingCountry FROM data;") \
    >"$tmp/wanted"
missing=0
while IFS= read -r value; do
    grep -qF -- "$value" "$tmp/invoice.txt" || { echo "not on any page: $value" >&2; missing=1; }
done <"$tmp/wanted"
if grep -q "…" "$tmp/invoice.txt"; then
    echo "cut with an ellipsis:" >&2
    grep "…" "$tmp/invoice.txt" | head -5 >&2
    missing=1
fi
size=$(pdfinfo "$tmp/invoice.pdf" | awk '/^Page size/ { print $3, $5 }')
read -r width height <<<"$size"
awk -v w="$width" -v h="$height" 'BEGIN { exit !(w > h) }' \
    || { echo "the pages are not turned: $size" >&2; missing=1; }

if [ -n "$out" ]; then
    mkdir -p "$out"
    pdftoppm -png -r 80 -f 1 -l 2 "$tmp/invoice.pdf" "$out/invoice"
    cp "$tmp/invoice.pdf" "$out/"
    ls "$out"/invoice*
fi
exit $missing
