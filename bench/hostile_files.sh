#!/usr/bin/env bash
# Hostile files given to `velta import`: each must be refused within 0.2 s and 100 MB,
# with its line and the reason. Beside each, the sqlite3 shell reads the same file in the
# same run (.import --csv, or its JSON functions over readfile()), which it either refuses
# or takes whole. Prints the median time of each side, their ratio and the peak resident
# memory; a figure past the bound is marked OVER.
# Usage: bench/hostile_files.sh   (VELTA_BENCH_RUNS timed runs each, default 5)
set -euo pipefail
source "$(dirname "$0")/lib.sh"
bench_make velta
velta=$bench_build/bin/velta

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work"

# The files: nesting 100,000 deep (an array, and a value of a JSON Lines record), JSON
# Lines of 8,000 and of 100,000 records each with a key of its own, an array of 100,000
# such records, one object of 100,000 keys, a CSV header of 100,000 columns.
python3 - "$tmp" <<'PY'
import json, sys
d = sys.argv[1]
n = 100000
open(f"{d}/deep.json", "w").write("[" + "[" * n + "]" * n + "]")
open(f"{d}/deep.jsonl", "w").write('{"a": ' + "[" * n + "]" * n + "}\n")
for lines in (8000, 100000):
    open(f"{d}/keys{lines}.jsonl", "w").write("".join(json.dumps({f"k{i}": i}) + "\n" for i in range(lines)))
open(f"{d}/keys.json", "w").write(json.dumps([{f"k{i}": i} for i in range(n)]))
open(f"{d}/object.json", "w").write(json.dumps({f"k{i}": i for i in range(n)}))
open(f"{d}/wide.csv", "w").write(",".join(f"c{i}" for i in range(n)) + "\n" + ",".join("1" for _ in range(n)) + "\n")
PY

# The peer's work on each file: what the shell does with it.
peer_sql() {
    case "$1" in
    *.csv) echo ".import --csv $tmp/$1 t" ;;
    object.json) echo "SELECT count(*) FROM json_each(readfile('$tmp/$1'));" ;;
    keys.json) echo "SELECT count(DISTINCT key) FROM json_each(readfile('$tmp/$1')) AS r, json_each(r.value);" ;;
    *.jsonl) echo "SELECT count(*) FROM json_each('[' || replace(trim(readfile('$tmp/$1'), char(10)), char(10), ',') || ']');" ;;
    *) echo "SELECT json_valid(readfile('$tmp/$1'));" ;;
    esac
}
run_velta() { "$velta" import "$tmp/$1" --work "$tmp/work" >/dev/null 2>"$tmp/refusal" || true; }
run_peer() {
    rm -f "$tmp/peer.db"
    peer_sql "$1" | sqlite3 "$tmp/peer.db" >/dev/null 2>&1 || true
}

printf '%-14s %9s %9s %7s %8s %8s  %s\n' file "velta ms" "shell ms" ratio "velta MB" "shell MB" "velta says"
for file in deep.json deep.jsonl keys8000.jsonl keys100000.jsonl keys.json object.json wide.csv; do
    run_velta "$file"
    run_peer "$file"
    v=() s=()
    for _ in $(seq "$bench_runs"); do
        v+=("$(elapsed run_velta "$file")")
        s+=("$(elapsed run_peer "$file")")
    done
    vm=$(median "${v[@]}") sm=$(median "${s[@]}")
    read -r vmem _ < <(peak_memory /dev/null /dev/null "$velta" import "$tmp/$file" --work "$tmp/work" 2>/dev/null || true)
    read -r smem _ < <(peer_sql "$file" >"$tmp/peer.sql"; peak_memory "$tmp/peer.sql" /dev/null sqlite3 "$tmp/peer.db" 2>/dev/null || true)
    over=""
    [ "$vm" -le 200 ] || over=" OVER"
    [ "${vmem:-0}" -le 100 ] || over=" OVER"
    printf '%-14s %9s %9s %7s %8s %8s  %s%s\n' "$file" "$vm" "$sm" "$(ratio "$vm" "$sm")" \
        "${vmem:-?}" "${smem:-?}" "$(head -c 90 "$tmp/refusal" | sed "s|$tmp/||")" "$over"
    [ -z "$(ls "$tmp/work")" ] || { echo "FAILED: $file made a table"; exit 1; }
done
