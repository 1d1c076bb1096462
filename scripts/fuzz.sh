#!/usr/bin/env bash
# Builds the fuzzing harnesses of fuzz/ in the clang address tree (build-asan/, checked_tree.sh)
# and runs each for a short,
# fixed time from its committed seed corpus (fuzz/corpus/<harness>/) with a fixed seed, so a run
# repeats the last one's inputs. New inputs the run finds go to a scratch folder that each run
# starts empty, never into the tree; a crash fails the script, once the harnesses running beside
# it end, with the harness's report and the input saved in build-asan/crashes/, to be kept as a
# test case. The harnesses run one a core at a time.
#   fuzz.sh [seconds per harness] [harness...]   (default: 20 seconds, every harness)
# With --explore the harnesses look for new inputs rather than repeat: each runs long (default
# 600 seconds) from a fresh seed, and what it finds goes into the tree. Every input that reaches
# code the corpus did not is merged into fuzz/corpus/<harness>/ (libFuzzer's merge keeps the
# smallest input for what it reaches, named by its SHA-1); a crash, hang or leak is minimised and
# kept there too, as crash-<sha1>, so that every later run, CI's among them, fails on it until
# the parser is mended (with a unit test beside it). The other harnesses still run; the script
# fails at the end when any of them found one.
#   fuzz.sh --explore [seconds per harness] [harness...]
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
explore=false
if [[ ${1:-} == --explore ]]; then
  explore=true
  shift
fi
if $explore; then seconds=${1:-600}; else seconds=${1:-20}; fi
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
limits=(-timeout=10 -rss_limit_mb=2048 -max_len=131072)
seed=-seed=1
$explore && seed=-seed=0  # libFuzzer draws one
# One harness's run: its log's end and, exploring, the inputs it kept are told; fails when the
# harness found a fault.
run_harness() {  # harness
  local harness=$1 found log corpus status=0
  found="$tree/found/$harness"
  log="$tree/logs/$harness.log"
  corpus="$root/fuzz/corpus/$harness"
  rm -rf "$found" "$tree/crashes/$harness-"*
  mkdir -p "$found"
  if ! "$tree/fuzz/$harness" "$seed" -max_total_time="$seconds" "${limits[@]}" -print_final_stats=1 \
      -artifact_prefix="$tree/crashes/$harness-" "$found" "$corpus" >"$log" 2>&1; then
    status=1
    echo "fuzz.sh: $harness failed; its log's end:" >&2
    tail -n 80 "$log" >&2
    $explore || return 1
    local artifact smallest kept
    for artifact in "$tree/crashes/$harness-"*; do
      [[ -f $artifact ]] || continue
      smallest="$artifact.min"
      "$tree/fuzz/$harness" -minimize_crash=1 -max_total_time=60 "${limits[@]}" \
        -artifact_prefix="$tree/crashes/$harness-min-" -exact_artifact_path="$smallest" \
        "$artifact" >>"$log" 2>&1 || true
      [[ -s $smallest ]] || smallest=$artifact
      kept="$corpus/crash-$(sha1sum "$smallest" | cut -c1-40)"
      cp "$smallest" "$kept"
      echo "fuzz.sh: $harness: the input is kept as ${kept#"$root/"}" >&2
    done
  fi
  local runs
  runs=$(grep -m1 -o 'Done [0-9]* runs in [0-9]* second' "$log" || true)
  if [[ -n $runs ]]; then echo "fuzz.sh: $harness, ${runs}s"; fi
  if $explore; then
    local before
    before=$(ls "$corpus" | wc -l)
    "$tree/fuzz/$harness" -merge=1 "${limits[@]}" -artifact_prefix="$tree/crashes/$harness-merge-" \
      "$corpus" "$found" >>"$log" 2>&1
    echo "fuzz.sh: $harness, $(($(ls "$corpus" | wc -l) - before)) new inputs kept in ${corpus#"$root/"}"
  fi
  return "$status"
}

# A harness runs on one core, so as many run at once as there are cores: each still runs its
# whole time from its own seed, and the pass takes a core's share of the harnesses' times. A
# repeat run that meets a fault lets the harnesses already running end, then fails.
failed=() running=()
declare -A harness_of
reap() {  # waits for one running harness
  local pid status
  wait -n -p pid "${running[@]}" && status=0 || status=$?
  [[ $status == 0 ]] || failed+=("${harness_of[$pid]}")
  local left=()
  for p in "${running[@]}"; do [[ $p == "$pid" ]] || left+=("$p"); done
  running=("${left[@]}")
}
for harness in "${harnesses[@]}"; do
  while ((${#running[@]} >= $(nproc))); do reap; done
  if ! $explore && ((${#failed[@]} > 0)); then break; fi
  run_harness "$harness" &
  harness_of[$!]=$harness
  running+=($!)
done
while ((${#running[@]} > 0)); do reap; done
if ((${#failed[@]} > 0)); then
  echo "fuzz.sh: found a fault: ${failed[*]}" >&2
  exit 1
fi
