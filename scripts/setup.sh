#!/usr/bin/env bash
# Installs the Debian packages the project needs (only the missing ones),
# then configures and builds into build/: the targets named as arguments, else everything.
# --packages-only: the packages, no build.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
packages_only=0
if [ "${1:-}" = "--packages-only" ]; then packages_only=1; shift; fi

packages=(
  g++ cmake ninja-build pkg-config
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-multimedia-dev libqt6svg6 qt6-translations-l10n
  libmariadb-dev mariadb-server-core mariadb-client
  libcurl4-openssl-dev libssl-dev libminizip-dev zlib1g-dev
  libcups2-dev libfreexl-dev cups-daemon cups-client cups cups-filters
  libgtest-dev libgmock-dev googletest locales
  fonts-wqy-microhei xvfb xauth poppler-utils
  python3 unicode-data iputils-ping
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo_cmd=""
  [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo_cmd apt-get update -q
  $sudo_cmd apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

[ "$packages_only" = 1 ] && exit 0

build_type=${BUILD_TYPE:-RelWithDebInfo}
cmake -S "$here" -B "$here/build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
targets=()
for t in "$@"; do targets+=(--target "$t"); done
cmake --build "$here/build" -j "$(nproc)" "${targets[@]}"
