#!/bin/sh
# bench_songs keeps its files in a folder of its own under the temporary
# folder and removes it when it ends: another run's folder is left alone, two
# runs side by side both finish, and nothing is left behind.
# Usage: songs_own_folder_test.sh <bench_songs>
set -u
bench=$1
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
export TMPDIR="$tmp"
run() {
  "$bench" --benchmark_filter='BM_UndoSnapshot/0' --benchmark_min_time=0.001 >"$tmp/$1.log" 2>&1
}
# Another run's files, where the benchmark once kept its own.
mkdir -p "$tmp/tarvo_bench_songs/Documents"
echo other >"$tmp/tarvo_bench_songs/Documents/other_run"
run first &
first=$!
run second
second=$?
wait "$first"
first=$?
status=0
[ "$first" -eq 0 ] || { echo "first run failed:"; cat "$tmp/first.log"; status=1; }
[ "$second" -eq 0 ] || { echo "second run failed:"; cat "$tmp/second.log"; status=1; }
[ -f "$tmp/tarvo_bench_songs/Documents/other_run" ] || { echo "another run's file was removed"; status=1; }
left=$(cd "$tmp" && ls -A | grep -v -e '^tarvo_bench_songs$' -e '\.log$')
[ -z "$left" ] || { echo "left behind: $left"; status=1; }
[ "$(ls -A "$tmp/tarvo_bench_songs/Documents")" = "other_run" ] || { echo "wrote into another run's folder"; status=1; }
exit $status
