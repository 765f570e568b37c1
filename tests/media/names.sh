#!/bin/bash
# Names as long as the file systems of USB sticks take them, counted as they
# count them: in UTF-16 units on FAT, exFAT and NTFS, not in bytes. A set whose
# names fit is split and assembled; one whose longest name does not is
# refused before anything is written.
#   names.sh PROBE FS     FS: fat | exfat | ntfs
set -euo pipefail
# shellcheck source=common.sh
. "$(dirname "$0")/common.sh"
probe=$1
fs=$2

if [ -z "${MEDIA_STAGE:-}" ]; then
    need_root
    need cmp diffutils
    need_removable "$fs"
    run_in_namespace "$@"
fi
work=$MEDIA_WORK
trap undo_mounts EXIT

disk=$work/disk
mkdir "$disk"
mount_removable "$fs" "$work/disk.img" "$disk"

failed=0
fail() {
    echo "FAIL ($fs): $*"
    failed=1
}
ok() { echo "ok ($fs): $*"; }

# repeat TEXT COUNT
repeat() {
    local i out=
    for ((i = 0; i < $2; i++)); do out+=$1; done
    printf '%s' "$out"
}

# fusefat makes no name outside ASCII. Chinese characters take 3 bytes each
# but one UTF-16 unit: 251 of them and ".000" are 757 bytes and 255 units.
if [ "$fs" = fat ]; then
    # fusefat was seen to lose renames to names of 220 and 251 characters
    # once its folder held a few of them: a fault of its own, not of length.
    fits=$(repeat n 200)
    long=$(repeat n 251)
else
    fits=$(repeat 中 251)
    long=$fits
fi

cd "$disk"
head -c 5000 /dev/urandom >"$work/data"
cp "$work/data" "$fits"
if said=$("$probe" split "$fits" 1000); then
    if "$probe" assemble "$fits.tpl" "$work/out" >/dev/null && cmp -s "$work/out" "$work/data"; then
        ok "a set of ${#fits}-character names is split and assembled"
    else
        fail "the set of ${#fits}-character names does not assemble"
    fi
else
    fail "a set of ${#fits}-character names is refused: $said"
fi
rm -f ./*

# 1001 pieces: ".1000" makes the last name 256 units long.
head -c 1001 /dev/urandom >"$long"
if said=$("$probe" split "$long" 1); then
    fail "a set whose longest name is 256 units long was split"
elif [ "$said" != "文件名太长，超出了文件系统允许的长度：$long.1000" ]; then
    fail "a name 256 units long was refused with: $said"
elif [ "$(find . -mindepth 1 | wc -l)" -ne 1 ]; then
    fail "a set refused for its longest name left files behind: $(ls)"
else
    ok "a set whose longest name is 256 units long is refused before any piece"
fi
exit "$failed"
