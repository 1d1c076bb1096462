#!/usr/bin/env bash
# Builds the fuzzing harnesses of fuzz/ in the clang address tree (build-asan/, checked_tree.sh)
# and runs each for a short,
# fixed time from its committed seed corpus (fuzz/corpus/<harness>/) with a fixed seed, so a run
# repeats the last one's inputs. New inputs the run finds go to a scratch folder that each run
# starts empty, never into the tree; a crash stops the script with the harness's
# report and the input saved in build-asan/crashes/, to be kept as a test case.
#   fuzz.sh [seconds per harness] [harness...]   (default: 20 seconds, every harness)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-20}
shift || true
tree=$("$root/scripts/checked_tree.sh" address)
cmake --build "$tree" --parallel "$(nproc)" --target fuzzers

harnesses=("$@")
if ((${#harnesses[@]} == 0)); then
  for source in "$root"/fuzz/*_fuzz.cpp; do harnesses+=("$(basename "$source" .cpp)"); done
fi
mkdir -p "$tree/crashes" "$tree/logs"
export ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# Each harness's run is logged in build-asan/logs/; only its count of runs is shown, and the
# log's end when it fails.
for harness in "${harnesses[@]}"; do
  found="$tree/found/$harness"
  log="$tree/logs/$harness.log"
  rm -rf "$found"
  mkdir -p "$found"
  if ! "$tree/fuzz/$harness" -seed=1 -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -max_len=131072 -print_final_stats=1 -artifact_prefix="$tree/crashes/$harness-" \
      "$found" "$root/fuzz/corpus/$harness" >"$log" 2>&1; then
    echo "fuzz.sh: $harness failed; its log's end:" >&2
    tail -n 80 "$log" >&2
    exit 1
  fi
  echo "fuzz.sh: $harness, $(grep -m1 -o 'Done [0-9]* runs in [0-9]* second' "$log")s"
done
