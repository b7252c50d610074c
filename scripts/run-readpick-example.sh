#!/bin/sh
# Runs velmor-readpick on examples/readpick, writing into the given scratch folder (the outputs
# are appended to, so the folder should start empty), and shows what it printed and wrote beside
# the expected outputs in examples/readpick/expected/. Exits 1 when one of them differs.
#   run-readpick-example.sh <velmor-readpick> <scratch output folder>
set -e
readpick="$1"
out="$2"
if [ -z "$readpick" ] || [ -z "$out" ]; then
    echo "usage: $0 <velmor-readpick> <scratch output folder>" >&2
    exit 1
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/scripts/example-compare.sh"
readpick="$(cd "$(dirname "$readpick")" && pwd)/$(basename "$readpick")"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
expected="$root/examples/readpick/expected"
cd "$root/examples/readpick"
echo "== velmor-readpick -o $(shown_name "$out")/ -i reads.lst bin1 bin2   (in examples/readpick)"
echo "   (without -b the program reports its empty bin-list name, then takes the free arguments)"
status=0
"$readpick" -o "$out/" -i reads.lst bin1 bin2 >"$out/stdout.txt" || status=$?
[ "$status" -eq 0 ] || echo "-- velmor-readpick exited with status $status"
for file in stdout.txt bin1_out.fa bin1_out.fa.qual bin2_out.fa bin2_out.fa.qual; do
    compare_output "$out/$file" "$expected/$file"
done
[ "$status" -eq 0 ] && [ "$differences" -eq 0 ]
