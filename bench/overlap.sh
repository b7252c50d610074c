#!/usr/bin/env bash
# Times the overlapper against minimap2 (-x ava-pb -t 1) on the same simulated long reads, side
# by side: indexing alone and all-against-all comparison, wall time and peak memory (medians of
# OVERLAP_BENCH_REPS runs each, default 3, the tools taking turns), each time as a multiple of
# minimap2's, and the share of the true overlaps of 300 bases or more that each one reports (a
# pair counts when either read is reported against the other, in either orientation). Then the
# banded aligner's cells per second against parasail's banded global alignment at the same
# band half-widths (10 and 50) on 5 kb pairs.
#
#   bench/overlap.sh [build folder]
#
# The reads are generated under bench/data/ by the seeded bench program overlap_sim when
# missing: OVERLAP_BENCH_READS reads (default 5000, 2-10 kb, both strands, 2-10% errors) from a
# genome of OVERLAP_BENCH_GENOME bases (default 3000000, about 8% repeats), so about 10-fold
# coverage. OVERLAP_BENCH_BAND sets the overlapper's band half-width (default 10, its own).
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reps="${OVERLAP_BENCH_REPS:-3}"
reads="${OVERLAP_BENCH_READS:-5000}"
genome="${OVERLAP_BENCH_GENOME:-3000000}"
band="${OVERLAP_BENCH_BAND:-10}"
sim="$build/bench/overlap_sim"
bench="$build/bench/overlap_bench"
align="$build/bench/overlap_align"
for program in "$sim" "$bench" "$align"; do
    if [ ! -x "$program" ]; then
        echo "overlap.sh: build $build first (bench/overlap_sim, overlap_bench, overlap_align)" >&2
        exit 1
    fi
done
"$root/scripts/install-deps.sh" minimap2 libparasail-dev time

data="$root/bench/data"
mkdir -p "$data"
set_name="overlap-$reads-$genome"
prefix="$data/$set_name"
want="$reads $genome 1"
if [ "$(cat "$prefix.made" 2>/dev/null)" != "$want" ]; then
    echo "generating $set_name ($reads reads from a genome of $genome bases)..."
    "$sim" "$prefix" "$reads" "$genome" 1
    echo "$want" >"$prefix.made"
fi
scratch="$data/overlap-scratch"
mkdir -p "$scratch"
trap 'rm -rf "$scratch"' EXIT

# measure key command...: one run, standard output to scratch/<key>.out; appends its wall
# seconds and peak MB to scratch/<key>.times.
measure() {
    local key=$1
    shift
    if ! /usr/bin/time -f "%e %M" -o "$scratch/$key.time" "$@" >"$scratch/$key.out" 2>"$scratch/$key.err"; then
        echo "$key failed:" >&2
        cat "$scratch/$key.err" >&2
        exit 1
    fi
    awk '{ printf "%s %.0f\n", $1, $2 / 1024 }' "$scratch/$key.time" >>"$scratch/$key.times"
}

# median key column: the median of one column of scratch/<key>.times.
median() {
    sort -n -k"$2" "$scratch/$1.times" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

# recall pairs: the share of true overlaps of 300 bases or more among "nameA nameB" pairs.
recall() {
    awk 'NR == FNR { if ($3 >= 300) { truth[$1 " " $2] = 1; n++ } next }
         ($1 " " $2) in truth { found[$1 " " $2] = 1 }
         ($2 " " $1) in truth { found[$2 " " $1] = 1 }
         END { c = 0; for (k in found) c++; printf "%.3f", c / n }' "$prefix.truth" "$1"
}

rm -f "$scratch"/*.times
for ((rep = 0; rep < reps; rep++)); do
    echo "run $((rep + 1)) of $reps..."
    measure index "$bench" index "$prefix.fa"
    measure ava "$bench" ava "$prefix.fa" "$scratch/velmor.pairs" "$band"
    measure minimap2 minimap2 -x ava-pb -t 1 "$prefix.fa" "$prefix.fa"
done
awk '{ print $1, $6 }' "$scratch/minimap2.out" >"$scratch/minimap2.pairs"
bases=$(grep -o 'bases=[0-9]*' "$scratch/index.err" | cut -d= -f2)
base_time=$(median minimap2 1)

row() {
    printf '%-34s %8s %9s %8s %12s %8s\n' "$@"
}
ratio() {
    awk -v a="$1" -v b="$base_time" 'BEGIN { printf "%.2f", a / b }'
}
echo
echo "$reads reads, $bases bases; medians of $reps runs; ratio = time / minimap2's time"
row tool "wall s" "peak MB" ratio "bytes/base" recall
t=$(median index 1)
m=$(median index 2)
row "velmor index (AddSource)" "$t" "$m" "$(ratio "$t")" \
    "$(awk -v m="$m" -v b="$bases" 'BEGIN { printf "%.1f", m * 1048576 / b }')" ""
t=$(median ava 1)
row "velmor index + compare all, W=$band" "$t" "$(median ava 2)" "$(ratio "$t")" "" \
    "$(recall "$scratch/velmor.pairs")"
row "minimap2 -x ava-pb -t 1" "$base_time" "$(median minimap2 2)" 1.00 "" \
    "$(recall "$scratch/minimap2.pairs")"
echo "velmor: $(tr '\n' ' ' <"$scratch/ava.err" | grep -o 'index_s=.*edges=[0-9]*')"

echo
echo "banded aligner against parasail_nw_banded, 200 pairs of 5 kb, medians of $reps runs"
for w in 10 50; do
    echo "W=$w"
    "$align" 200 5000 "$w" "$reps" 1 | sed 's/^/  /'
done
