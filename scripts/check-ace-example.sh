#!/bin/sh
# Runs the library example on examples/ace/example.ace and on its gzip copy and compares what it
# prints with examples/ace/expected-output.txt; any difference, or a word on standard error,
# fails.
#   check-ace-example.sh <ace_summary program>
set -e
program="$1"
if [ -z "$program" ]; then
    echo "usage: $0 <ace_summary program>" >&2
    exit 1
fi
example="$(cd "$(dirname "$0")/../examples/ace" && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
status=0
for input in example.ace example.ace.gz; do
    if ! "$program" "$example/$input" >"$scratch/out" 2>"$scratch/err"; then
        echo "check-ace-example: $program $input failed" >&2
        status=1
    fi
    if ! diff -u "$example/expected-output.txt" "$scratch/out" >&2; then
        echo "check-ace-example: $input: the output differs from expected-output.txt" >&2
        status=1
    fi
    if [ -s "$scratch/err" ]; then
        echo "check-ace-example: $input: unexpected standard error:" >&2
        cat "$scratch/err" >&2
        status=1
    fi
done
exit $status
