#!/bin/bash
# Drives the real program in an X server the way a person would: browse for
# files in Qt's file dialog, type and paste into the boxes, click the
# buttons, read which message box comes up, and compare the files on disk.
# Run inside an X server of its own: xvfb-run -a split_assemble.sh PROGRAM
set -euo pipefail

program=$1
work=$(mktemp -d)
pids=()
clip=""

cleanup() {
    [ -n "$clip" ] && kill "$clip" 2>/dev/null
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAIL: $*" >&2
    echo "visible windows:" >&2
    for id in $(xdo search --onlyvisible --name '.' 2>/dev/null); do
        echo "  $(xdo getwindowname "$id" 2>/dev/null)" >&2
    done
    if [ -n "${E2E_SCREENSHOT:-}" ]; then import -window root "$E2E_SCREENSHOT" || true; fi
    exit 1
}
step() { echo "-- $*"; }

# Every X call gets a deadline: a --sync wait on a window that never becomes
# active would otherwise block until the whole test times out.
xdo() { timeout 10 xdotool "$@"; }

# Waits up to $2 seconds for a visible window whose title matches $1.
wait_window() {
    local deadline=$((SECONDS + $2)) id
    # A search can fail while windows come and go, so it is retried.
    until id=$(xdo search --onlyvisible --name "$1" 2>/dev/null | head -n 1) && [ -n "$id" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "no window titled '$1' within $2 s"
        sleep 0.1
    done
    echo "$id"
}

# Waits up to $2 seconds until no visible window's title matches $1.
wait_gone() {
    local deadline=$((SECONDS + $2))
    while xdo search --onlyvisible --name "$1" >/dev/null 2>&1; do
        [ "$SECONDS" -lt "$deadline" ] || fail "window '$1' still open after $2 s"
        sleep 0.1
    done
}

# Clicks at a point of the main window's client area. The window is raised
# and focused first, as a person's click would do after a dialog closed.
click() {
    xdo windowactivate --sync "$main" || fail "the main window did not become active"
    xdo mousemove --window "$main" "$1" "$2" click 1
}

# Pastes text where the focus is. xdotool type loses Chinese characters,
# so the text goes through the clipboard.
paste() {
    [ -n "$clip" ] && kill "$clip" 2>/dev/null
    printf '%s' "$1" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
    clip=$!
    local deadline=$((SECONDS + 5))
    until [ "$(timeout 2 xclip -o -selection clipboard 2>/dev/null)" = "$1" ]; do
        [ "$SECONDS" -lt "$deadline" ] || fail "the clipboard did not take '$1'"
        sleep 0.1
    done
    xdo key --clearmodifiers ctrl+a ctrl+v
}

# Browses with the file dialog, which opens titled "打开" in Chinese Qt.
browse() {
    click "$1" "$2"
    local dialog
    dialog=$(wait_window '^打开$' 10)
    xdo windowactivate --sync "$dialog"
    paste "$3"
    sleep 0.2
    xdo key Return
    wait_gone '^打开$' 10
}

# Waits for the message box titled $1 and closes it with Enter.
close_box() {
    local box
    box=$(wait_window "^$1\$" 20)
    xdo windowactivate --sync "$box" key Return
    wait_gone "^$1\$" 10
}

# Clicks a start button and expects the message box titled $3; closes it.
expect_box() {
    click "$1" "$2"
    close_box "$3"
}

# Presses keys in the main window, where the focus is, and expects the
# message box titled $1; closes it.
expect_box_on_keys() {
    local title=$1
    shift
    xdo windowactivate --sync "$main" || fail "the main window did not become active"
    xdo key --clearmodifiers "$@"
    close_box "$title"
}

export HOME=$work XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$XDG_RUNTIME_DIR" && chmod 700 "$XDG_RUNTIME_DIR"

step "window manager"
openbox --sm-disable >/dev/null 2>&1 &
pids+=($!)
deadline=$((SECONDS + 10))
until xdo get_num_desktops >/dev/null 2>&1; do
    [ "$SECONDS" -lt "$deadline" ] || fail "openbox did not start"
    sleep 0.1
done

folder="$work/资料 夹"
mkdir "$folder"
source="$folder/视频 片段.bin"
head -c 300000 /dev/urandom >"$source"

step "start the program"
"$program" &
program_pid=$!
pids+=("$program_pid")
main=$(wait_window '^澄岚文件分割合并工具1.0 ' 15)
xdo windowactivate --sync "$main"

# Centres of the controls in the client area, from the window's layout.
open_x=300 open_y=33          # cmdOpen
unit_x=120 unit_y=65          # txtFileLength
split_x=152 split_y=104       # cmdSplit
select_x=308 select_y=161     # cmdSelect
output_x=204 output_y=193     # txtOutputFile
assemble_x=148 assemble_y=224 # cmdAssemble

step "a piece size that is no number starts no split"
browse $open_x $open_y "$source"
click $unit_x $unit_y
xdo key --clearmodifiers ctrl+a
xdo type --delay 60 "64k"
expect_box $split_x $split_y '错误'
[ "$(ls "$folder")" = "视频 片段.bin" ] || fail "a split started for the piece size 64k"

step "split with Enter on the focused start button"
click $unit_x $unit_y
xdo key --clearmodifiers ctrl+a
xdo type --delay 60 "65536"
# Tab goes from the piece size to the split button.
expect_box_on_keys '成功' Tab Return
for suffix in 000 001 002 003 004 tpl; do
    [ -f "$source.$suffix" ] || fail "missing $source.$suffix"
done
[ ! -e "$source.005" ] || fail "a sixth piece for 300000 bytes at 65536"

step "assemble"
rebuilt="$folder/还原 结果.bin"
browse $select_x $select_y "$source.tpl"
click $output_x $output_y
paste "$rebuilt"
expect_box $assemble_x $assemble_y '成功'
cmp "$source" "$rebuilt" || fail "the assembled file differs from the source"

step "an assembly with a piece missing fails, started with the keypad's Enter"
rm "$source.002"
other="$work/另一个.bin"
click $output_x $output_y
paste "$other"
# Shift+Tab goes from the output box back to the assemble button.
expect_box_on_keys '错误' shift+Tab KP_Enter
[ ! -e "$other" ] || fail "a failed assembly left an output file"

step "closing the window ends the program"
xdo windowactivate --sync "$main" key alt+F4
deadline=$((SECONDS + 10))
while kill -0 "$program_pid" 2>/dev/null; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the program still runs after its window closed"
    sleep 0.1
done
wait "$program_pid" || fail "the program exited with status $?"

echo "PASS: split, assembly and both failures behaved as a person sees them"
