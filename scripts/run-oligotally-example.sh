#!/bin/sh
# Counts the 11-mers of the example reads and shows the report.
#   run-oligotally-example.sh <absolute path of velmor-oligotally> <scratch output dir>
set -e
program="$1"
out="$2"
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$out"
echo "== velmor-oligotally 11 10007 0 0 3 < examples/oligotally/reads.fa"
"$program" 11 10007 0 0 3 <"$root/examples/oligotally/reads.fa" >"$out/oligotally-report.txt" \
    2>"$out/oligotally-progress.txt"
cat "$out/oligotally-report.txt"
echo "(report in $out/oligotally-report.txt)"
