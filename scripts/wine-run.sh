#!/bin/sh
# Runs a Windows program under wine in the build's own prefix:
#   wine-run.sh [--dpi N] [--message-font PIXELS] [--face FAMILY] [--locale NAME] PREFIX PROGRAM.exe [ARGS...]
# The prefix is made on first use (under a lock, since CTest starts tests in
# parallel) and set up as a Chinese Windows: code page 936, Chinese fonts,
# the message font of Chinese Windows (12 pixels at 96 dpi unless told) and
# the screen's dpi (96 unless told) and the installed font that stands for
# Windows' own (WenQuanYi Micro Hei unless told). A prefix made with other
# settings is made again. --locale C.UTF-8 gives code page 1252 instead of 936.
set -eu
dpi=96
font=12
face="WenQuanYi Micro Hei"
locale=zh_CN.UTF-8
while :; do
    case $1 in
    --dpi) dpi=$2; shift 2 ;;
    --message-font) font=$2; shift 2 ;;
    --face) face=$2; shift 2 ;;
    --locale) locale=$2; shift 2 ;;
    *) break ;;
    esac
done
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: a fresh prefix would offer to download them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The ANSI code page follows the locale: 936 needs a Chinese UTF-8 locale.
# Wine also converts file names with it, and a locale glibc lacks turns every
# Chinese name into "not found": the prefix brings its own, made here.
export LC_ALL=$locale
export LOCPATH="$prefix/locale"
here=$(cd "$(dirname "$0")" && pwd)
settings="dpi=$dpi font=$font face=$face locale=$locale"
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ "$(cat "$prefix/.ready" 2>/dev/null)" != "$settings" ]; then
        rm -rf "$prefix"
        mkdir -p "$LOCPATH"
        localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" >/dev/null 2>&1 ||
            [ -f "$LOCPATH/zh_CN.UTF-8/LC_CTYPE" ] ||
            echo "wine-run.sh: no zh_CN.UTF-8 locale made (Debian package locales): Chinese file names will fail" >&2
        wineboot -i >/dev/null 2>&1
        # Chinese glyphs for the names Windows' own fonts go by.
        sed "s/=\"WenQuanYi Micro Hei\"/=\"$face\"/" "$here/wine-prefix.reg" >"$prefix/fonts.reg"
        wine regedit /S "$prefix/fonts.reg" >/dev/null 2>&1
        rm -f "$prefix/fonts.reg"
        if [ "$dpi" != 96 ] || [ "$font" != 12 ]; then
            # The message font is a LOGFONTW whose first byte is the low byte
            # of its negative height; wine scales it from 96 dpi.
            reg="$prefix/settings.reg"
            {
                printf 'Windows Registry Editor Version 5.00\r\n\r\n'
                printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n"LogPixels"=dword:%08x\r\n\r\n' "$dpi"
                printf '[HKEY_CURRENT_USER\\Control Panel\\Desktop\\WindowMetrics]\r\n'
                sed -n '/"MessageFont"/s/=hex:f4,/=hex:'"$(printf '%02x' $((256 - font)))"',/p' "$here/wine-prefix.reg"
            } >"$reg"
            wine regedit /S "$reg" >/dev/null 2>&1
            rm -f "$reg"
        fi
        wineserver -w
        echo "$settings" >"$prefix/.ready"
    fi
) 9>"$prefix.lock"
exec wine "$@"
