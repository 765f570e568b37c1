# shellcheck shell=bash
# Shared by the media tests: skipping with a reason, a private namespace for
# the mounts, and every mount undone on every way out.
# Sourced; the caller sets "set -euo pipefail".

# A skipped test prints why and exits 77 (CTest's SKIP_RETURN_CODE).
skip() {
    echo "Skipped: $*"
    exit 77
}

# need TOOL PACKAGE: skips unless TOOL is on the PATH.
need() {
    command -v "$1" >/dev/null 2>&1 || skip "$1 not found (Debian package $2)"
}

need_root() {
    [ "$(id -u)" -eq 0 ] || skip "needs root to attach loop devices and mount file systems (running as $(id -un))"
}

# The script runs in three stages, all in this file but the last:
#  1. as started: the checks that may skip, then a temporary folder $work and
#     the holder, in a session of its own so that killing the caller's process
#     group leaves it to clean up;
#  2. the holder: a new mount namespace; runs stage 3 in a new PID namespace,
#     then unmounts, detaches and removes whatever is left;
#  3. the test itself, which undoes its own mounts on every way out.
# A killed stage 3 takes every process of its PID namespace with it, FUSE
# daemons too, while the holder keeps the mounts' namespace alive: a FUSE
# daemon of a block device that is the last process of its mount namespace
# waits forever on its own unmount.
run_in_namespace() {
    need unshare util-linux
    need setsid util-linux
    unshare -m -p -f --propagation private true 2>/dev/null ||
        skip "cannot make a private mount and PID namespace (unshare -m -p failed)"
    local status=0 work
    work=$(mktemp -d)
    MEDIA_WORK=$work MEDIA_STAGE=holder \
        setsid -w unshare -m --propagation private bash "$0" "$@" || status=$?
    exit "$status"
}

hold() {
    local status=0 img
    trap : INT TERM HUP
    MEDIA_STAGE="test" unshare -p -f --kill-child bash "$0" "$@" || status=$?
    set +e  # the clean-up goes on whatever fails
    findmnt -rn -o TARGET | grep "^$MEDIA_WORK/" | sort -r | xargs -r -n 1 umount -l
    for img in "$MEDIA_WORK"/*.img; do
        [ -e "$img" ] && losetup -j "$img" -n -O NAME | xargs -r -n 1 losetup -d
    done
    rm -rf "$MEDIA_WORK"
    exit "$status"
}

if [ "${MEDIA_STAGE:-}" = holder ]; then hold "$@"; fi

mounts=()
loops=()

# held DEV: true while a process has DEV open.
held() {
    find /proc/[0-9]*/fd -lname "$1" 2>/dev/null | grep -q .
}

undo_mounts() {
    local i dev
    cd /
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}" 2>/dev/null || true
    done
    # Detached only once a FUSE daemon has let go: a device detached while
    # still open is cleared later, and that clearing was seen to race with
    # another test attaching the same device.
    for dev in "${loops[@]}"; do
        for ((i = 0; i < 100; i++)); do held "$dev" || break; sleep 0.05; done
        losetup -d "$dev" 2>/dev/null || true
    done
    rm -rf "$MEDIA_WORK"
}

# attach IMAGE: sets $dev to a new loop device for IMAGE.
attach() {
    dev=$(losetup -f --show "$1" 2>&1) || skip "no loop device to attach: $dev"
    loops+=("$dev")
}

# quiet CMD...: runs CMD, showing what it said only when it fails.
quiet() {
    local said
    said=$("$@" 2>&1) || { echo "$said"; echo "FAIL: $* failed"; return 1; }
}

# mounted DIR: records DIR to be unmounted on the way out.
mounted() {
    mounts+=("$1")
}

# need_removable FS: skips unless the tools of FS (fat | exfat | ntfs) are here.
need_removable() {
    [ -c /dev/fuse ] || skip "no FUSE here (/dev/fuse is missing)"
    case $1 in
    fat) need mkfs.vfat dosfstools; need fusefat fusefat ;;
    exfat) need mkfs.exfat exfatprogs; need mount.exfat-fuse exfat-fuse; need losetup mount ;;
    ntfs) need mkntfs ntfs-3g; need ntfs-3g ntfs-3g ;;
    *) echo "unknown file system $1"; exit 2 ;;
    esac
}

# mount_removable FS IMAGE DIR [SIZE]: a new FS of SIZE (64 MiB unless
# given) in IMAGE, mounted on DIR through its FUSE daemon, as a USB stick
# would be.
mount_removable() {
    truncate -s "${4:-64M}" "$2"
    case $1 in
    fat)
        quiet mkfs.vfat -F 32 "$2"
        quiet fusefat -o rw+ "$2" "$3"
        ;;
    exfat)
        quiet mkfs.exfat "$2"
        attach "$2"
        quiet mount.exfat-fuse "$dev" "$3"
        ;;
    ntfs)
        quiet mkntfs -q -F -f "$2"
        quiet ntfs-3g "$2" "$3"
        ;;
    esac
    mounted "$3"
}
