#!/bin/sh
# Checks beyond the plain test suite, run from the repository root after it:
#   1. the whole suite again, built with AddressSanitizer and UBSan (build-asan/)
#   2. each fuzzer for FUZZ_SECONDS (default 60), built with clang (build-fuzz/)
#   3. the Debian package: built from build/, installed with apt-get, started
#      under a virtual X server until its window shows (needs root)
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
        ctest --test-dir build-asan --output-on-failure
    # What the failure-point walks and the full disk covered, as the tests printed it.
    grep -h '^\[ \(walk\|disk\) ' build-asan/Testing/Temporary/LastTest.log || true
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
    if [ "$(id -u)" -ne 0 ]; then
        echo "Skipped: installing the package needs root."
    else
        [ -f build/CMakeCache.txt ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
        cmake --build build
        rm -rf build/package
        (cd build && cpack -G DEB -B package)
        deb=$(ls build/package/splitmerge_*.deb)
        dpkg-deb --info "$deb"
        dpkg-deb --contents "$deb"
        # --reinstall: an older build of the same version may be installed already.
        DEBIAN_FRONTEND=noninteractive apt-get install -y -q --reinstall "./$deb"
        for file in /usr/bin/splitmerge /usr/share/applications/splitmerge.desktop \
                    /usr/share/icons/hicolor/scalable/apps/splitmerge.svg; do
            dpkg -S "$file" >/dev/null || { echo "The package did not install $file." >&2; exit 1; }
        done
        # The installed program, not the build: its window must come up.
        timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
            /usr/bin/splitmerge & pid=$!
            if ! win=$(timeout 30 xdotool search --sync --name "^澄岚文件分割合并工具1\.0 "); then
                echo "The installed program did not show its window." >&2
                kill $pid 2>/dev/null
                exit 1
            fi
            echo "Window up: $(xdotool getwindowname "$win")"
            kill $pid
            wait $pid 2>/dev/null || true'
        DEBIAN_FRONTEND=noninteractive apt-get remove -y -q splitmerge
    fi
fi

step "Done, extra checks took $(( $(date +%s) - started ))s"
