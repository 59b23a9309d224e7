#!/usr/bin/env bash
# Installs what building, running and testing Quastrum needs on Debian 12.
# Run as root, or as a user who may use sudo.
set -euo pipefail

packages=(
  # Build
  cmake make g++ python3 git
  # Tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # Fuzzing: clang with libFuzzer and the sanitizer runtimes
  clang libclang-rt-14-dev
  # The Linux program: Qt 6 Widgets and the font its windows use
  qt6-base-dev fonts-liberation
  # Desktop tests under a virtual display
  # (jwm honours the hints that take the close button away; xwd is in x11-apps)
  xvfb xdotool jwm x11-utils x11-apps imagemagick
  # Quastrum.exe: the 32-bit Windows cross build, its checks, and Wine to run it
  g++-mingw-w64-i686 binutils-mingw-w64-i686 python3-pefile icoutils wine fonts-wine
)

sudo=()
if [ "$(id -u)" -ne 0 ]; then sudo=(sudo); fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package:$(dpkg --print-architecture)" 2>/dev/null | grep -q "ok installed" &&
     ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$package")
  fi
done
# wine32 is an i386 package.
if ! dpkg-query -W -f='${Status}' wine32:i386 2>/dev/null | grep -q "ok installed"; then
  missing+=(wine32:i386)
fi

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: everything is installed"
  exit 0
fi

echo "setup: installing ${missing[*]}"
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo[@]}" dpkg --add-architecture i386
fi
"${sudo[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
echo "setup: done"
