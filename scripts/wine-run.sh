#!/bin/sh
# Runs a Windows program under wine in the build's own prefix:
#   wine-run.sh PREFIX PROGRAM.exe [ARGS...]
# The prefix is made on first use (under a lock, since CTest starts tests in
# parallel) and set up as a Chinese Windows: code page 936, Chinese fonts.
set -eu
prefix=$1
shift
export WINEPREFIX="$prefix"
export WINEDEBUG=${WINEDEBUG:--all}
# No Mono or Gecko: a fresh prefix would offer to download them.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# The ANSI code page follows the locale: 936 needs a Chinese UTF-8 locale.
# Wine also converts file names with it, and a locale glibc lacks turns every
# Chinese name into "not found": the prefix brings its own, made here.
export LC_ALL=zh_CN.UTF-8
export LOCPATH="$prefix/locale"
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
        rm -rf "$prefix"
        mkdir -p "$LOCPATH"
        localedef -i zh_CN -f UTF-8 "$LOCPATH/zh_CN.UTF-8" >/dev/null 2>&1 ||
            [ -f "$LOCPATH/zh_CN.UTF-8/LC_CTYPE" ] ||
            echo "wine-run.sh: no zh_CN.UTF-8 locale made (Debian package locales): Chinese file names will fail" >&2
        wineboot -i >/dev/null 2>&1
        # Chinese glyphs for the names Windows' own fonts go by.
        wine regedit /S "$here/wine-prefix.reg" >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.ready"
    fi
) 9>"$prefix.lock"
exec wine "$@"
