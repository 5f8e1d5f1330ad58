#!/usr/bin/env bash
# Builds the release preset, runs every benchmark (SQLite, and PostgreSQL on a throwaway cluster) and
# writes their figures and ratios to build/release/benchmarks.md; docs/benchmarks.md is updated from it
# by hand, on purpose. WX_BENCH_PG_PORT fixes the cluster's port (default: one free when it starts);
# WX_BENCH_DB_DIR keeps the batch report's databases there, made once and used again.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh --bench
cmake --preset release
cmake --build --preset release
# KReport is Qt 5: its runner is a project of its own, never linked with the module's Qt 6 code.
cmake -S bench/peer_kreport -B build/peer_kreport -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build/peer_kreport
export WX_KREPORT_LIST_RUNNER=$PWD/build/peer_kreport/kreport_list_run
out=build/release/bench-results
rm -rf "$out" && mkdir -p "$out"
# A cluster of this checkout's own, in /tmp where the postgres user reaches it.
cluster=/tmp/wx-pg-bench-$(realpath build/release | sha1sum | cut -c1-12)
bash tests/support/pg-cluster.sh start "$cluster" "${WX_BENCH_PG_PORT:-auto}" >/dev/null
trap 'bash tests/support/pg-cluster.sh stop "$cluster" auto' EXIT
port=$(cat "$cluster/port")
# The throwaway cluster has only its superuser.
export WX_PG_HOST=127.0.0.1 WX_PG_PORT=$port WX_PG_USER=wxtest WX_PG_PASSWORD=wxtest-only WX_PG_DB=wxtest WX_ALLOW_SUPERUSER=1
export QT_QPA_PLATFORM=offscreen
for b in build/release/bin/bench_* build/release/bin/data_chain_move build/release/bin/report_*bench build/release/bin/slow_link_bench; do
  [ -x "$b" ] || continue
  name=$(basename "$b")
  echo "== $name"
  "$b" --benchmark_out="$out/$name.json" --benchmark_out_format=json
done
python3 scripts/bench-report.py "$out" build/release/benchmarks.md
echo "Figures written to build/release/benchmarks.md"
