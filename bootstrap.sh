#!/bin/sh
# Sets up a Debian 12 machine and builds the project.
#   ./bootstrap.sh start   install what is missing, build, start the program
#   ./bootstrap.sh test    install what is missing, build, run every test
set -eu
cd "$(dirname "$0")"
mode=${1:-start}

sudo_if_needed() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi; }

missing=""
for pkg in $(grep -v '^#' scripts/debian-packages.txt); do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing="$missing $pkg"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  sudo_if_needed apt-get update -q
  sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build

case "$mode" in
  start) exec ./build/ui/splitmerge ;;
  test)
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    # Builds and checks beyond the plain test suite (sanitizers, fuzzing, packaging);
    # through sh, so a lost execute bit cannot skip them.
    exec sh scripts/extra-checks.sh ;;
  *) echo "usage: $0 start|test" >&2; exit 2 ;;
esac
