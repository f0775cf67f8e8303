#!/usr/bin/env bash
# Installs the Debian packages that building and testing the suite need. Idempotent: installs only what is
# missing, and refreshes the package lists once, only when something must be installed.
set -euo pipefail

packages=(
  build-essential g++ cmake ninja-build ccache pkg-config
  # The linker of every build: links the test programs in a third of the system linker's time.
  lld
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  qt6-base-dev fonts-liberation shared-mime-info
  libsqlite3-dev libpq-dev postgresql libpam0g-dev libfftw3-dev libsystemd-dev
  poppler-utils locales
  # The window placement test runs on an X server of its own and reads it back; windows are restacked
  # there through the X protocol library.
  xvfb x11-utils libxcb1-dev
  # The installation's test checks the desktop entries of the installed programs.
  desktop-file-utils
  # Playback of the media layer: GStreamer with its demuxers, decoders and sinks (and its encoders, with
  # which the tests make their fixture files).
  libgstreamer1.0-dev libgstreamer-plugins-base1.0-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  gstreamer1.0-plugins-bad gstreamer1.0-plugins-ugly gstreamer1.0-libav
  # The mixer of the sound card (volume and mute of the alarm sounds).
  libasound2-dev
  # Test oracles only: two independent decoders of imploded data; nothing of the suite links them.
  libdynamite-dev libstorm-dev
  # Benchmark baseline only: the MPEG program-stream parser's seeks are measured beside libavformat's.
  libavformat-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The suite must behave the same under a German locale; make it available for the tests.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO sed -i 's/^# *de_DE.UTF-8/de_DE.UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi

# The suite's log-on checks passwords through the authentication modules under the service "quilmara".
# An administrator's own configuration of that service is left alone.
if [ ! -e /etc/pam.d/quilmara ]; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO install -m 0644 "$(dirname "$0")/../resources/pam/quilmara" /etc/pam.d/quilmara
fi

# The suite's groups and the computer's shared folders (the machine-wide names, the calibration files), as the
# installation makes them.
if ! "$(dirname "$0")/install/shared-folders.sh" --check; then
  SUDO=""
  if [ "$(id -u)" != 0 ]; then SUDO=sudo; fi
  $SUDO "$(dirname "$0")/install/shared-folders.sh"
fi

# The compiler cache serves the plain, the sanitizer and the ThreadSanitizer builds of every clone and work tree
# of the machine (about 0.8 GB of compressed objects for one version of all three). At ccache's default of
# 5 GB the sanitizer build's test objects, which only a whole test run compiles, were pushed out by the other
# builds between two runs, and each run compiled them anew (about an hour of processor time). A smaller limit
# is raised to 16 GB; a larger one or none (0) is left as it is.
if command -v ccache >/dev/null; then
  limit=$(numfmt --from=iec "$(ccache -k max_size 2>/dev/null)" 2>/dev/null || echo 0)
  if [ "$limit" != 0 ] && [ "$limit" -lt "$(numfmt --from=iec 16G)" ]; then
    ccache --max-size 16G >/dev/null
  fi
fi
