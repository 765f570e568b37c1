#!/bin/bash
# The file systems of USB sticks and SD cards, through FUSE: split, assemble,
# split again over the older set and assemble over an existing output, then
# look for anything left behind.
#   removable.sh PROBE FS     FS: fat | exfat | ntfs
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

# fusefat cannot make a name outside ASCII; the others take Chinese names.
if [ "$fs" = fat ]; then
    src=data.bin out=restored.bin check=check.bin
else
    src=数据备份.bin out=还原的文件.bin check=核对.bin
fi
size=$((300 * 1024 + 77))
unit=$((64 * 1024))
pieces=5
head -c "$size" /dev/urandom >"$work/first"
head -c "$size" /dev/urandom >"$work/second"

failed=0
fail() {
    echo "FAIL ($fs): $*"
    failed=1
}
ok() { echo "ok ($fs): $*"; }

# step WHAT ARGS...: one engine call; false (after saying why) when it fails.
step() {
    local what=$1 said
    shift
    if said=$("$probe" "$@"); then return 0; fi
    fail "$what: engine_probe $* failed: $said"
    return 1
}

# same FILE EXPECTED WHAT
same() {
    if cmp -s "$1" "$2"; then ok "$3"; else fail "$3: $1 differs from what was split"; fi
}

cd "$disk"
cp "$work/first" "$src"
if step "split" split "$src" "$unit"; then
    ok "split"
    step "assemble" assemble "$src.tpl" "$out" && same "$out" "$work/first" "assemble"
fi

# The new source is written as a new file: fusefat cannot rewrite one in place.
rm -f "$src"
cp "$work/second" "$src"
if step "split over the older set" split "$src" "$unit"; then
    step "assemble the second set" assemble "$src.tpl" "$check" &&
        same "$check" "$work/second" "split over the older set"
    if [ -e "$out" ]; then
        step "assemble over an existing output" assemble "$src.tpl" "$out" &&
            same "$out" "$work/second" "assemble over an existing output"
    fi
fi

# Only the source, its pieces, the template and the outputs: no hidden
# temporary file and nothing else.
expected=$( {
    echo "$src" "$src.tpl" "$out" "$check"
    for ((i = 0; i < pieces; i++)); do printf '%s.%03d\n' "$src" "$i"; done
} | tr ' ' '\n' | sort)
found=$(find . -mindepth 1 -printf '%P\n' | sort)
if [ "$found" = "$expected" ]; then
    ok "nothing left behind"
else
    fail "the folder holds other files than expected:"
    diff <(echo "$expected") <(echo "$found") | sed -n 's/^[<>]/ &/p'
fi
exit "$failed"
