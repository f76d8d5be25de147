#!/usr/bin/env bash
# A throwaway PostgreSQL server for tests and benchmarks, in a folder of its own.
#   pg-test-server.sh start DIR   initdb + start on a free port of 127.0.0.1, the server's files
#                                 in a new folder under /tmp; writes DIR/env (ZELKORA_TEST_PG_HOST,
#                                 _PORT, _USER, _DATA) and prints the port
#   pg-test-server.sh stop DIR    stops the server of DIR/env and removes its files
#   pg-test-server.sh halt DIR    stops the server, cutting off open transactions; keeps its files
#   pg-test-server.sh resume DIR  starts a halted server again on the same port
#   pg-test-server.sh standby DIR SDIR
#                                 a streaming standby of the running server of DIR: pg_basebackup
#                                 -R into a new folder, started on another free port; writes
#                                 SDIR/env as start does (stop, halt and resume take SDIR too);
#                                 the primary then commits synchronously to it
#   pg-test-server.sh promote SDIR makes the standby of SDIR a primary that takes writes
# The server refuses to run as root: as root, initdb and pg_ctl run as the postgres user.
# Fails loudly when the server programs are missing (scripts/install-deps.sh installs them).
set -euo pipefail

action=${1:-}
dir=${2:-}
usage="usage: $0 start|stop|halt|resume|promote DIR, or $0 standby DIR SDIR"
[ -n "$action" ] && [ -n "$dir" ] || { echo "$usage" >&2; exit 2; }

bindir=""
for candidate in "$(pg_config --bindir 2>/dev/null || true)" /usr/lib/postgresql/*/bin; do
    if [ -n "$candidate" ] && [ -x "$candidate/initdb" ] && [ -x "$candidate/pg_ctl" ]; then
        bindir=$candidate
    fi
done
if [ -z "$bindir" ]; then
    echo "pg-test-server: no PostgreSQL server programs (initdb, pg_ctl); install the package" \
         "postgresql (scripts/install-deps.sh)" >&2
    exit 1
fi

as_server() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    else
        "$@"
    fi
}

# fsync off: a test server's data need not survive a power cut. A standby tries its primary again
# after 200 ms rather than 5 s.
server_options() {
    echo "-k $1 -h 127.0.0.1 -p $2 -c fsync=off -c synchronous_commit=off -c full_page_writes=off -c max_connections=300 -c wal_retrieve_retry_interval=200ms"
}

# Starts the server files of $1 (data in $1/data) on a free port and writes the env file $2;
# prints the port. On failure, shows the server's log and removes $1.
start_on_free_port() {
    local data=$1 env=$2 port attempt
    for attempt in 1 2 3 4 5 6 7 8; do
        # A random port; a port in use makes the start fail and the next attempt take another.
        port=$((20000 + RANDOM % 40000))
        if as_server "$bindir/pg_ctl" -D "$data/data" -l "$data/server.log" -w -t 30 \
            -o "$(server_options "$data" "$port")" start >/dev/null; then
            printf 'ZELKORA_TEST_PG_HOST=127.0.0.1\nZELKORA_TEST_PG_PORT=%s\nZELKORA_TEST_PG_USER=postgres\nZELKORA_TEST_PG_DATA=%s\nZELKORA_TEST_PG_BINDIR=%s\n' \
                "$port" "$data" "$bindir" >"$env"
            echo "$port"
            return 0
        fi
    done
    cat "$data/server.log" >&2
    rm -rf "$data"
    return 1
}

new_server_folder() {
    local data
    data=$(mktemp -d "${TMPDIR:-/tmp}/zelkora-pg.XXXXXX")
    chmod 755 "$data"
    [ "$(id -u)" -ne 0 ] || chown postgres: "$data"
    echo "$data"
}

case "$action" in
start)
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    [ ! -f "$dir/env" ] || "$0" stop "$dir"
    data=$(new_server_folder)
    as_server "$bindir/initdb" -D "$data/data" -A trust -U postgres --no-sync -E UTF8 \
        --locale=C >"$data/initdb.log" 2>&1 || { cat "$data/initdb.log" >&2; rm -rf "$data"; exit 1; }
    start_on_free_port "$data" "$dir/env"
    ;;
standby)
    standby=${3:-}
    [ -n "$standby" ] || { echo "$usage" >&2; exit 2; }
    mkdir -p "$standby"
    standby=$(cd "$standby" && pwd)
    [ ! -f "$standby/env" ] || "$0" stop "$standby"
    port=$(sed -n 's/^ZELKORA_TEST_PG_PORT=//p' "$dir/env")
    data=$(new_server_folder)
    # -R: the copy starts as a standby that streams the primary's changes (initdb's trust
    # sign-in lets replication connections of 127.0.0.1 in); a fast checkpoint, not a spread one,
    # to start from.
    as_server "$bindir/pg_basebackup" -D "$data/data" -h 127.0.0.1 -p "$port" -U postgres -R \
        -X stream --no-sync --checkpoint=fast >"$data/basebackup.log" 2>&1 ||
        { cat "$data/basebackup.log" >&2; rm -rf "$data"; exit 1; }
    start_on_free_port "$data" "$standby/env"
    # Synchronous replication from now on: a commit the primary reports is on the standby too, so
    # a failover loses nothing a desk was told was stored. The role's setting outweighs the
    # command line's synchronous_commit=off; the standby's copy of the configuration keeps no
    # standby names, so once promoted it commits alone.
    as_server "$bindir/psql" -h 127.0.0.1 -p "$port" -U postgres -d postgres -qAt \
        -c "ALTER SYSTEM SET synchronous_standby_names = '*'" \
        -c "ALTER ROLE postgres SET synchronous_commit = on" -c "SELECT pg_reload_conf()" >/dev/null
    ;;
promote)
    data=$(sed -n 's/^ZELKORA_TEST_PG_DATA=//p' "$dir/env")
    as_server "$bindir/pg_ctl" -D "$data/data" -w -t 30 promote >/dev/null
    ;;
stop)
    [ -f "$dir/env" ] || exit 0
    data=$(sed -n 's/^ZELKORA_TEST_PG_DATA=//p' "$dir/env")
    if [ -n "$data" ] && [ -d "$data/data" ]; then
        as_server "$bindir/pg_ctl" -D "$data/data" -m immediate -w stop >/dev/null 2>&1 || true
        rm -rf "$data"
    fi
    rm -f "$dir/env"
    ;;
halt|resume)
    data=$(sed -n 's/^ZELKORA_TEST_PG_DATA=//p' "$dir/env")
    port=$(sed -n 's/^ZELKORA_TEST_PG_PORT=//p' "$dir/env")
    if [ "$action" = halt ]; then
        # fast: open transactions are cut off, committed ones kept (the test server does not
        # wait for its disk, so an immediate stop could lose them).
        as_server "$bindir/pg_ctl" -D "$data/data" -m fast -w stop >/dev/null
    else
        as_server "$bindir/pg_ctl" -D "$data/data" -l "$data/server.log" -w -t 30 \
            -o "$(server_options "$data" "$port")" start >/dev/null
    fi
    ;;
*)
    echo "$usage" >&2
    exit 2
    ;;
esac
