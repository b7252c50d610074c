#!/bin/sh
# `make run`: runs the programs and the library example of a build folder on the example data in
# examples/, writing into a fresh run-out/ of the checkout, and shows each output beside the one
# it is expected to give. Exits 1 when an output differs or a program fails.
#   run-examples.sh [build folder, default build]
set -e
build="${1:-build}"
root="$(cd "$(dirname "$0")/.." && pwd)"
if [ ! -d "$build" ]; then
    echo "run-examples: no build folder $build" >&2
    exit 1
fi
build="$(cd "$build" && pwd)"
out="$root/run-out"
rm -rf "$out"
mkdir -p "$out"
ran=0
failed=""
# example NAME PROGRAM: runs scripts/run-NAME-example.sh on PROGRAM of the build, when it is built.
example()
{
    [ -x "$build/$2" ] || return 0
    ran=$((ran + 1))
    "$root/scripts/run-$1-example.sh" "$build/$2" "$out/$1" || failed="$failed $1"
}
example readpick tools/readpick/velmor-readpick
example oligotally tools/oligotally/velmor-oligotally
example ace examples/ace/ace_summary
echo
if [ "$ran" -eq 0 ]; then
    echo "run-examples: no program built in $build" >&2
    exit 1
fi
if [ -n "$failed" ]; then
    echo "run-examples: outputs differ from the expected ones in:$failed" >&2
    exit 1
fi
echo "run-examples: every output as expected ($ran examples, outputs in run-out/)"
