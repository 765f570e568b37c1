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
# The ANSI code page follows the locale: 936 needs a Chinese UTF-8 locale,
# whether or not glibc has it generated.
export LC_ALL=zh_CN.UTF-8
here=$(cd "$(dirname "$0")" && pwd)
mkdir -p "$(dirname "$prefix")"
(
    flock 9
    if [ ! -f "$prefix/.ready" ]; then
        rm -rf "$prefix"
        wineboot -i >/dev/null 2>&1
        # Chinese glyphs for the names Windows' own fonts go by.
        wine regedit /S "$here/wine-prefix.reg" >/dev/null 2>&1
        wineserver -w
        touch "$prefix/.ready"
    fi
) 9>"$prefix.lock"
exec wine "$@"
