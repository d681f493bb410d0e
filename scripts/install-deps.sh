#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need (only those
# that are missing, through sudo when run by a user), then fetches the JUCE 8
# module sources into the cache. Prints the JUCE modules folder on its last
# line. With --packages-only it stops after the packages.
set -euo pipefail
source "$(dirname "$0")/setup-user.sh"
[[ "${1:-}" == --packages-only ]] || setup_continue_as_user "$0" "$@"

PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  nlohmann-json3-dev
  libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev libxcomposite-dev
  libfreetype-dev libfontconfig-dev
  zlib1g-dev libpng-dev libjpeg-dev libflac-dev libvorbis-dev libogg-dev
  fonts-texgyre
  xvfb xauth
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  setup_install_packages "${missing[@]}"
fi
[[ "${1:-}" != --packages-only ]] || exit 0

bash "$SETUP_ROOT/cmake/fetch-juce.sh"
