#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need.
# Idempotent: only missing packages are fetched. Uses sudo only when not root.
set -euo pipefail

packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config clang-format git
  # the program: Qt 6 Widgets, PortAudio, libpulse, fonts
  qt6-base-dev libqt6svg6 portaudio19-dev libasound2-plugins libpulse-dev fonts-liberation
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  # real audio servers for the capture and end-to-end tests: PulseAudio, and
  # PipeWire with its PulseAudio server, WirePlumber and a D-Bus session bus
  pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon
  # a real X server and the tools that drive and photograph it
  xvfb xauth x11-utils xdotool imagemagick libx11-dev
  # desktop integration checks and the package build
  desktop-file-utils appstream dpkg-dev file
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=()
if [ "$(id -u)" -ne 0 ]; then
  SUDO=(sudo)
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
