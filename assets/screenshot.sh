#!/bin/bash
# Takes a picture of the window, title bar included, in an X server of its
# own:  assets/screenshot.sh BUILT_PROGRAM OUTPUT.png [POINTS] [dialog]
# POINTS sets the desktop's default font size the way a KDE desktop does,
# through kdeglobals; without it (or with "") the window has Qt's default
# font. With "dialog" the picture is of the file dialog that 打开(O)... opens
# in a home folder of long names and large files. FACE=FAMILY in the
# environment sets the desktop's font family too (at 9 points, Qt's default,
# unless POINTS says otherwise): FACE="Noto Sans CJK SC".
# The program is copied to /usr/lib/splitmerge first, where the package
# installs it, so its default paths show that folder. Needs root, xvfb,
# openbox, imagemagick and fonts-wqy-microhei for the Chinese captions.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    [ $# -ge 2 ] && [ $# -le 4 ] || { echo "usage: $0 PROGRAM OUTPUT.png [POINTS] [dialog]" >&2; exit 2; }
    [ ! -e /usr/lib/splitmerge ] || { echo "/usr/lib/splitmerge exists; not touching it" >&2; exit 1; }
    trap 'rm -rf /usr/lib/splitmerge' EXIT
    install -D -m 755 "$1" /usr/lib/splitmerge/splitmerge
    out=$(realpath -m "$2")
    # In a mount namespace of its own, where the dialog's home folder can be
    # /home/张三 without touching this machine's /home.
    timeout 60 unshare --mount --propagation private \
        xvfb-run -a -s "-screen 0 1024x768x24" "$0" --inside "$out" "${3:-}" "${4:-}"
    exit
fi

out=$2
points=$3
what=$4
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait; rm -rf "$work"' EXIT
export XDG_RUNTIME_DIR=$work XDG_CONFIG_HOME=$work/.config
mkdir -p "$XDG_CONFIG_HOME"
mount -t tmpfs tmpfs /home
export HOME=/home/张三
mkdir "$HOME"
if [ "$what" = dialog ]; then
    # What a user's folder may hold: a long name, a set split from it,
    # sizes from bytes to GiB (sparse files), a folder.
    long="2026年12月 项目会议的完整录像（第一部分，未剪辑版本）.mp4"
    mkdir "$HOME/照片"
    truncate -s 1503238553 "$HOME/$long"
    for i in 000 001 002 003 004; do truncate -s 314572814 "$HOME/$long.$i"; done
    truncate -s 245 "$HOME/$long.tpl"
    truncate -s 100000 "$HOME/sample.gif"
    truncate -s 30 "$HOME/说明.txt"
    touch -d "2025-03-07 09:05" "$HOME/说明.txt" "$HOME/照片"
fi
if [ -n "$points" ] || [ -n "${FACE:-}" ]; then
    export XDG_CURRENT_DESKTOP=KDE KDE_SESSION_VERSION=5
    printf '[General]\nfont=%s,%s,-1,5,50,0,0,0,0,0\n' "${FACE:-Sans Serif}" "${points:-9}" >"$XDG_CONFIG_HOME/kdeglobals"
fi

# A title bar with the window's icon and the close box only: what a window
# manager that honours the window's hints draws.
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/rc.xml" >/dev/null 2>&1 &
pids+=($!)
until xdotool get_num_desktops >/dev/null 2>&1; do sleep 0.1; done

/usr/lib/splitmerge/splitmerge 2>/dev/null &
pids+=($!)
until id=$(xdotool search --onlyvisible --name '^澄岚' 2>/dev/null | head -n 1) && [ -n "$id" ]; do
    sleep 0.1
done
xdotool windowactivate --sync "$id"
if [ "$what" = dialog ]; then
    xdotool key alt+o
    until id=$(xdotool search --onlyvisible --name '^打开$' 2>/dev/null | head -n 1) && [ -n "$id" ]; do
        sleep 0.1
    done
    xdotool windowactivate --sync "$id"
fi
sleep 1  # let the first paint land, and the folder's list
import -frame -strip -window "$id" "$out"
