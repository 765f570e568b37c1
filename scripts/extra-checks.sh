#!/bin/sh
# Checks beyond the plain test suite, run from the repository root after it:
#   1. the whole suite again, built with AddressSanitizer and UBSan (build-asan/)
#   2. the tests of the engine's threads (the split's writing threads, the
#      assembly's workers), built with ThreadSanitizer (build-tsan/)
#   3. each fuzzer for FUZZ_SECONDS (default 60), built with clang (build-fuzz/)
#   4. the Debian package: built from build/, checked by lintian,
#      desktop-file-validate and appstreamcli (no error, no warning),
#      unpacked into a scratch folder (never installed), and the unpacked
#      program started under a virtual X server, where its default paths
#      split and assemble the sample; then built again in another folder
#      and compared byte for byte (scripts/build-again.sh)
#   5. the start list: a fresh minimal Debian 12 (build/fresh-debian/, made
#      with debootstrap from the network) runs ./bootstrap.sh start with
#      nothing else installed; root only (scripts/fresh-debian-start.sh)
#   6. the Windows build: cross-built with MinGW-w64 (build-win/) and its
#      whole test suite run under wine, in the build's own Chinese prefix;
#      then the Linux build's test that crosses sets between the two; then
#      the installer and the archive built again in another folder and
#      compared byte for byte
# SKIP_ASAN=1, SKIP_TSAN=1, SKIP_FUZZ=1, SKIP_PACKAGE=1, SKIP_FRESH_DEBIAN=1 or
# SKIP_WINDOWS=1 leave a step out, SKIP_REBUILD=1 the second builds; JOBS=N
# builds and tests N at a time (all processors unless given).
set -eu
cd "$(dirname "$0")/.."
export LC_ALL=C.UTF-8
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
jobs=${JOBS:-$(nproc)}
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

if [ "${SKIP_TSAN:-0}" != 1 ]; then
    step "Thread sanitizer build and the thread tests"
    cmake -S . -B build-tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSPLITMERGE_SANITIZE_THREAD=ON
    cmake --build build-tsan --target reliability_tests
    # Side by side: the longest, the split's walk through its threads' failures, takes about four minutes.
    TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        ctest --test-dir build-tsan --output-on-failure -j "$jobs" -R '^(WriterThreads|AssemblyWorkers|WriteBackThread)\.'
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
    # What a distribution asks of a package: no error and no warning (info
    # tags are shown too). Lintian's note that it runs as root is no finding.
    status=0
    lintian --fail-on error,warning --info "$deb" >build/package/lintian.txt 2>&1 || status=$?
    grep -v '^running with root privileges' build/package/lintian.txt || true
    [ "$status" -eq 0 ] || { echo "lintian finds errors or warnings in the package." >&2; exit 1; }
    # Unpacked, not installed: the package database and any copy the user has
    # installed stay as they are, and no root is needed.
    unpacked=$(mktemp -d)
    trap 'rm -rf "$unpacked"' EXIT
    trap 'exit 130' INT TERM
    dpkg-deb -x "$deb" "$unpacked"
    entry="$unpacked/usr/share/applications/splitmerge.desktop"
    for file in usr/lib/splitmerge/splitmerge usr/lib/splitmerge/sample.gif \
                usr/share/applications/splitmerge.desktop \
                usr/share/metainfo/com.example.splitmerge.metainfo.xml \
                usr/share/icons/hicolor/scalable/apps/splitmerge.svg \
                usr/share/icons/hicolor/48x48/apps/splitmerge.png \
                usr/share/doc/splitmerge/copyright usr/share/man/man1/splitmerge.1.gz; do
        [ -s "$unpacked/$file" ] || { echo "The package does not hold /$file." >&2; exit 1; }
    done
    [ "$(readlink "$unpacked/usr/bin/splitmerge")" = ../lib/splitmerge/splitmerge ] ||
        { echo "/usr/bin/splitmerge is not a link to /usr/lib/splitmerge/splitmerge." >&2; exit 1; }
    program="$unpacked/usr/bin/splitmerge"
    [ -x "$program" ] || { echo "/usr/bin/splitmerge in the package is not executable." >&2; exit 1; }
    findings=$(desktop-file-validate "$entry" 2>&1) || true
    [ -z "$findings" ] || { echo "desktop-file-validate: $findings" >&2; exit 1; }
    for line in Exec=splitmerge Icon=splitmerge; do
        grep -qx "$line" "$entry" || { echo "The desktop entry lacks $line." >&2; exit 1; }
    done
    # What software centres read: valid without looking anything up on the
    # network, launching the packaged desktop entry, its newest release the
    # changelog's first entry.
    metainfo="$unpacked/usr/share/metainfo/com.example.splitmerge.metainfo.xml"
    appstreamcli validate --no-net --explain "$metainfo" ||
        { echo "appstreamcli finds errors or warnings in the metainfo file." >&2; exit 1; }
    launched=$(sed -n 's|.*<launchable type="desktop-id">\(.*\)</launchable>.*|\1|p' "$metainfo")
    [ "$launched" = "$(basename "$entry")" ] ||
        { echo "The metainfo file launches \"$launched\", not the packaged $(basename "$entry")." >&2; exit 1; }
    release=$(sed -n 's|.*<release version="\([^"]*\)" date="\([^"]*\)".*|\1 \2|p' "$metainfo" | head -n 1)
    changelog="$(dpkg-parsechangelog -l packaging/changelog -SVersion) $(date -u -d "$(dpkg-parsechangelog -l packaging/changelog -SDate)" +%F)"
    [ "$release" = "$changelog" ] ||
        { echo "The metainfo file's newest release is \"$release\", the changelog's \"$changelog\"." >&2; exit 1; }
    if ldd "$program" | grep 'not found'; then
        echo "The packaged program needs libraries this system lacks." >&2
        exit 1
    fi
    # The unpacked program started through its link, not the build: its window
    # must come up and be its own, and its default paths must name the sample
    # beside it. A newcomer's first two clicks, split then assemble with the
    # defaults, must both succeed and give back the sample. Keys reach the
    # buttons whatever the font: the focus starts in the piece size, Tab goes
    # to the split button, three more to the assemble button.
    # Qt would make /tmp/runtime-$USER for itself without a runtime folder.
    mkdir -m 700 "$unpacked/run" "$unpacked/home"
    HOME="$unpacked/home" XDG_CONFIG_HOME="$unpacked/home/.config" XDG_RUNTIME_DIR="$unpacked/run" \
    timeout 90 xvfb-run -a -s "-screen 0 1024x768x24" sh -c '
        fail() { echo "$1" >&2; kill $pid $wm 2>/dev/null; exit 1; }
        # Closes the message box that comes up with Enter; fails unless it is "成功".
        success() {
            deadline=$(( $(date +%s) + 20 ))
            until box=$(xdotool search --onlyvisible --name "^(成功|错误)\$" 2>/dev/null | head -n 1) &&
                  [ -n "$box" ]; do
                [ "$(date +%s)" -lt "$deadline" ] || fail "No message box after $1."
                sleep 0.1
            done
            title=$(xdotool getwindowname "$box")
            xdotool windowactivate --sync "$box" key Return
            [ "$title" = 成功 ] || fail "$1 with the default paths ended in \"$title\"."
            while xdotool search --onlyvisible --name "^$title\$" >/dev/null 2>&1; do sleep 0.1; done
        }
        openbox --sm-disable >/dev/null 2>&1 & wm=$!
        deadline=$(( $(date +%s) + 30 ))
        until xdotool get_num_desktops >/dev/null 2>&1; do
            kill -0 $wm 2>/dev/null || fail "openbox ended before it took the display."
            [ "$(date +%s)" -lt "$deadline" ] || fail "openbox did not take the display within 30 s."
            sleep 0.1
        done
        "$1" & pid=$!
        win=$(timeout 30 xdotool search --sync --name "^澄岚文件分割合并工具1\.0 ") ||
            fail "The unpacked program did not show its window."
        owner=$(xdotool getwindowpid "$win")
        exe=$(readlink "/proc/$pid/exe")
        title=$(xdotool getwindowname "$win")
        [ "$owner" = "$pid" ] && [ "$exe" = "$(readlink -f "$1")" ] ||
            fail "The window belongs to process $owner, not to $1 ($pid, $exe)."
        echo "Window up: $title, shown by $exe"
        folder=$(dirname "$exe")
        xdotool windowactivate --sync "$win" key Tab Return
        success "The split"
        xdotool windowactivate --sync "$win" key Tab Tab Tab Return
        success "The assembly"
        kill $pid $wm
        wait $pid 2>/dev/null || true
        cmp "$folder/sample.gif" "$folder/sample_a.gif" || fail "The assembled sample differs."
        echo "The defaults split $folder/sample.gif into $(ls "$folder" | grep -c "^sample\.gif\.[0-9]") pieces and assembled it again"' sh "$program"
    if [ "${SKIP_REBUILD:-0}" != 1 ]; then
        step "The Debian package built again in another folder, compared"
        JOBS=$jobs sh scripts/build-again.sh deb build
    fi
fi

if [ "${SKIP_FRESH_DEBIAN:-0}" != 1 ]; then
    step "The start list in a fresh Debian 12"
    if [ "$(id -u)" -eq 0 ]; then
        sh scripts/fresh-debian-start.sh build/fresh-debian
    else
        echo "Skipped: making a fresh Debian with debootstrap and chroot needs root."
    fi
fi

if [ "${SKIP_WINDOWS:-0}" != 1 ]; then
    step "Windows build, tests under wine"
    windows_started=$(date +%s)
    cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release
    cmake --build build-win -j "$jobs"
    ctest --test-dir build-win --output-on-failure -j "$jobs"
    # The Linux build's test that crosses sets between the two skips until
    # the Windows build exists: run it now.
    if [ -f build/CTestTestfile.cmake ]; then
        ctest --test-dir build --output-on-failure -R '^cross_build\.'
    fi
    # What wine cannot show, as the skipped tests said it.
    grep -h 'wine [0-9.]* .*only Windows itself shows this' build-win/Testing/Temporary/LastTest.log | sort -u || true
    echo "The Windows build and its tests under wine took $(( $(date +%s) - windows_started ))s"
    if [ "${SKIP_REBUILD:-0}" != 1 ]; then
        step "The Windows packages built again in another folder, compared"
        JOBS=$jobs sh scripts/build-again.sh windows build-win
    fi
fi

step "Done, extra checks took $(( $(date +%s) - started ))s"
