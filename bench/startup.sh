#!/usr/bin/env bash
# The desktop's start: from starting the process to the main form drawn, on the sample
# working directory under a virtual X server, with the moment each phase ends (the
# libraries loaded and main begun, Qt started with the application window shown, the
# main form's module loaded, the form opened with its working tables, the form drawn);
# beside it, in the same run, a bare Qt window with a form-sized subwindow, timed the
# same way (bench/startup_peer.cpp). Prints the median moments in ms from the start and
# the ratio of the two starts.
# Usage: bench/startup.sh   (see bench/lib.sh for the environment)
set -euo pipefail
source "$(dirname "$0")/lib.sh"

bench_make all
velta=$bench_build/bin/velta
peer=$bench_build/bin/startup_peer

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$velta" sample "$tmp/work" >/dev/null
mkdir -p "$tmp/priv"

# Inside the X server: every run prints "PROGRAM PHASE MS" lines, MS from the start.
cat >"$tmp/runs.sh" <<RUNS
set -euo pipefail
# The first start makes the working tables; the timed ones find them.
"$velta" --work "$tmp/work" --priv "$tmp/priv" --startup-times 2>/dev/null
"$peer" 2>/dev/null
for _ in \$(seq $bench_runs); do
    for program in velta peer; do
        start=\$(date +%s%N)
        if [ \$program = velta ]; then
            "$velta" --work "$tmp/work" --priv "$tmp/priv" --startup-times 2>&1 >/dev/null
        else
            "$peer" 2>&1 >/dev/null
        fi | awk -v p=\$program -v s=\$start '\$1 == "startup" { printf "%s %s %.1f\n", p, \$2, (\$3 - s) / 1e6 }'
    done
done
RUNS
xvfb-run -a -s "-screen 0 1280x1024x24" bash "$tmp/runs.sh" >"$tmp/moments"

moment() { median $(awk -v p="$1" -v f="$2" '$1 == p && $2 == f { print $3 }' "$tmp/moments"); }
printf '%-8s %7s %7s %7s %7s %7s\n' "" main qt module form drawn
for program in velta peer; do
    printf '%-8s' "$program"
    for phase in main qt module form drawn; do
        value=$(moment "$program" "$phase")
        printf ' %7s' "${value:--}"
    done
    printf '\n'
done
echo "ratio of the starts to the form drawn: $(ratio "$(moment velta drawn)" "$(moment peer drawn)")"
