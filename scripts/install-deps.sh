#!/usr/bin/env bash
# Installs the Debian packages for one purpose:
#
#   install-deps.sh run    building and running the program: the compiler,
#                          CMake, Ninja, pkg-config, Qt, the audio libraries'
#                          development packages and the fonts. No sound
#                          server, no X server and no test tool, so running
#                          it never changes how the user's desktop or sound
#                          works.
#   install-deps.sh test   all of the above, plus everything the tests and
#                          benchmarks use: private sound servers, a virtual X
#                          server, a headless Wayland compositor and the
#                          tools that drive them, GoogleTest,
#                          Google Benchmark, FFTW, the validators and the
#                          package build.
#
# Idempotent and non-interactive: only missing packages are fetched, with
# apt-get, through sudo when not run as root. When another package manager
# holds the package database, it says so and waits for it.
set -euo pipefail

run_packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config
  # the window: Qt 6 Widgets (the xcb and offscreen platforms come with it)
  qt6-base-dev
  # the X11 protocol's headers, through which the window sees itself
  # destroyed by another client
  libxcb1-dev
  # sound input: PortAudio; ALSA's and JACK's headers for their message
  # hooks, which keep start-up chatter off stderr; libpulse, the sound
  # servers' client library
  portaudio19-dev libasound2-dev libjack-jackd2-dev libpulse-dev
  # ALSA's "pulse" device, through which PortAudio reaches PipeWire or
  # PulseAudio. A library of ALSA plugins, not a server: it leaves ALSA's
  # default device and the desktop's sound alone.
  libasound2-plugins
  # the font the window's controls are measured in
  fonts-liberation
)

test_packages=(
  "${run_packages[@]}"
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
  # private sound servers for the capture and end-to-end tests
  pulseaudio pulseaudio-utils
  pipewire pipewire-pulse wireplumber dbus dbus-user-session
  # a virtual X server and the tools that drive and photograph it
  xvfb xauth x11-utils xdotool imagemagick libx11-dev
  # the toolkit's platform interface, through which the window tests send
  # input queued as the window system would
  qt6-base-private-dev
  # a headless Wayland compositor, its screenshots and virtual keyboard, the
  # JSON reader for its window tree, and Qt's Wayland platform, for the
  # native Wayland end-to-end tests
  sway grim wtype jq qt6-wayland
  # desktop integration checks and the package build
  desktop-file-utils appstream dpkg-dev file
  # formatting and the repository itself
  clang-format git
)

case ${1:-} in
run) packages=("${run_packages[@]}") ;;
test) packages=("${test_packages[@]}") ;;
*)
  echo "usage: $0 run|test" >&2
  exit 2
  ;;
esac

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

# A machine that has just booted often runs its automatic updates, which
# hold the package database for minutes: wait for them rather than fail.
# apt-get's messages in English, so that a lock it could not get is told
# apart whatever the user's language.
lock_wait_seconds=1800
apt_get() { "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive LC_ALL=C apt-get "$@"; }

# Runs apt-get with the given arguments, again while another package
# manager holds one of its locks. An install waits for the package database
# itself (and says so), but neither it nor an update waits for the lock of
# the package lists or of the downloaded packages, which the automatic
# updates' download holds on its own.
apt_get_waiting() {
  local deadline=$((SECONDS + lock_wait_seconds)) said="" out status
  out=$(mktemp)
  while :; do
    status=0
    apt_get "$@" 2>&1 | tee "$out" || status=$?
    if [ "$status" -eq 0 ]; then
      break
    fi
    if ! grep -q 'Could not get lock' "$out" || [ "$SECONDS" -ge "$deadline" ]; then
      break
    fi
    if [ -z "$said" ]; then
      echo "Another package manager is running; waiting for it (at most $((lock_wait_seconds / 60)) minutes)..."
      said=yes
    fi
    sleep 10
  done
  rm -f "$out"
  return "$status"
}

echo "Installing: ${missing[*]}"
apt_get_waiting update -q
apt_get_waiting install -y -q --no-install-recommends \
  -o DPkg::Lock::Timeout=$lock_wait_seconds "${missing[@]}"
