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

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reps="${ACE_BENCH_REPS:-3}"
megabytes="${ACE_BENCH_MB:-250}"
if [ "${ACE_BENCH_SIZE:-}" = large ]; then
    megabytes=1000
fi
gen="$build/bench/ace_gen"
reader="$build/bench/ace_read"
prog="$build/bench/ace_consensus"
for p in "$gen" "$reader" "$prog"; do
    if [ ! -x "$p" ]; then
        echo "ace_write.sh: build $build first (bench/ace_gen, ace_read, ace_consensus)" >&2
        exit 1
    fi
done
"$root/scripts/install-deps.sh" samtools time

data="$root/bench/data"
mkdir -p "$data"
name="ace-${megabytes}mb"
base="$data/$name"
want="$megabytes 1 1"
if [ "$(cat "$base.made" 2>/dev/null)" != "$want" ]; then
    echo "generating $name (about $megabytes MB, its quality file and a gzip copy)..."
    rm -f "$base".*
    "$gen" "$base" "$megabytes" 1
    echo "$want" >"$base.made"
fi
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

key() { echo "$1" | tr -c 'A-Za-z0-9' '_'; }

# measure label command: one run; appends "seconds kilobytes" to the label's runs and keeps its
# standard output.
measure() {
    local file
    file="$work/$(key "$1")"
    if ! /usr/bin/time -f "%e %M" -o "$file.time" bash -c "$2" >"$file.out" 2>"$file.err"; then
        echo "$1 failed:" >&2
        cat "$file.err" >&2
        exit 1
    fi
    cat "$file.time" >>"$file.runs"
    cat "$file.out" >>"$file.outs"
}

# median: the median of the numbers on standard input.
median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# column label n: the median of column n (1 wall time, 2 peak memory) of the label's runs.
column() {
    awk -v c="$2" '{ print $c }' "$work/$(key "$1").runs" | median
}

# phase label word: the median of the "word=seconds" the program printed in its runs.
phase() {
    grep -o "$2=[0-9.]*" "$work/$(key "$1").outs" | cut -d= -f2 | median
}

# table title label...: one row per label, the ratio against the first label.
table() {
    local first="" t m
    echo
    echo "$1"
    shift
    printf '%-44s %9s %9s %9s\n' tool "wall s" "peak MB" ratio
    for label in "$@"; do
        t=$(column "$label" 1)
        m=$(column "$label" 2)
        first=${first:-$t}
        printf '%-44s %9.2f %9.0f %9.2f\n' "$label" "$t" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')" \
            "$(awk -v a="$t" -v b="$first" 'BEGIN { print (b > 0 ? a / b : 0) }')"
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
    measure "$vote" '"$prog" vote "$deep"'
    measure "$read_deep" '"$reader" "$deep.ace"'
    measure "$simple" 'samtools consensus -m simple -q -a --show-del yes -f fasta "$deep.bam" -o "$work/simple.fa"'
    measure "$bayes" 'samtools consensus -a --show-del yes -f fasta "$deep.bam" -o "$work/bayes.fa"'
    measure "$write" '"$prog" write "$ace" "$work/out.ace"'
    measure "$read_all" '"$reader" "$ace"'
    measure "$copy" 'cp "$ace" "$work/copy.ace"'
    rm -f "$work/out.ace" "$work/copy.ace"
done

# The vote must give back the consensus stored in the file, and samtools' simple mode the same.
agree=$(grep -o 'agree=[0-9.]*' "$work/$(key "$vote").out" | cut -d= -f2)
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
echo "deep contig: $(grep -o 'columns=[0-9]*' "$work/$(key "$vote").out"), $(grep -c '^RD ' "$deep.ace") reads," \
    "$(stat -c %s "$deep.ace") bytes of ACE; consensus as in the file: velmor $agree, samtools simple $same"
table "deep contig, median of $reps runs" "$read_deep" "$vote" "$simple" "$bayes"
echo
echo "phases of the velmor run (seconds, medians):"
for word in read attach consensus syntheticbs copyrebuild; do
    printf '  %-12s %7.3f\n' "$word" "$(phase "$vote" "$word")"
done
echo "  consensus / reading the contig's ACE file: $(awk -v a="$(phase "$vote" consensus)" \
    -v b="$(phase "$vote" read)" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"

table "whole assembly ($(stat -c %s "$ace") bytes), median of $reps runs" "$read_all" "$write" "$copy"
echo
echo "WriteAce of all contigs alone: $(phase "$write" write) s (in the program)," \
    "$(awk -v a="$(phase "$write" write)" -v b="$(column "$copy" 1)" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') times cp;" \
    "every line end is flushed, one write per line"
