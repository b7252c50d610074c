#!/usr/bin/env bash
# Times velmor-readpick against samtools faidx -r, seqtk subseq and seqkit grep on the same names,
# side by side: every program runs READPICK_BENCH_REPS times (default 3), all of them in turn
# within each round, so that other work on the machine falls on all alike; the table shows the
# median wall time, the largest peak resident memory, and each median as a multiple of
# velmor-readpick's. Rows "index" time velmor-readpick with a bin that names no read (start-up and
# index loading); rows "-i +qual" take the FASTA file and its quality file through a -i list.
# Every peer writes to a file, as velmor-readpick does.
#
#   bench/readpick.sh [build folder]
#
# Data is generated under bench/data/ by the seeded bench program readpick-gen when missing:
# "short" (5 million short reads, about 1 GB, with its quality file), "small" (500000 short reads,
# about 100 MB, with its quality file) and "long" (40000 long reads, about 500 MB), each with bins
# naming 1%, 10%, 50% and 100% of its reads in random order.
#   READPICK_BENCH_SETS="small long"  picks sets (default "short small long")
#   READPICK_BENCH_BINS="bin10 bin50" picks bins (default "bin1 bin10 bin50 bin100")
#   READPICK_BENCH_PEERS="seqkit"     picks peers (default "samtools seqtk seqkit")
#   READPICK_BENCH_ALL=1              also runs samtools and seqtk on the 50% and 100% bins, which
#     they take many times longer over than the others (samtools faidx -r about 80 s a run, seqtk
#     about 20 s, on the short set's 100% bin); by default they run on the 1% and 10% bins
#   READPICK_BASELINE=/path/to/velmor-readpick adds another build of the program to every round
#     (rows "baseline"); its standard output and output files must equal velmor-readpick's.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/median_times.bash"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reps="${READPICK_BENCH_REPS:-3}"
sets="${READPICK_BENCH_SETS:-short small long}"
bins="${READPICK_BENCH_BINS:-bin1 bin10 bin50 bin100}"
peers="${READPICK_BENCH_PEERS:-samtools seqtk seqkit}"
baseline="${READPICK_BASELINE:-}"
all="${READPICK_BENCH_ALL:-0}"
readpick="$build/tools/readpick/velmor-readpick"
gen="$build/bench/readpick-gen"
if [ ! -x "$readpick" ] || [ ! -x "$gen" ]; then
    echo "readpick.sh: build $build first (velmor-readpick and bench/readpick-gen)" >&2
    exit 1
fi
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
    echo "readpick.sh: READPICK_BASELINE $baseline is not a program" >&2
    exit 1
fi
"$root/scripts/install-deps.sh" samtools seqtk seqkit time

data="$root/bench/data"
scratch="$data/scratch"
mkdir -p "$data"
trap 'rm -rf "$scratch" "$data"/readpick-run.*' EXIT

# make_set name records kind seed qual|noqual: generates the set when missing or made otherwise.
make_set() {
    local name=$1 records=$2 kind=$3 seed=$4 qual=$5
    local want="$records $kind $seed $qual 2"
    if [ "$(cat "$data/$name.made" 2>/dev/null)" != "$want" ]; then
        echo "generating $name ($records $kind reads)..."
        rm -f "$data/$name".*
        "$gen" "$data/$name" "$records" "$kind" "$seed" "$qual"
        samtools faidx "$data/$name.fa"
        echo "$name.fa" >"$data/$name.lst"
        echo "$want" >"$data/$name.made"
    fi
}

# timed key command...: one run in bench/data with a fresh scratch folder, its standard output into
# readpick-run.<key>.out; appends "seconds peakKB" to readpick-run.<key>.times. The files that
# velmor-readpick writes into scratch/ are kept as readpick-run.<key>.<name>.
timed() {
    local key=$1
    shift
    rm -rf "$scratch"
    mkdir -p "$scratch"
    if ! (cd "$data" && /usr/bin/time -f "%e %M" -o "$data/readpick-run.time" "$@" \
        >"$data/readpick-run.$key.out" 2>"$data/readpick-run.err"); then
        echo "$key failed:" >&2
        cat "$data/readpick-run.err" >&2
        exit 1
    fi
    cat "$data/readpick-run.time" >>"$data/readpick-run.$key.times"
    local f
    for f in "$scratch"/*; do
        [ -e "$f" ] && mv "$f" "$data/readpick-run.$key.$(basename "$f")"
    done
    rm -rf "$scratch"
}

# median key -> "medianSeconds largestPeakMB"
median() {
    median_times "$data/readpick-run.$1.times" | awk '{ printf "%s %.0f\n", $1, $2 / 1024 }'
}

row() {
    printf '%-6s %-6s %-27s %8s %9s %8s\n' "$@"
}

# same a b: the two runs printed the same and wrote the same files.
same() {
    local a=$1 b=$2 f
    cmp -s "$data/readpick-run.$a.out" "$data/readpick-run.$b.out" || return 1
    for f in "$data/readpick-run.$a".*_out.fa*; do
        [ -e "$f" ] || continue
        cmp -s "$f" "$data/readpick-run.$b.${f#"$data/readpick-run.$a."}" || return 1
    done
    [ "$(ls "$data/readpick-run.$a".*_out.fa* 2>/dev/null | wc -l)" = \
        "$(ls "$data/readpick-run.$b".*_out.fa* 2>/dev/null | wc -l)" ]
}

for set in $sets; do
    case "$set" in
    short) make_set short 5000000 short 1 qual ;;
    small) make_set small 500000 short 2 qual ;;
    long) make_set long 40000 long 3 noqual ;;
    *) echo "unknown set $set" >&2 && exit 1 ;;
    esac
done

echo
echo "median of $reps runs each, every program once per round, in turn"
echo "wall seconds (median), peak resident MB (largest); ratio = median / velmor-readpick's"
row set bin tool "wall s" "peak MB" ratio
for set in $sets; do
    # Names relative to bench/data, where every command runs: bins name their outputs.
    fa="$set.fa"
    for bin in none $bins; do
        names="$set.$bin"
        keys="ours"
        [ -n "$baseline" ] && keys="$keys baseline"
        if [ -f "$data/$set.qual" ]; then
            keys="$keys ours-qual"
            [ -n "$baseline" ] && keys="$keys baseline-qual"
        fi
        [ "$bin" = none ] && names="$set.miss" && keys="ours"
        [ "$bin" = none ] && [ -n "$baseline" ] && keys="ours baseline"
        if [ "$bin" != none ]; then
            for peer in $peers; do
                case "$bin $peer $all" in
                "bin50 samtools 0" | "bin100 samtools 0" | "bin50 seqtk 0" | "bin100 seqtk 0") ;;
                *) keys="$keys $peer" ;;
                esac
            done
        fi
        rm -f "$data"/readpick-run.*
        for ((rep = 0; rep < reps; rep++)); do
            for key in $keys; do
                case "$key" in
                ours) timed "$key" "$readpick" -o scratch/ -I "$fa" "$names" ;;
                baseline) timed "$key" "$baseline" -o scratch/ -I "$fa" "$names" ;;
                ours-qual) timed "$key" "$readpick" -o scratch/ -i "$set.lst" "$names" ;;
                baseline-qual) timed "$key" "$baseline" -o scratch/ -i "$set.lst" "$names" ;;
                samtools) timed "$key" samtools faidx "$fa" -r "$names" ;;
                seqtk) timed "$key" seqtk subseq "$fa" "$names" ;;
                seqkit) timed "$key" seqkit grep -j 1 -w 0 -f "$names" "$fa" ;;
                esac
            done
        done
        read -r base _ < <(median ours)
        for key in $keys; do
            read -r t m < <(median "$key")
            case "$key" in
            ours) label="velmor-readpick" ;;
            ours-qual) label="velmor-readpick -i +qual" ;;
            baseline) label="baseline" ;;
            baseline-qual) label="baseline -i +qual" ;;
            samtools) label="samtools faidx -r" ;;
            seqtk) label="seqtk subseq" ;;
            seqkit) label="seqkit grep -j 1" ;;
            esac
            [ "$bin" = none ] && label="$label (index)"
            row "$set" "$bin" "$label" "$t" "$m" \
                "$(awk -v a="$t" -v b="$base" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
        done
        check=""
        for key in $keys; do
            case "$key" in
            baseline | baseline-qual)
                if same "${key/baseline/ours}" "$key"; then
                    check="$check $key same output;"
                else
                    echo "       $key output DIFFERS from velmor-readpick's" >&2
                    exit 1
                fi
                ;;
            seqkit)
                # Records in file order, byte for byte: the same bytes as seqkit without wrapping.
                if cmp -s "$data/readpick-run.ours.${names}_out.fa" "$data/readpick-run.seqkit.out"; then
                    check="$check = seqkit output;"
                else
                    echo "       velmor-readpick output DIFFERS from seqkit output" >&2
                    exit 1
                fi
                ;;
            esac
        done
        [ -n "$check" ] && echo "      $check"
    done
done
