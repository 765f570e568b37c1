#!/bin/sh
# The same file split by the Linux build and by the Windows build under wine:
# the pieces must be byte for byte the same and the templates differ only in
# the path, each in its system's code page; then each build assembles the
# other's set, made with Chinese names in a Chinese folder.
#   cross_build.sh LINUX_PROBE WINDOWS_PROBE WINE_RUN PREFIX
# Exit status 77 (skipped) without wine or without the Windows build.
set -eu
linux=$1 windows=$2 wine_run=$3 prefix=$4
command -v wine >/dev/null 2>&1 || { echo "Skipped: wine is not installed (Debian package wine)"; exit 77; }
[ -f "$windows" ] || { echo "Skipped: no Windows build at $windows (build it in build-win/ first)"; exit 77; }
export LC_ALL=C.UTF-8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM

fail() { echo "$1" >&2; exit 1; }
# Z: is this machine's root under wine; Windows paths with "\".
on_windows() { printf 'Z:%s' "$1" | sed 's|/|\\|g'; }
win() { "$wine_run" "$prefix" "$windows" "$@"; }

folder="共享 数据"
name="电影 片段.bin"
mkdir -p "$work/linux/$folder" "$work/windows/$folder"
head -c 300007 /dev/urandom >"$work/linux/$folder/$name"
cp "$work/linux/$folder/$name" "$work/windows/$folder/$name"

"$linux" split "$work/linux/$folder/$name" 100000 || fail "The Linux build could not split."
win split "$(on_windows "$work/windows/$folder/$name")" 100000 || fail "The Windows build could not split."

pieces=0
for piece in "$work/linux/$folder/$name".[0-9]*; do
    leaf=${piece##*/}
    cmp "$piece" "$work/windows/$folder/$leaf" || fail "Piece $leaf differs between the builds."
    pieces=$((pieces + 1))
done
[ "$pieces" -eq 4 ] || fail "The Linux build wrote $pieces pieces, not 4."
[ "$(ls "$work/windows/$folder" | grep -c '\.[0-9][0-9][0-9]$')" -eq 4 ] || fail "The Windows build wrote other pieces."

# A template: length (4 bytes), the path's byte count (2), the path, count and first suffix (6).
check_template() { # TEMPLATE PATH CODEPAGE
    stored=$(printf '%s' "$2" | iconv -f UTF-8 -t "$3" | od -An -tx1 | tr -d ' \n')
    bytes=$(od -An -tx1 "$1" | tr -d ' \n')
    size=$(printf '%s' "$2" | iconv -f UTF-8 -t "$3" | wc -c)
    expected=$(printf '%08x' 300007 | sed 's/\(..\)\(..\)\(..\)\(..\)/\4\3\2\1/')$(printf '%04x' "$size" | sed 's/\(..\)\(..\)/\2\1/')${stored}0400""00000000
    [ "$bytes" = "$expected" ] || fail "Template $1 holds $bytes, not $expected."
}
check_template "$work/linux/$folder/$name.tpl" "$work/linux/$folder/$name" GB18030
check_template "$work/windows/$folder/$name.tpl" "$(on_windows "$work/windows/$folder/$name")" GBK

# Each set received on the other system, in a Chinese folder of its own.
mkdir "$work/收到的 Windows 文件" "$work/收到的 Linux 文件"
mv "$work/windows/$folder/$name".* "$work/收到的 Windows 文件/"
mv "$work/linux/$folder/$name".* "$work/收到的 Linux 文件/"
"$linux" assemble "$work/收到的 Windows 文件/$name.tpl" "$work/from-windows.bin" ||
    fail "The Linux build could not assemble the Windows build's set."
cmp "$work/from-windows.bin" "$work/linux/$folder/$name" || fail "The Windows build's set assembled wrong on Linux."
win assemble "$(on_windows "$work/收到的 Linux 文件/$name.tpl")" "$(on_windows "$work/from-linux.bin")" ||
    fail "The Windows build could not assemble the Linux build's set."
cmp "$work/from-linux.bin" "$work/linux/$folder/$name" || fail "The Linux build's set assembled wrong on Windows."
echo "Pieces the same from both builds; each build assembled the other's set."
