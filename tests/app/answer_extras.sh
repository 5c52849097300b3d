#!/usr/bin/env bash
# What velta qbe gives beside the answer's rows, checked on the sample against SQL of
# the same table files (the sqlite3 shell) and read back by independent readers:
#   answer_extras.sh VELTA
# - --chart: a PNG and an SVG of albums per artist, the SVG's text holding the axis
#   titles and the categories;
# - --drill: the rows behind one artist's count and one customer's sum, equal to SQL;
# - --group-by with XLSX: each group's subtotal row and its outline level read back by
#   openpyxl, equal to SQL's GROUP BY; with PDF, the subtotal lines pdftotext reads;
# - --about: the block on standard error, in a file, and as the workbook's sheet "About",
#   naming every condition.
set -euo pipefail
velta=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
"$velta" sample work >/dev/null
mkdir priv
failed=0
fail() { echo "FAIL: $*"; failed=1; }
qbe() { "$velta" qbe --work work --priv priv "$@"; }
sql() { (cd work && sqlite3 -batch -noheader -csv :memory: "$1"); }

cat >albums.vsel <<'JSON'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "ARTIST.DB", "field": "Name", "filter": ""},
  {"table": "ALBUM.DB", "field": "AlbumId", "filter": "calc count"}]}
JSON
cat >sales.vsel <<'JSON'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "INVOICE.DB", "field": "BillingCountry", "filter": "<>Canada"},
  {"table": "INVOICE.DB", "field": "InvoiceId", "filter": ""},
  {"table": "INVOICE.DB", "field": "Total", "filter": ">1"}]}
JSON
cat >customers.vsel <<'JSON'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "INVOICE.DB", "field": "CustomerId", "filter": ""},
  {"table": "INVOICE.DB", "field": "Total", "filter": "calc sum"}]}
JSON

# Charts: sizes, the picture's signature, and the SVG's words.
qbe --selection albums.vsel --chart bar -o chart.png 2>/dev/null || fail "the PNG chart"
qbe --selection albums.vsel --chart bar -o chart.svg 2>/dev/null || fail "the SVG chart"
[ "$(head -c 8 chart.png | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "chart.png is no PNG"
[ "$(stat -c %s chart.png)" -gt 10000 ] || fail "chart.png is too small to hold a chart"
[ "$(stat -c %s chart.svg)" -gt 10000 ] || fail "chart.svg is too small to hold a chart"
for word in '>Name<' '>Count of AlbumId<' '>Iron Maiden<' '>Led Zeppelin<' '>Other<'; do
    grep -q -- "$word" chart.svg || fail "chart.svg has no text $word"
done
# Dates on a time axis; a chart the selection keeps, on a page of the printed report.
cat >dates.vsel <<'JSON'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "INVOICE.DB", "field": "InvoiceDate", "filter": ""},
  {"table": "INVOICE.DB", "field": "Total", "filter": ""}]}
JSON
qbe --selection dates.vsel --chart line --chart-x InvoiceDate --chart-y Total -o sales.svg \
    2>/dev/null || fail "the line chart"
grep -q '>InvoiceDate<' sales.svg && [ "$(grep -c '>20[0-9][0-9]-[0-9][0-9]-[0-9][0-9]<' sales.svg)" -ge 3 ] \
    || fail "the line chart's time axis"
sed 's/}]}$/}], "chart": {"kind": "pie", "x": "Name", "y": ["Count of AlbumId"]}}/' albums.vsel \
    >saved.vsel
qbe --selection saved.vsel --chart saved --format pdf -o albums.pdf 2>/dev/null \
    || fail "the saved chart in a PDF"
pdftotext albums.pdf - | grep -q 'Chart: Count of AlbumId by Name' || fail "no saved chart page"
if qbe --selection albums.vsel --chart saved -o none.png 2>err; then fail "a chart none saved"; fi
grep -q 'the selection keeps no chart' err || fail "the missing saved chart: $(cat err)"
if qbe --selection albums.vsel --chart pie --chart-y Name -o pie.png 2>err; then
    fail "a pie of a text field was drawn"
fi
grep -q 'Name is no number field' err || fail "the refused series is not named: $(cat err)"

# Drill-down: the rows behind a count and behind a sum, each row counted.
qbe --selection albums.vsel --drill "Artist=AC/DC" | tail -n +2 | tr -d '\r' >drill1
sql "ATTACH 'ARTIST.DB' AS artist; ATTACH 'ALBUM.DB' AS album;
     SELECT r.Name, a.AlbumId FROM artist.data r JOIN album.data a ON a.ArtistId = r.ArtistId
     WHERE r.Name = 'AC/DC' ORDER BY 1, 2" >drill1.sql
cmp -s drill1 drill1.sql || fail "the drill into AC/DC: $(cat drill1) against $(cat drill1.sql)"
qbe --selection customers.vsel --drill "CustomerId=2" | tail -n +2 | tr -d '\r' >drill2
sql "ATTACH 'INVOICE.DB' AS invoice; SELECT CustomerId, printf('%.15g', Total)
     FROM invoice.data WHERE CustomerId = 2 ORDER BY CustomerId, Total" >drill2.sql
cmp -s drill2 drill2.sql || fail "the drill into customer 2: $(cat drill2) against $(cat drill2.sql)"
if qbe --selection albums.vsel --drill "Title=x" 2>err >/dev/null; then fail "a drill on no field"; fi
grep -q 'the selection has no group field Title' err || fail "the drill's refusal: $(cat err)"

# Group totals in a workbook, and its sheet "About".
qbe --selection sales.vsel --group-by BillingCountry --format xlsx -o sales.xlsx \
    || fail "the grouped workbook"
sql "ATTACH 'INVOICE.DB' AS invoice; SELECT BillingCountry, count(*), printf('%.15g', sum(Total))
     FROM invoice.data WHERE BillingCountry <> 'Canada' AND Total > 1
     GROUP BY BillingCountry ORDER BY 1" >groups.sql
/usr/bin/python3 - sales.xlsx groups.sql <<'PY' || failed=1
import csv, sys
import openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book["Answer"]
expected = [(c, int(n), float(s)) for c, n, s in csv.reader(open(sys.argv[2]))]
subtotals, details, headers = [], 0, 0
for row in sheet.iter_rows(min_row=2):
    level = sheet.row_dimensions[row[0].row].outline_level
    first, total = row[0].value, row[2].value
    if isinstance(first, str) and first.startswith("Total "):
        name, rows = first[len("Total "):].rsplit(": ", 1)
        subtotals.append((name, int(rows.split()[0]), round(total, 2)))
        assert level == 1, (first, level)
    elif isinstance(first, str) and first.startswith("Grand total: "):
        assert level == 0, level
        grand = (int(first.split()[2]), round(total, 2))
    elif row[1].value is None:
        headers += 1
        assert level == 1, (first, level)
    else:
        details += 1
        assert level == 2, (row[0].row, level)
if subtotals != [(c, n, round(s, 2)) for c, n, s in expected]:
    sys.exit(f"FAIL: subtotals {subtotals[:3]}... against SQL {expected[:3]}...")
assert headers == len(expected) and details == sum(n for _, n, _ in expected), (headers, details)
assert grand == (details, round(sum(s for _, _, s in expected), 2)), grand
about = [[c.value for c in row] for row in book["About"].iter_rows()]
labels = [row[0] for row in about]
assert about[0][0] == "About this answer", about[0]
conditions = [row[1] for row in about if row[0] == "Condition"]
assert len(conditions) == 2 and "BillingCountry is not Canada" in conditions[0] \
    and "Total greater than 1" in conditions[1], conditions
assert "Query text" in labels and any("check <>Canada" in (row[1] or "") for row in about), about
PY

# Group totals in the printed report: each group's subtotal line in the PDF's text, then
# the About block naming both conditions, and a chart page when one is asked for.
sed 's/"InvoiceId"/"BillingCity"}, {"table": "INVOICE.DB", "field": "InvoiceId"/' sales.vsel \
    >cities.vsel
qbe --selection cities.vsel --group-by BillingCountry --chart bar --chart-x BillingCountry \
    --chart-y Total --format pdf -o sales.pdf 2>/dev/null || fail "the grouped PDF"
pdftotext -layout sales.pdf sales.txt
sed -n 's/^ *Total \(.*\): \([0-9]*\) rows\{0,1\} *\([0-9.]*\)$/\1,\2,\3/p' sales.txt >groups.pdf
awk -F, '{ gsub(/"/, ""); printf "%s,%s,%.2f\n", $1, $2, $3 }' groups.sql >groups.expected
cmp -s groups.pdf groups.expected \
    || fail "the PDF's subtotals: $(head -3 groups.pdf) against SQL $(head -3 groups.expected)"
grep -q "Grand total: $(awk -F, '{ n += $2 } END { print n }' groups.sql) rows" sales.txt \
    || fail "the PDF's grand total"
grep -q 'About this answer' sales.txt || fail "no About block in the PDF"
grep -q 'Condition .*BillingCountry: <>Canada' sales.txt || fail "the PDF's first condition"
grep -q 'Condition .*Total: >1' sales.txt || fail "the PDF's second condition"
grep -q 'Chart: Total by BillingCountry' sales.txt || fail "no chart page in the PDF"

# --about: to standard error without touching the CSV, or to a file.
qbe --selection sales.vsel --about >sales.csv 2>about.txt
grep -q '^About this answer$' about.txt || fail "no About block on standard error"
[ "$(grep -c '^Condition: ' about.txt)" -eq 2 ] || fail "the About block's conditions: $(cat about.txt)"
grep -q "^Rows: $(($(wc -l <sales.csv) - 1))\$" about.txt || fail "the About block's row count"
if grep -q 'About' sales.csv; then fail "the About block went into the CSV"; fi
qbe --selection sales.vsel --about about2.txt >/dev/null
grep -q '^Condition: INVOICE.DB Total: >1' about2.txt || fail "the --about file: $(cat about2.txt)"

[ "$failed" -eq 0 ] && echo "answer extras: all checks passed"
exit "$failed"
