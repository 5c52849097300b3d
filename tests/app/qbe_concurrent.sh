#!/usr/bin/env bash
# Two `velta qbe` runs at a time on one :PRIV:, each asking its own question into the
# same answer table, round after round: every run must print its own answer.
#   qbe_concurrent.sh VELTA [ROUNDS]
set -uo pipefail
velta=$1 rounds=${2:-150}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/priv"

printf 'Name,City\n' >"$tmp/People.csv"
for i in $(seq 1 40); do printf 'Paris person %d,Paris\nRome person %d,Rome\n' "$i" "$i"; done \
    >>"$tmp/People.csv"
"$velta" import "$tmp/People.csv" --work "$tmp/work" >/dev/null || { echo "import failed"; exit 1; }
for city in Paris Rome; do
    printf 'Query\n\nPEOPLE.DB | Name  | City |\n          | check | %s   |\n\nEndQuery\n' \
        "$city" >"$tmp/$city.qbe"
    "$velta" qbe "$tmp/$city.qbe" --work "$tmp/work" --priv "$tmp/priv" >"$tmp/$city.expected" \
        || { echo "the $city query failed"; exit 1; }
done
cmp -s "$tmp/Paris.expected" "$tmp/Rome.expected" && { echo "the two answers are alike"; exit 1; }

# One loop per question; each counts its runs that failed or printed another answer.
ask() {
    local city=$1 wrong=0
    for _ in $(seq 1 "$rounds"); do
        if ! "$velta" qbe "$tmp/$city.qbe" --work "$tmp/work" --priv "$tmp/priv" \
            >"$tmp/$city.out" 2>"$tmp/$city.err"; then
            wrong=$((wrong + 1)); sed 's/^/  /' "$tmp/$city.err"
        elif ! cmp -s "$tmp/$city.expected" "$tmp/$city.out"; then
            wrong=$((wrong + 1))
        fi
    done
    echo "$wrong" >"$tmp/$city.wrong"
}
ask Paris & ask Rome & wait

failed=0
for city in Paris Rome; do
    wrong=$(cat "$tmp/$city.wrong")
    if [ "$wrong" -ne 0 ]; then
        echo "FAILED: $wrong of $rounds $city runs printed a wrong answer or failed"; failed=1
    fi
done
exit $failed
