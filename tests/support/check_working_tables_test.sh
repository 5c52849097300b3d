#!/usr/bin/env bash
# The checker finds each fault it is there to find, and passes a sound directory.
#   check_working_tables_test.sh BIN_DIR
set -uo pipefail
bin=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0

# case NAME OPTIONS EXPECTED_STATUS EXPECTED_LINE: the fixture commands on standard input.
case_() {
    local name=$1 options=$2 status=$3 line=$4 dir=$tmp/$1
    mkdir -p "$dir"
    { cat <<'END'
table VLTTBLS.DB TblName:A12 TblDesc:A20
table VLTLINKS.DB TblName1:A12 TblName2:A12 Seq:+ key TblName1 TblName2
table VLTJOINS.DB Seq:I FldLink1:A40 FldLink2:A40 key Seq FldLink1 FldLink2
END
      cat; } | "$bin/table_fixture" "$dir" || { echo "FAILED $name: fixture"; failed=1; return; }
    [ -n "${damage:-}" ] && eval "$damage"
    out=$("$bin/check_working_tables" $options "$dir")
    got=$?
    if [ "$got" -ne "$status" ] || ! grep -qF -- "$line" <<<"$out"; then
        echo "FAILED $name: status $got (expected $status), output:"; echo "$out"; failed=1
    fi
}

sound='into VLTTBLS.DB
row A.DB A
row B.DB B
into VLTLINKS.DB
row A.DB B.DB
into VLTJOINS.DB
row 1 Id Id'

case_ sound --links-complete 0 "" <<<"$sound"
case_ twice "" 1 "VLTTBLS: A.DB stands twice" <<<"$sound
into VLTTBLS.DB
row A.DB again"
case_ blank "" 1 "VLTTBLS: a row without a name" <<<"$sound
into VLTTBLS.DB
row \"\" nameless"
case_ blank_link "" 1 "a blank table name" <<<"$sound
into VLTLINKS.DB
row \"\" A.DB"
case_ reversed "" 1 "a second row for the pair" <<<"$sound
into VLTLINKS.DB
row B.DB A.DB"
case_ orphan "" 1 "VLTJOINS: 7 Id=Id: no links row of its Seq" <<<"$sound
into VLTJOINS.DB
row 7 Id Id"
case_ missing_pair --links-complete 1 "VLTLINKS: no row for A.DB+C.DB" <<<"$sound
into VLTTBLS.DB
row C.DB C"
case_ stale_pair --links-complete 1 "a table that is not catalogued" <<<"$sound
into VLTLINKS.DB
row B.DB Z.DB"
# Without --links-complete a catalogue ahead of its links is sound: the rebuild is to come.
case_ rebuild_to_come "" 0 "" <<<"$sound
into VLTTBLS.DB
row C.DB C"
damage='printf "not a table" >"$dir/JUNK.DB"' case_ not_a_table "" 1 "JUNK.DB: does not open as a table" <<<"$sound"
damage='head -c 2048 "$dir/VLTJOINS.DB" >"$dir/x" && mv "$dir/x" "$dir/VLTJOINS.DB"' \
    case_ truncated "" 1 "VLTJOINS.DB: does not open as a table" <<<"$sound"
# Pages overwritten inside the file.
damage='for page in 1 2 3 4 5 6 7; do printf "\377%.0s" {1..40} |
    dd of="$dir/VLTLINKS.DB" bs=1 seek=$((page * 4096 + 8)) conv=notrunc 2>/dev/null; done' \
    case_ damaged "" 1 "VLTLINKS.DB: does not open as a table" <<<"$sound"
exit $failed
