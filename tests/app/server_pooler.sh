#!/usr/bin/env bash
# Velta behind a pooler (in the cluster pg_cluster.sh started): pgbouncer in session mode
# passes the working database through (the same answer as from the server itself, an
# import); in transaction mode, where sessions don't hold, it is refused with the reason.
#   server_pooler.sh VELTA   (with VELTA_PG_URI and VELTA_PG_DIR set)
set -uo pipefail
velta=$1
[ -n "${VELTA_PG_URI:-}" ] || { echo "no server: run under tests/support/pg_cluster.sh"; exit 1; }
# Debian puts it in /usr/sbin, which an unprivileged user's PATH may lack. Without it the
# test is skipped (tools/install-deps.sh installs it).
pgbouncer=$(command -v pgbouncer || echo /usr/sbin/pgbouncer)
[ -x "$pgbouncer" ] || { echo "pgbouncer is not installed (tools/install-deps.sh): skipped"; exit 77; }
tmp=$(mktemp -d)
chmod 755 "$tmp"
as_postgres() { if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else "$@"; fi; }
stop_pooler() {
    [ -f "$tmp/pooler/pgbouncer.pid" ] && kill "$(cat "$tmp/pooler/pgbouncer.pid")" 2>/dev/null
    for _ in $(seq 1 50); do [ -f "$tmp/pooler/pgbouncer.pid" ] || break; sleep 0.1; done
}
trap 'stop_pooler; rm -rf "$tmp"' EXIT
cd "$tmp" || exit 1
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/system/velta.settings
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# The pooler on a Unix socket of its own, run as the cluster's user (it refuses root).
start_pooler() {
    mkdir -p pooler
    [ "$(id -u)" -eq 0 ] && chown postgres pooler
    printf '"postgres" ""\n' >pooler/users.txt
    cat >pooler/pgbouncer.ini <<INI
[databases]
postgres = host=$VELTA_PG_DIR dbname=postgres
[pgbouncer]
listen_addr =
listen_port = 6432
unix_socket_dir = $tmp/pooler
auth_type = trust
auth_file = $tmp/pooler/users.txt
pool_mode = $1
logfile = $tmp/pooler/pgbouncer.log
pidfile = $tmp/pooler/pgbouncer.pid
INI
    as_postgres "$pgbouncer" -d pooler/pgbouncer.ini || { cat pooler/pgbouncer.log; return 1; }
    for _ in $(seq 1 50); do [ -S pooler/.s.PGSQL.6432 ] && return 0; sleep 0.1; done
    return 1
}
pooled="postgresql://postgres@/postgres?host=$tmp/pooler&port=6432&schema=office"

"$velta" sample "$VELTA_PG_URI&schema=office" >/dev/null || fail "velta sample"
printf 'Query\nTRACK.DB | Name | Composer |\n | check | check ..Page.. |\nEndQuery\n' >q.qbe
"$velta" qbe q.qbe --work "$VELTA_PG_URI&schema=office" --priv priv >direct.csv || fail "the query"

start_pooler session || fail "pgbouncer in session mode"
"$velta" qbe q.qbe --work "$pooled" --priv priv >pooled.csv || fail "the query through the pooler"
cmp -s direct.csv pooled.csv || fail "the answers differ through the pooler"
printf 'Id,Name\n1,pen\n' >Stock.csv
"$velta" import Stock.csv --work "$pooled" >/dev/null || fail "velta import through the pooler"
[ "$(psql -X -At "$VELTA_PG_URI" -c 'SELECT "Name" FROM office."STOCK"')" = pen ] ||
    fail "the table imported through the pooler"
stop_pooler

start_pooler transaction || fail "pgbouncer in transaction mode"
"$velta" qbe q.qbe --work "$pooled" --priv priv >/dev/null 2>err
status=$?
echo "transaction mode: $(cat err)"
[ $status -eq 1 ] && grep -q "pool_mode = session" err ||
    fail "transaction mode: status $status, $(cat err)"
exit $failed
