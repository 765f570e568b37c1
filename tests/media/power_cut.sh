#!/bin/bash
# A power cut on ext4, simulated: the image file behind the loop device is
# copied the moment an engine call returns, so the copy holds exactly what the
# disk had received by then. The copy is mounted (its journal replays) and
# must give back the new file: "done" has to mean "on the disk".
#   power_cut.sh PROBE CASE     CASE: fresh_split | resplit | assemble_over_output
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
probe=$1
case_name=$2

if [ -z "${MEDIA_STAGE:-}" ]; then
    need_root
    need losetup mount
    need mkfs.ext4 e2fsprogs
    need cmp diffutils
    [ -e /dev/loop-control ] || skip "no loop devices here (/dev/loop-control is missing)"
    run_in_namespace "$@"
fi
work=$MEDIA_WORK
trap undo_mounts EXIT

fail() {
    echo "FAIL ($case_name): $*"
    echo "the disk after the cut:"
    find "$work/cut" -mindepth 1 -printf '  %P, %s bytes\n' | sort
    exit 1
}

# engine_probe ARGS...: runs one engine call that has to succeed.
engine() {
    local said
    said=$("$probe" "$@") || { echo "FAIL ($case_name): engine_probe $* failed: $said"; exit 1; }
}

# A few MiB: far below what the kernel writes back on its own in the moment
# between the call's return and the copy.
size=$((6 * 1024 * 1024 + 12345))
unit=$((1024 * 1024))
head -c "$size" /dev/urandom >"$work/old"
head -c "$size" /dev/urandom >"$work/new"

truncate -s 64M "$work/disk.img"
mkfs.ext4 -q -F "$work/disk.img"
mkdir "$work/disk" "$work/cut"
attach "$work/disk.img"
mount "$dev" "$work/disk"
mounted "$work/disk"
cd "$work/disk"

# What the disk received up to now: a copy of its image, mounted.
cut_power() {
    cp --sparse=always "$work/disk.img" "$work/cut.img"
    attach "$work/cut.img"
    mount "$dev" "$work/cut" || fail "the copy of the disk does not mount"
    mounted "$work/cut"
}

# What a file of the copy holds, in words, against the old and the new file.
holds() {
    if cmp -s "$1" "$work/new"; then echo "the new file"
    elif cmp -s "$1" "$work/old"; then echo "the old file"
    else echo "neither the old nor the new file ($(stat -c %s "$1") bytes)"
    fi
}

case $case_name in
fresh_split)
    cp "$work/new" src.bin
    sync -f .
    engine split src.bin "$unit"
    ;;
resplit)
    # An older set of the same size and piece count, on the disk.
    cp "$work/old" src.bin
    engine split src.bin "$unit"
    cp "$work/new" src.bin
    sync -f .
    engine split src.bin "$unit"
    ;;
assemble_over_output)
    cp "$work/new" src.bin
    engine split src.bin "$unit"
    cp "$work/old" out.bin
    sync -f .
    engine assemble src.bin.tpl out.bin
    ;;
*)
    echo "unknown case $case_name"
    exit 2
    ;;
esac
cut_power

cd "$work/cut"
if [ "$case_name" = assemble_over_output ]; then
    [ -f out.bin ] || fail "the output is gone"
    got=$(holds out.bin)
    [ "$got" = "the new file" ] || fail "the output holds $got"
else
    # The template names its pieces relative to the folder it was split in.
    said=$("$probe" assemble src.bin.tpl "$work/got") ||
        fail "the set on the disk does not assemble: $said"
    got=$(holds "$work/got")
    [ "$got" = "the new file" ] || fail "the set on the disk assembles to $got"
fi
echo "ok ($case_name): after the cut the disk holds the new file"
