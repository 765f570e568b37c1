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

# Runs this script again inside a new mount and PID namespace, with $work a
# fresh temporary folder removed afterwards. A killed test takes every
# process of its namespace with it (FUSE daemons too), and so its mounts.
run_in_namespace() {
    need unshare util-linux
    unshare -m -p -f --mount-proc --propagation private true 2>/dev/null ||
        skip "cannot make a private mount and PID namespace (unshare -m -p failed)"
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    local status=0 img
    MEDIA_WORK=$work unshare -m -p -f --kill-child --mount-proc --propagation private \
        bash "$0" "$@" || status=$?
    # Loop devices are namespaced by nothing: detach what a killed run left.
    for img in "$work"/*.img; do
        [ -e "$img" ] && losetup -j "$img" -n -O NAME 2>/dev/null | xargs -r -n 1 losetup -d 2>/dev/null
    done
    exit "$status"
}

mounts=()
loops=()

# held DEV: true while a process of this namespace has DEV open.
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
