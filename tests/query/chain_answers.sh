#!/usr/bin/env bash
# The chain P-Q-R-S included in all 24 orders (cases/chain_orders.vsc): each report,
# its columns put back in the order P, Q, R, S, holds the rows that SQL gives for the
# same question asked of the same files through the sqlite3 shell.
#   chain_answers.sh VELTA APPDIR CASES
set -euo pipefail
velta=$1 app=$2 cases=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/priv"
"$(dirname "$velta")/table_fixture" "$tmp/work" "$tmp/priv" <"$cases/chain_orders.fixture"
"$velta" --headless --script "$cases/chain_orders.vsc" --work "$tmp/work" --priv "$tmp/priv" \
    --app "$app" >"$tmp/transcript"

# Each report's rows with the columns in the order PName QName RName SName, sorted, one
# file per report. The fixture's values hold no blanks or quotes.
awk -v dir="$tmp" '
    /^report / { n++; file = dir "/report" n; printf "" > file; next }
    /^header / {
        for (i = 2; i <= NF; i++) { name = $i; gsub(/"/, "", name); place[name] = i }
        next
    }
    /^row / && file != "" {
        print $place["PName"], $place["QName"], $place["RName"], $place["SName"] | "sort >> " file
        next
    }
    { if (file != "") close("sort >> " file) }
' "$tmp/transcript"

(cd "$tmp/work" && sqlite3 -batch -noheader -separator ' ' P.DB "
    ATTACH 'Q.DB' AS q; ATTACH 'R.DB' AS r; ATTACH 'S.DB' AS s;
    SELECT DISTINCT '\"' || p.PName || '\"', '\"' || q.QName || '\"', '\"' || r.RName || '\"',
           '\"' || s.SName || '\"'
    FROM main.data p JOIN q.data q ON q.Id = p.Id JOIN r.data r ON r.Id = q.Id
         JOIN s.data s ON s.Id = r.Id;") | sort >"$tmp/expected"

failed=0
[ -s "$tmp/expected" ] || { echo "SQL finds nothing: the check would prove nothing"; failed=1; }
for n in $(seq 1 24); do
    if [ ! -f "$tmp/report$n" ]; then
        echo "report $n was not shown"; failed=1; continue
    fi
    diff -u "$tmp/expected" "$tmp/report$n" || { echo "report $n differs"; failed=1; }
done
exit $failed
