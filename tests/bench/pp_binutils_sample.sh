#!/usr/bin/env bash
# The 200-file binutils sample (binutils-source, see binutils_sample.inc)
# through pp_real_code.sh, folder by folder with the include directories gcc
# had (three folders at a time), then the totals. PP_MODES picks the preprocessors as there.
# Usage: pp_binutils_sample.sh <bin folder>
set -u
bin="$(cd "${1:?usage: pp_binutils_sample.sh <bin folder>}" && pwd)"
here="$(cd "$(dirname "$0")" && pwd)"
command -v gcc >/dev/null || { echo "SKIP: no gcc"; exit 77; }
. "$here/../scripts/binutils_sample.inc"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
binutils_sample "$work" || exit $?
# Three folders at a time; each folder's report whole, in folder order.
folder() {
    local d="$1" files top="${src%/}"
    files=$(grep "^$d/" "$work/sources" | sed "s|^|$top/|")
    [ -n "$files" ] || return 0
    # No "//" in the folders: gcc would keep it in __FILE__.
    bash "$here/pp_real_code.sh" "$bin" $files -- -I"$stub" -I"$top/$d" -I"$top/include" -I"$top/bfd" \
        > "$work/report_$d.txt" 2>&1
}
export -f folder
export bin here
printf '%s\n' bfd binutils opcodes libiberty gas ld | xargs -P3 -I{} bash -c 'folder "$1"' _ {}
for d in bfd binutils opcodes libiberty gas ld; do cat "$work/report_$d.txt" 2>/dev/null; done | tee "$work/all.txt"
echo "totals over the sample:"
awk '/^[a-z]+: [0-9]+ files/ {
        m = $1; t[m] += $2; r[m] += $5; s[m] += $7
        if (NF >= 14) n[m] += $14; else n[m] = -1 }
     END { for (m in t) printf "%s %d files, read %d, token-identical %d%s\n", m, t[m], r[m], s[m],
           (n[m] >= 0 ? sprintf(", identical but for the named classes %d", n[m]) : "") }' "$work/all.txt"
