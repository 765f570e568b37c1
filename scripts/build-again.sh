#!/bin/sh
# Builds the packages a second time, from a copy of the same sources at
# another path into another build folder, and compares them byte for byte
# with those of a first build; when one differs, says which of its members
# does.
#   sh scripts/build-again.sh deb FIRST       FIRST/package/splitmerge_*.deb, made by cpack
#   sh scripts/build-again.sh windows FIRST   FIRST/packaging/windows/*-setup.exe and *.zip
# The second build leaves the tests out (as ./bootstrap.sh start does), so it
# also shows that they change nothing in a package. It lives in a temporary
# folder, removed at the end. JOBS=N builds N at a time.
set -eu
cd "$(dirname "$0")/.."
kind=$1
first=$(cd "$2" && pwd -P)
jobs=${JOBS:-$(nproc)}
sources=$(pwd -P)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT TERM
# The compiler, moc and the packaging tools see other paths for the sources
# and for the build folder than in the first build, and the sources other
# file times, as in another checkout: a time a package takes from a source
# file differs then. The history comes along, for the commit's time.
mkdir "$work/sources-again"
tar -C "$sources" --exclude='./build' --exclude='./build-*' -cf - . | tar -C "$work/sources-again" -xmf -
second="$work/second-build"
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$first/CMakeCache.txt")

# The lines of two listings that differ, at most 40.
differing_lines() {
    diff -u "$1" "$2" | tail -n +3 | grep '^[-+]' | head -n 40 | sed 's/^/    /' || true
}

# Says what differs between two unpacked trees: which files, and where in each.
differing_files() {
    diff -r --brief --no-dereference "$1" "$2" >"$work/trees.diff" || true
    sed -n "s|^Only in $1|    only in the first build: .|p; s|^Only in $2|    only in the second build: .|p" "$work/trees.diff"
    sed -n 's/^Files \(.*\) and \(.*\) differ$/\1 \2/p' "$work/trees.diff" |
        while read -r one other; do
            echo "    ${one#"$1"/} differs; first differing bytes (offset, octal values):"
            cmp -l "$one" "$other" | head -n 5 | sed 's/^/      /'
        done
    sed -n 's/^File \(.*\) is a .* while file .* is a .*$/    \1 is of another kind in each/p' "$work/trees.diff"
}

# Which members of two .deb files differ: the ar members, the files' names,
# modes, owners and times, then the files' bytes, and the control files.
compare_deb() {
    mkdir "$work/deb1" "$work/deb2"
    (cd "$work/deb1" && ar x "$1") && (cd "$work/deb2" && ar x "$2")
    echo "  ar members (mode, owner, size, time, name):"
    ar tv "$1" >"$work/deb1.ar"; ar tv "$2" >"$work/deb2.ar"
    differing_lines "$work/deb1.ar" "$work/deb2.ar"
    for member in $(ar t "$1"); do
        cmp -s "$work/deb1/$member" "$work/deb2/$member" || echo "  ar member $member differs"
    done
    echo "  the data's list of files (mode, owner, size, time, name):"
    dpkg-deb -c "$1" >"$work/deb1.list"; dpkg-deb -c "$2" >"$work/deb2.list"
    differing_lines "$work/deb1.list" "$work/deb2.list"
    echo "  the files' contents:"
    dpkg-deb -x "$1" "$work/deb1/data"; dpkg-deb -x "$2" "$work/deb2/data"
    differing_files "$work/deb1/data" "$work/deb2/data"
    echo "  the control files:"
    dpkg-deb -e "$1" "$work/deb1/control"; dpkg-deb -e "$2" "$work/deb2/control"
    differing_files "$work/deb1/control" "$work/deb2/control"
}

compare_zip() {
    echo "  members (mode, size, method, time, name):"
    zipinfo -l "$1" | tail -n +2 >"$work/zip1.list"; zipinfo -l "$2" | tail -n +2 >"$work/zip2.list"
    differing_lines "$work/zip1.list" "$work/zip2.list"
    echo "  members' headers (times, attributes, extra fields):"
    zipinfo -v "$1" | tail -n +2 >"$work/zip1.info"; zipinfo -v "$2" | tail -n +2 >"$work/zip2.info"
    differing_lines "$work/zip1.info" "$work/zip2.info"
    echo "  members' contents:"
    mkdir "$work/zip1" "$work/zip2"
    unzip -q "$1" -d "$work/zip1"; unzip -q "$2" -d "$work/zip2"
    differing_files "$work/zip1" "$work/zip2"
}

# An installer's members are compressed together, so only its bytes can be
# compared here; the files it was made from say whether they were the cause.
#   compare_installer FOLDER-OF-ITS-FILES ONE OTHER
compare_installer() {
    if command -v diffoscope >/dev/null 2>&1; then
        diffoscope "$2" "$3" | head -n 60 | sed 's/^/    /' || true
    else
        echo "  first differing bytes (offset, octal values; no diffoscope to say more):"
        cmp -l "$2" "$3" | head -n 10 | sed 's/^/    /' || true
    fi
    echo "  the files it was made from:"
    differing_files "$(dirname "$2")/$1" "$(dirname "$3")/$1"
}

# Compares one package of both builds: 0 when they are the same bytes.
#   same LABEL ONE OTHER COMPARE [ITS ARGUMENTS]
same() {
    label=$1; one=$2; other=$3; shift 3
    [ -f "$one" ] || { echo "The first build has no $one." >&2; return 1; }
    if cmp -s "$one" "$other"; then
        echo "Same bytes: $label $(basename "$one"), sha256 $(sha256sum <"$one" | cut -d' ' -f1)"
        return 0
    fi
    echo "The $label differs between $one (the first build, lines with -) and $other (the second, lines with +):" >&2
    "$@" "$one" "$other" >&2
    return 1
}

case "$kind" in
  deb)
    first_deb=$(ls "$first"/package/splitmerge_*.deb)
    cmake -S "$work/sources-again" -B "$second" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$second" -j "$jobs"
    (cd "$second" && cpack -G DEB -B package >/dev/null)
    same "Debian package" "$first_deb" "$second/package/$(basename "$first_deb")" compare_deb ;;
  windows)
    cmake -S "$work/sources-again" -B "$second" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
          -DCMAKE_BUILD_TYPE="$build_type" -DBUILD_TESTING=OFF >/dev/null
    cmake --build "$second" -j "$jobs" --target windows_packages
    status=0
    for package in "$first"/packaging/windows/*-setup.exe "$first"/packaging/windows/*.zip; do
        name=$(basename "$package")
        case "$name" in
          *.zip) same "Windows archive" "$package" "$second/packaging/windows/$name" compare_zip || status=1 ;;
          *) same "Windows installer" "$package" "$second/packaging/windows/$name" \
                  compare_installer "${name%-setup.exe}" || status=1 ;;
        esac
    done
    exit "$status" ;;
  *)
    echo "usage: $0 deb|windows FIRST-BUILD-FOLDER" >&2
    exit 2 ;;
esac
