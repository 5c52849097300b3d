#!/usr/bin/env bash
# A throwaway PostgreSQL cluster in a temporary directory, listening on a Unix socket in
# that directory only, run as an unprivileged user (Debian's postgres when we are root).
#
# Run:    pg_cluster.sh COMMAND [ARGS...]   starts a cluster, runs COMMAND with
#         VELTA_PG_DIR (the socket directory) and VELTA_PG_URI (a connection URI of its
#         database "postgres") set, stops the cluster and removes it however COMMAND ends,
#         and exits with COMMAND's status.
# Source: defines pg_start, pg_stop (the caller's exit trap must call it) and pg_sql.
pg_dir=
pg_bin=

pg_as() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# Starts the cluster; extra arguments are server settings ("-c name=value"). It never
# syncs: nothing in it needs to outlive a crash of the machine.
pg_start() {
    pg_bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)
    if [ -z "$pg_bin" ]; then
        echo "PostgreSQL is not installed (tools/install-deps.sh installs it)" >&2
        return 1
    fi
    # A short path: a socket's path may not be longer than about 100 bytes.
    pg_dir=$(mktemp -d /tmp/velta-pg.XXXXXX) || return 1
    chmod 755 "$pg_dir"
    [ "$(id -u)" -eq 0 ] && chown postgres "$pg_dir"
    pg_as "$pg_bin/initdb" -D "$pg_dir/data" --auth=trust -U postgres -E UTF8 --locale=C \
        >"$pg_dir/initdb.log" 2>&1 || { cat "$pg_dir/initdb.log" >&2; return 1; }
    pg_as "$pg_bin/pg_ctl" -D "$pg_dir/data" -l "$pg_dir/log" -w -o \
        "-c listen_addresses='' -c unix_socket_directories='$pg_dir' -c fsync=off $*" start \
        >/dev/null \
        || { cat "$pg_dir/log" >&2; return 1; }
    export VELTA_PG_DIR=$pg_dir
    export VELTA_PG_URI="postgresql://postgres@/postgres?host=$pg_dir"
}

pg_stop() {
    [ -n "$pg_dir" ] || return 0
    pg_as "$pg_bin/pg_ctl" -D "$pg_dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$pg_dir"
    pg_dir=
}

# psql on the cluster's database, quiet, stopping at the first error.
pg_sql() {
    PGOPTIONS="-c client_min_messages=warning" psql -X -q -v ON_ERROR_STOP=1 -h "$pg_dir" \
        -U postgres -d postgres "$@"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
    set -uo pipefail
    [ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
    trap pg_stop EXIT
    pg_start || exit 1
    # In the background, so that a signal to this script stops the cluster at once.
    "$@" <&0 &
    command=$!
    trap 'kill -TERM "$command" 2>/dev/null; exit 143' INT TERM
    wait "$command"
fi
