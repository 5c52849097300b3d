#!/usr/bin/env bash
# The start of a headless command: `velta --version`, and `velta qbe` answering the 25
# rows of the sample's GENRE.DB as CSV; beside them, in the same run, the sqlite3 shell
# starting (`sqlite3 -version`) and writing the same rows from the same file. Each figure
# is the median over the runs of the mean of a batch of starts, in ms, so that a start
# of a few ms is not lost in the clock's and the shell's own cost.
# Usage: bench/headless_start.sh   (see bench/lib.sh for the environment)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_make velta
velta=$bench_build/bin/velta
batch=20

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$velta" sample "$tmp/work" >/dev/null
mkdir -p "$tmp/priv"
printf 'Query\nGENRE.DB | Name |\n | check |\nEndQuery\n' >"$tmp/genres.qbe"
printf '.mode csv\n.headers on\nSELECT DISTINCT Name FROM data ORDER BY 1;\n' >"$tmp/genres.sql"

velta_version() { "$velta" --version >/dev/null; }
shell_version() { sqlite3 -version >/dev/null; }
velta_query() { "$velta" qbe "$tmp/genres.qbe" --work "$tmp/work" --priv "$tmp/priv" >"$tmp/velta.csv"; }
shell_query() { sqlite3 "$tmp/work/GENRE.DB" <"$tmp/genres.sql" >"$tmp/shell.csv"; }

velta_query
shell_query
# The shell quotes every text with a space in it, velta only where CSV needs it: the
# rows are compared as read back.
rows() { python3 -c 'import csv, sys; print(list(csv.reader(open(sys.argv[1], newline=""))))' "$1"; }
[ "$(rows "$tmp/velta.csv")" = "$(rows "$tmp/shell.csv")" ] || { echo "the answers differ" >&2; exit 1; }


# Mean ms of one start over a batch, with two decimals.
batch_ms() {
    local start end
    start=$(date +%s%N)
    for _ in $(seq $batch); do "$@"; done
    end=$(date +%s%N)
    awk -v ns=$((end - start)) -v n=$batch 'BEGIN { printf "%.2f", ns / n / 1e6 }'
}

declare -A runs
for _ in $(seq "$bench_runs"); do
    for what in velta_version shell_version velta_query shell_query; do
        runs[$what]+="$(batch_ms $what) "
    done
done
figure() { median ${runs[$1]}; }
echo "libraries velta loads: $(ldd "$velta" | wc -l)"
printf '%-22s %9s %9s %7s\n' "" "velta ms" "sqlite3" ratio
printf '%-22s %9s %9s %7s\n' "start (--version)" "$(figure velta_version)" "$(figure shell_version)" \
    "$(ratio "$(figure velta_version)" "$(figure shell_version)")"
printf '%-22s %9s %9s %7s\n' "25 rows as CSV" "$(figure velta_query)" "$(figure shell_query)" \
    "$(ratio "$(figure velta_query)" "$(figure shell_query)")"
