#!/usr/bin/env bash
# check_run_paths.sh DIR...: every ELF file under the directories has run paths (RUNPATH or
# RPATH) made only of absolute directories and ones relative to the file itself ($ORIGIN).
# An empty entry or a relative one is searched from the current directory, where a
# library of someone else's would be loaded before ours.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 DIR..." >&2; exit 2; }

checked=0 faults=0
while IFS= read -r -d '' file; do
    # Only ELF files; CMake's own probes of the compiler are no part of the build.
    [ "$(head -c 4 "$file" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
    checked=$((checked + 1))
    while IFS= read -r paths; do
        # The ':' added keeps a trailing empty entry, which read would drop.
        IFS=: read -r -a entries <<<"$paths:"
        for entry in "${entries[@]}"; do
            case "$entry" in
                /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
                *) echo "FAIL: $file has the run path entry '$entry' in [$paths]" >&2
                   faults=$((faults + 1)) ;;
            esac
        done
    done < <(readelf -d "$file" | sed -n 's/.*(R\(UN\)\{0,1\}PATH).*\[\(.*\)\]$/\2/p')
done < <(find "$@" -type f \( -name '*.so*' -o -perm -u+x \) ! -path '*/CMakeFiles/*' -print0)

[ "$checked" -gt 0 ] || { echo "FAIL: no ELF file under $*" >&2; exit 1; }
echo "$checked ELF files, $faults run path faults"
[ "$faults" -eq 0 ]
