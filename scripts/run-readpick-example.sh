#!/bin/sh
# Runs velmor-readpick on examples/readpick, writing into the given scratch folder (the outputs
# are appended to, so the folder should start empty), and shows what it wrote.
#
#   run-readpick-example.sh <absolute path of velmor-readpick> <scratch output folder>
set -e
readpick="$1"
out="$2"
if [ -z "$readpick" ] || [ -z "$out" ]; then
    echo "usage: $0 <velmor-readpick> <scratch output folder>" >&2
    exit 1
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
cd "$root/examples/readpick"
echo "== velmor-readpick -o $out/ -i reads.lst bin1 bin2"
echo "   (without -b the program reports its empty bin-list name, then takes the free arguments)"
"$readpick" -o "$out/" -i reads.lst bin1 bin2
for file in "$out"/bin1_out.fa "$out"/bin1_out.fa.qual "$out"/bin2_out.fa "$out"/bin2_out.fa.qual; do
    echo "== $file"
    cat "$file"
done
