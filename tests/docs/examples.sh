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
# the sample's directory (so a command needs no --work), with velta on PATH and settings
# and private files of the test's own. make_manual checks the blocks' kinds.
#   tests/docs/examples.sh MAKE_MANUAL VELTA DOCUMENT
set -uo pipefail
make_manual=$1 velta=$2 document=$3
name=$(basename "$document")
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

export PATH="$(cd "$(dirname "$velta")" && pwd):$PATH"
export XDG_CONFIG_HOME=$tmp/config XDG_STATE_HOME=$tmp/state \
    VELTA_SYSTEM_SETTINGS=$tmp/etc/velta.settings LC_ALL=C.UTF-8 TZ=UTC
# No display: `velta` alone runs its short session instead of the desktop.
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM

"$make_manual" examples "$document" --into "$tmp/examples" || { echo "FAILED: $name's examples"; exit 1; }
velta sample "$tmp/sample" >"$tmp/sample.log" 2>&1 || { cat "$tmp/sample.log"; echo "FAILED: velta sample"; exit 1; }
cd "$tmp/sample" || exit 1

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
    if ! "$make_manual" compare "$base.expected" "$base.actual"; then
        echo "FAILED: $name:$line: the example prints otherwise than the page shows"
        diff -u --label "$name:$line (shown)" --label printed "$base.expected" \
            <(sed 's/\r$//' "$base.actual")
        failed=1
    fi
done
echo "$name: $ran examples run"
exit $failed
