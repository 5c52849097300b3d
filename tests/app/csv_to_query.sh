#!/usr/bin/env bash
# From nothing to an answer: two CSV files (one separated by semicolons, one with NA in a
# numeric field and ISO dates) imported and catalogued by velta import --catalogue, linked
# by velta link, and queried through the main form; the answer is the one the sqlite3
# shell gives to the same question asked in SQL of the same files.
#   csv_to_query.sh VELTA APPDIR
set -uo pipefail
velta=$1 app=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/priv"
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
cd "$tmp" || exit 1
printf 'Id;Name;City\n1;Ann;Paris\n2;Bob;Oslo\n3;Cy;Rome\n4;Dee;Paris\n' >customers.csv
cat >orders.csv <<'CSV'
OrderId,CustId,Total,Placed
10,1,250,2021-01-05
11,2,NA,2021-02-01
12,1,80,2020-12-30
13,3,120,2020-11-02
14,4,300,2021-03-09
15,2,150,2021-04-01
16,9,500,2021-05-01
CSV
failed=0

"$velta" import customers.csv orders.csv --work work --catalogue >import.out || {
    echo "FAILED: velta import"; cat import.out; exit 1; }
expected_import='CUSTOMER.DB: 4 rows from customers.csv (fields separated by ";"); Id I, Name A3, City A5
ORDERS.DB: 7 rows from orders.csv; OrderId I, CustId I, Total I (NA as blank), Placed D
VLTTBLS.DB: 2 tables catalogued; VLTLINKS.DB: 1 pair'
[ "$(cat import.out)" = "$expected_import" ] || {
    echo "FAILED: velta import said:"; cat import.out; failed=1; }
"$velta" link ORDERS CUSTOMER --on CustId=Id --work work >/dev/null || {
    echo "FAILED: velta link"; exit 1; }

# The names and cities of the customers with orders over 100 placed in 2021 or later, with
# those orders' totals and days.
cat >query.vsc <<'VSC'
open VELTA
choose AT_TableDescription customers
select AS_SourceList 2
push IncludeAddBtn
select AS_SourceList 2
push IncludeAddBtn
choose AT_TableDescription orders
select AS_SourceList 3
push IncludeAddBtn
row VELTASRC 3
type AI_FldFilter ">100"
select AS_SourceList 3
push IncludeAddBtn
row VELTASRC 4
type AI_FldFilter ">= 1/1/2021"
push AQ_QueryButton
VSC
"$velta" --headless --script query.vsc --work work --priv priv --app "$app" >transcript 2>err || {
    echo "FAILED: the session:"; cat transcript err; exit 1; }
awk '/^report / { on = 1; next } on && /^(header|row) / { print; next } { on = 0 }' \
    transcript >answer

# The same question in SQL, of the files as the sqlite3 shell reads them: every value text,
# so the shell's question says what the import's types say (NA is no number, a total is
# compared as a number).
sqlite3 -batch -noheader :memory: >sql.out <<'SQL'
.mode csv
.separator ";"
.import customers.csv customers
.separator ","
.import orders.csv orders
.mode list
.separator "|"
SELECT DISTINCT c.Name, c.City, o.Total, o.Placed
FROM customers c JOIN orders o ON CAST(o.CustId AS INTEGER) = CAST(c.Id AS INTEGER)
WHERE o.Total <> 'NA' AND CAST(o.Total AS INTEGER) > 100 AND o.Placed >= '2021-01-01'
ORDER BY c.Name, c.City, CAST(o.Total AS INTEGER), o.Placed;
SQL
{
    echo 'header "Name" "City" "Total" "Placed"'
    awk -F"|" '{ line = "row"; for (i = 1; i <= NF; i++) line = line " \"" $i "\""; print line }' sql.out
} >expected
[ "$(grep -c '^row' expected)" -gt 0 ] || { echo "FAILED: SQL finds nothing: the check would prove nothing"; failed=1; }
diff -u --label SQL --label velta expected answer || { echo "FAILED: the answers differ"; failed=1; }
exit $failed
