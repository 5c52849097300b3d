#!/usr/bin/env bash
# The throwaway cluster answers on its socket only, runs its command's status through, and
# is stopped and removed however the command ends (a failure, a kill of the wrapper).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# A failing command: its status comes through, and the cluster is gone after.
out=$("$here/pg_cluster.sh" bash -c '
    echo "$VELTA_PG_DIR"
    psql -X -At "$VELTA_PG_URI" -c "SHOW listen_addresses" || exit 9
    exit 3')
status=$?
dir=$(head -1 <<<"$out")
[ "$status" -eq 3 ] || fail "status $status, expected 3"
[ "$(sed -n 2p <<<"$out")" = "" ] || fail "the server listens on a network address: $out"
[ -n "$dir" ] && [ ! -e "$dir" ] || fail "the cluster directory $dir is left"

# The wrapper killed while its command runs: the cluster still goes.
"$here/pg_cluster.sh" bash -c 'echo "$VELTA_PG_DIR" >"$0"; sleep 30' "${TMPDIR:-/tmp}/pg_dir.$$" &
wrapper=$!
for _ in $(seq 1 200); do [ -s "${TMPDIR:-/tmp}/pg_dir.$$" ] && break; sleep 0.05; done
dir=$(cat "${TMPDIR:-/tmp}/pg_dir.$$")
rm -f "${TMPDIR:-/tmp}/pg_dir.$$"
kill -TERM "$wrapper"
wait "$wrapper"
[ -n "$dir" ] && [ ! -e "$dir" ] || fail "the cluster directory $dir is left after a kill"
if [ -n "$dir" ] && pgrep -f -- "-D $dir/data" >/dev/null; then
    fail "the server of $dir still runs"
fi
exit $failed
