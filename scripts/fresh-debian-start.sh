#!/bin/sh
# Proves the start list enough: a minimal Debian 12 made afresh with
# debootstrap gets a copy of this checkout and runs ./bootstrap.sh start in
# it, which installs scripts/debian-packages-start.txt and nothing else,
# builds the program alone and starts it. Its window is shown on a virtual X
# server of this machine, as on a user's desktop, and must be the program's,
# have a font for its captions, open Qt's file dialog in Chinese, and split
# and assemble its sample.
#   scripts/fresh-debian-start.sh FOLDER    as root; FOLDER/root is made anew
# DEBIAN_MIRROR names another mirror than deb.debian.org.
set -eu
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0 needs root: debootstrap, chroot and mount." >&2; exit 1; }
mkdir -p "$1"
folder=$(cd "$1" && pwd)
# Every mount below lives in this script's own mount namespace and goes with
# it, so an earlier tree is removed without reaching into any mount.
rm -rf --one-file-system "$folder/root"

timeout 1200 xvfb-run -a -s "-screen 0 1024x768x24" \
    unshare --mount --propagation private sh -eu -c '
    folder=$1 checkout=$2 mirror=$3
    root=$folder/root
    fail() { echo "$1" >&2; [ -z "${pid:-}" ] || kill "$pid" 2>/dev/null; exit 1; }
    # Waits up to $1 seconds for a shown window of the program, other than
    # $3, whose whole title matches the extended regular expression $2, and
    # prints its id.
    window() {
        deadline=$(( $(date +%s) + $1 ))
        while :; do
            for w in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
                [ "$w" != "${3:-}" ] || continue
                if xdotool getwindowname "$w" | grep -qxE "$2"; then echo "$w"; return 0; fi
            done
            kill -0 "$pid" 2>/dev/null || return 1
            [ "$(date +%s)" -lt "$deadline" ] || return 1
            sleep 0.5
        done
    }
    # Closes the message box with Enter; fails unless its title is 成功.
    success() {
        box=$(window 30 "成功|错误") || fail "No message box after $1."
        title=$(xdotool getwindowname "$box")
        xdotool windowactivate --sync "$box" key Return
        [ "$title" = 成功 ] || fail "$1 in the fresh Debian ended in \"$title\"."
        while window 0 "$title" >/dev/null; do sleep 0.1; done
    }

    started=$(date +%s)
    debootstrap --variant=minbase bookworm "$root" "$mirror" >"$folder/debootstrap.log" 2>&1 ||
        { tail -n 20 "$folder/debootstrap.log" >&2
          fail "debootstrap failed (it needs $mirror; DEBIAN_MIRROR names another); its log is $folder/debootstrap.log."; }
    echo "Minimal Debian 12 made in $(( $(date +%s) - started ))s: $(chroot "$root" dpkg-query -W | wc -l) packages"
    cp -L /etc/resolv.conf "$root/etc/resolv.conf"
    mount -t proc proc "$root/proc"
    mount -t devpts -o newinstance,ptmxmode=0666 devpts "$root/dev/pts"
    mkdir -p "$root/tmp/.X11-unix" "$root/src"
    mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
    cp "$XAUTHORITY" "$root/tmp/xauthority"
    # What a clone holds: no build folders, no history.
    tar -C "$checkout" --exclude=./.git --exclude="./build*" --exclude=./bench-data -cf - . |
        tar -C "$root/src" -xf -

    openbox --sm-disable >/dev/null 2>&1 & wm=$!
    # Bounded: a window manager that died would otherwise keep this waiting.
    deadline=$(( $(date +%s) + 30 ))
    until xdotool get_num_desktops >/dev/null 2>&1; do
        kill -0 "$wm" 2>/dev/null || fail "openbox ended before it took the display."
        [ "$(date +%s)" -lt "$deadline" ] || fail "openbox did not take the display within 30 s."
        sleep 0.1
    done
    started=$(date +%s)
    env -i DISPLAY="$DISPLAY" XAUTHORITY=/tmp/xauthority HOME=/root LANG=C.UTF-8 \
        PATH=/usr/sbin:/usr/bin:/sbin:/bin \
        chroot "$root" /src/bootstrap.sh start >"$folder/start.log" 2>&1 & pid=$!
    win=$(window 900 "澄岚文件分割合并工具1\.0 .+") ||
        { tail -n 30 "$folder/start.log" >&2; fail "./bootstrap.sh start showed no window; its log is $folder/start.log."; }
    listed=$(sed "s/#.*//" "$checkout/scripts/debian-packages-start.txt" | wc -w)
    echo "./bootstrap.sh start installed $(grep -c "^Setting up " "$folder/start.log") packages" \
         "(the $listed of the start list and what they need), built the program and showed its window" \
         "in $(( $(date +%s) - started ))s: $(xdotool getwindowname "$win")"
    # Qt finds its fonts through fontconfig: one must cover the captions.
    [ -n "$(chroot "$root" fc-list :lang=zh family)" ] || fail "The fresh Debian has no font with Chinese glyphs."
    # The defaults name the sample beside the program: split, then assemble.
    xdotool windowactivate --sync "$win" key Tab Return
    success "The split"
    xdotool windowactivate --sync "$win" key Tab Tab Tab Return
    success "The assembly"
    # Qt reads its Chinese texts at start; untranslated, the dialog says "Open".
    xdotool windowactivate --sync "$win" key alt+o
    dialog=$(window 20 ".*" "$win") || fail "The file dialog did not open."
    dialog_title=$(xdotool getwindowname "$dialog")
    xdotool windowactivate --sync "$dialog" key Escape
    [ "$dialog_title" = 打开 ] || fail "The file dialog is titled \"$dialog_title\", not 打开."
    kill "$pid" "$wm"
    wait "$pid" 2>/dev/null || true
    cmp "$root/src/build/ui/sample.gif" "$root/src/build/ui/sample_a.gif" ||
        fail "The sample assembled in the fresh Debian differs."
    echo "Its defaults split and assembled the sample again; its file dialog is titled 打开."
' sh "$folder" "$PWD" "${DEBIAN_MIRROR:-http://deb.debian.org/debian}"
# Its logs stay; the tree, over a gigabyte, does not.
rm -rf --one-file-system "$folder/root"
