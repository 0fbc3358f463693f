#!/bin/sh
# Runs a test, benchmark or fuzz replay with a temporary folder of its own
# (TMPDIR, made in the one given, else in /tmp) and fails when the program
# leaves anything in it: what a run makes there, it removes.
# Usage: in_own_tmpdir.sh <command> [arguments...]
set -u
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
# Open to every user, as /tmp is: the tests that run a process as another user
# make folders for it there.
chmod 1777 "$tmp"
TMPDIR="$tmp" "$@"
status=$?
if [ -n "$(ls -A "$tmp")" ]; then
  echo "in_own_tmpdir.sh: $* left this in its temporary folder:"
  ls -lAR "$tmp"
  [ "$status" -ne 0 ] || status=1
fi
exit "$status"
