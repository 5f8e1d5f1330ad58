#!/usr/bin/env bash
# Installs every Debian package the module needs to build, run and test. Idempotent. With --bench, also
# what only scripts/bench.sh needs (KReport on Qt 5 for the peer comparison), which CI does not install.
set -euo pipefail

PACKAGES=(
  cmake ninja-build g++ clang clang-format libclang-rt-14-dev pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libqt6opengl6-dev qt6-translations-l10n
  libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  postgresql libpq-dev pgbouncer
  xvfb xauth x11-utils imagemagick poppler-utils
  fonts-liberation2 fonts-crosextra-carlito fontconfig
  libreoffice-calc-nogui
  binutils sqlite3 libsqlite3-dev python3 util-linux
  lintian file dpkg-dev debhelper devscripts
)

# The peer report engine, a separate Qt 5 project under bench/peer_kreport.
BENCH_PACKAGES=(qtbase5-dev libkreport3-dev)
if [ "${1:-}" = "--bench" ]; then
  PACKAGES+=("${BENCH_PACKAGES[@]}")
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
