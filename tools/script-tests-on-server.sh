#!/usr/bin/env bash
# Runs scripted sessions on a server's working database (in the throwaway cluster that
# tests/support/pg_cluster.sh started): each case as script-test.sh runs it, with the
# tables its setup made copied into a fresh schema.
#   script-tests-on-server.sh VELTA APPDIR SCRIPT.vsc...
set -uo pipefail
velta=$1 app=$2
shift 2
[ -n "${VELTA_PG_URI:-}" ] || { echo "no server: run under tests/support/pg_cluster.sh"; exit 1; }
export VELTA_TEST_WORK_SERVER=$VELTA_PG_URI
here=$(cd "$(dirname "$0")" && pwd)
failed=()
for script in "$@"; do
    if ! out=$("$here/script-test.sh" "$velta" "$app" "$script" 2>&1); then
        echo "FAILED on the server: $script"
        echo "$out"
        failed+=("$(basename "$script")")
    fi
done
echo "$(($# - ${#failed[@]})) of $# sessions as on a directory${failed:+; failed: ${failed[*]}}"
[ ${#failed[@]} -eq 0 ]
