#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo SQLite database if missing (else brings its layout up
# to date), and starts the module in the host program. Without a display it runs under Xvfb and saves a
# screenshot instead.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset release
# Only what is installed: the host program, the module it loads (and the libraries they need) and the
# site set-up program, so that `cmake --install build/release` and wxsetup work right after.
cmake --build --preset release --target wxhost WNmTivar wxsetup
db=${WX_DEMO_DB:-$PWD/build/demo/wendax-demo.db}
mkdir -p "$(dirname "$db")"
# A demo file left by an earlier checkout gets the layout this module opens (nothing changes when current).
if [ -f "$db" ]; then
  build/release/bin/wxsetup --protocol sqlite --server "$db" schema
fi
host=build/release/bin/wxhost
args=(--protocol sqlite --server "$db" --user ADMIN --company 1 --init-demo)
if [ -n "${DISPLAY:-}" ]; then
  exec "$host" "${args[@]}" "$@"
else
  mkdir -p build/screenshots
  exec xvfb-run -a -s "-screen 0 1280x900x24" "$host" "${args[@]}" --screenshot build/screenshots/window.png "$@"
fi
