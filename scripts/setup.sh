#!/usr/bin/env bash
# Installs the Debian packages Tolvenbrook needs and builds it into ./build.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config clang-format
  qt6-base-dev libqt6sql6-sqlite libsqlite3-dev libpq-dev libqt6sql6-psql libqt6sql6-odbc
  unixodbc unixodbc-dev odbcinst libsqliteodbc odbc-postgresql
  libsodium-dev googletest libgtest-dev libgmock-dev libbenchmark-dev
  postgresql postgresql-contrib xvfb xauth shared-mime-info python3
  tidy
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then SUDO=(); else SUDO=(sudo); fi
  export DEBIAN_FRONTEND=noninteractive
  "${SUDO[@]}" apt-get update -q
  "${SUDO[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
fi

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTB_WERROR=ON >/dev/null
ninja -C build
