#!/bin/sh
# Runs a command in a D-Bus session of its own that has an unlocked keyring (a real Secret
# Service), in a temporary home, with KELBRIN_KEYCHAIN choosing it: the keychain's tests
# against the real thing on a machine with no desktop session (CI runs as root, headless).
#   with_keyring.sh <command> [arguments...]
set -eu
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
mkdir -m 700 "$home/run"
export HOME="$home" XDG_RUNTIME_DIR="$home/run" KELBRIN_KEYCHAIN=secret-service
unset DBUS_SESSION_BUS_ADDRESS
# The keyring's password is a throwaway for this run, given on standard input.
status=0
dbus-run-session -- sh -c '
  printf %s throwaway | gnome-keyring-daemon --unlock --components=secrets >/dev/null
  exec "$@"' with_keyring "$@" || status=$?
exit "$status"
