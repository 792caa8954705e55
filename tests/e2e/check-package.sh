#!/usr/bin/env bash
# Builds the Debian package, installs it into this machine, checks that the
# installed program opens its window and records (the end-to-end tone
# scenario against /usr/bin/soundcard-fft), then removes it and checks that
# nothing of it is left.
#
# Usage: check-package.sh BUILD-DIR SHOT-CHECK CLOSE-WINDOW
set -euo pipefail

build=$1 shot_check=$2 close_window=$3
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/sfft-package.XXXXXX")
SUDO=()
[ "$(id -u)" -eq 0 ] || SUDO=(sudo)
installed=0
# Left while this test has the package installed: a run that was killed
# (ctest's timeout) leaves it behind with the package, and the next run then
# knows the package as its own rather than the user's.
marker=/tmp/sfft-package-test.installed

# Removes the package. Another install on a busy machine, or the system's
# own unattended upgrades, may hold the package database for minutes: the
# removal waits for it, as the install does, rather than failing at once and
# leaving the package behind.
remove_package() {
    "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get remove -y -q \
        -o DPkg::Lock::Timeout=300 soundcard-fft && rm -f "$marker"
}

cleanup() {
    local rc=$?
    if [ "$installed" -eq 1 ]; then
        remove_package >/dev/null 2>&1 || true
    fi
    rm -rf "$work"
    exit "$rc"
}
trap cleanup EXIT

# One run at a time on this machine, whichever build tree it comes from.
exec 9>/tmp/sfft-package-test.lock
flock -w 120 9 || { echo "another package test held the machine for 120 s" >&2; exit 1; }

if dpkg-query -W -f='${Status}' soundcard-fft 2>/dev/null | grep -q 'install ok installed'; then
    if [ ! -e "$marker" ]; then
        echo "soundcard-fft is already installed on this machine; not touching it" >&2
        exit 1
    fi
    echo "removing the package an earlier run of this test left installed"
    remove_package >"$work/remove-left.log" 2>&1 || { cat "$work/remove-left.log" >&2; exit 1; }
fi

(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work" >cpack.log) ||
    { cat "$work/cpack.log" >&2; exit 1; }
deb=$(ls "$work"/soundcard-fft_*.deb)
echo "built $(basename "$deb")"
dpkg-deb --field "$deb" Maintainer Depends

# Another install on a busy machine may hold the package database for a while.
touch "$marker"
"${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=300 \
    "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; rm -f "$marker"; exit 1; }
installed=1
files=$(dpkg -L soundcard-fft)
for f in /usr/bin/soundcard-fft \
    /usr/share/applications/org.soundcardfft.SoundcardFFT.desktop \
    /usr/share/metainfo/org.soundcardfft.SoundcardFFT.metainfo.xml \
    /usr/share/icons/hicolor/48x48/apps/org.soundcardfft.SoundcardFFT.png \
    /usr/share/icons/hicolor/scalable/apps/org.soundcardfft.SoundcardFFT.svg \
    /usr/share/man/man1/soundcard-fft.1.gz; do
    grep -qx "$f" <<<"$files" || { echo "FAIL: the package lacks $f" >&2; exit 1; }
    [ -e "$f" ] || { echo "FAIL: $f is not installed" >&2; exit 1; }
done

# The lock's descriptor stays here: a server or X server that outlived its
# run must not hold the machine's lock for every later run.
SFFT_TONE_HZ=1000 bash "$here/../capture/with-pulse-server.sh" \
    bash "$here/run-e2e.sh" tone /usr/bin/soundcard-fft "$shot_check" "$close_window" \
    "$work/shots" 9>&-

remove_package >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; exit 1; }
installed=0
for f in $files; do
    if [ -f "$f" ]; then
        echo "FAIL: $f is left after removal" >&2
        exit 1
    fi
done
echo "PASS: the package installs, runs and removes cleanly"
