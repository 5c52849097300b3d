#!/usr/bin/env bash
# `velta qbe --format xlsx` to a file and to standard output, read back by an
# independent reader (openpyxl), its types and values checked against the same answer
# written as CSV; and the refusals of a bad format and of a workbook for a terminal.
#   xlsx_readback.sh VELTA
set -euo pipefail
velta=$1
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/priv"

cat >"$tmp/Items.csv" <<'CSV'
Id:I*,Name:A40,Price:N,Paid:$,Count:S,Born:D,At:@,Time:T,Active:L,Note:M
1,Köhler,1.98,12.5,3,1990-02-03,2021-01-01 00:00:00,08:30:00,True,"two
lines"
2,"O""Brien, Jr.",0.99,0,-7,1900-01-15,2024-02-29 23:59:59,00:00:00,False,
3,,1e3,1234.56,,1850-06-01,,,,a note of some length that is longer than its header
4,Zoë,-2.5,,32767,9999-12-31,2000-03-01 12:00:00,23:59:59,True,café
CSV
"$velta" import "$tmp/Items.csv" --work "$tmp/work" >/dev/null
cat >"$tmp/all.qbe" <<'QBE'
Query

ITEMS.DB | Id | Name | Price | Paid | Count | Born | At | Time | Active | Note |
         | Check | Check | Check | Check | Check | Check | Check | Check | Check | Check |

EndQuery
QBE
qbe() { "$velta" qbe "$tmp/all.qbe" --work "$tmp/work" --priv "$tmp/priv" "$@"; }
qbe --format csv --output "$tmp/answer.csv"
qbe --format xlsx --output "$tmp/answer.xlsx"
qbe --format xlsx >"$tmp/stdout.xlsx"
cmp -s <(qbe) "$tmp/answer.csv" || { echo "the CSV file differs from standard output" >&2; exit 1; }
/usr/bin/python3 "$here/xlsx_readback.py" "$tmp/answer.csv" I,A,N,$,S,D,@,T,L,M \
    "$tmp/answer.xlsx" "$tmp/stdout.xlsx"

if qbe --format ods >/dev/null 2>"$tmp/err" || ! grep -q "ods not in {csv,xlsx,pdf}" "$tmp/err"; then
    echo "--format ods is not refused" >&2; exit 1
fi
if command -v script >/dev/null; then
    # A workbook for a terminal is refused before the query runs.
    status=0
    script -qec "$velta qbe $tmp/all.qbe --work $tmp/work --priv $tmp/priv --format xlsx" \
        /dev/null >"$tmp/tty" || status=$?
    grep -q "goes to a file" "$tmp/tty" || { echo "no refusal on a terminal" >&2; cat "$tmp/tty" >&2; exit 1; }
fi
echo "xlsx read back"
