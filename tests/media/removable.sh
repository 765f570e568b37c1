#!/bin/bash
# The file systems of USB sticks and SD cards, through FUSE: split, assemble,
# split again over the older set and assemble over an existing output, kill
# an assembly over it while it copies (what it leaves must be the old output,
# and at most a hidden file that the next assembly there removes), then look
# for anything left behind.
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
# Room for the large set that an assembly is killed while copying.
mount_removable "$fs" "$work/disk.img" "$disk" 160M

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

# Killed while it copies a large set over the output: these file systems have
# no unnamed files, so the new output is a hidden file until it is renamed.
hidden() { find . -maxdepth 1 -name '.splitmerge-*.tmp' -printf '%P\n'; }
if [ -e "$out" ]; then
    head -c $((48 * 1024 * 1024)) /dev/urandom >big.bin
    step "split a large set" split big.bin $((8 * 1024 * 1024)) || true
    "$probe" assemble big.bin.tpl "$out" >/dev/null &
    killed=$!
    for ((i = 0; i < 2000; i++)); do
        [ -n "$(hidden)" ] && [ "$(find . -maxdepth 1 -name '.splitmerge-*.tmp' -size +1M)" ] && break
        sleep 0.005
    done
    kill -KILL "$killed" 2>/dev/null || true
    wait "$killed" 2>/dev/null || true
    left=$(hidden | wc -l)
    if cmp -s "$out" "$work/second"; then
        ok "a killed assembly left the old output, and $left hidden file(s) beside it"
    elif cmp -s "$out" big.bin; then
        ok "the assembly finished before it was killed ($left hidden file(s) left)"
    else
        fail "a killed assembly left neither the old output nor the new one"
    fi
    # The next assembly in that folder removes what the killed one left.
    step "assemble after a kill" assemble "$src.tpl" "$check" && same "$check" "$work/second" "assemble after a kill"
    if [ -z "$(hidden)" ]; then ok "the next assembly removed what the killed one left"
    else fail "hidden files left after the next assembly: $(hidden | tr '\n' ' ')"; fi
    rm -f big.bin big.bin.*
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
