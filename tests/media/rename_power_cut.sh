#!/bin/bash
# A power cut after each write NTFS through ntfs-3g makes to its disk while
# an assembly replaces an existing output: the daemon's writes to its image
# are logged (write_log.cpp), and the image is rebuilt as it stood after the
# 1st, 2nd, ... of them, mounted and looked at. ntfs-3g renames over an
# existing name in steps (the old file first goes to NAME.ntfs-3g-N), so for
# a moment the output's name holds nothing; the old output is then beside
# it. Every state must hold the old output or the new one at its name, or
# the old one under that name of ntfs-3g's. A state that ntfs-3g will not
# mount ($MFT written, its mirror not yet) is mended with ntfsfix first, as
# chkdsk would.
#   rename_power_cut.sh PROBE WRITE_LOG REPLAY
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
probe=$1
write_log=$2
replay=$3

if [ -z "${MEDIA_STAGE:-}" ]; then
    need_root
    [ -c /dev/fuse ] || skip "no FUSE here (/dev/fuse is missing)"
    need cmp diffutils
    need mkntfs ntfs-3g
    need ntfs-3g ntfs-3g
    need ntfsfix ntfs-3g
    run_in_namespace "$@"
fi
work=$MEDIA_WORK
trap undo_mounts EXIT
cd "$work"
mkdir disk cut
head -c $((300 * 1024 + 77)) /dev/urandom >new.bin
head -c $((200 * 1024 + 11)) /dev/urandom >old.bin

# The set and the old output on the disk, unmounted.
truncate -s 16M before.img
quiet mkntfs -q -F -f before.img
quiet ntfs-3g before.img disk
cp new.bin disk/data.bin
cp old.bin disk/out.bin
said=$("$probe" split disk/data.bin 65536) || { echo "FAIL: the split failed: $said"; exit 1; }
umount disk

# The assembly over the output, every write of the daemon logged.
cp before.img during.img
WRITE_LOG_IMAGE=$work/during.img WRITE_LOG=$work/writes.log LD_PRELOAD=$write_log quiet ntfs-3g during.img disk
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
    if ! ntfs-3g -o ro cut.img cut 2>/dev/null; then
        quiet ntfsfix cut.img || { echo "FAIL: after write $k the disk cannot be mended"; failed=1; continue; }
        ntfs-3g -o ro cut.img cut 2>/dev/null || { echo "FAIL: after write $k the mended disk does not mount"; failed=1; continue; }
        mended=$((mended + 1))
    fi
    if [ -f cut/out.bin ] && { cmp -s cut/out.bin old.bin || cmp -s cut/out.bin new.bin; }; then
        :
    elif [ ! -e cut/out.bin ] && for f in cut/out.bin.ntfs-3g-*; do cmp -s "$f" old.bin && break; done; then
        beside=$((beside + 1))
    else
        echo "FAIL: after write $k the output is lost:"
        find cut -mindepth 1 -printf '  %P, %s bytes\n' | sort
        failed=1
    fi
    umount cut
done
echo "[ ntfs-3g  ] $((writes + 1)) states of the disk: in $beside the old output stands beside its name, $mended mended with ntfsfix first"
[ "$failed" = 0 ] && echo "ok: the old output or the new one in every state"
exit "$failed"
