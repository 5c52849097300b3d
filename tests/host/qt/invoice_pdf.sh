#!/usr/bin/env bash
# The sample's invoices, all fields, through the query report to PDF (velta qbe --format
# pdf): every invoice date and every country reads whole in the text of the pages,
# nothing ends in an ellipsis, and the pages are turned. With OUT_DIR the first pages are
# also rendered to PNG there (pdftoppm) for people to look at.
#   invoice_pdf.sh VELTA APP_DIR [OUT_DIR]
set -euo pipefail
velta=$1 app=$2 out=${3:-}
command -v pdftotext >/dev/null || { echo "pdftotext is missing: tools/install-deps.sh test" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$velta" sample "$tmp/work" >/dev/null
fields="InvoiceId | CustomerId | InvoiceDate | BillingAddress | BillingCity | BillingState"
fields="$fields | BillingCountry | BillingPostalCode | Total"
checks=$(sed 's/[A-Za-z]\+/check/g' <<<"$fields")
printf 'Query\n\nINVOICE.DB | %s |\n           | %s |\n\nEndQuery\n' "$fields" "$checks" \
    >"$tmp/invoice.qbe"
"$velta" qbe "$tmp/invoice.qbe" --work "$tmp/work" --priv "$tmp/priv" --app "$app" \
    --format pdf -o "$tmp/invoice.pdf"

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
