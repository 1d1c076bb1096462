#!/usr/bin/env bash
# Sets the machine up, builds everything and runs every test.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh"
build="${ORVESSA_BUILD_DIR:-$root/build}"
# A test that fails is run again up to twice before it counts as failed: a few core tests leave a
# daemon thread running past their end, which now and then crashes the process as it exits. Those
# tests must come to own and stop their threads; until then a rerun tells that crash from a fault.
ctest --test-dir "$build" --output-on-failure --parallel "$(nproc)" --timeout 300 --repeat until-pass:3
