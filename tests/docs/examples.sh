#!/usr/bin/env bash
# Runs the examples of a page of the manual (docs/manual/*.md) or of the README on a fresh
# sample, in the order they stand, and compares what each prints with the output the page
# shows, so that the documents cannot drift from the program.
#
# Examples are code blocks, and the kind after the opening ``` says what each is:
#   ```console    commands after "$ ", each followed by what it prints (standard output
#                 and standard error together); a command goes on over lines that end in
#                 "\" and over its here-document (<<'END' ... END)
#   ```qbe        a query text, run with `velta qbe -`; the next code block, ```output,
#                 is its answer
#   ```script     a headless script, run with `velta --headless --script -`; the next
#                 code block, ```output, is its transcript
#   ```KIND FILE  a file (```csv shop/customers.csv, ```json albums.vsel) written where
#                 FILE says for the examples after it
#   ```sh, ```text   shown, not run: only for what cannot run here (building, installing,
#                 opening the desktop, a server that is not the examples') and synopses
# In a shown output a line "..." stands for any number of lines. Every example runs in
# the sample's directory, ~/sample (so a command needs no --work), with velta on PATH, a
# home directory of the test's own (whose path prints as ~) and the user's settings and
# private files in their default places there. Where the test runs in a throwaway
# PostgreSQL cluster (tests/support/pg_cluster.sh), the libpq service "office" is its
# database. make_manual checks the blocks' kinds.
#   tests/docs/examples.sh MAKE_MANUAL VELTA DOCUMENT
set -uo pipefail
make_manual=$(realpath "$1") velta=$(realpath "$2") document=$(realpath "$3")
name=$(basename "$document")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

export PATH="$(dirname "$velta"):$PATH" HOME=$tmp/home
export VELTA_SYSTEM_SETTINGS=$tmp/etc/velta.settings LC_ALL=C.UTF-8 TZ=UTC
unset XDG_CONFIG_HOME XDG_STATE_HOME
# What a desktop session gives, so that Qt's offscreen charts and prints say nothing of it.
export XDG_RUNTIME_DIR=$tmp/runtime
mkdir -m 700 "$XDG_RUNTIME_DIR"
# No display: `velta` alone runs its short session instead of the desktop.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
if [ -n "${VELTA_PG_DIR:-}" ]; then
    printf '[office]\nhost=%s\ndbname=postgres\nuser=postgres\n' "$VELTA_PG_DIR" >"$tmp/pg_service.conf"
    export PGSERVICEFILE=$tmp/pg_service.conf
fi

"$make_manual" examples "$document" --into "$tmp/examples" || { echo "FAILED: $name's examples"; exit 1; }
mkdir "$HOME"
velta sample "$HOME/sample" >"$tmp/sample.log" 2>&1 || { cat "$tmp/sample.log"; echo "FAILED: velta sample"; exit 1; }
cd "$HOME/sample" || exit 1

failed=0 ran=0
for kind_file in "$tmp"/examples/*.kind; do
    [ -e "$kind_file" ] || break
    base=${kind_file%.kind}
    read -r kind line <"$kind_file"
    case $kind in
        file)
            path=$(cat "$base.file")
            mkdir -p "$(dirname "$path")" && cp "$base.input" "$path"
            continue ;;
        command) bash "$base.input" >"$base.actual" 2>&1 </dev/null ;;
        qbe) velta qbe - <"$base.input" >"$base.actual" 2>&1 ;;
        script) velta --headless --script - <"$base.input" >"$base.actual" 2>&1 ;;
    esac
    ran=$((ran + 1))
    # The home directory as a reader's page shows it.
    sed "s|$HOME|~|g; s/\r\$//" "$base.actual" >"$base.printed"
    if ! "$make_manual" compare "$base.expected" "$base.printed"; then
        echo "FAILED: $name:$line: the example prints otherwise than the page shows"
        diff -u --label "$name:$line (shown)" --label printed "$base.expected" "$base.printed"
        failed=1
    fi
done
echo "$name: $ran examples run"
exit $failed
