# What the whole-process benchmarks share (sourced, not run): the build they time, the
# clock, medians and ratios (bench/timing.sh), peak memory, and a throwaway PostgreSQL
# cluster.
#
# VELTA_BENCH_SOURCE  the source tree to build (default: this one), e.g. a worktree of
#                     an older commit, to time the program as it was
# VELTA_BENCH_BUILD   its Release build directory (default: build-bench in this tree)
# VELTA_BENCH_RUNS    timed runs per figure (default: 5); each figure is their median
# VELTA_BENCH_BEFORE  an earlier velta binary, timed beside this one in the same runs
# VELTA_BENCH_NODE    where tools/install-deps.sh bench put DuckDB's Node.js client

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_source=$(cd "${VELTA_BENCH_SOURCE:-$bench_root}" && pwd)
bench_build=${VELTA_BENCH_BUILD:-$bench_root/build-bench}
bench_runs=${VELTA_BENCH_RUNS:-5}
bench_before=${VELTA_BENCH_BEFORE:-}
bench_node=${VELTA_BENCH_NODE:-${XDG_CACHE_HOME:-$HOME/.cache}/velta-bench}

# Configures the Release build with the benchmarks and builds the targets named ("all":
# everything, the modules among it).
bench_make() {
    "$bench_root/tools/install-deps.sh" bench
    cmake -S "$bench_source" -B "$bench_build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVELTA_TESTS=OFF -DVELTA_BENCH=ON >/dev/null
    cmake --build "$bench_build" --target "$@" >/dev/null
}

# elapsed, median and ratio.
source "$bench_root/bench/timing.sh"

# The orders the import benchmarks read, N rows of six fields as CSV on standard output:
# the same rows in every run (a fixed seed).   orders_csv N
orders_csv() {
    awk -v n="$1" 'BEGIN {
        srand(17)
        print "Id,Name,City,Amount,Day,Paid"
        for (i = 1; i <= n; i++) {
            day = sprintf("20%02d-%02d-%02d", 10 + i % 14, 1 + i % 12, 1 + i % 28)
            printf "%d,Name%07d,City%02d,%d.%02d,%s,%s\n", i, i, int(rand() * 20),
                int(rand() * 1000), int(rand() * 100), day, (rand() < 0.5 ? "yes" : "no")
        }
    }'
}

# Runs the command with its standard input from the file IN and its output into OUT, and
# prints the peak of its resident memory and of its anonymous memory (heap and stacks,
# not the pages of the files it maps), in MB: the first is the kernel's own count, the
# second is sampled every few milliseconds.   peak_memory IN OUT COMMAND [ARGS...]
peak_memory() {
    local in=$1 out=$2 report anon=0 now pid
    shift 2
    report=$(mktemp)
    /usr/bin/time -f '%M' -o "$report" "$@" <"$in" >"$out" &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        for child in $(pgrep -P "$pid"); do
            now=$(awk '/^RssAnon:/ { print $2 }' "/proc/$child/status" 2>/dev/null || true)
            [ -n "$now" ] && [ "$now" -gt "$anon" ] && anon=$now
        done
        sleep 0.005
    done
    # A command that fails has time's "Command exited with non-zero status N" line first.
    wait "$pid" || true
    awk -v anon="$anon" 'END { printf "%d %d\n", $1 / 1024, anon / 1024 }' "$report"
    rm -f "$report"
}

# A PostgreSQL cluster of its own (pg_start; pg_stop, which the caller's exit trap must
# call; pg_sql), the one the tests use.
source "$bench_root/tests/support/pg_cluster.sh"

# DuckDB through its Node.js client: runs the statements of the file SQL on the database
# file DB, in one process, as a user's script would.   duckdb_sql DB SQL
duckdb_sql() {
    NODE_PATH="$bench_node/node_modules" node "$bench_root/bench/duckdb_run.cjs" "$1" "$2"
}

# Loads the rows of a table file into PostgreSQL and into the DuckDB file DUCKDB as `name`
# (COLUMNS: "Name type, ..."); PostgreSQL keys it on its first column and analyses it.
#   peer_load FILE NAME COLUMNS DUCKDB
peer_load() {
    local file=$1 name=$2 columns=$3 duckdb=$4 names csv
    names=$(echo "$columns" | sed -E 's/ [a-z]+(,|$)/\1/g')
    csv=$(mktemp --suffix=.csv)
    sqlite3 -csv "$file" "SELECT $names FROM data" >"$csv"
    pg_sql -c "DROP TABLE IF EXISTS $name" -c "CREATE TABLE $name ($columns)"
    pg_sql -c "COPY $name FROM STDIN (FORMAT csv)" <"$csv"
    pg_sql -c "ALTER TABLE $name ADD PRIMARY KEY (${names%%,*})" -c "ANALYZE $name"
    printf "CREATE OR REPLACE TABLE %s (%s);\nCOPY %s FROM '%s' (FORMAT csv, HEADER false);\n" \
        "$name" "$columns" "$name" "$csv" >"$csv.sql"
    duckdb_sql "$duckdb" "$csv.sql"
    rm -f "$csv" "$csv.sql"
}

# The tables of bench/qbe_join_data, ROWS rows each, in DIR and in both peers.
#   peer_tables DIR ROWS
peer_tables() {
    mkdir -p "$1/priv"
    "$bench_build/bin/qbe_join_data" "$1" "$2"
    rm -f "$1/peer.duckdb"
    peer_load "$1/CUST.DB" cust "CustId integer, Name text, City text, Score integer" "$1/peer.duckdb"
    peer_load "$1/ORDERS.DB" orders "OrderId integer, CustId integer, Amount integer, Status text" \
        "$1/peer.duckdb"
    peer_load "$1/ITEMS.DB" items "ItemId integer, OrderId integer, Product text, Qty integer" \
        "$1/peer.duckdb"
}

# One query on the tables of peer_tables in the current directory, each side doing the
# same work: the answer's rows found and sorted, kept as a table, and written out as CSV.
# QBE is Velta's text; SELECT the same question in SQL over the tables cust, orders and
# items (ILIKE and text in byte order are as SQLite, PostgreSQL's C locale and DuckDB
# take them). Every side's answer must be the same rows; prints one line: the medians in
# ms (each side alternated run by run), Velta's ratio to each peer, the rows of the
# answer, and the peak memory in MB of one run, resident and anonymous (heap and stacks),
# of each side that runs as a process of its own (PostgreSQL's server is not counted).
#   compare_query ROWS QBE SELECT
compare_query() {
    local n=$1 qbe=$2 select=$3 pg_select shell_select
    # SQLite's LIKE is ILIKE, over the files as the shell attaches them.
    shell_select=$(echo "$select" | sed -e 's/ ILIKE / LIKE /g' -e 's/\bcust\b/c.data/g' \
        -e 's/\borders\b/o.data/g' -e 's/\bitems\b/i.data/g')
    printf '%s\n' "ATTACH 'CUST.DB' AS c; ATTACH 'ORDERS.DB' AS o; ATTACH 'ITEMS.DB' AS i;" \
        "CREATE TABLE answer AS $shell_select;" ".mode csv" ".headers on" \
        "SELECT * FROM answer;" >shell.sql
    pg_select=$select
    printf '%s\n' "DROP TABLE IF EXISTS answer;" "CREATE TABLE answer AS $pg_select;" \
        "COPY answer TO STDOUT (FORMAT csv, HEADER);" >pg.sql
    printf '%s\n' "CREATE OR REPLACE TABLE answer AS $select;" \
        "COPY answer TO '$PWD/duckdb.csv' (FORMAT csv, HEADER);" >duckdb.sql
    run_velta() { "$velta" qbe "$qbe" --work . --priv priv --answer :PRIV:ANSWER.DB >velta.csv; }
    run_before() { "$bench_before" qbe "$qbe" --work . --priv priv --answer :PRIV:BEFORE.DB >before.csv; }
    run_shell() { rm -f shell.db && sqlite3 shell.db <shell.sql >shell.csv; }
    run_pg() { pg_sql -f pg.sql >pg.csv; }
    run_duckdb() { duckdb_sql peer.duckdb duckdb.sql; }
    local sides=(velta shell pg duckdb)
    [ -n "$bench_before" ] && sides=(velta before shell pg duckdb)
    local side
    for side in "${sides[@]}"; do "run_$side"; done # warm the caches
    tr -d '\r' <velta.csv >velta-lf.csv
    for side in shell pg duckdb ${bench_before:+before}; do
        tr -d '\r' <"$side.csv" | cmp -s - velta-lf.csv || {
            echo "the answers of velta and $side differ at $n rows" >&2
            tr -d '\r' <"$side.csv" | diff - velta-lf.csv | head >&2
            return 1
        }
    done
    declare -A times
    for _ in $(seq "$bench_runs"); do
        for side in "${sides[@]}"; do times[$side]+="$(elapsed "run_$side") "; done
    done
    declare -A ms
    for side in "${sides[@]}"; do ms[$side]=$(median ${times[$side]}); done
    local memory
    memory="velta $(peak_memory /dev/null velta.csv "$velta" qbe "$qbe" --work . --priv priv \
        --answer :PRIV:ANSWER.DB | tr ' ' /)"
    rm -f shell.db
    memory+=", sqlite3 $(peak_memory shell.sql shell.csv sqlite3 shell.db | tr ' ' /)"
    memory+=", duckdb $(peak_memory /dev/null /dev/null env NODE_PATH="$bench_node/node_modules" \
        node "$bench_root/bench/duckdb_run.cjs" peer.duckdb duckdb.sql | tr ' ' /)"
    printf '%-9s %8s %8s %8s %8s %9s %9s %9s %8s  %s\n' "$n" "${ms[velta]}" "${ms[shell]}" \
        "${ms[pg]}" "${ms[duckdb]}" "$(ratio "${ms[velta]}" "${ms[shell]}")" \
        "$(ratio "${ms[velta]}" "${ms[pg]}")" "$(ratio "${ms[velta]}" "${ms[duckdb]}")" \
        "$(($(wc -l <velta.csv) - 1))" "$memory"
    if [ -n "$bench_before" ]; then
        printf '%-9s %8s %8s %8s %8s %9s %9s %9s\n' "  before" "${ms[before]}" "" "" "" \
            "$(ratio "${ms[before]}" "${ms[shell]}")" "$(ratio "${ms[before]}" "${ms[pg]}")" \
            "$(ratio "${ms[before]}" "${ms[duckdb]}")"
    fi
}

# The header of compare_query's lines.
compare_header() {
    printf '%-9s %8s %8s %8s %8s %9s %9s %9s %8s  %s\n' rows "velta ms" sqlite3 postgres duckdb \
        /sqlite3 /postgres /duckdb answer "peak MB resident/anonymous"
}
