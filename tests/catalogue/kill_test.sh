#!/usr/bin/env bash
# velta killed (SIGKILL) at random moments of catalogue edits: moves up and down, a table
# added, Define Multi-Tables Links (the links rebuild) with a Link in the link form, and
# the close. After each kill every table passes the integrity check and reads back
# whole, the catalogue holds its tables once each with none lost or blank, the links and
# joins keep their invariants (check_working_tables); and the next user's close of the
# catalogue form brings the links into line with the catalogue again.
#   kill_test.sh BIN_DIR MODULE_DIR [SECONDS]
# With VELTA_TEST_WORK_SERVER (a connection URI), on a server's working database instead.
set -uo pipefail
bin=$1 modules=$2 seconds=${3:-30}
velta=$bin/velta
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
saved=$tmp/saved work=$tmp/work priv=$tmp/priv
mkdir -p "$saved" "$priv"
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
seed=${SEED:-$$}
RANDOM=$seed
echo "seed $seed (SEED=$seed repeats this run)"

# Ten tables, eight of them catalogued with their links and a join; T8 and T9 are not.
for i in 0 1 2 3 4 5 6 7 8 9; do
    echo "table T$i.DB Id:I Name:A20"
    echo "row $i name$i"
done | "$bin/table_fixture" "$saved" || exit 1
"$velta" catalogue add T0 T1 T2 T3 T4 T5 T6 T7 --work "$saved" >/dev/null || exit 1
"$velta" link T0 T1 --on Id=Id --work "$saved" >/dev/null || exit 1

session() {
    echo "open VELTATBS"
    moves() {
        for _ in $(seq 1 12); do
            echo "select TableList $((RANDOM % 8 + 1))"
            [ $((RANDOM % 2)) -eq 0 ] && echo "push btnUp" || echo "push btnDown"
        done
    }
    moves
    # The source list starts T8.DB, T9.DB, then the working tables.
    echo "select SourceList $((RANDOM % 2 + 1))"
    echo "push IncludeAddBtn"
    echo "push AL_LinkTablesButton"
    echo "row VLTLINKS $((RANDOM % 28 + 1))"
    echo "push AL_LinkButton"
    echo "select AL_LeftListBox $((RANDOM % 2 + 1))"
    echo "push AO_OKButton"
    echo "push VE_CloseButton"
    moves
    echo "closebox"
}

# check WHAT: the working directory as a kill left it, then as the next close leaves it.
check() {
    local failed=0
    "$bin/check_working_tables" "$work" "$priv" || failed=1
    local catalogued
    catalogued=$("$velta" catalogue list --work "$work" | cut -f1 | sort | tr '\n' ' ')
    case "$catalogued" in
    "T0.DB T1.DB T2.DB T3.DB T4.DB T5.DB T6.DB T7.DB "*) ;;
    *) echo "the catalogue lost a table: $catalogued"; failed=1 ;;
    esac
    [[ "$catalogued" =~ ^(T[0-9].DB )+$ ]] || { echo "the catalogue holds $catalogued"; failed=1; }
    printf 'open VELTATBS\nclosebox\n' |
        "$velta" --headless --script - --work "$work" --priv "$priv" --app "$modules" >/dev/null ||
        failed=1
    "$bin/check_working_tables" --links-complete "$work" || failed=1
    [ "$failed" -eq 0 ] || echo "FAILED $1"
    return $failed
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }

# The working tables as saved: a copy of the directory, or its tables copied to the server.
fresh_work() {
    if [ -n "${VELTA_TEST_WORK_SERVER:-}" ]; then
        work=$VELTA_TEST_WORK_SERVER
        "$bin/copy_to_server" "$saved" "$work" || exit 1
    else
        rm -rf "$work" && mkdir -p "$work" && cp "$saved"/* "$work"/
    fi
}
cd "$tmp" || exit 1

# One session to its end, for how long one takes.
fresh_work
session >"$tmp/session.vsc"
begin=$(now_ms)
"$velta" --headless --script "$tmp/session.vsc" --work "$work" --priv "$priv" --app "$modules" \
    >/dev/null || { echo "FAILED: a session without a kill"; exit 1; }
length=$(($(now_ms) - begin))
check "after a session without a kill" || exit 1
echo "a session takes ${length} ms"

failed=0 trials=0 killed=0
start=$SECONDS
while [ $((SECONDS - start)) -lt "$seconds" ]; do
    trials=$((trials + 1))
    fresh_work
    session >"$tmp/session.vsc"
    delay=$((RANDOM % (length + 1)))
    "$velta" --headless --script "$tmp/session.vsc" --work "$work" --priv "$priv" \
        --app "$modules" >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay / 1000)) $((delay % 1000)))"
    kill -KILL "$pid" 2>/dev/null
    { wait "$pid"; } 2>/dev/null # says "Killed" otherwise
    [ $? -eq 137 ] && killed=$((killed + 1))
    check "trial $trials, killed after $delay ms" || { failed=1; paste "$tmp/session.vsc"; break; }
done
echo "$trials trials, $killed killed before the session ended"
[ "$killed" -gt 0 ] || { echo "FAILED: no kill landed inside a session"; failed=1; }
exit $failed
