#!/bin/bash
# A power cut after each write a FUSE daemon makes to its disk while an
# assembly replaces an existing output: the daemon's writes to its image are
# logged (write_log.cpp), and the image is rebuilt as it stood after the
# 1st, 2nd, ... of them, mounted and looked at. Neither ntfs-3g nor fusefat
# renames over an existing name in one step, so the old output is moved to
# a hidden name of its own first: every state must hold the old output or
# the new one at its name, or, for the moment of the renames, the old or the
# new one beside it under a hidden name; never neither. An NTFS state that
# ntfs-3g will not mount ($MFT written, its mirror not yet) is mended with
# ntfsfix first, as chkdsk would.
#   rename_power_cut.sh PROBE WRITE_LOG REPLAY FS     FS: ntfs | fat
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
probe=$1
write_log=$2
replay=$3
fs=$4

if [ -z "${MEDIA_STAGE:-}" ]; then
    need_root
    [ -c /dev/fuse ] || skip "no FUSE here (/dev/fuse is missing)"
    need cmp diffutils
    case $fs in
    ntfs) need mkntfs ntfs-3g; need ntfs-3g ntfs-3g; need ntfsfix ntfs-3g ;;
    fat) need mkfs.vfat dosfstools; need fusefat fusefat ;;
    *) echo "unknown file system $fs"; exit 2 ;;
    esac
    run_in_namespace "$@"
fi
work=$MEDIA_WORK
trap undo_mounts EXIT
cd "$work"
mkdir disk cut
# Small files: fusefat writes a sector at a time.
head -c $((70 * 1024 + 77)) /dev/urandom >new.bin
head -c $((50 * 1024 + 11)) /dev/urandom >old.bin

# mount IMAGE FOLDER [ro]
mount_fs() {
    if [ "$fs" = ntfs ]; then
        ntfs-3g ${3:+-o ro} "$1" "$2"
    else
        fusefat -o "${3:-rw+}" "$1" "$2"
    fi
}

# The set and the old output on the disk, unmounted.
truncate -s 16M before.img
if [ "$fs" = ntfs ]; then quiet mkntfs -q -F -f before.img; else quiet mkfs.vfat -F 32 before.img; fi
quiet mount_fs before.img disk
cp new.bin disk/data.bin
cp old.bin disk/out.bin
said=$("$probe" split disk/data.bin 16384) || { echo "FAIL: the split failed: $said"; exit 1; }
umount disk

# The assembly over the output, every write of the daemon logged.
cp before.img during.img
WRITE_LOG_IMAGE=$work/during.img WRITE_LOG=$work/writes.log LD_PRELOAD=$write_log quiet mount_fs during.img disk
mounted disk
said=$("$probe" assemble disk/data.bin.tpl disk/out.bin) || { echo "FAIL: the assembly failed: $said"; exit 1; }
umount disk
for ((i = 0; i < 100; i++)); do held "$work/during.img" || break; sleep 0.05; done

writes=$("$replay" writes.log)
[ "$writes" -gt 0 ] || { echo "FAIL: no write of the daemon was logged"; exit 1; }
failed=0 beside=0 mended=0
cp before.img state.img
for ((k = 0; k <= writes; k++)); do
    [ "$k" -gt 0 ] && "$replay" writes.log state.img $((k - 1)) "$k"
    cp state.img cut.img
    if ! mount_fs cut.img cut ro 2>/dev/null; then
        if [ "$fs" != ntfs ]; then echo "FAIL: after write $k the disk does not mount"; failed=1; continue; fi
        quiet ntfsfix cut.img || { echo "FAIL: after write $k the disk cannot be mended"; failed=1; continue; }
        mount_fs cut.img cut ro 2>/dev/null || { echo "FAIL: after write $k the mended disk does not mount"; failed=1; continue; }
        mended=$((mended + 1))
    fi
    if [ -f cut/out.bin ] && { cmp -s cut/out.bin old.bin || cmp -s cut/out.bin new.bin; }; then
        :
    elif [ ! -e cut/out.bin ] && for f in cut/.splitmerge-*.tmp cut/.splitmerge-*.old; do
        [ -f "$f" ] && { cmp -s "$f" old.bin || cmp -s "$f" new.bin; } && break
    done; then
        beside=$((beside + 1))
    else
        echo "FAIL: after write $k the output is lost:"
        find cut -mindepth 1 -printf '  %P, %s bytes\n' | sort
        failed=1
    fi
    umount cut
done
echo "[ $fs ] $((writes + 1)) states of the disk: in $beside the output's name is empty and the old or the new output stands beside it under a hidden name; $mended mended with ntfsfix first"
[ "$failed" = 0 ] && echo "ok: the old output or the new one in every state"
exit "$failed"
