#!/bin/sh
# Counts the 11-mers of the example reads and shows the report and the standard error beside the
# expected ones in examples/oligotally/expected/ (processor seconds aside). Exits 1 when they
# differ.
#   run-oligotally-example.sh <velmor-oligotally> <scratch output folder>
set -e
program="$1"
out="$2"
if [ -z "$program" ] || [ -z "$out" ]; then
    echo "usage: $0 <velmor-oligotally> <scratch output folder>" >&2
    exit 1
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/example-compare.sh"
mkdir -p "$out"
echo "== velmor-oligotally 11 10007 0 0 3 < examples/oligotally/reads.fa"
status=0
"$program" 11 10007 0 0 3 <"$root/examples/oligotally/reads.fa" >"$out/report.txt" \
    2>"$out/stderr.txt" || status=$?
[ "$status" -eq 0 ] || echo "-- velmor-oligotally exited with status $status"
compare_output "$out/report.txt" "$root/examples/oligotally/expected/report.txt" \
    's/\tseconds: [0-9]*$/\tseconds: S/'
# 12 reads make no progress line: standard error holds only the newline that ends the progress.
compare_output "$out/stderr.txt" "$root/examples/oligotally/expected/stderr.txt"
[ "$status" -eq 0 ] && [ "$differences" -eq 0 ]
