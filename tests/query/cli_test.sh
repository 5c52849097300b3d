#!/usr/bin/env bash
# velta compose, velta qbe --selection and velta passwd from the command line.
#   cli_test.sh VELTA FIXTURE CASES
set -uo pipefail
velta=$1 fixture=$2 cases=$3
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir -p "$tmp/work" "$tmp/priv" "$tmp/app"
failed=0
fail() { echo "FAILED: $*"; failed=1; }

# compose: the text byte for byte, CR LF kept, nothing after ENDQUERY; boxes on stderr.
"$fixture" "$tmp/work" "$tmp/priv" <"$cases/music.fixture"
"$fixture" "$tmp/work" "$tmp/priv" <<'END'
table :PRIV:__VLTSRC.DB TblName:A12 FldName:A40 FldFilter:A40
row ALBUMS.DB Title ""
row ARTISTS.DB Name AC/DC
row GENRES.DB Name ""
END
"$velta" compose --work "$tmp/work" --priv "$tmp/priv" >"$tmp/out" 2>"$tmp/err" \
    || fail "compose exited with $?"
printf '%s\r\n' "QUERY" "" ":WORK:ALBUMS.DB | Title | " " | check  | " "" \
    ":WORK:ARTISTS.DB | Name | " " | check AC/DC | " "" ":WORK:GENRES.DB | Name | " \
    " | check  | " "" ":WORK:ALBUMS.DB | ArtistId | " " | _A1 | " "" \
    ":WORK:ARTISTS.DB | ArtistId | " " | _A1 | " "" "" >"$tmp/expected"
printf 'ENDQUERY' >>"$tmp/expected"
cmp "$tmp/expected" "$tmp/out" || { fail "compose text"; diff <(od -c "$tmp/expected") <(od -c "$tmp/out"); }
cat >"$tmp/expected-err" <<'END'
stop "Q-Locate Error - Query PushButton:Add to Array" "Unable to Locate the link record for:ALBUMS.DB+GENRES.DB"
stop "Q-Locate Error - Query PushButton:Add to Array" "Unable to Locate the link record for:ARTISTS.DB+GENRES.DB"
END
diff -u "$tmp/expected-err" "$tmp/err" || fail "compose boxes"

# compose without an included-fields table: its box, nothing on stdout, a failing exit.
rm "$tmp/priv/__VLTSRC.DB"
if "$velta" compose --work "$tmp/work" --priv "$tmp/priv" >"$tmp/out" 2>"$tmp/err"; then
    fail "compose without the included-fields table succeeded"
fi
[ -s "$tmp/out" ] && fail "compose printed a partial text"
echo 'stop "File Error - Query PushButton" "Unable to open the included fields table::PRIV:__VLTSRC.DB"' |
    diff -u - "$tmp/err" || fail "compose open box"

# qbe --selection: the query that Query composes from the file's rows, run into the
# answer; rows the query can't take are named on stderr; the included fields stay as they are.
"$fixture" "$tmp/work" "$tmp/priv" <"$cases/music_catalogue.fixture"
"$fixture" "$tmp/work" "$tmp/priv" <<'END'
table :PRIV:__VLTSRC.DB TblName:A12 FldName:A40 FldFilter:A40
row GENRES.DB Name ""
END
cat >"$tmp/albums.vsel" <<'END'
{"format": "velta-selection", "version": 1, "rows": [
  {"table": "ARTISTS.DB", "field": "Name"},
  {"table": "ALBUMS.DB", "field": "Rating"},
  {"table": "ALBUMS.DB", "field": "Title", "filter": "calc count"}
]}
END
"$velta" qbe --selection "$tmp/albums.vsel" --work "$tmp/work" --priv "$tmp/priv" \
    >"$tmp/out" 2>"$tmp/err" || fail "qbe --selection exited with $?"
printf '%s\r\n' "Name,Count of Title" "AC/DC,2" "Accept,1" | diff -u - "$tmp/out" \
    || fail "qbe --selection answer"
echo "velta qbe: left out, no longer catalogued or no longer in its table: ALBUMS.DB:Rating" |
    diff -u - "$tmp/err" || fail "qbe --selection left-out rows"
"$velta" compose --work "$tmp/work" --priv "$tmp/priv" 2>/dev/null | grep -q "GENRES.DB | Name" \
    || fail "qbe --selection changed the included fields"
# The same rows included, the text Query composes gives the same answer.
"$fixture" "$tmp/work" "$tmp/priv" <<'END'
table :PRIV:__VLTSRC.DB TblName:A12 FldName:A40 FldFilter:A40
row ARTISTS.DB Name ""
row ALBUMS.DB Title "calc count"
END
"$velta" compose --work "$tmp/work" --priv "$tmp/priv" 2>/dev/null |
    "$velta" qbe - --work "$tmp/work" --priv "$tmp/priv" | cmp -s - "$tmp/out" \
    || fail "qbe --selection and the text Query composes answer differently"
# A selection that is no file, none with rows the query can take, or both a text and a
# selection: refused.
"$velta" qbe --selection "$tmp/nothing.vsel" --work "$tmp/work" --priv "$tmp/priv" \
    >/dev/null 2>"$tmp/err"
[ $? -eq 1 ] || fail "qbe --selection of no file"
grep -q "cannot open the selection $tmp/nothing.vsel: there is no such file" "$tmp/err" \
    || fail "no reason for a missing selection: $(cat "$tmp/err")"
echo '{"format": "velta-selection", "version": 1, "rows": [{"table": "GONE.DB", "field": "A"}]}' \
    >"$tmp/gone.vsel"
"$velta" qbe --selection "$tmp/gone.vsel" --work "$tmp/work" --priv "$tmp/priv" \
    >/dev/null 2>"$tmp/err"
[ $? -eq 1 ] || fail "qbe --selection with nothing to include"
grep -q "the included field list is empty" "$tmp/err" || fail "no reason for an empty selection"
"$velta" qbe "$tmp/albums.vsel" --selection "$tmp/albums.vsel" >/dev/null 2>&1
[ $? -eq 2 ] || fail "qbe with a text and a selection"
"$velta" qbe --work "$tmp/work" --priv "$tmp/priv" >/dev/null 2>&1
[ $? -eq 2 ] || fail "qbe with neither a text nor a selection"

# passwd: one line from standard input, stored as an Argon2id hash only.
printf 'Secret\n' | "$velta" passwd --app "$tmp/app" 2>/dev/null || fail "passwd exited with $?"
grep -q '^catalogue-password = \$argon2id\$' "$tmp/app/velta.settings" || fail "no Argon2id hash"
grep -qi 'secret' "$tmp/app/velta.settings" && fail "the password is stored in the clear"
if printf '\n' | "$velta" passwd --app "$tmp/app" 2>"$tmp/err"; then
    fail "an empty password was taken"
fi
grep -q 'the password is empty' "$tmp/err" || fail "no reason for the refusal"
if "$velta" passwd --app "$tmp/app" </dev/null 2>/dev/null; then
    fail "passwd without input succeeded"
fi
if printf '  \n' | "$velta" passwd --app "$tmp/app" 2>"$tmp/err"; then
    fail "a password of blanks was taken"
fi
grep -q 'the password is only blanks' "$tmp/err" || fail "no reason for refusing blanks"

# passwd without --app: the first of the user's and the system's files that can be
# written, named in the message; a user's file is private, the system's readable by all.
mode() { stat -c %a "$1"; }
export XDG_CONFIG_HOME=$tmp/config VELTA_SYSTEM_SETTINGS=$tmp/etc/velta/velta.settings
user=$tmp/config/velta/velta.settings system=$tmp/etc/velta/velta.settings
printf 'Secret\n' | "$velta" passwd 2>"$tmp/err" || fail "passwd to the user's file exited with $?"
echo "The catalogue password is set ($user)." | diff -u - "$tmp/err" || fail "user file not named"
[ "$(mode "$user")" = 600 ] || fail "the user's file has mode $(mode "$user")"
[ -e "$system" ] && fail "the system's file was written too"
printf 'Secret\n' | "$velta" passwd --system 2>"$tmp/err" || fail "passwd --system exited with $?"
echo "The catalogue password is set ($system)." | diff -u - "$tmp/err" || fail "system file not named"
[ "$(mode "$system")" = 644 ] || fail "the system's file has mode $(mode "$system")"
chmod 640 "$system"
printf 'Other\n' | "$velta" passwd --system 2>/dev/null || fail "passwd --system again"
[ "$(mode "$system")" = 640 ] || fail "the system's file lost its mode: $(mode "$system")"
# A user's directory that cannot be made (its parent is a plain file): the system's.
rm "$system"
touch "$tmp/plain"
printf 'Secret\n' | XDG_CONFIG_HOME=$tmp/plain "$velta" passwd 2>"$tmp/err" \
    || fail "passwd past an unwritable user's file exited with $?"
echo "The catalogue password is set ($system)." | diff -u - "$tmp/err" || fail "fallback not named"
if printf 'Secret\n' | XDG_CONFIG_HOME=$tmp/plain "$velta" passwd --user 2>"$tmp/err"; then
    fail "passwd --user wrote elsewhere"
fi
grep -q "^velta passwd: cannot make $tmp/plain" "$tmp/err" || fail "no reason for --user: $(cat "$tmp/err")"
exit $failed
