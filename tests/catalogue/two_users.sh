#!/usr/bin/env bash
# Two users on one working directory at once: in each round two velta processes run a
# session of their own on the catalogue form (moves up and down, descriptions, Define
# Multi-Tables Links with a Link in the link form, the close that rebuilds the links)
# at the same time. After every round the tables are sound, the catalogue holds each of
# its ten tables once and none blank, there is one links row per pair and no join row
# without its links row (check_working_tables), and the only box either user saw is the
# one for a table the other held too long.
#   two_users.sh BIN_DIR MODULE_DIR [ROUNDS] [SECONDS]
# With VELTA_TEST_WORK_SERVER (a connection URI), the users share a server's working
# database instead, and a third user queries it all the while.
set -uo pipefail
bin=$1 modules=$2 rounds=${3:-12} seconds=${4:-45}
velta=$bin/velta
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
work=$tmp/work
mkdir -p "$work" "$tmp/priv1" "$tmp/priv2"
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
seed=${SEED:-$$}
RANDOM=$seed
echo "seed $seed (SEED=$seed repeats this run)"

for i in 0 1 2 3 4 5 6 7 8 9; do
    echo "table T$i.DB Id:I Name:A20"
    echo "row $i name$i"
done | "$bin/table_fixture" "$work" || exit 1
if [ -n "${VELTA_TEST_WORK_SERVER:-}" ]; then
    "$bin/copy_to_server" "$work" "$VELTA_TEST_WORK_SERVER" || exit 1
    work=$VELTA_TEST_WORK_SERVER
    cd "$tmp" || exit 1
fi
"$velta" catalogue add T0 T1 T2 T3 T4 T5 T6 T7 T8 T9 --work "$work" >/dev/null || exit 1
"$velta" link T0 T1 --on Id=Id --work "$work" >/dev/null || exit 1
expected=$(printf 'T%s.DB\n' 0 1 2 3 4 5 6 7 8 9)

# A session of random edits, as one user clicks through it.
session() {
    echo "open VELTATBS"
    for _ in $(seq 1 25); do
        case $((RANDOM % 8)) in
        0 | 1 | 2) echo "select TableList $((RANDOM % 10 + 1))"; echo "push btnUp" ;;
        3 | 4 | 5) echo "select TableList $((RANDOM % 10 + 1))"; echo "push btnDown" ;;
        6) echo "select DescList $((RANDOM % 10 + 1))"; echo "answer D$RANDOM"
           echo "push AM_ModifyDescButton" ;;
        7) echo "push AL_LinkTablesButton"; echo "row VLTLINKS $((RANDOM % 45 + 1))"
           echo "push AL_LinkButton"; echo "select AL_LeftListBox $((RANDOM % 2 + 1))"
           echo "push AO_OKButton"; echo "push VE_CloseButton" ;;
        esac
    done
    echo "closebox"
}

failed=0
start=$SECONDS
round=0
while [ "$round" -lt "$rounds" ] && [ $((SECONDS - start)) -lt "$seconds" ]; do
    round=$((round + 1))
    for user in 1 2; do
        session >"$tmp/session$user.vsc"
        "$velta" --headless --script "$tmp/session$user.vsc" --work "$work" \
            --priv "$tmp/priv$user" --app "$modules" >"$tmp/out$user" 2>"$tmp/err$user" &
        pids[user]=$!
    done
    # On a server, a third user asks a question of two tables meanwhile.
    querier=
    if [ -n "${VELTA_TEST_WORK_SERVER:-}" ]; then
        printf 'Query\nT0.DB | Id | Name |\n | Check _x | Check |\nT1.DB | Id |\n | _x |\nEndQuery\n' \
            >"$tmp/join.qbe"
        for _ in 1 2 3; do
            "$velta" qbe "$tmp/join.qbe" --work "$work" --priv "$tmp/priv3" >/dev/null \
                2>>"$tmp/err3" || echo "query failed" >>"$tmp/err3"
        done &
        querier=$!
    fi
    for user in 1 2; do
        if ! wait "${pids[user]}"; then
            echo "FAILED round $round: user $user's session failed:"; cat "$tmp/err$user"
            failed=1
        fi
        if grep '^stop \|^info ' "$tmp/out$user" | grep -v '^stop "Table Locked"'; then
            echo "FAILED round $round: user $user saw a box"; failed=1
        fi
    done
    if [ -n "$querier" ]; then
        wait "$querier"
        if [ -s "$tmp/err3" ]; then
            echo "FAILED round $round: the third user's queries:"; cat "$tmp/err3"; failed=1
        fi
    fi
    if ! "$bin/check_working_tables" --links-complete "$work"; then
        echo "FAILED round $round"; failed=1
    fi
    catalogued=$("$velta" catalogue list --work "$work" | cut -f1 | sort)
    if [ "$catalogued" != "$expected" ]; then
        echo "FAILED round $round: the catalogue holds"; echo "$catalogued"; failed=1
    fi
    if [ "$failed" -ne 0 ]; then
        for user in 1 2; do echo "user $user's session:"; paste "$tmp/session$user.vsc"; done
        break
    fi
done
echo "$round rounds"
exit $failed
