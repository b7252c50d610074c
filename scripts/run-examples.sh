#!/bin/sh
# Runs the programs and the library example on the example data in examples/, writing into a fresh
# scratch folder.
set -e
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
out="$root/run-out"
rm -rf "$out"
mkdir -p "$out"
ran=0
if [ -x "$build/tools/readpick/velmor-readpick" ] && [ -d "$root/examples/readpick" ]; then
    ran=1
    "$root/scripts/run-readpick-example.sh" "$root/$build/tools/readpick/velmor-readpick" "$out"
fi
if [ -x "$build/tools/oligotally/velmor-oligotally" ] && [ -d "$root/examples/oligotally" ]; then
    ran=1
    "$root/scripts/run-oligotally-example.sh" "$root/$build/tools/oligotally/velmor-oligotally" "$out"
fi
if [ -x "$build/examples/ace/ace_summary" ] && [ -d "$root/examples/ace" ]; then
    ran=1
    "$root/scripts/run-ace-example.sh" "$root/$build/examples/ace/ace_summary" "$out"
fi
if [ "$ran" -eq 0 ]; then
    echo "built the library in $build; no program to run yet"
fi
