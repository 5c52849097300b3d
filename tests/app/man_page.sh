#!/usr/bin/env bash
# The manual page and the command-line parser know the same commands and options: each
# command's options under its heading (.SS) of the page, velta's own under OPTIONS. The
# page also passes man's own checks.
#   man_page.sh VELTA MANPAGE
set -uo pipefail
velta=$1 page=$2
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
        /^\.SS / && section == "COMMANDS" { command = $2; next }
        /^\.TP/ { entry = 1; next }
        entry && command != "" {
            line = $0; gsub(/\\-/, "-", line)
            n = split(line, words, /[ "]+/)
            for (i = 1; i <= n; i++) if (words[i] ~ /^--?[A-Za-z]/) print command, words[i]
        }
        { entry = 0 }' "$page"
}
page_commands() { awk '/^\.SH COMMANDS/ { on = 1; next } /^\.SH / { on = 0 } on && /^\.SS / { print $2 }' "$page" | sort -u; }

commands=$("$velta" --help | awk '/^Subcommands:/ { on = 1; next } /^$/ { on = 0 } on && /^  [a-z]/ { print $1 }' | sort -u)
[ -n "$commands" ] || { echo "FAILED: velta --help lists no commands"; exit 1; }
diff -u --label parser --label "$page" <(echo "$commands") <(page_commands) || {
    echo "FAILED: the commands differ"; failed=1; }

listed=$(page_options)
for command in velta $commands; do
    if [ "$command" = velta ]; then
        expected=$(parser_options)
    else
        # --help is on every command; the page gives it once, under OPTIONS.
        expected=$(parser_options "$command" | grep -vx -e -h -e --help)
    fi
    diff -u --label "velta $command --help" --label "$page: $command" <(echo "$expected") \
        <(awk -v c="$command" '$1 == c { print $2 }' <<<"$listed" | sort -u) || {
        echo "FAILED: the options of $command differ"; failed=1; }
done

warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { echo "FAILED: man warns:"; echo "$warnings"; failed=1; }
exit $failed
