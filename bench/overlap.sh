#!/usr/bin/env bash
# Times the overlapper against minimap2 (-x ava-pb -t 1) on the same simulated long reads, side
# by side: indexing alone and all-against-all comparison, wall time and peak memory (medians of
# OVERLAP_BENCH_REPS runs each, default 3, the tools taking turns), each time as a multiple of
# minimap2's, and the share of the true overlaps of 300 bases or more that each one reports, of
# all of them and per strand (a pair counts when either read is reported against the other in
# the pair's orientation: forward for reads of the same strand, reverse for reads of opposite
# strands). Then the banded aligner's cells per second against parasail's banded global
# alignment at the same band half-widths (10 and 50) on 5 kb pairs. Last, the overlapper's
# recall per strand at each half-width of OVERLAP_BENCH_RECALL_BANDS (default "10 50"), with
# what the missed overlaps lacked (a shared word, or a high enough score) and how the reverse
# anchors of the true opposite-strand overlaps score against the reverse cutoff
# n (1 - 2 mPctError / 100).
#
#   bench/overlap.sh [build folder]
#
# The reads are generated under bench/data/ by the seeded bench program overlap_sim when
# missing: OVERLAP_BENCH_READS reads (default 5000, 2-10 kb, both strands) with errors of
# OVERLAP_BENCH_ERRORS percent (default 2-10, each read's rate drawn evenly from the range) from
# a genome of OVERLAP_BENCH_GENOME bases (default 600 per read, 3000000 for 5000 reads, about 8%
# repeats), so about 10-fold coverage. OVERLAP_BENCH_BAND sets the overlapper's band half-width
# in the timed runs (default 10, its own). OVERLAP_BENCH_TIMED=0 leaves out the timed runs and
# the aligner comparison and only measures the recall per strand, e.g.
#
#   OVERLAP_BENCH_TIMED=0 OVERLAP_BENCH_READS=400 bench/overlap.sh build
#   OVERLAP_BENCH_TIMED=0 OVERLAP_BENCH_READS=400 OVERLAP_BENCH_ERRORS=0.1-0.5 \
#       bench/overlap.sh build
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reps="${OVERLAP_BENCH_REPS:-3}"
reads="${OVERLAP_BENCH_READS:-5000}"
genome="${OVERLAP_BENCH_GENOME:-$((reads * 600))}"
errors="${OVERLAP_BENCH_ERRORS:-2-10}"
band="${OVERLAP_BENCH_BAND:-10}"
recall_bands="${OVERLAP_BENCH_RECALL_BANDS:-10 50}"
timed="${OVERLAP_BENCH_TIMED:-1}"
case "$errors" in
*-*) least_error="${errors%-*}" most_error="${errors#*-}" ;;
*) least_error="$errors" most_error="$errors" ;;
esac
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
set_name="overlap-$reads-$genome-$least_error-$most_error"
prefix="$data/$set_name"
# The last word marks the truth file's form (with the strands column).
want="$reads $genome 1 $least_error $most_error strands"
if [ "$(cat "$prefix.made" 2>/dev/null)" != "$want" ]; then
    echo "generating $set_name ($reads reads with $least_error-$most_error% errors from a genome of $genome bases)..."
    "$sim" "$prefix" "$reads" "$genome" 1 "$least_error" "$most_error"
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

# recall pairs strands: the share of the true overlaps of 300 bases or more, of the given strands
# ("+" same, "-" opposite, "+-" both), that the "nameA nameB orientation" pairs report in the
# pair's orientation (1 for the same strand, 0 for opposite strands).
recall() {
    awk -v want="$2" '
        FILENAME == ARGV[1] {
            if ($3 >= 300 && index(want, $4)) { truth[$1 " " $2] = ($4 == "+"); n++ }
            next
        }
        { k = $1 " " $2; if (!(k in truth)) k = $2 " " $1 }
        (k in truth) && truth[k] == $3 { found[k] = 1 }
        END { c = 0; for (k in found) c++; printf "%.3f", n ? c / n : 0 }' "$prefix.truth" "$1"
}

# recall_row pairs: all, same-strand and opposite-strand recall.
recall_row() {
    echo "$(recall "$1" +-) $(recall "$1" +) $(recall "$1" -)"
}

# median_of file: the median of a file of numbers, one a line ("-" when it is empty).
median_of() {
    sort -g "$1" | awk '{ v[NR] = $1 } END { if (NR) print v[int((NR + 1) / 2)]; else print "-" }'
}

if [ "$timed" != 0 ]; then
    rm -f "$scratch"/*.times
    for ((rep = 0; rep < reps; rep++)); do
        echo "run $((rep + 1)) of $reps..."
        measure index "$bench" index "$prefix.fa"
        measure ava "$bench" ava "$prefix.fa" "$scratch/velmor.pairs" "$band"
        measure minimap2 minimap2 -x ava-pb -t 1 "$prefix.fa" "$prefix.fa"
    done
    awk '{ print $1, $6, ($5 == "+") }' "$scratch/minimap2.out" >"$scratch/minimap2.pairs"
    bases=$(grep -o 'bases=[0-9]*' "$scratch/index.err" | cut -d= -f2)
    base_time=$(median minimap2 1)

    row() {
        printf '%-34s %8s %9s %8s %12s %6s %6s %6s\n' "$@"
    }
    ratio() {
        awk -v a="$1" -v b="$base_time" 'BEGIN { printf "%.2f", a / b }'
    }
    echo
    echo "$reads reads, $bases bases, $least_error-$most_error% errors; medians of $reps runs;" \
        "ratio = time / minimap2's time; recall of all, same-strand and opposite-strand overlaps"
    row tool "wall s" "peak MB" ratio "bytes/base" recall same opp
    t=$(median index 1)
    m=$(median index 2)
    row "velmor index (AddSource)" "$t" "$m" "$(ratio "$t")" \
        "$(awk -v m="$m" -v b="$bases" 'BEGIN { printf "%.1f", m * 1048576 / b }')" "" "" ""
    t=$(median ava 1)
    # shellcheck disable=SC2046
    row "velmor index + compare all, W=$band" "$t" "$(median ava 2)" "$(ratio "$t")" "" \
        $(recall_row "$scratch/velmor.pairs")
    # shellcheck disable=SC2046
    row "minimap2 -x ava-pb -t 1" "$base_time" "$(median minimap2 2)" 1.00 "" \
        $(recall_row "$scratch/minimap2.pairs")
    echo "velmor: $(tr '\n' ' ' <"$scratch/ava.err" | grep -o 'index_s=.*edges=[0-9]*')"

    echo
    echo "banded aligner against parasail_nw_banded, 200 pairs of 5 kb, medians of $reps runs"
    for w in 10 50; do
        echo "W=$w"
        "$align" 200 5000 "$w" "$reps" 1 | sed 's/^/  /'
    done
fi

# The recall per strand, from one untimed run per half-width that also writes every anchor's
# rectangle and score (overlap_bench ava ... anchors).
echo
echo "velmor recall per strand of the true overlaps of 300 bases or more, $reads reads with" \
    "$least_error-$most_error% errors"
echo "(a pair counts when either read is reported against the other in the pair's orientation)"
for w in $recall_bands; do
    "$bench" ava "$prefix.fa" "$scratch/recall.pairs" "$w" "$scratch/recall.anchors" \
        >/dev/null 2>"$scratch/recall.err"
    pct=$(grep -o 'pct_error=[0-9.]*' "$scratch/recall.err" | cut -d= -f2)
    rm -f "$scratch/reverse.fractions" "$scratch/low.lengths"
    # Per true pair: found in its orientation; else whether any anchor of that orientation (either
    # read as the query) was there, its best score, and whether one reached its cutoff.
    awk -v fractions="$scratch/reverse.fractions" -v lengths="$scratch/low.lengths" '
        FILENAME == ARGV[1] {
            if ($3 >= 300) { k = $1 " " $2; same[k] = ($4 == "+"); shared[k] = $3; n[same[k]]++ }
            next
        }
        { k = $1 " " $2; if (!(k in same)) k = $2 " " $1 }
        !(k in same) || same[k] != $3 { next }
        FILENAME == ARGV[2] { found[k] = 1; next }
        {
            if (!(k in best) || $5 > best[k]) best[k] = $5
            if (!(k in fraction) || $5 / $4 > fraction[k]) fraction[k] = $5 / $4
            if ($5 >= $6) reach[k] = 1
        }
        END {
            for (k in same) {
                s = same[k]
                if (k in found) f[s]++
                else if (!(k in best)) noword[s]++
                else { low[s]++; if (s) print shared[k] > lengths }
                if (!s && (k in fraction)) {
                    print fraction[k] > fractions
                    if (fraction[k] > top) top = fraction[k]
                    if (k in reach) reached++
                    anchored++
                }
            }
            printf "same %d %d %d %d\n", f[1], n[1], noword[1], low[1]
            printf "opposite %d %d %d %d\n", f[0], n[0], noword[0], low[0]
            printf "reverse %.3f %d %d\n", top, reached, anchored
        }' "$prefix.truth" "$scratch/recall.pairs" "$scratch/recall.anchors" >"$scratch/recall.sums"
    low_median=$(median_of "$scratch/low.lengths")
    fraction_median=$(median_of "$scratch/reverse.fractions")
    awk -v w="$w" -v pct="$pct" -v low="$low_median" -v mid="$fraction_median" '
        $1 == "same" || $1 == "opposite" {
            printf "  %-15s %.3f (%d of %d); missed: %d without a shared word, %d scoring under %s", \
                $1 " strand", $3 ? $2 / $3 : 0, $2, $3, $4, $5, \
                $1 == "same" ? "300" : "the cutoff"
            if ($1 == "same" && $5) printf " (median true overlap %s bases)", low
            printf "\n"
        }
        $1 == "reverse" {
            printf "  reverse anchors of the opposite-strand overlaps: best score %.3f n, median %.3f n;" \
                " %d of %d reach the cutoff n (1 - 2 * %s / 100) = %.3f n\n", \
                $2, mid, $3, $4, pct, 1 - 2 * pct / 100
        }
        BEGIN { printf "W=%s\n", w }' "$scratch/recall.sums"
done
