#!/bin/bash
# Takes the README's picture of the window, title bar included, in an X
# server of its own:  assets/screenshot.sh BUILT_PROGRAM docs/screenshot.png
# The program is copied to /opt/splitmerge/bin first, so its default paths
# show an installed program's folder. Needs root, xvfb, openbox, imagemagick
# and fonts-wqy-microhei for the Chinese captions.
set -euo pipefail

if [ "${1:-}" != --inside ]; then
    [ $# -eq 2 ] || { echo "usage: $0 PROGRAM OUTPUT.png" >&2; exit 2; }
    [ ! -e /opt/splitmerge ] || { echo "/opt/splitmerge exists; not touching it" >&2; exit 1; }
    trap 'rm -rf /opt/splitmerge' EXIT
    install -D -m 755 "$1" /opt/splitmerge/bin/splitmerge
    out=$(realpath -m "$2")
    timeout 60 xvfb-run -a -s "-screen 0 800x600x24" "$0" --inside "$out"
    exit
fi

out=$2
work=$(mktemp -d)
pids=()
trap 'for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; wait; rm -rf "$work"' EXIT
export HOME=$work XDG_RUNTIME_DIR=$work

# A title bar with the window's icon and the close box only: what a window
# manager that honours the window's hints draws.
cat >"$work/rc.xml" <<'XML'
<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <theme><titleLayout>NLC</titleLayout></theme>
</openbox_config>
XML
openbox --sm-disable --config-file "$work/rc.xml" >/dev/null 2>&1 &
pids+=($!)
until xdotool get_num_desktops >/dev/null 2>&1; do sleep 0.1; done

/opt/splitmerge/bin/splitmerge &
pids+=($!)
until id=$(xdotool search --onlyvisible --name '^澄岚' 2>/dev/null | head -n 1) && [ -n "$id" ]; do
    sleep 0.1
done
xdotool windowactivate --sync "$id"
sleep 1  # let the first paint land
import -frame -strip -window "$id" "$out"
