#!/usr/bin/env bash
# Configures a checked build tree beside build/, once, and prints its path:
#   checked_tree.sh address   build-asan/: clang, AddressSanitizer with UndefinedBehaviorSanitizer,
#                             every library also compiled for libFuzzer's coverage, so the same
#                             objects serve the tests (sanitize.sh) and the harnesses (fuzz.sh)
#   checked_tree.sh thread    build-tsan/: ThreadSanitizer
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
case "${1:-}" in
  address) tree="$root/build-asan" compilers=(CC=clang CXX=clang++) ;;
  thread) tree="$root/build-tsan" compilers=() ;;
  *) echo "checked_tree.sh: address or thread, not '${1:-}'" >&2; exit 2 ;;
esac
if [[ "$1" == address ]] && ! command -v clang++ >/dev/null 2>&1; then
  echo "checked_tree.sh: clang++ is not installed; the address tree is clang's" >&2
  exit 1
fi
if [[ ! -f "$tree/build.ninja" ]]; then
  env "${compilers[@]}" cmake -S "$root" -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DORVESSA_SANITIZE="$1" >&2
fi
echo "$tree"
