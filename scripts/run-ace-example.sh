#!/bin/sh
# Runs the library example on the example assembly, plain and gzip-compressed, and shows what it
# printed.
#   run-ace-example.sh <absolute path of ace_summary> <scratch output folder>
set -e
program="$1"
out="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$out"
for input in example.ace example.ace.gz; do
    echo "== ace_summary examples/ace/$input"
    "$program" "$root/examples/ace/$input" >"$out/ace-summary-$input.txt"
    cat "$out/ace-summary-$input.txt"
done
echo "(expected: examples/ace/expected-output.txt)"
