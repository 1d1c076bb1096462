#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test; then the checked passes named in
# ORVESSA_CHECKS (default "sanitize fuzz"; empty for none): the tests again under the
# sanitizers (sanitize.sh: the whole suite under AddressSanitizer with UndefinedBehaviorSanitizer,
# the threaded folders' under ThreadSanitizer), and each fuzzing harness for ORVESSA_FUZZ_SECONDS
# (default 10) from its seeds (fuzz.sh).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${ORVESSA_BUILD_DIR:-$root/build}"
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300

for check in ${ORVESSA_CHECKS-sanitize fuzz}; do
  case "$check" in
    fuzz) "$root/scripts/fuzz.sh" "${ORVESSA_FUZZ_SECONDS:-10}" ;;
    sanitize) "$root/scripts/sanitize.sh" ;;
    *) echo "test.sh: no check named $check" >&2; exit 2 ;;
  esac
done
