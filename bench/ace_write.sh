#!/usr/bin/env bash
# Consensus and output of the assembly model, side by side with their peers on one generated
# assembly (the one bench/ace_read.sh uses):
# - the deep contig (the one with most reads, about 1 Mb at depth 110) on its own: the consensus
#   vote over every column, the synthetic base segments and the rebuild of a copied contig
#   (bench/ace_consensus vote, timed in the program) against reading that contig from its ACE
#   file (bench/ace_read) and against samtools consensus (simple and Bayesian modes) on the same
#   reads as a sorted BAM;
# - WriteAce of every contig of the assembly (bench/ace_consensus write, timed in the program)
#   against reading it (bench/ace_read) and copying its file (cp, the floor).
# Every tool runs ACE_BENCH_REPS times (default 3), in turn; the tables give medians of the wall
# time and the peak resident memory, and each time as a multiple of the first row's (reading the
# ACE file); the program's own phase times give the consensus against the reading alone.
#
#   bench/ace_write.sh [build folder]
#
# ACE_BENCH_MB=<megabytes> (default 250) or ACE_BENCH_SIZE=large (1000) as for ace_read.sh. The
# assembly is made once by bench/ace_gen under bench/data/ (ace-<MB>mb.*), the deep contig's
# files once by ace_consensus deep (ace-<MB>mb-deep.ace, .qual, .fa, .sam, .bam).
set -euo pipefail
source "$(dirname "$0")/ace_common.sh"

ace_settings "${1:-}"
ace_large_size
gen="$build/bench/ace_gen"
reader="$build/bench/ace_read"
prog="$build/bench/ace_consensus"
ace_require "ace_write.sh: build $build first (bench/ace_gen, ace_read, ace_consensus)" "$gen" "$reader" "$prog"
"$root/scripts/install-deps.sh" samtools time

ace_make_data
deep="$base-deep"
if [ "$(cat "$deep.made" 2>/dev/null)" != "$want" ]; then
    echo "writing the deep contig of $name on its own..."
    "$prog" deep "$base.ace" "$base.qual" "$deep" 2>/dev/null
    samtools sort -o "$deep.bam" "$deep.sam" 2>/dev/null
    echo "$want" >"$deep.made"
fi

work="$(mktemp -d "${TMPDIR:-/tmp}/velmor-ace-write-XXXXXX")"
trap 'rm -rf "$work"' EXIT
export ace="$base.ace" deep work reader prog

# phase label word: the median of the "word=seconds" the program printed in its runs.
phase() {
    grep -o "$2=[0-9.]*" "$work/$(ace_key "$1").outs" | cut -d= -f2 | ace_median
}

# table title label...: one row per label, the ratio against the first label.
table() {
    local first="" t m
    echo
    echo "$1"
    shift
    printf '%-44s %9s %9s %9s\n' tool "wall s" "peak MB" ratio
    for label in "$@"; do
        t=$(ace_column "$label" 1)
        m=$(ace_column "$label" 2)
        first=${first:-$t}
        printf '%-44s %9.2f %9.0f %9.2f\n' "$label" "$t" "$(ace_mb "$m")" "$(ace_ratio "$t" "$first")"
    done
}

vote="velmor read, qualities, vote, segments, copy"
read_deep="velmor AceFile::Read of the contig"
simple="samtools consensus -m simple -q"
bayes="samtools consensus (Bayesian)"
write="velmor AceFile::Read + WriteAce of all"
read_all="velmor AceFile::Read of all"
copy="cp"
for ((round = 1; round <= reps; round++)); do
    echo "round $round of $reps"
    ace_measure "$vote" '"$prog" vote "$deep"'
    ace_measure "$read_deep" '"$reader" "$deep.ace"'
    ace_measure "$simple" 'samtools consensus -m simple -q -a --show-del yes -f fasta "$deep.bam" -o "$work/simple.fa"'
    ace_measure "$bayes" 'samtools consensus -a --show-del yes -f fasta "$deep.bam" -o "$work/bayes.fa"'
    ace_measure "$write" '"$prog" write "$ace" "$work/out.ace"'
    ace_measure "$read_all" '"$reader" "$ace"'
    ace_measure "$copy" 'cp "$ace" "$work/copy.ace"'
    rm -f "$work/out.ace" "$work/copy.ace"
done

# The vote must give back the consensus stored in the file, and samtools' simple mode the same.
agree=$(grep -o 'agree=[0-9.]*' "$work/$(ace_key "$vote").out" | cut -d= -f2)
same=$(python3 - "$deep.fa" "$work/simple.fa" <<'PY'
import sys
def fasta(p):
    return "".join(l.strip() for l in open(p) if not l.startswith(">"))
ref, got = fasta(sys.argv[1]), fasta(sys.argv[2])
n = min(len(ref), len(got))
print("%.4f" % (sum(a == b or (a == "N" and b == "*") for a, b in zip(ref, got)) / max(n, 1)))
PY
)

echo
echo "deep contig: $(grep -o 'columns=[0-9]*' "$work/$(ace_key "$vote").out"), $(grep -c '^RD ' "$deep.ace") reads," \
    "$(stat -c %s "$deep.ace") bytes of ACE; consensus as in the file: velmor $agree, samtools simple $same"
table "deep contig, median of $reps runs" "$read_deep" "$vote" "$simple" "$bayes"
echo
echo "phases of the velmor run (seconds, medians):"
for word in read attach consensus syntheticbs copyrebuild; do
    printf '  %-12s %7.3f\n' "$word" "$(phase "$vote" "$word")"
done
echo "  consensus / reading the contig's ACE file: $(ace_ratio "$(phase "$vote" consensus)" "$(phase "$vote" read)" %.2f)"

table "whole assembly ($(stat -c %s "$ace") bytes), median of $reps runs" "$read_all" "$write" "$copy"
echo
echo "WriteAce of all contigs alone: $(phase "$write" write) s (in the program)," \
    "$(ace_ratio "$(phase "$write" write)" "$(ace_column "$copy" 1)" %.1f) times cp;" \
    "every line end is flushed, one write per line"
