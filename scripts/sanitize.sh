#!/usr/bin/env bash
# The tests again in checked builds, each in a tree of its own beside build/: the whole suite
# under AddressSanitizer with UndefinedBehaviorSanitizer (build-asan/), and the tests of the
# folders that run threads under ThreadSanitizer (build-tsan/). Any report fails its test.
#   sanitize.sh [address|thread]...   (both when none is named)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc)
passes=("$@")
((${#passes[@]})) || passes=(address thread)

# The folders whose code starts threads, and their test programs.
threaded_labels='^(base|platform|core|mac|vimbry_lib)$'
threaded_targets=(base_tests platform_tests core_tests mac_tests vimbry_lib_tests)

configure() {  # tree sanitizer
  [[ -f "$1/build.ninja" ]] && return
  cmake -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVESSA_SANITIZE="$2"
}

supp="$root/scripts/sanitizers"
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:strict_init_order=1:check_initialization_order=1"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export TSAN_OPTIONS="suppressions=$supp/tsan.supp:second_deadlock_stack=1:halt_on_error=1"

for pass in "${passes[@]}"; do
  case "$pass" in
    address)
      tree="$root/build-asan"
      configure "$tree" address
      cmake --build "$tree" --parallel "$jobs"
      ctest --test-dir "$tree" --output-on-failure --parallel "$jobs" --timeout 900
      ;;
    thread)
      tree="$root/build-tsan"
      configure "$tree" thread
      cmake --build "$tree" --parallel "$jobs" --target "${threaded_targets[@]}"
      ctest --test-dir "$tree" --output-on-failure --parallel "$jobs" --timeout 900 \
        -L "$threaded_labels"
      ;;
    *) echo "sanitize.sh: no pass named $pass" >&2; exit 2 ;;
  esac
done
