#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target for a bounded time; exits non-zero when one crashes,
# hangs or breaks a property. FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-20}
# In CI the mutations follow a fixed seed, so a run repeats what a clean run before it tried (a slower
# machine tries a prefix of it); elsewhere every run explores anew.
seed=()
[ -n "${CI:-}" ] && seed=(-seed="${FUZZ_SEED:-1}")
# Absolute paths: a target may change its working folder (provider_read works in a folder of its own).
build=$PWD/build/fuzz

bash scripts/install-deps.sh

cmake --preset fuzz >/dev/null
cmake --build "$build" --target fuzzers

export QT_QPA_PLATFORM=offscreen
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# Qt keeps caches for the life of the process; leaks inside one run are what matters.
export ASAN_OPTIONS=detect_leaks=1

# target:max_len
targets=(
  extra_params:4096
  filter_expression:2048
  report_expression:2048
  report_script:4096
  template_reader:16384
  prepared_report:8192
  qbe:1024
  lookup_query:2048
  provider_read:1024
  sql_tokens:2048
)

failed=()
for entry in "${targets[@]}"; do
  name=${entry%%:*}
  max_len=${entry##*:}
  work=$build/fuzz-work/$name
  artifacts=$build/fuzz-artifacts/$name
  mkdir -p "$work" "$artifacts"
  dict=()
  [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="$PWD/fuzz/dict/$name.dict")
  echo "== fuzz_$name (${seconds}s)"
  # New inputs go to the work folder; the committed seeds stay as they are.
  if ! "$build/fuzz/fuzz_$name" "$work" "$PWD/fuzz/corpus/$name" \
      -max_total_time="$seconds" -max_len="$max_len" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 "${seed[@]}" "${dict[@]}" >"$artifacts/log.txt" 2>&1; then
    failed+=("$name")
    tail -n 40 "$artifacts/log.txt"
  fi
  grep -E '^stat::(number_of_executed_units|average_exec_per_sec|new_units_added)' "$artifacts/log.txt" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]} (inputs in $build/fuzz-artifacts/)" >&2
  exit 1
fi
echo "fuzz targets: all ${#targets[@]} ran clean"
