#!/usr/bin/env bash
# The tests again in checked builds, each in a tree of its own beside build/ (checked_tree.sh):
# the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/, clang's,
# which also holds the fuzzing harnesses), and the tests of the folders that run threads under
# ThreadSanitizer (build-tsan/). Any report fails its test, one from a child process the test
# started too (testing/test_program/child_reports.cpp).
#   sanitize.sh [address|thread]...   (both when none is named)
# Each test program runs whole, split into one shard per core (a suite whose tests build on the
# earlier ones runs whole beside them), rather than a process per test as ctest does: a checked
# program takes about a second to start, which over some three thousand tests would cost many
# times what the tests themselves do. ORVESSA_SANITIZE_SHARDS sets the shards a program is split
# into (one per core when unset): tests that mostly wait on timeouts leave cores idle, which more
# shards than cores fill.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
shards=${ORVESSA_SANITIZE_SHARDS:-$jobs}
if ! [[ "$shards" =~ ^[1-9][0-9]*$ ]]; then
  echo "sanitize.sh: ORVESSA_SANITIZE_SHARDS must be a positive number, not '$shards'" >&2
  exit 2
fi
passes=("$@")
((${#passes[@]})) || passes=(address thread)

# The platform's facilities that have tests, each a program of its own.
platform_targets=(platform_system_tests platform_security_tests platform_desktop_tests
                  platform_kit_tests platform_pictures_tests platform_spelling_tests
                  platform_stores_tests platform_model_tests platform_vision_tests
                  platform_speech_tests platform_documents_tests platform_sim_tests)
every_target=(base_tests "${platform_targets[@]}" core_tests agent_tests memory_tests mac_tests
              ui_tests vimbry_lib_tests app_tests)
# The folders whose code starts threads.
threaded_targets=(base_tests "${platform_targets[@]}" core_tests mac_tests vimbry_lib_tests)

# Starts the program in the background on the tests the filter picks, in the environment given;
# its process joins pids, its log logs.
pids=() logs=()
start_run() {  # program log filter [NAME=value]...
  local program=$1 log=$2 filter=$3
  shift 3
  logs+=("$log")
  (cd "$(dirname "$program")" && env "$@" GTEST_FILTER="$filter" timeout 1800 "$program" >"$log" 2>&1) &
  pids+=($!)
}

# Runs each named test program of the tree in $shards shards at once, and each of its shared suites
# (tests that build on the earlier ones' peer, listed beside the program) whole in a process of
# its own beside them; a run that fails (a failed test, or a sanitizer's report, which ends the
# process) has its log's end shown.
run_programs() {  # tree target...
  local tree=$1 target program suite shard run failed=0
  shift
  mkdir -p "$tree/sanitize-logs"
  for target in "$@"; do
    program=$(find "$tree" -name "$target" -type f -perm -u+x -print -quit)
    if [[ -z "$program" ]]; then echo "sanitize.sh: no $target in $tree" >&2; failed=1; continue; fi
    local suites=() shared_filter=""
    if [[ -s "$program.shared_suites" ]]; then
      mapfile -t suites <"$program.shared_suites"
      for suite in "${suites[@]}"; do shared_filter+="${shared_filter:+:}$suite.*"; done
    fi
    echo "sanitize.sh: $target in $shards shards${suites[*]:+, and ${suites[*]} whole}"
    pids=() logs=()
    for ((shard = 0; shard < shards; shard++)); do
      start_run "$program" "$tree/sanitize-logs/$target.$shard.log" \
        "*${shared_filter:+-$shared_filter}" GTEST_TOTAL_SHARDS=$shards GTEST_SHARD_INDEX=$shard
    done
    for suite in "${suites[@]}"; do
      start_run "$program" "$tree/sanitize-logs/$target.$suite.log" "$suite.*"
    done
    for run in "${!pids[@]}"; do
      if ! wait "${pids[$run]}"; then
        failed=1
        echo "sanitize.sh: ${logs[$run]} failed; its end:" >&2
        grep -F '[  FAILED  ]' "${logs[$run]}" >&2 || true
        tail -n 150 "${logs[$run]}" >&2
      fi
    done
  done
  return "$failed"
}

supp="$root/scripts/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:halt_on_error=1"

status=0
for pass in "${passes[@]}"; do
  case "$pass" in
    address)
      tree=$("$root/scripts/checked_tree.sh" address)
      cmake --build "$tree" --parallel "$jobs" --target "${every_target[@]}"
      run_programs "$tree" "${every_target[@]}" || status=1
      # The keychain's and the API key's tests once more against a real keyring, as ctest runs
      # them in the plain tree, which this pass stands in for.
      ctest --test-dir "$tree" -R '_secret_service$' --output-on-failure --timeout 300 || status=1
      ;;
    thread)
      tree=$("$root/scripts/checked_tree.sh" thread)
      cmake --build "$tree" --parallel "$jobs" --target "${threaded_targets[@]}"
      run_programs "$tree" "${threaded_targets[@]}" || status=1
      ;;
    *) echo "sanitize.sh: no pass named $pass" >&2; exit 2 ;;
  esac
done
exit "$status"
