#!/bin/sh
# Runs the library example on the example assembly, plain and gzip-compressed, and shows what it
# printed beside examples/ace/expected-output.txt. Exits 1 when one differs.
#   run-ace-example.sh <ace_summary> <scratch output folder>
set -e
program="$1"
out="$2"
if [ -z "$program" ] || [ -z "$out" ]; then
    echo "usage: $0 <ace_summary> <scratch output folder>" >&2
    exit 1
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/example-compare.sh"
mkdir -p "$out"
failed=0
for input in example.ace example.ace.gz; do
    echo "== ace_summary examples/ace/$input"
    status=0
    "$program" "$root/examples/ace/$input" >"$out/summary-$input.txt" || status=$?
    if [ "$status" -ne 0 ]; then
        echo "-- ace_summary exited with status $status"
        failed=1
    fi
    compare_output "$out/summary-$input.txt" "$root/examples/ace/expected-output.txt"
done
[ "$failed" -eq 0 ] && [ "$differences" -eq 0 ]
