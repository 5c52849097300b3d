#!/usr/bin/env bash
# Builds the Debian package of a build tree, unpacks it with dpkg-deb -x into a temporary
# root and runs the unpacked velta from there (--version, sample, a qbe, a headless
# script, passwd); then moves the unpacked tree elsewhere and runs it again. Its manual
# pages are found by man -k once mandb has indexed them, and its documentation holds the
# README, the manual as HTML and a changelog whose first entry is the package's version.
#   tests/package.sh [BUILD_DIR]      ($CPACK: the cpack to use, default the one on PATH)
set -uo pipefail
build=$(cd "${1:-build}" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
failed=0
fail() { echo "FAILED: $*"; failed=1; }

(cd "$build" && "${CPACK:-cpack}" -G DEB -B "$tmp/package" >"$tmp/cpack.log" 2>&1) || {
    cat "$tmp/cpack.log"; echo "FAILED: cpack"; exit 1; }
deb=$(echo "$tmp"/package/velta_*.deb)
[ -f "$deb" ] || { echo "FAILED: no package in $tmp/package"; exit 1; }
version=$(dpkg-deb -f "$deb" Version)
depends=$(dpkg-deb -f "$deb" Depends)
dpkg-deb -x "$deb" "$tmp/root"

# The runtime packages, as the package's own scan of its files found them.
needed=(libsqlite3-0 libsodium libstdc++6 libpq5)

[ -f "$tmp/root/usr/lib/velta/libvelta_host_qt.so" ] && needed+=(libqt6widgets6 libqt6printsupport6 libqt6charts6)
for package in "${needed[@]}"; do
    grep -q "\b$package" <<<"$depends" || fail "Depends has no $package: $depends"
done

for file in usr/bin/velta usr/lib/velta/{VELTA,VELTATBS,VELTALK1,VELTALK2,VELTAHLP,SLOTLIB}.so \
    usr/lib/velta/VELTAHLP.DB usr/lib/velta/VELTARP.VRL usr/share/applications/velta.desktop \
    usr/share/icons/hicolor/scalable/apps/velta.svg usr/share/man/man1/velta.1.gz \
    usr/share/man/man7/velta-query.7.gz usr/share/man/man7/velta-admin.7.gz \
    usr/share/man/man5/velta-script.5.gz usr/share/doc/velta/README.md \
    usr/share/doc/velta/changelog.gz usr/share/doc/velta/html/index.html \
    usr/share/doc/velta/html/velta-query.7.html \
    usr/share/velta/chinook/Album.csv usr/share/velta/chinook/LICENSE.md; do
    [ -f "$tmp/root/$file" ] || fail "the package has no $file"
done
desktop=$tmp/root/usr/share/applications/velta.desktop
desktop-file-validate "$desktop" || fail "velta.desktop does not validate"
grep -qx 'Categories=Office;Database;' "$desktop" || fail "velta.desktop is not in Office;Database;"
grep -qx 'Icon=velta' "$desktop" || fail "velta.desktop names another icon"

# The manual as man and a reader find it: each page by its name and summary, the query
# language's page with its summaries and example elements; the HTML pages whole, each
# link leading to a page that is there.
man_dir=$tmp/root/usr/share/man
mandb -q "$man_dir" || fail "mandb cannot index $man_dir"
apropos=$(MANPATH=$man_dir man -k velta)
for page in 'velta (1)' 'velta-query (7)' 'velta-admin (7)' 'velta-script (5)'; do
    grep -q "^$page *- " <<<"$apropos" || fail "man -k velta finds no $page: $apropos"
done
rm -rf "$man_dir/index.db" "$man_dir"/cat?
query_page=$(MANPATH=$man_dir MANWIDTH=80 man velta-query 2>&1)
for word in 'calc sum' 'example element' CheckPlus; do
    grep -q "$word" <<<"$query_page" || fail "man velta-query says nothing of $word"
done
html=$tmp/root/usr/share/doc/velta/html
for page in "$html"/*.html; do
    grep -q '</html>' "$page" || fail "$page is not whole"
    for link in $(grep -o 'href="[^"#]*' "$page" | sed 's/href="//' | grep -v '^http'); do
        [ -f "$html/$link" ] || fail "$page links to $link, which is not there"
    done
done
changes=$(zcat "$tmp/root/usr/share/doc/velta/changelog.gz" | grep -m1 '^## ')
[ "$changes" = "## $version" ] || fail "the changelog's first entry is '$changes', not ## $version"

# Run paths relative to each file, none into the build tree.
for elf in "$tmp"/root/usr/bin/velta "$tmp"/root/usr/lib/velta/*.so; do
    runpath=$(readelf -d "$elf" | sed -n 's/.*R\(UN\)\{0,1\}PATH.*\[\(.*\)\]/\2/p')
    case "$runpath" in
        *"$build"*) fail "$elf runs with a path into the build tree: $runpath" ;;
        '$ORIGIN'*) ;;
        *) fail "$elf has no run path relative to itself: '$runpath'" ;;
    esac
done
"$(dirname "$0")/support/check_run_paths.sh" "$tmp/root" >/dev/null || fail "an installed file has an empty or relative run path entry"

# Settings and private files of this test's own.
export XDG_CONFIG_HOME=$tmp/config XDG_STATE_HOME=$tmp/state \
    VELTA_SYSTEM_SETTINGS=$tmp/etc/velta.settings

# check_tree ROOT: the unpacked velta at ROOT does its work with what it brought.
check_tree() {
    local root=$1 velta=$1/usr/bin/velta work=$1.work
    [ "$("$velta" --version)" = "velta $version" ] || fail "$velta --version: $("$velta" --version 2>&1)"
    "$velta" sample "$work" >"$tmp/out" 2>&1 || { cat "$tmp/out"; fail "velta sample"; }

    printf 'Query\nGENRE.DB | Name |\n | check |\nEndQuery\n' |
        "$velta" qbe - --work "$work" >"$tmp/out" 2>"$tmp/err" || fail "velta qbe: $(cat "$tmp/err")"
    [ "$(head -1 "$tmp/out")" = $'Name\r' ] || fail "velta qbe printed: $(head -3 "$tmp/out")"
    [ "$(wc -l <"$tmp/out")" -eq 26 ] || fail "velta qbe printed $(wc -l <"$tmp/out") lines, not 26"

    # velta starts without Qt and loads the desktop library from its own tree for a PDF.
    if ldd "$velta" | grep libQt6 >/dev/null; then fail "velta links Qt; only its desktop library should"; fi
    printf 'Query\nGENRE.DB | Name |\n | check |\nEndQuery\n' |
        QT_QPA_PLATFORM=offscreen "$velta" qbe - --work "$work" --format pdf -o "$tmp/genres.pdf" 2>"$tmp/err" ||
        fail "velta qbe --format pdf: $(cat "$tmp/err")"
    [ "$(head -c 4 "$tmp/genres.pdf")" = "%PDF" ] || fail "velta qbe --format pdf wrote no PDF"


    "$velta" --headless --script - --work "$work" >"$tmp/out" 2>"$tmp/err" <<'END'
open VELTA
choose AT_TableDescription Genres
push IncludeAddBtn
push AQ_QueryButton
END
    [ $? -eq 0 ] && [ ! -s "$tmp/err" ] || fail "the headless script: $(cat "$tmp/err")"
    grep -qx 'report ":priv:__velta.db"' "$tmp/out" || fail "the script ran no report: $(cat "$tmp/out")"
    grep -qx 'close VELTA' "$tmp/out" || fail "the script did not close VELTA"

    # The modules are the tree's own.
    echo "open NOSUCH" | "$velta" --headless --script - --work "$work" 2>"$tmp/err" >/dev/null
    grep -q "no module NOSUCH in $root/usr/lib/velta " "$tmp/err" || fail "modules from elsewhere: $(cat "$tmp/err")"

    rm -rf "$XDG_CONFIG_HOME"
    printf 'Secret\n' | "$velta" passwd 2>"$tmp/err" || fail "velta passwd: $(cat "$tmp/err")"
    echo "The catalogue password is set ($XDG_CONFIG_HOME/velta/velta.settings)." |
        diff -u - "$tmp/err" || fail "velta passwd wrote elsewhere"
    [ "$(stat -c %a "$XDG_CONFIG_HOME/velta/velta.settings")" = 600 ] || fail "the user's settings are not 0600"

    man -l "$root/usr/share/man/man1/velta.1.gz" 2>/dev/null | grep -q "velta $version" ||
        fail "the manual page does not render with its version"
}

check_tree "$tmp/root"
mv "$tmp/root" "$tmp/moved"
check_tree "$tmp/moved"
exit $failed
