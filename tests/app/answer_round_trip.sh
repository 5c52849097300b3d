#!/usr/bin/env bash
# An answer written as CSV by velta qbe and imported again by velta import: every field of
# every table of the sample, and of a table of times, logicals, timestamps, numbers
# of many digits and blanks, comes back with the type it had (as the table file lists its
# fields) and the same rows (the same answer asked of the imported table).
#   answer_round_trip.sh VELTA CHINOOK
set -uo pipefail
velta=$1 chinook=$2
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/back" "$tmp/priv"
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
cd "$tmp" || exit 1
failed=0

"$velta" sample work --data "$chinook" >/dev/null || { echo "FAILED: velta sample"; exit 1; }
cat >typed.csv <<'CSV'
Id:I,At:T,Ok:L,When:@,Price,Day:D,Note,Qty,Share,Big
1,13:45,Yes,2021-03-15 10:00:00,12.50,2021-03-15,first,3,0.899999999999999,1099511627776
2,08:05:30,No,2021-03-16T11:30:00,7,2020-12-31,,,-5.4223198890686035,-3
3,,,,,,"a, b",-4,1e-05,
CSV
"$velta" import typed.csv --work work --name TYPED >/dev/null || { echo "FAILED: velta import"; exit 1; }

# "Name T, ..." of a table's fields, as its file lists them.
fields_of() {
    sqlite3 "$1" "SELECT group_concat(name || ' ' || type, ', ') FROM
        (SELECT name, type FROM _velta_fields ORDER BY no)"
}
# Every field of TABLE checked, in its order: the answer as CSV on standard output.
whole_answer() {
    local names
    mapfile -t names < <(sqlite3 "$2/$1" "SELECT name FROM _velta_fields ORDER BY no")
    {
        echo Query
        printf '%s |' "$1" "${names[@]}"
        echo
        printf '%s |' '' "${names[@]/*/check}"
        echo
        echo EndQuery
    } >query.qbe
    "$velta" qbe query.qbe --work "$2" --priv priv
}

tables=0
for file in work/*.DB; do
    table=${file#work/}
    case $table in VLT*) continue ;; esac
    tables=$((tables + 1))
    whole_answer "$table" work >"$table.csv" || { echo "FAILED: the answer of $table"; failed=1; continue; }
    "$velta" import "$table.csv" --work back --name "${table%.DB}" >/dev/null || {
        echo "FAILED: importing the answer of $table"; failed=1; continue; }
    [ "$(fields_of "back/$table")" = "$(fields_of "$file")" ] || {
        echo "FAILED: $table's fields came back as $(fields_of "back/$table"), not $(fields_of "$file")"
        failed=1
    }
    whole_answer "$table" back | cmp -s - "$table.csv" || {
        echo "FAILED: $table's answer differs after the round trip"; failed=1; }
done
[ $tables -eq 12 ] || { echo "FAILED: $tables tables checked, not the sample's 11 and TYPED.DB"; failed=1; }
exit $failed
