#!/usr/bin/env bash
# Installs what is missing, builds the given preset (default: dev) and runs every test, PostgreSQL included.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-dev}
bash scripts/install-deps.sh
cmake --preset "$preset"
cmake --build --preset "$preset"
ctest --preset "$preset"
