#!/usr/bin/env bash
# The docs test catches a page that drifts from the program: in a copy of a page, one line
# of an example's shown output is changed (a query's answer, a command's output, a
# script's transcript), and examples.sh must fail on that copy, naming the page and
# showing the changed line beside the one velta prints.
#   tests/docs/drift.sh MAKE_MANUAL VELTA README SCRIPT_PAGE
set -uo pipefail
here=$(dirname "$(realpath "$0")")
make_manual=$1 velta=$2 readme=$3 script_page=$4
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# page|a line of shown output as the page has it|the line changed
cases=(
    "$readme|AC/DC,Let There Be Rock|AC/DC,Highway To Hell"
    "$readme|CUSTOMER.DB+ORDERS.DB: Id=CustId|CUSTOMER.DB+ORDERS.DB: Id=OrderId"
    "$script_page|row \"5\" \"Rock And Roll\"|row \"5\" \"Rock and Roll\""
)
for case in "${cases[@]}"; do
    IFS='|' read -r page shown changed <<<"$case"
    name=$(basename "$page")
    mkdir -p "$tmp/page"
    copy=$tmp/page/$name
    # The first line that is exactly the shown one, changed; the case is void without it.
    awk -v shown="$shown" -v changed="$changed" \
        '!done && $0 == shown { print changed; done = 1; next } { print } END { exit !done }' \
        "$page" >"$copy" || { fail "$name has no line '$shown'"; continue; }
    if "$here/examples.sh" "$make_manual" "$velta" "$copy" >"$tmp/out" 2>&1; then
        fail "$name with '$changed' for '$shown' passes the docs test"
        continue
    fi
    grep -q "^FAILED: $name:[0-9]*: the example prints otherwise than the page shows" "$tmp/out" &&
        grep -qxF -- "-$changed" "$tmp/out" && grep -qxF -- "+$shown" "$tmp/out" ||
        { cat "$tmp/out"; fail "$name with '$changed': the failure does not show the line"; }
done
exit $failed
