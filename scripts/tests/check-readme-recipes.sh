#!/bin/sh
# Runs the README's recipes for many cores and for the traps, as a user would type them, with the
# built programs on the PATH and the example data (smaller numbers where a recipe's own would
# allocate large tables): slices through xargs (and GNU parallel when it is installed) and their
# merge, velmor-readpick inputs as parallel jobs, the table-size check and the FASTQ conversion.
# Every scratch file lives in one folder that is removed.
#   check-readme-recipes.sh <velmor-oligotally program> <velmor-readpick program>
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
. "$here/report-checks.sh"

mkdir "$scratch/bin"
ln -s "$1" "$scratch/bin/velmor-oligotally"
ln -s "$2" "$scratch/bin/velmor-readpick"
PATH="$scratch/bin:$PATH"
export PATH

# Slices on one machine, then the merge.
mkdir "$scratch/slices"
cd "$scratch/slices" || exit 1
cp "$root/examples/oligotally/reads.fa" reads.fa
velmor-oligotally 11 10007 0 0 2 <reads.fa >one.txt 2>/dev/null
seq 0 8 | xargs -P 8 -I{} sh -c \
    'velmor-oligotally 11 10007 9 {} 2 < reads.fa > slice{}.txt 2> slice{}.log' ||
    bad "xargs slices: a slice failed"
sh "$root/scripts/oligotally-merge.sh" slice*.txt >report.txt || bad "xargs slices: merge failed"
sameAsOneProcess "xargs slices" one.txt report.txt 9 10007
if parallel --version 2>/dev/null | grep -q GNU; then
    rm -f slice*.txt report.txt
    parallel -j 8 'velmor-oligotally 11 10007 9 {} 2 < reads.fa > slice{}.txt 2> slice{}.log' \
        ::: $(seq 0 8) || bad "parallel slices: a slice failed"
    sh "$root/scripts/oligotally-merge.sh" slice*.txt >report.txt ||
        bad "parallel slices: merge failed"
    sameAsOneProcess "parallel slices" one.txt report.txt 9 10007
fi

# velmor-readpick inputs as parallel jobs give each bin what one run over the list gives.
mkdir "$scratch/pick"
cd "$scratch/pick" || exit 1
cp "$root/examples/readpick/"* .
mkdir picked whole
printf 'reads.fa\nreads.qual\n' >inputs.lst
printf 'bin1\nbin2\n' >bins.lst
xargs -P 8 -I{} velmor-readpick -I {} -o picked/ -b bins.lst <inputs.lst >/dev/null ||
    bad "readpick jobs: a run failed"
velmor-readpick -o whole/ -i reads.lst bin1 bin2 >/dev/null
for output in bin1_out.fa bin1_out.fa.qual bin2_out.fa bin2_out.fa.qual; do
    same "readpick jobs: $output" "whole/$output" "picked/$output"
done

# The table-size check names the multiple of a power of two that a size is near, and is silent
# for a size clear of them.
near()
{
    awk -v s="$1" 'BEGIN { for (j = 1; j <= 7; j += 2) for (p = j; p < 2 * s; p *= 2)
    if (s > p * 0.99 && s < p * 1.01) print s " is near " j " x 2^" log(p / j) / log(2) }'
}
while IFS='|' read -r size want; do
    got="$(near "$size")"
    [ "$got" = "$want" ] || bad "size check of $size: '$got', not '$want'"
done <<'EOF'
33554467|33554467 is near 1 x 2^25
67108777|67108777 is near 1 x 2^26
50331653|50331653 is near 3 x 2^24
41943049|41943049 is near 5 x 2^23
58720267|58720267 is near 7 x 2^23
36209933|
65766689|
EOF

# FASTQ of four-line records turns into the FASTA of the same reads.
cd "$scratch" || exit 1
printf '@r1 first\nACGTACGTTT\n+\nIIIIIIIIII\n@r2\nGGGCCCAAAT\n+r2\nAC#GTACGTA\n' >reads.fq
printf '>r1 first\nACGTACGTTT\n>r2\nGGGCCCAAAT\n' >want.fa
awk 'NR % 4 == 1 { print ">" substr($0, 2) } NR % 4 == 2' reads.fq >reads.fa
same "FASTQ conversion" want.fa reads.fa

[ "$failures" -eq 0 ] || exit 1
echo "check-readme-recipes: all passed"
