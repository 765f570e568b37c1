#!/usr/bin/env bash
# Times the engine's split and assembly against coreutils on the same data,
# alternating ours and the peer (A B A B ...) so drift in the machine's speed
# hits both sides alike, and prints medians of the per-round ratios ours/peer
# and peak memory.
#
# Every command runs as its own process under /usr/bin/time (Debian package
# "time"), so process start-up counts on both sides. Caches are never
# dropped: the data is read once beforehand and stays in the page cache.
# Before each timed command, "sync" writes back what earlier commands left
# dirty (outside the timed region), so one side's writeback never lands in
# the other side's time.
set -euo pipefail
export LC_ALL=C

usage() {
    cat <<'EOF'
usage: bench/run.sh [options]
  --bin PATH       benchmark program (default: build/bench/splitmerge_bench)
  --build DIR      configure a Release build in DIR, build the program there, use it
  --dir DIR        work folder (default: $TMPDIR, else ./bench-data)
  --rounds N       counted rounds per row (default 7), after one warm-up round
  --size MIB       size of the large source (default 1024; 256 when space is short)
  --cases LIST     which cases to run, of a,b,c (default a,b,c)
EOF
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
bin="$root/build/bench/splitmerge_bench"
build_dir=""
work_parent="${TMPDIR:-./bench-data}"
rounds=7
size_mib=""
cases="a,b,c"

while (($#)); do
    case "$1" in
        --bin) bin=$2; shift 2 ;;
        --build) build_dir=$2; shift 2 ;;
        --dir) work_parent=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --size) size_mib=$2; shift 2 ;;
        --cases) cases=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done
[[ $rounds =~ ^[1-9][0-9]*$ ]] || { echo "--rounds wants a positive number" >&2; exit 2; }

die() { echo "run.sh: $*" >&2; exit 1; }
[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (Debian package: time)"
for tool in split cat cmp sync df awk; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done

if [[ -n $build_dir ]]; then
    cmake -S "$root" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release >/dev/null
    cmake --build "$build_dir" --target splitmerge_bench >/dev/null
    bin="$build_dir/bench/splitmerge_bench"
fi
[[ -x $bin ]] || die "no benchmark program at $bin (build it, or give --build DIR or --bin PATH)"
bin=$(cd "$(dirname "$bin")" && pwd)/$(basename "$bin")

made_parent=0
if [[ ! -d $work_parent ]]; then
    mkdir -p "$work_parent"
    made_parent=1
fi
work=$(mktemp -d "$(cd "$work_parent" && pwd)/splitmerge-bench.XXXXXX")
cleanup() {
    cd /
    rm -rf "$work"
    if ((made_parent)); then rmdir "$work_parent" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Two full piece sets per side, two outputs and the source: about 7 times the
# source, plus room for the file system's own needs.
avail=$(df --output=avail -B1 "$work" | tail -n 1 | tr -d ' ')
if [[ -z $size_mib ]]; then
    size_mib=1024
    if ((avail < 8 * 1024 * 1024 * 1024)); then size_mib=256; fi
fi
((avail >= 8 * size_mib * 1024 * 1024)) || die "too little space in $work for a ${size_mib} MiB source"

# ---- timing ---------------------------------------------------------------

now_us() { local t=$EPOCHREALTIME; echo "${t/./}"; }

# Runs one command under /usr/bin/time. Appends its peak RSS (KiB) to $peak.
# Any redirection the caller gives applies to the command itself.
timed_cmd() {
    local rss="$work/rss"
    if ! /usr/bin/time -f %M -o "$rss" "$@"; then
        die "failed: $*"
    fi
    local kib
    kib=$(tail -n 1 "$rss")
    ((kib > peak)) && peak=$kib
    return 0
}

# One timed side, after a sync that is not timed: its time in $elapsed (µs),
# its peak RSS in $peak.
timed_side() {
    sync; peak=0
    local t0
    t0=$(now_us)
    timed_cmd "$@"
    elapsed=$(($(now_us) - t0))
}

# Results: per row, lists of seconds and KiB, one entry per counted round.
declare -A ours_t peer_t ours_m peer_m
rows=()

record() { # row ours_us peer_us ours_kib peer_kib
    local row=$1
    [[ -n ${ours_t[$row]+x} ]] || rows+=("$row")
    ours_t[$row]+="$2 "
    peer_t[$row]+="$3 "
    ours_m[$row]+="$4 "
    peer_m[$row]+="$5 "
}

median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[NR]=$1} END {
    if (NR == 0) exit 1
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
lowest() { tr ' ' '\n' | awk 'NF' | sort -g | head -n 1; }
highest() { tr ' ' '\n' | awk 'NF' | sort -g | tail -n 1; }
ratios() { paste -d' ' <(tr ' ' '\n' <<<"$1" | awk 'NF') <(tr ' ' '\n' <<<"$2" | awk 'NF') |
    awk '{printf "%.6f ", $1 / $2}'; }

# ---- one case -------------------------------------------------------------

# run_case NAME BYTES UNIT
run_case() {
    local name=$1 bytes=$2 unit=$3
    local dir="$work/$name"
    mkdir -p "$dir"
    head -c "$bytes" /dev/urandom >"$dir/source"
    cat "$dir/source" >/dev/null  # into the page cache

    # Each side splits a hard link of the same source in its own folder.
    local xo="$dir/ours-existing" xp="$dir/peer-existing" out="$dir/out"
    mkdir -p "$xo" "$xp" "$out"
    ln "$dir/source" "$xo/data"
    ln "$dir/source" "$xp/data"

    local round t0 t1 a b ma mb peak eo ep
    for ((round = 0; round <= rounds; round++)); do
        # Split into an empty folder: fresh folders, so no directory grown by
        # an earlier set either.
        eo="$dir/ours-empty" ep="$dir/peer-empty"
        rm -rf "$eo" "$ep"
        mkdir "$eo" "$ep"
        ln "$dir/source" "$eo/data"
        ln "$dir/source" "$ep/data"

        timed_side "$bin" split "$eo/data" "$unit"; a=$elapsed ma=$peak
        timed_side split -b "$unit" -d -a 5 "$ep/data" "$ep/data."; b=$elapsed mb=$peak
        ((round)) && record "$name|split, empty folder" $a $b $ma $mb
        rm -rf "$eo" "$ep"

        # Split over the set the previous round left (the warm-up makes the first).
        timed_side "$bin" split "$xo/data" "$unit"; a=$elapsed ma=$peak
        timed_side split -b "$unit" -d -a 5 "$xp/data" "$xp/data."; b=$elapsed mb=$peak
        ((round)) && record "$name|split, over existing" $a $b $ma $mb

        # Assembly against cat + sync (the same durability as our flushed
        # output), then against plain cat. Each output starts absent. The peer
        # concatenates the peer's pieces: the same bytes without our framing.
        cd "$xp"
        local pieces=(data.[0-9]*)
        cd - >/dev/null

        rm -f "$out/ours" "$out/peer"
        timed_side "$bin" assemble "$xo/data.tpl" "$out/ours"; a=$elapsed ma=$peak
        cmp -s "$dir/source" "$out/ours" || die "$name: assembled output differs from the source"
        rm -f "$out/ours"; sync; peak=0; cd "$xp"; t0=$(now_us)
        timed_cmd cat "${pieces[@]}" >"$out/peer"
        timed_cmd sync "$out/peer"
        t1=$(now_us); cd - >/dev/null; b=$((t1 - t0)); mb=$peak
        cmp -s "$dir/source" "$out/peer" || die "$name: cat output differs from the source"
        ((round)) && record "$name|assemble vs cat+sync" $a $b $ma $mb

        rm -f "$out/ours" "$out/peer"
        timed_side "$bin" assemble "$xo/data.tpl" "$out/ours"; a=$elapsed ma=$peak
        cmp -s "$dir/source" "$out/ours" || die "$name: assembled output differs from the source"
        rm -f "$out/ours"; cd "$xp"
        timed_side cat "${pieces[@]}" >"$out/peer"; b=$elapsed mb=$peak
        cd - >/dev/null
        ((round)) && record "$name|assemble vs cat" $a $b $ma $mb
        if ((round)); then echo "  $name: round $round of $rounds done" >&2; else echo "  $name: warm-up done" >&2; fi
    done
    rm -rf "$dir"
    sync
}

# ---- the machine ----------------------------------------------------------

human() { awk -v b="$1" 'BEGIN { if (b >= 1073741824) printf "%g GiB", b / 1073741824;
    else if (b >= 1048576) printf "%g MiB", b / 1048576; else if (b >= 1024) printf "%g KiB", b / 1024;
    else printf "%d B", b }'; }

echo "Machine"
echo "  CPU:    $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo), $(nproc) cores online"
echo "  RAM:    $(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "  Kernel: $(uname -sr)"
echo "  Tools:  $(split --version | head -n 1)"
echo "  Work folder file system (df -T):"
df -T "$work" | sed 's/^/    /'
if command -v findmnt >/dev/null; then
    echo "  Mount options: $(findmnt -no OPTIONS --target "$work" 2>/dev/null || echo unknown)"
fi
echo "  Transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)"
echo "Method: $rounds counted rounds after 1 warm-up; ours then peer in each round;"
echo "  data in the page cache (nothing dropped); sync before each timed command, not timed."
echo

large=$((size_mib * 1024 * 1024))
declare -A case_bytes
IFS=, read -r -a wanted <<<"$cases"
for c in "${wanted[@]}"; do
    case "$c" in
        a) case_bytes[a]=$large; echo "(a) $(human $large) into 64 MiB pieces" >&2
           run_case a "$large" $((64 * 1024 * 1024)) ;;
        b) case_bytes[b]=$large; echo "(b) $(human $large) into 256 KiB pieces" >&2
           run_case b "$large" $((256 * 1024)) ;;
        c) case_bytes[c]=32767; echo "(c) 32767 bytes into 1-byte pieces" >&2
           run_case c 32767 1 ;;
        *) die "unknown case $c" ;;
    esac
done

# ---- the table --------------------------------------------------------------

target_for() { # case row -> ratio target
    case "$1|$2" in
        [ab]"|split, empty folder") echo 1.3 ;;
        [ab]"|split, over existing") echo 1.5 ;;
        "c|split, empty folder") echo 0.6 ;;
        "c|split, over existing") echo 1.0 ;;
        [ab]"|assemble vs cat+sync") echo 1.1 ;;
        [ab]"|assemble vs cat") echo 1.8 ;;
        "c|assemble vs cat+sync"|"c|assemble vs cat") echo 0.7 ;;
    esac
}

declare -A label=([a]="(a) $(human $large) / 64 MiB" [b]="(b) $(human $large) / 256 KiB" [c]="(c) 32767 B / 1 B")
echo "Time: median seconds of each side; ratio = median over rounds of ours/peer (min-max)"
printf '%-22s %-22s %9s %9s %7s %-15s %6s %s\n' case operation ours peer ratio "(min-max)" target ""
for row in "${rows[@]}"; do
    c=${row%%|*} op=${row#*|}
    r=$(ratios "${ours_t[$row]}" "${peer_t[$row]}")
    rm_=$(median <<<"$r")
    tgt=$(target_for "$c" "$op")
    verdict=$(awk -v r="$rm_" -v t="$tgt" 'BEGIN { print (r <= t) ? "met" : "MISSED" }')
    printf '%-22s %-22s %9.3f %9.3f %7.3f %-15s %6s %s\n' "${label[$c]}" "$op" \
        "$(median <<<"${ours_t[$row]}" | awk '{print $1 / 1e6}')" \
        "$(median <<<"${peer_t[$row]}" | awk '{print $1 / 1e6}')" \
        "$rm_" "($(lowest <<<"$r" | awk '{printf "%.3f", $1}')-$(highest <<<"$r" | awk '{printf "%.3f", $1}'))" \
        "<=$tgt" "$verdict"
done
echo
echo "Peak memory: largest RSS of one process (KiB, from /usr/bin/time -f %M), max over rounds"
printf '%-22s %-22s %12s %12s %14s %s\n' case operation ours peer "target ours" ""
for row in "${rows[@]}"; do
    c=${row%%|*} op=${row#*|}
    [[ $op == "assemble vs cat" ]] && continue  # same program, same data as the row above
    [[ $op == "assemble vs cat+sync" ]] && op="assemble"
    hi=$(highest <<<"${ours_m[$row]}")
    lim=$(((case_bytes[$c] + 8 * 1024 * 1024 + 1023) / 1024))
    verdict=$( ((hi <= lim)) && echo met || echo MISSED)
    printf '%-22s %-22s %12s %12s %14s %s\n' "${label[$c]}" "$op" "$hi" \
        "$(highest <<<"${peer_m[$row]}")" "<=$lim" "$verdict"
done
