#!/usr/bin/env bash
# Sets the machine up, builds Orvessa and starts it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/scripts/setup.sh" >&2
"$root/scripts/build.sh" Orvessa vimbry >&2
build="${ORVESSA_BUILD_DIR:-$root/build}"
exec "$build/app/Orvessa" "$@"
