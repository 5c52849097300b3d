# What the whole-process benchmarks share (sourced, not run): the build they time, the
# clock, medians and ratios (bench/timing.sh), peak memory, and a throwaway PostgreSQL
# cluster.
#
# VELTA_BENCH_SOURCE  the source tree to build (default: this one), e.g. a worktree of
#                     an older commit, to time the program as it was
# VELTA_BENCH_BUILD   its Release build directory (default: build-bench in this tree)
# VELTA_BENCH_RUNS    timed runs per figure (default: 5); each figure is their median

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_source=$(cd "${VELTA_BENCH_SOURCE:-$bench_root}" && pwd)
bench_build=${VELTA_BENCH_BUILD:-$bench_root/build-bench}
bench_runs=${VELTA_BENCH_RUNS:-5}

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
