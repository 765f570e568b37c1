#!/bin/sh
# Checks beyond the plain test suite, run from the repository root after it:
#   1. the whole suite again, built with AddressSanitizer and UBSan (build-asan/)
#   2. each fuzzer for FUZZ_SECONDS (default 60), built with clang (build-fuzz/)
#   3. the Debian package: built from build/, unpacked into a scratch folder
#      (never installed), and the unpacked program started under a virtual X
#      server until its window shows
# SKIP_ASAN=1, SKIP_FUZZ=1 or SKIP_PACKAGE=1 leave a step out.
set -eu
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
jobs=$(nproc)
started=$(date +%s)
step_started=$started

step() {
    now=$(date +%s)
    printf '\n== %s (previous step %ss)\n' "$1" "$((now - step_started))"
    step_started=$now
}

if [ "${SKIP_ASAN:-0}" != 1 ]; then
    step "Sanitizer build and tests"
    cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLITMERGE_SANITIZE=ON
    cmake --build build-asan
    # The one leak reported outside our code: a buffer that the system's D-Bus
    # library, loaded by Qt, keeps until exit.
    printf 'leak:libdbus-1.so\n' >build-asan/lsan.supp
    # Out-of-memory tests leave themselves out of sanitized builds.
    ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1 \
    LSAN_OPTIONS=suppressions="$PWD/build-asan/lsan.supp":print_suppressions=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        ctest --test-dir build-asan --output-on-failure -j "$jobs"
    # What the failure-point walks, the kills and the full disk covered, as the tests printed it.
    grep -h '^\[ \(walk\|kill\|disk\) ' build-asan/Testing/Temporary/LastTest.log || true
fi

if [ "${SKIP_FUZZ:-0}" != 1 ]; then
    step "Fuzzing, ${FUZZ_SECONDS}s per target"
    cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DSPLITMERGE_FUZZ_SECONDS="$FUZZ_SECONDS"
    cmake --build build-fuzz
    status=0
    ctest --test-dir build-fuzz --output-on-failure -j "$jobs" || status=$?
    # Executions per target, from libFuzzer's final statistics.
    awk '/^[0-9]+\/[0-9]+ Testing: / { name = $3 }
         /stat::number_of_executed_units/ { print "   " name ": " $2 " executions" }' \
        build-fuzz/Testing/Temporary/LastTest.log
    if ls build-fuzz/findings/* >/dev/null 2>&1; then
        echo "Findings kept in build-fuzz/findings:"
        ls -l build-fuzz/findings
    fi
    [ "$status" -eq 0 ] || exit "$status"
fi

if [ "${SKIP_PACKAGE:-0}" != 1 ]; then
    step "Debian package"
    [ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build
    rm -rf build/package
    (cd build && cpack -G DEB -B package)
    deb=$(ls build/package/splitmerge_*.deb)
    dpkg-deb --info "$deb"
    dpkg-deb --contents "$deb"
    # Unpacked, not installed: the package database and any copy the user has
    # installed stay as they are, and no root is needed.
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    trap 'exit 130' INT TERM
    dpkg-deb -x "$deb" "$unpacked"
    for file in usr/bin/splitmerge usr/share/applications/splitmerge.desktop \
                usr/share/icons/hicolor/scalable/apps/splitmerge.svg; do
        [ -s "$unpacked/$file" ] || { echo "The package does not hold /$file." >&2; exit 1; }
    done
    program="$unpacked/usr/bin/splitmerge"
    [ -x "$program" ] || { echo "/usr/bin/splitmerge in the package is not executable." >&2; exit 1; }
    for line in Exec=splitmerge Icon=splitmerge; do
        grep -qx "$line" "$unpacked/usr/share/applications/splitmerge.desktop" ||
            { echo "The desktop entry lacks $line." >&2; exit 1; }
    done
    if ldd "$program" | grep 'not found'; then
        echo "The packaged program needs libraries this system lacks." >&2
        exit 1
    fi
    # The unpacked program, not the build: its window must come up, and be its own.
    # Qt would make /tmp/runtime-$USER for itself without a runtime folder.
    mkdir -m 700 "$unpacked/run"
    XDG_RUNTIME_DIR="$unpacked/run" timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
        "$1" & pid=$!
        if ! win=$(timeout 30 xdotool search --sync --name "^澄岚文件分割合并工具1\.0 "); then
            echo "The unpacked program did not show its window." >&2
            kill $pid 2>/dev/null
            exit 1
        fi
        owner=$(xdotool getwindowpid "$win")
        exe=$(readlink "/proc/$pid/exe")
        title=$(xdotool getwindowname "$win")
        kill $pid
        wait $pid 2>/dev/null || true
        if [ "$owner" != "$pid" ] || [ "$exe" != "$1" ]; then
            echo "The window belongs to process $owner, not to $1 ($pid, $exe)." >&2
            exit 1
        fi
        echo "Window up: $title, shown by $exe"' sh "$program"
fi

step "Done, extra checks took $(( $(date +%s) - started ))s"
