#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test; then the checked passes named in
# ORVESSA_CHECKS (default "sanitize fuzz"; empty for none): the tests under the sanitizers
# (sanitize.sh: the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer, which then
# stands in for the plain run, and the threaded folders' under ThreadSanitizer), and each fuzzing
# harness for ORVESSA_FUZZ_SECONDS (default 10) from its seeds (fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
checks=${ORVESSA_CHECKS-sanitize fuzz}
"$root/scripts/setup.sh"
if [[ " $checks " == *" sanitize "* ]]; then
  # The address tree runs every test, so with it the plain run would only repeat it: on a small
  # machine the two together do not fit CI's time. The plain tree still builds the programs and
  # the benchmarks, as g++ makes them, and checks that the benchmark program runs whole.
  "$root/scripts/build.sh" programs
  ctest --test-dir "${ORVESSA_BUILD_DIR:-$root/build}" -L '^bench$' --output-on-failure --timeout 300
else
  "$root/scripts/build.sh"
  ctest --test-dir "${ORVESSA_BUILD_DIR:-$root/build}" --output-on-failure --parallel "$(nproc)" \
    --timeout 300
fi

for check in $checks; do
  case "$check" in
    fuzz) "$root/scripts/fuzz.sh" "${ORVESSA_FUZZ_SECONDS:-10}" ;;
    sanitize) "$root/scripts/sanitize.sh" ;;
    *) echo "test.sh: no check named $check" >&2; exit 2 ;;
  esac
done
