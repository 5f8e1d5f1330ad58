#!/usr/bin/env bash
# Builds what is installed (no tests, benchmarks or fuzz targets) optimised, and makes the Debian package
# build/package/wnmtivar_<version>_<arch>.deb with CPack; prints its path.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset package >/dev/null
cmake --build --preset package
(cd build/package && cpack -G DEB >/dev/null)
ls build/package/wnmtivar_*.deb
