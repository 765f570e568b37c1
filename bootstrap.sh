#!/bin/sh
# Sets up a Debian 12 machine and builds the project, as root or as a user
# with sudo:
#   ./bootstrap.sh start   install what building and running need, build the
#                          program alone, start it
#   ./bootstrap.sh test    install what the tests need too, build everything,
#                          run every test and the extra checks
set -eu
cd "$(dirname "$0")"
mode=${1:-start}
case "$mode" in
  start) lists="scripts/debian-packages-start.txt" ;;
  test) lists="scripts/debian-packages-start.txt scripts/debian-packages-test.txt" ;;
  *) echo "usage: $0 start|test" >&2; exit 2 ;;
esac

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null 2>&1; then
    sudo "$@"
  else
    echo "安装软件包需要 root 权限：请用 su - 换成 root 再运行，或者先以 root 身份 apt install sudo 并把你的用户加入 sudo 组（adduser 用户名 sudo），重新登录后再运行。" >&2
    echo "Installing packages needs root: run this as root (su -), or as root install sudo and add your user to the sudo group first." >&2
    exit 1
  fi
}

missing=""
for pkg in $(sed 's/#.*//' $lists); do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'ok installed' || missing="$missing $pkg"
done
if [ -n "$missing" ]; then
  echo "Installing:$missing"
  as_root apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends $missing
fi

case "$mode" in
  start)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF
    # The program and the sample beside it; nothing else.
    cmake --build build --target splitmerge
    if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
      echo "Built build/ui/splitmerge; no desktop to show its window on (DISPLAY is not set)." >&2
      exit 1
    fi
    exec ./build/ui/splitmerge ;;
  test)
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON
    cmake --build build
    ctest --test-dir build --output-on-failure -j "$(nproc)"
    # Builds and checks beyond the plain test suite (sanitizers, fuzzing,
    # the package, the start list in a fresh Debian); through sh, so a lost
    # execute bit cannot skip them.
    exec sh scripts/extra-checks.sh ;;
esac
