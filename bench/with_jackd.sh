#!/bin/sh
# Runs a command with a JACK server of its own (jackd on its dummy driver,
# named after this shell's process), ended when the command ends: for the
# benchmarks that measure against a host.
# Usage: with_jackd.sh <command> [arguments...]
set -u
name="tarvo-bench-$$"
jackd --no-realtime -n "$name" -d dummy -r 44100 -p 256 >/dev/null 2>&1 &
server=$!
trap 'kill "$server" 2>/dev/null; wait "$server" 2>/dev/null' EXIT
export JACK_DEFAULT_SERVER="$name"
jack_wait -s "$name" -w -t 120 >/dev/null 2>&1 || { echo "with_jackd.sh: jackd did not answer"; exit 1; }
"$@"
