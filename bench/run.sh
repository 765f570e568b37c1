#!/usr/bin/env bash
# Times the engine's split and assembly against coreutils on the same data,
# optionally with a second build of the engine (an older revision) in the
# same rounds, and/or with the Windows build of the engine under wine, and
# prints medians of the per-round ratios to the peer and peak memory.
#
# Every command runs as its own process under /usr/bin/time (Debian package
# "time"), so process start-up counts on every side. Caches are never
# dropped: the data is read once beforehand and stays in the page cache.
# Before each timed command, "sync" writes back what earlier commands left
# dirty (outside the timed region), so one side's writeback never lands in
# another side's time. Within a round the sides run in a shuffled order, so
# neither always runs first or always follows the same neighbour.
set -euo pipefail
export LC_ALL=C
started=$SECONDS

usage() {
    cat <<'EOF'
usage: bench/run.sh [options]
  --bin PATH           program of the new side (default: build/bench/splitmerge_bench)
  --build DIR          configure a Release build of this checkout in DIR, build
                       the program there and use it as the new side
  --baseline REF       also time the program of git revision REF (a hash, a
                       branch, main~5, ...), built in Release in a temporary folder
  --baseline-bin PATH  also time this program, built elsewhere, as the baseline
  --windows-build DIR  also time DIR/bench/splitmerge_bench.exe (a MinGW build)
                       under wine, in the wine prefix DIR/wine; its figures are
                       wine's on this machine, not Windows'
  --dir DIR            work folder (default: $TMPDIR, else ./bench-data)
  --rounds N           counted rounds per row (default 7), after one warm-up round
  --size MIB           size of the large source (default 256)
  --cases LIST         which cases to run, of a to h (default a,h,b,d,e,c):
                       (a) the large source into 64 MiB pieces, (h) into 4 MiB,
                       (b) into 256 KiB,
                       (d) into 64 KiB, (f) into 32 KiB; (e) 64 MiB into 256 KiB
                       pieces; (g) 128 MiB into 8 KiB pieces; (c) 32767 bytes
                       into 1-byte pieces
  --seed N             seed of the order within rounds (default: random, printed)
  --jobs N             parallel jobs for the builds (default: number of cores)
  --raw FILE           also write every timed command to FILE, a line each:
                       case, operation, round, place in the round's order,
                       side, microseconds, peak KiB (tab-separated)
EOF
}

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
root=$(cd "$here/.." && pwd)
bin="$root/build/bench/splitmerge_bench"
bin_given=0
build_dir=""
baseline_ref=""
baseline_bin=""
windows_build=""
work_parent="${TMPDIR:-./bench-data}"
rounds=7
size_mib=""
cases="a,h,b,d,e,c"
seed=$((SRANDOM % 1000000))
jobs=$(nproc)
raw=""

while (($#)); do
    (($# >= 2)) || [[ $1 == -h || $1 == --help ]] || { usage >&2; exit 2; }
    case "$1" in
        --bin) bin=$2; bin_given=1; shift 2 ;;
        --build) build_dir=$2; shift 2 ;;
        --baseline) baseline_ref=$2; shift 2 ;;
        --baseline-bin) baseline_bin=$2; shift 2 ;;
        --windows-build) windows_build=$2; shift 2 ;;
        --dir) work_parent=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --size) size_mib=$2; shift 2 ;;
        --cases) cases=$2; shift 2 ;;
        --seed) seed=$2; shift 2 ;;
        --jobs) jobs=$2; shift 2 ;;
        --raw) raw=$2; shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) usage >&2; exit 2 ;;
    esac
done

die() { echo "run.sh: $*" >&2; exit 1; }
absolute() { echo "$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"; }
positive() { [[ $2 =~ ^[1-9][0-9]*$ ]] || die "$1 wants a positive number"; }
positive --rounds "$rounds"
positive --jobs "$jobs"
[[ $seed =~ ^[0-9]+$ ]] || die "--seed wants a number"
[[ -z $size_mib ]] || positive --size "$size_mib"
[[ $cases =~ ^[a-h](,[a-h])*$ ]] || die "--cases wants a list of a to h"
[[ -z $baseline_ref || -z $baseline_bin ]] || die "give --baseline or --baseline-bin, not both"
[[ -z $build_dir || $bin_given == 0 ]] || die "give --build or --bin, not both"
if [[ -n $raw ]]; then
    : >"$raw" || die "cannot write $raw"
    raw=$(absolute "$raw")
fi

[[ -x /usr/bin/time ]] || die "/usr/bin/time is missing (Debian package: time)"
for tool in split cat cmp sync df awk sort paste; do
    command -v "$tool" >/dev/null || die "$tool is missing"
done
[[ -z $build_dir && -z $baseline_ref ]] || command -v cmake >/dev/null || die "cmake is missing"
if [[ -n $baseline_ref ]]; then
    command -v git >/dev/null || die "git is missing"
    baseline_rev=$(git -C "$root" rev-parse --verify --quiet "$baseline_ref^{commit}") ||
        die "--baseline: $baseline_ref is not a revision of $root"
fi

# The sides that are timed: "new", then "base" when there is a baseline,
# "win" with a Windows build, and the coreutils peer.
ours=(new)
[[ -n $baseline_ref || -n $baseline_bin ]] && ours+=(base)
if [[ -n $windows_build ]]; then
    ours+=(win)
    windows_build=$(cd "$windows_build" 2>/dev/null && pwd) || die "--windows-build: no such folder"
    [[ -f $windows_build/bench/splitmerge_bench.exe ]] ||
        die "no bench/splitmerge_bench.exe in $windows_build (build it with the MinGW toolchain file)"
    for tool in wine wineserver; do
        command -v "$tool" >/dev/null || die "$tool is missing (Debian package wine)"
    done
fi
nsides=$((${#ours[@]} + 1))

made_parent=0
if [[ ! -d $work_parent ]]; then
    mkdir -p "$work_parent"
    made_parent=1
fi
work_parent=$(cd "$work_parent" && pwd)  # the clean-up runs from /
work=$(mktemp -d "$work_parent/splitmerge-bench.XXXXXX")
scratch=""
cleanup() {
    cd /
    [[ -z ${wine_env+x} ]] || env "${wine_env[@]}" wineserver -k 2>/dev/null || true
    rm -rf "$work"
    [[ -z $scratch ]] || rm -rf "$scratch"
    if ((made_parent)); then rmdir "$work_parent" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# At the peak, during an assembly: the source, each side's set, each of our
# outputs and the peer's two; or, during a split into empty folders, a second
# set per side. That is 2 * sides + 2 times the source; one more for the file
# system's own needs and the small pieces' blocks.
factor=$((3 * ${#ours[@]} + 8))
avail=$(df --output=avail -B1 "$work" | tail -n 1 | tr -d ' ')
[[ -n $size_mib ]] || size_mib=256
((avail >= factor * size_mib * 1024 * 1024)) ||
    die "too little space in $work for a ${size_mib} MiB source ($factor times that is needed)"
# The engine refuses a file that would make a single piece.
[[ ,$cases, != *,a,* ]] || ((size_mib > 64)) || die "case (a) cuts 64 MiB pieces: --size must be above 64"

# build_program SOURCE_DIR BUILD_DIR [cmake options]: a Release build of the
# benchmark program only; the log is shown when it fails.
build_program() {
    local src=$1 dir=$2 log
    shift 2
    mkdir -p "$dir"
    log="$dir/splitmerge-bench-build.log"
    if ! { cmake -S "$src" -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@" &&
           cmake --build "$dir" --target splitmerge_bench --parallel "$jobs"; } >"$log" 2>&1; then
        tail -n 30 "$log" >&2
        die "building the benchmark program of $src in $dir failed (the end of its log above)"
    fi
}

declare -A bin_of about
if [[ -n $build_dir ]]; then
    echo "building the new side in $build_dir" >&2
    build_program "$root" "$build_dir"
    cmake --build "$build_dir" --target splitmerge_floor --parallel "$jobs" >/dev/null 2>&1 || true
    bin="$build_dir/bench/splitmerge_bench"
fi
[[ -x $bin ]] || die "no benchmark program at $bin (build it, or give --build DIR or --bin PATH)"
bin_of[new]=$(absolute "$bin")
about[new]=${bin_of[new]}
# The floor writer beside the new side's program, where it was built.
floor_bin="$(dirname "${bin_of[new]}")/splitmerge_floor"
[[ -x $floor_bin ]] || floor_bin=""
if [[ -n $build_dir ]] && command -v git >/dev/null &&
    rev=$(git -C "$root" describe --always --dirty 2>/dev/null); then
    about[new]+=" (checkout at $rev)"
fi

if [[ -n $baseline_ref ]]; then
    # An archive holds only what the revision tracks: no build folders, no
    # local changes. The work folder may lie in the checkout (./bench-data),
    # so the build goes to the system's temporary folder instead.
    scratch=$(mktemp -d -t splitmerge-baseline.XXXXXX)
    echo "building the baseline $baseline_ref (${baseline_rev:0:12}) in $scratch" >&2
    mkdir "$scratch/src"
    git -C "$root" archive "$baseline_rev" | tar -x -C "$scratch/src"
    build_program "$scratch/src" "$scratch/build" -DBUILD_TESTING=OFF
    bin_of[base]="$scratch/build/bench/splitmerge_bench"
    [[ -x ${bin_of[base]} ]] || die "the baseline's build made no bench/splitmerge_bench"
    about[base]="$baseline_ref = $(git -C "$root" log -1 --format='%h %s' "$baseline_rev")"
elif [[ -n $baseline_bin ]]; then
    [[ -x $baseline_bin ]] || die "no baseline program at $baseline_bin"
    bin_of[base]=$(absolute "$baseline_bin")
    about[base]=${bin_of[base]}
fi

if [[ -n $windows_build ]]; then
    bin_of[win]="$windows_build/bench/splitmerge_bench.exe"
    about[win]="${bin_of[win]} under $(wine --version 2>/dev/null || echo wine), prefix $windows_build/wine"
    # The prefix is made (or checked) by the project's own script, outside
    # the timing; the timed runs call wine directly with the same
    # environment, so no lock or shell of that script lands in their time.
    prefix="$windows_build/wine"
    echo "readying the wine prefix $prefix" >&2
    "$root/scripts/wine-run.sh" "$prefix" "${bin_of[win]}" >/dev/null 2>&1 || true
    [[ -f $prefix/.ready ]] || die "scripts/wine-run.sh made no wine prefix at $prefix"
    wine_env=(WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
              LC_ALL=zh_CN.UTF-8 LOCPATH="$prefix/locale")
    # A server that stays up between the runs: each run then starts only its
    # own process, not a wineserver and the prefix's services too.
    env "${wine_env[@]}" wineserver -k 2>/dev/null || true
    env "${wine_env[@]}" wineserver -p
    env "${wine_env[@]}" wine "${bin_of[win]}" >/dev/null 2>&1 || true  # the services up, untimed
fi

# engine SIDE ARGS...: the command of one operation of one of our sides, into
# the array $cmd. The Windows side reaches this machine's folders through
# wine's drive Z:.
engine() {
    local side=$1 a
    shift
    if [[ $side == win ]]; then
        cmd=(env "${wine_env[@]}" wine "${bin_of[win]}")
        for a; do [[ $a == /* ]] && cmd+=("Z:$a") || cmd+=("$a"); done
    else
        cmd=("${bin_of[$side]}" "$@")
    fi
}

if [[ -n $windows_build ]]; then
    # What wine itself holds: the peak of the same program started under wine
    # and ending at once (a usage error), so not the engine's own memory.
    engine win
    wine_floor=0
    for _ in 1 2 3; do
        /usr/bin/time -f %M -o "$work/rss" "${cmd[@]}" >/dev/null 2>&1 || true
        kib=$(tail -n 1 "$work/rss")
        ((kib > wine_floor)) && wine_floor=$kib
    done
fi

# ---- timing ---------------------------------------------------------------

# Runs one command under /usr/bin/time; its peak RSS (KiB) raises $peak.
# Any redirection the caller gives applies to the command itself.
timed_cmd() {
    local rss="$work/rss"
    /usr/bin/time -f %M -o "$rss" "$@" || die "failed: $*"
    local kib
    kib=$(tail -n 1 "$rss")
    ((kib > peak)) && peak=$kib
    return 0
}

# Around one side's command(s): an untimed sync first, then the clock. Read
# without a subshell, so no fork lands in the timed region.
start_clock() { sync; peak=0; t0=${EPOCHREALTIME/./}; }
stop_clock() { elapsed=$((${EPOCHREALTIME/./} - t0)); }

# Shuffles its arguments into the array $order (Fisher-Yates on bash's
# RANDOM, which the seed fixes; a subshell would reseed it).
shuffle() {
    order=("$@")
    local i j t
    for ((i = ${#order[@]} - 1; i > 0; i--)); do
        j=$((RANDOM % (i + 1)))
        t=${order[i]} order[i]=${order[j]} order[j]=$t
    done
}

# Results, per row and side: seconds and KiB, one entry per counted round.
declare -A secs kib
rows=()
record() { # row side µs KiB
    secs["$1|$2"]+="$3 "
    kib["$1|$2"]+="$4 "
}

# note OPERATION SIDE PLACE [ROW...]: one timed command is done. It goes to
# the raw file, and in the counted rounds into each ROW (by default the row
# named OPERATION); the two cat variants count as their row's peer.
note() {
    local op=$1 side=$2 place=$3 row
    shift 3
    [[ -z $raw ]] || printf '%s\t%s\t%d\t%d\t%s\t%d\t%d\n' \
        "$name" "$op" "$round" "$place" "$side" "$elapsed" "$peak" >>"$raw"
    ((round)) || return 0
    (($#)) || set -- "$op"
    [[ $side == cat || $side == catsync || $side == split || $side == splitsync || $side == floor ||
       $side == fastest ]] && side=peer
    for row; do record "$name|$row" "$side" "$elapsed" "$peak"; done
}

# ---- one case -------------------------------------------------------------

# split_side SIDE FOLDER: splits FOLDER/data, timed. Our split has its set
# on the disk when it returns; "splitsync" is coreutils split with the same
# promise (sync -f is syncfs), "split" without it, "floor" writes the whole
# source to one file and flushes it, and "fastest" is bench/floor.cpp: the
# same pieces and template, as fast as four threads can make them durable.
split_side() {
    [[ $1 == split* || $1 == floor || $1 == fastest ]] || engine "$1" split "$2/data" "$unit"
    start_clock
    case $1 in
        split|splitsync)
            timed_cmd split -b "$unit" -d -a 5 "$2/data" "$2/data."
            [[ $1 == split ]] || timed_cmd sync -f "$2" ;;
        floor) timed_cmd dd if="$2/data" of="$2/floor" bs=1M conv=fsync status=none ;;
        fastest) timed_cmd "$floor_bin" "$2/data" "$unit" ;;
        *) timed_cmd "${cmd[@]}" ;;
    esac
    stop_clock
}

# assemble_side SIDE: assembles the side's set into $out/SIDE, timed. The
# peers concatenate the peer's pieces: the same bytes without our framing.
# "catsync" flushes the output, the durability of our own; "cat" does not.
# "fastest" assembles the new side's set as fast as four threads can.
assemble_side() {
    local to="$out/$1"
    case $1 in
        fastest)
            start_clock; timed_cmd "$floor_bin" assemble "$dir/new-set/data.tpl" "$to"; stop_clock ;;
        cat|catsync)
            cd "$dir/splitsync-set"
            local pieces=(data.[0-9]*)
            start_clock
            timed_cmd cat "${pieces[@]}" >"$to"
            [[ $1 == cat ]] || timed_cmd sync "$to"
            stop_clock
            cd "$dir" ;;
        *)
            engine "$1" assemble "$dir/$1-set/data.tpl" "$to"
            start_clock; timed_cmd "${cmd[@]}"; stop_clock ;;
    esac
}

# check_set SIDE FOLDER: the set in FOLDER gives back the source.
check_set() {
    if [[ $1 == split* ]]; then
        (cd "$2" && cat data.[0-9]*) | cmp -s - "$dir/source" ||
            die "$name: the peer's pieces in $2 differ from the source"
    else
        engine "$1" assemble "$2/data.tpl" "$dir/check"
        "${cmd[@]}" || die "$name: $1 could not assemble $2"
        cmp -s "$dir/source" "$dir/check" || die "$name: $1's pieces in $2 differ from the source"
        rm -f "$dir/check"
    fi
    # The Windows build cuts the same pieces; only its template's path differs.
    if [[ $1 == win ]]; then
        local piece
        for piece in "$dir/new-empty"/data.[0-9]*; do
            cmp -s "$piece" "$2/${piece##*/}" || die "$name: win's ${piece##*/} differs from new's"
        done
        [[ $(cd "$2" && ls data.[0-9]* | wc -l) == $(cd "$dir/new-empty" && ls data.[0-9]* | wc -l) ]] ||
            die "$name: win and new made a different number of pieces"
    fi
}

# run_case NAME BYTES UNIT
run_case() {
    name=$1 unit=$3
    dir="$work/$name" out="$work/$name/out"
    mkdir -p "$dir" "$out"
    head -c "$2" /dev/urandom >"$dir/source"
    cat "$dir/source" >/dev/null  # into the page cache
    local side round s op place
    local peers=(splitsync split) floor=()
    ((unit == 1)) || floor=(floor)  # a one-byte-piece set is too small for a floor to mean anything
    local fast=()
    [[ -z $floor_bin ]] || fast=(fastest)
    for op in "split vs split+sync" "split vs split" ${floor:+"split vs dd+fsync"} ${fast:+"split vs fastest"} \
              "over existing vs split+sync" "over existing vs split" "assemble vs cat+sync" "assemble vs cat" \
              ${fast:+"assemble vs fastest"}; do
        rows+=("$name|$op")
    done
    # Each side splits a hard link of the same source in its own folder.
    for side in "${ours[@]}" "${peers[@]}"; do
        mkdir "$dir/$side-set"
        ln "$dir/source" "$dir/$side-set/data"
    done

    for ((round = 0; round <= rounds; round++)); do
        # Into an empty folder: fresh folders, so no directory grown by an
        # earlier set either. All are made before and removed after the
        # timed commands, so no side's clean-up falls between two others.
        for side in "${ours[@]}" "${peers[@]}" "${floor[@]}" "${fast[@]}"; do
            mkdir "$dir/$side-empty"
            ln "$dir/source" "$dir/$side-empty/data"
        done
        shuffle "${ours[@]}" "${peers[@]}" "${floor[@]}" "${fast[@]}"
        place=0
        for side in "${order[@]}"; do
            split_side "$side" "$dir/$side-empty"
            case $side in
                splitsync) note split "$side" $((++place)) "split vs split+sync" ;;
                split) note split "$side" $((++place)) "split vs split" ;;
                floor) note split "$side" $((++place)) "split vs dd+fsync" ;;
                fastest) note split "$side" $((++place)) "split vs fastest" ;;
                *) note split "$side" $((++place)) "split vs split+sync" "split vs split" \
                       ${floor:+"split vs dd+fsync"} ${fast:+"split vs fastest"} ;;
            esac
        done
        # The sets over existing ones are checked by every assembly below;
        # these, once a case.
        if ((round == 0)); then
            for side in "${ours[@]}" "${peers[@]}"; do check_set "$side" "$dir/$side-empty"; done
        fi
        for side in "${ours[@]}" "${peers[@]}" "${floor[@]}" "${fast[@]}"; do rm -rf "$dir/$side-empty"; done

        # Over the set the previous round left (the warm-up makes the first).
        shuffle "${ours[@]}" "${peers[@]}"
        place=0
        for side in "${order[@]}"; do
            split_side "$side" "$dir/$side-set"
            case $side in
                splitsync) note "over existing" "$side" $((++place)) "over existing vs split+sync" ;;
                split) note "over existing" "$side" $((++place)) "over existing vs split" ;;
                *) note "over existing" "$side" $((++place)) "over existing vs split+sync" "over existing vs split" ;;
            esac
        done

        # Assembly: each of ours once, paired with both peers of the round.
        # Each output starts absent.
        shuffle "${ours[@]}" catsync cat "${fast[@]}"
        place=0
        for side in "${order[@]}"; do
            assemble_side "$side"
            case $side in
                catsync) note assemble "$side" $((++place)) "assemble vs cat+sync" ;;
                cat) note assemble "$side" $((++place)) "assemble vs cat" ;;
                fastest) note assemble "$side" $((++place)) "assemble vs fastest" ;;
                *) note assemble "$side" $((++place)) "assemble vs cat+sync" "assemble vs cat" \
                       ${fast:+"assemble vs fastest"} ;;
            esac
        done
        for s in "${ours[@]}" catsync cat "${fast[@]}"; do
            cmp -s "$dir/source" "$out/$s" || die "$name: $s's assembled output differs from the source"
            rm -f "$out/$s"
        done
        if ((round)); then echo "  $name: round $round of $rounds done" >&2; else echo "  $name: warm-up done" >&2; fi
    done
    cd "$work"
    rm -rf "$dir"
    sync
}

# ---- the machine ----------------------------------------------------------

human() { awk -v b="$1" 'BEGIN { if (b >= 1073741824) printf "%g GiB", b / 1073741824;
    else if (b >= 1048576) printf "%g MiB", b / 1048576; else if (b >= 1024) printf "%g KiB", b / 1024;
    else printf "%d B", b }'; }

echo "Machine"
echo "  Date:   $(date '+%Y-%m-%d %H:%M %Z')"
echo "  CPU:    $(awk -F': ' '/^model name/ {print $2; exit}' /proc/cpuinfo), $(nproc) cores online"
# The kernel copies misaligned runs slowly without fast short string moves, and on some CPUs with them.
if grep -qw fsrm /proc/cpuinfo; then fsrm=yes; else fsrm=no; fi
echo "  Fast short string moves (fsrm in /proc/cpuinfo): $fsrm"
echo "  Load before the run: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "  RAM:    $(awk '/^MemTotal/ {printf "%.1f GiB", $2 / 1048576}' /proc/meminfo)"
echo "  Kernel: $(uname -sr)"
echo "  Tools:  $(split --version | head -n 1)"
echo "  Work folder file system (df -T):"
df -T "$work" | sed 's/^/    /'
if command -v findmnt >/dev/null; then
    echo "  Mount options: $(findmnt -no OPTIONS --target "$work" 2>/dev/null || echo unknown)"
fi
echo "  Transparent huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled 2>/dev/null || echo unknown)"
echo "Programs"
echo "  new:  ${about[new]}"
[[ -z ${about[base]+x} ]] || echo "  base: ${about[base]}"
if [[ -n ${about[win]+x} ]]; then
    echo "  win:  ${about[win]}"
    echo "        (wine on this machine: its figures are not Windows', and no target applies)"
fi
echo "  peer: split -b UNIT -d -a 5 [&& sync -f folder]; dd bs=1M conv=fsync (floor);"
[[ -z $floor_bin ]] || echo "        $floor_bin (fastest: 4 threads, write-back per file, one syncfs;"
[[ -z $floor_bin ]] || echo "        assembled by 4 threads at offsets, one flush, a rename);"
echo "        cat pieces > out [&& sync out]"
echo "Method: $rounds counted rounds after 1 warm-up; within each round the sides run"
echo "  in a shuffled order (seed $seed; --seed $seed repeats it); data in the page"
echo "  cache (nothing dropped); sync before each timed command, not timed."
echo

if [[ -n $raw ]]; then
    printf 'case\toperation\tround\tplace\tside\tmicroseconds\tpeak_kib\n' >"$raw"
fi
RANDOM=$seed
cases_started=$SECONDS
large=$((size_mib * 1024 * 1024))
IFS=, read -r -a wanted <<<"$cases"
for c in "${wanted[@]}"; do
    case "$c" in
        a) echo "(a) $(human $large) into 64 MiB pieces" >&2
           run_case a "$large" $((64 * 1024 * 1024)) ;;
        h) echo "(h) $(human $large) into 4 MiB pieces" >&2
           run_case h "$large" $((4 * 1024 * 1024)) ;;
        b) echo "(b) $(human $large) into 256 KiB pieces" >&2
           run_case b "$large" $((256 * 1024)) ;;
        d) echo "(d) $(human $large) into 64 KiB pieces" >&2
           run_case d "$large" $((64 * 1024)) ;;
        e) echo "(e) 64 MiB into 256 KiB pieces" >&2
           run_case e $((64 * 1024 * 1024)) $((256 * 1024)) ;;
        f) echo "(f) $(human $large) into 32 KiB pieces" >&2
           run_case f "$large" $((32 * 1024)) ;;
        g) echo "(g) 128 MiB into 8 KiB pieces" >&2
           run_case g $((128 * 1024 * 1024)) $((8 * 1024)) ;;
        c) echo "(c) 32767 bytes into 1-byte pieces" >&2
           run_case c 32767 1 ;;
    esac
done

# ---- the tables -------------------------------------------------------------

median() { tr ' ' '\n' | awk 'NF' | sort -g | awk '{v[NR]=$1} END {
    if (NR == 0) exit 1
    if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
lowest() { tr ' ' '\n' | awk 'NF' | sort -g | head -n 1; }
highest() { tr ' ' '\n' | awk 'NF' | sort -g | tail -n 1; }
ratios() { paste -d' ' <(tr ' ' '\n' <<<"$1" | awk 'NF') <(tr ' ' '\n' <<<"$2" | awk 'NF') |
    awk '{printf "%.6f ", $1 / $2}'; }
seconds() { median | awk '{printf "%.3f", $1 / 1e6}'; }
# "median (min-max)" of a list of ratios.
summary() {
    local r=$1
    printf '%.3f (%.3f-%.3f)' "$(median <<<"$r")" "$(lowest <<<"$r")" "$(highest <<<"$r")"
}

# The new side's ratio to the peer: at most this, or "-" for no target.
target_for() { # case row
    case "$1|$2" in
        [a-h]"|split vs split+sync") echo 1.0 ;;
        [abdfh]"|split vs dd+fsync") echo 1.15 ;;
        [ah]"|split vs fastest") echo 1.05 ;;
        [be]"|split vs fastest") echo 1.15 ;;
        "d|split vs fastest") echo 1.4 ;;
        "b|assemble vs fastest") echo 1.1 ;;
        [a-h]"|assemble vs cat+sync") echo 1.0 ;;
        *) echo - ;;
    esac
}
memory_target=8192  # KiB, the new side's peak in every case

declare -A label=([a]="(a) $(human $large) / 64 MiB" [b]="(b) $(human $large) / 256 KiB"
    [d]="(d) $(human $large) / 64 KiB" [e]="(e) 64 MiB / 256 KiB" [f]="(f) $(human $large) / 32 KiB"
    [g]="(g) 128 MiB / 8 KiB" [h]="(h) $(human $large) / 4 MiB" [c]="(c) 32767 B / 1 B")
has_base=0 has_win=0
[[ -z ${bin_of[base]+x} ]] || has_base=1
[[ -z ${bin_of[win]+x} ]] || has_win=1

{
echo "Time: s = median seconds of a side; ratio = median over rounds of side/peer (min-max)"
printf '%-21s %-27s %7s %7s %-22s %-13s' case operation "peer s" "new s" "new/peer (min-max)" target
((has_base)) && printf ' %7s %-22s' "base s" "base/peer (min-max)"
((has_win)) && printf ' %7s %-22s %s' "win s" "win/peer (min-max)" "win/new (min-max)"
echo
for row in "${rows[@]}"; do
    c=${row%%|*} op=${row#*|}
    r=$(ratios "${secs[$row|new]}" "${secs[$row|peer]}")
    tgt=$(target_for "$c" "$op")
    verdict=""
    [[ $tgt == - ]] || verdict=$(awk -v r="$(median <<<"$r")" -v t="$tgt" 'BEGIN { print (r <= t) ? "met" : "MISSED" }')
    [[ $tgt == - ]] || tgt="<=$tgt"
    printf '%-21s %-27s %7s %7s %-22s %-13s' "${label[$c]}" "$op" \
        "$(seconds <<<"${secs[$row|peer]}")" "$(seconds <<<"${secs[$row|new]}")" \
        "$(summary "$r")" "$tgt $verdict"
    if ((has_base)); then
        printf ' %7s %-22s' "$(seconds <<<"${secs[$row|base]}")" \
            "$(summary "$(ratios "${secs[$row|base]}" "${secs[$row|peer]}")")"
    fi
    if ((has_win)); then
        printf ' %7s %-22s %s' "$(seconds <<<"${secs[$row|win]}")" \
            "$(summary "$(ratios "${secs[$row|win]}" "${secs[$row|peer]}")")" \
            "$(summary "$(ratios "${secs[$row|win]}" "${secs[$row|new]}")")"
    fi
    echo
done
echo
echo "Peak memory: largest RSS of one process (KiB, from /usr/bin/time -f %M), max over rounds"
printf '%-21s %-21s %9s %9s %-16s' case operation peer new "target new"
((has_base)) && printf ' %9s' base
((has_win)) && printf ' %9s' win
echo
for row in "${rows[@]}"; do
    c=${row%%|*} op=${row#*|}
    # Rows that share our runs with the row above them.
    [[ $op == "assemble vs cat" || $op == "split vs split" || $op == "split vs dd+fsync" ||
       $op == "over existing vs split" || $op == "split vs fastest" || $op == "assemble vs fastest" ]] && continue
    op=${op%% vs *}
    hi=$(highest <<<"${kib[$row|new]}")
    verdict=$( ((hi <= memory_target)) && echo met || echo MISSED)
    printf '%-21s %-21s %9s %9s %-16s' "${label[$c]}" "$op" \
        "$(highest <<<"${kib[$row|peer]}")" "$hi" "<=$memory_target $verdict"
    ((has_base)) && printf ' %9s' "$(highest <<<"${kib[$row|base]}")"
    ((has_win)) && printf ' %9s' "$(highest <<<"${kib[$row|win]}")"
    echo
done
if ((has_win)); then
    echo "win: the peak RSS of the wine process that runs the program (wine's loader,"
    echo "  its DLLs and the engine together; wineserver, shared and already up, is not"
    echo "  counted). The same program under wine ending at once with a usage error"
    echo "  peaks at $wine_floor KiB: the engine's own memory cannot be told apart from"
    echo "  wine's here, so no figure of it is claimed."
fi
} | sed 's/ *$//'  # the last column is padded when there is no baseline
echo
minutes() { awk -v s="$1" 'BEGIN { printf "%.1f min", s / 60 }'; }
echo "Run time: $(minutes $((SECONDS - started))), of which the cases $(minutes $((SECONDS - cases_started)))"
