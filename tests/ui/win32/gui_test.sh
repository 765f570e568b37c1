#!/bin/sh
# Runs a Windows test program under wine in an X server of its own, so no
# key or window of an earlier run is left in it:
#   gui_test.sh [--dpi N] [--message-font PIXELS] [--face FAMILY] [--locale NAME] PREFIX PROGRAM.exe [ARGS...]
# The options set up the prefix as scripts/wine-run.sh does.
set -u
here=$(cd "$(dirname "$0")" && pwd)
if [ "${1:-}" != --inside ]; then
    if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v wine >/dev/null 2>&1; then
        echo "Skipped: xvfb-run or wine not found (Debian packages xvfb, wine)"
        exit 0
    fi
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$@"
fi
shift
options=
face="WenQuanYi Micro Hei"
while :; do
    case $1 in
    --dpi | --message-font | --locale) options="$options $1 $2"; shift 2 ;;
    --face) face=$2; shift 2 ;;
    *) break ;;
    esac
done
prefix=$1
shift
# A wine server left from another X server would draw on a display that is gone.
WINEPREFIX=$prefix wineserver -k 2>/dev/null
# shellcheck disable=SC2086
"$here/../../../scripts/wine-run.sh" $options --face "$face" "$prefix" "$@"
status=$?
WINEPREFIX=$prefix wineserver -k 2>/dev/null
exit $status
