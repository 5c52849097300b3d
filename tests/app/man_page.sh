#!/usr/bin/env bash
# The manual page and the command-line parser know the same commands and options: each
# command's options under its heading (.SS) of the page, velta's own under OPTIONS; a
# command's own commands under headings of both names (.SS catalogue add). Every page of
# the manual also passes man's own checks.
#   man_page.sh VELTA MAN_DIR       (the build's man/, which make_manual writes)
set -uo pipefail
velta=$1 pages=$2 page=$2/velta.1
failed=0

# The options `velta [COMMAND] --help` lists, one a line.
parser_options() {
    "$velta" "$@" --help | awk '
        /^Options:/ { on = 1; next }
        /^[A-Za-z].*:$/ || /^$/ { on = 0 }
        on && /^  -/ { n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }' | sort -u
}
# "COMMAND OPTION" for every option of the page's .TP entries ("velta" for OPTIONS).
page_options() {
    awk '
        /^\.SH / { section = $2; command = section == "OPTIONS" ? "velta" : ""; next }
        /^\.SS / && section == "COMMANDS" { command = NF > 2 ? $2 " " $3 : $2; next }
        /^\.TP/ { entry = 1; next }
        entry && command != "" {
            line = $0; gsub(/\\-/, "-", line); gsub(/\\f[BIRP]|\\%/, "", line)
            n = split(line, words, /[ ",]+/)
            for (i = 1; i <= n; i++) if (words[i] ~ /^--?[A-Za-z]/) print command, words[i]
        }
        { entry = 0 }' "$page"
}
page_commands() { awk '/^\.SH COMMANDS/ { on = 1; next } /^\.SH / { on = 0 } on && /^\.SS / { print $2 }' "$page" | sort -u; }

# The commands `velta [COMMAND] --help` lists.
parser_commands() {
    "$velta" "$@" --help | awk '/^Subcommands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }' | sort -u
}
commands=$(parser_commands)
[ -n "$commands" ] || { echo "FAILED: velta --help lists no commands"; exit 1; }
diff -u --label parser --label "$page" <(echo "$commands") <(page_commands) || {
    echo "FAILED: the commands differ"; failed=1; }

listed=$(page_options)
# Every command, and each command's own commands as "COMMAND SUB".
all=velta
for command in $commands; do
    all+=$'\n'$command
    subcommands=$(parser_commands "$command")
    [ -n "$subcommands" ] || continue
    diff -u --label "velta $command --help" --label "$page: $command" <(echo "$subcommands") \
        <(awk -v c="$command" '/^\.SS / && $2 == c && NF > 2 { print $3 }' "$page" | sort -u) || {
        echo "FAILED: the commands of $command differ"; failed=1; }
    for sub in $subcommands; do all+=$'\n'"$command $sub"; done
done
while IFS= read -r command; do
    if [ "$command" = velta ]; then
        expected=$(parser_options)
    else
        # --help is on every command; the page gives it once, under OPTIONS.
        expected=$(parser_options $command | grep -vx -e -h -e --help)
    fi
    diff -u --label "velta $command --help" --label "$page: $command" <(sed '/^$/d' <<<"$expected") \
        <(awk -v c="$command" '{ option = $NF; $NF = ""; sub(/ $/, "") } $0 == c { print option }' <<<"$listed" | sort -u) || {
        echo "FAILED: the options of $command differ"; failed=1; }
done <<<"$all"

for manual_page in "$pages"/*.[1-9]; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$manual_page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || { echo "FAILED: man warns on $manual_page:"; echo "$warnings"; failed=1; }
done
exit $failed
