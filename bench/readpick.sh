#!/usr/bin/env bash
# Times velmor-readpick against samtools faidx -r, seqtk subseq and seqkit grep on the same names,
# side by side: wall time and peak memory of each (best of READPICK_BENCH_REPS runs, default 2),
# and each peer's time as a multiple of velmor-readpick's. Rows "index" time velmor-readpick with a
# bin that names no read (start-up and index loading); rows "-i +qual" take the FASTA file and
# its quality file through a -i list. Every peer writes to a file, as velmor-readpick does.
#
#   bench/readpick.sh [build folder]
#
# Data is generated under bench/data/ by the seeded bench program readpick-gen when missing:
# "short" (5 million short reads, about 1 GB, with its quality file), "small" (500000 short reads,
# about 100 MB, with its quality file) and "long" (40000 long reads, about 500 MB), each with bins
# naming 10% and 50% of its reads in random order. READPICK_BENCH_SETS="small long" picks sets.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reps="${READPICK_BENCH_REPS:-2}"
sets="${READPICK_BENCH_SETS:-short small long}"
readpick="$build/tools/readpick/velmor-readpick"
gen="$build/bench/readpick-gen"
if [ ! -x "$readpick" ] || [ ! -x "$gen" ]; then
    echo "readpick.sh: build $build first (velmor-readpick and bench/readpick-gen)" >&2
    exit 1
fi
"$root/scripts/install-deps.sh" samtools seqtk seqkit time

data="$root/bench/data"
scratch="$data/scratch"
mkdir -p "$data"
trap 'rm -rf "$scratch"' EXIT

# make_set name records kind seed qual|noqual: generates the set when missing or made otherwise.
make_set() {
    local name=$1 records=$2 kind=$3 seed=$4 qual=$5
    local want="$records $kind $seed $qual 1"
    if [ "$(cat "$data/$name.made" 2>/dev/null)" != "$want" ]; then
        echo "generating $name ($records $kind reads)..."
        rm -f "$data/$name".*
        "$gen" "$data/$name" "$records" "$kind" "$seed" "$qual"
        samtools faidx "$data/$name.fa"
        echo "$name.fa" >"$data/$name.lst"
        echo "$want" >"$data/$name.made"
    fi
}

# measure label command...: runs the command reps times in bench/data with a fresh scratch folder,
# its standard output into scratch/stdout; sets best_time (seconds) and best_mem (MB) of the fastest run.
measure() {
    local label=$1
    shift
    best_time=""
    best_mem=""
    local rep
    for ((rep = 0; rep < reps; rep++)); do
        rm -rf "$scratch"
        mkdir -p "$scratch"
        if ! (cd "$data" && /usr/bin/time -f "%e %M" -o "$scratch.time" "$@" >"$scratch/stdout" 2>"$scratch/stderr"); then
            echo "$label failed:" >&2
            cat "$scratch/stderr" >&2
            exit 1
        fi
        local t m
        read -r t m <"$scratch.time"
        if [ -z "$best_time" ] || awk -v a="$t" -v b="$best_time" 'BEGIN { exit !(a < b) }'; then
            best_time=$t
            best_mem=$(awk -v k="$m" 'BEGIN { printf "%.0f", k / 1024 }')
        fi
    done
    rm -f "$scratch.time"
}

row() {
    printf '%-6s %-6s %-24s %8s %9s %8s\n' "$@"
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
echo "best of $reps runs; wall seconds, peak resident MB; ratio = time / velmor-readpick's time"
row set bin tool "wall s" "peak MB" ratio
for set in $sets; do
    # Names relative to bench/data, where every command runs: bins name their outputs.
    fa="$set.fa"
    measure "index only" "$readpick" -I "$fa" "$set.miss"
    row "$set" none "velmor-readpick (index)" "$best_time" "$best_mem" ""
    for bin in bin10 bin50; do
        names="$set.$bin"
        measure velmor-readpick "$readpick" -o scratch/ -I "$fa" "$names"
        base=$best_time
        row "$set" "$bin" velmor-readpick "$best_time" "$best_mem" 1.00
        # Records in file order, byte for byte: the same bytes as seqkit without wrapping.
        mv "$scratch/${names}_out.fa" "$data/velmor.out"
        if [ -f "$data/$set.qual" ]; then
            measure "velmor-readpick -i" "$readpick" -o scratch/ -i "$set.lst" "$names"
            # FASTA and quality file through the -i list: more work than the others do.
            row "$set" "$bin" "velmor-readpick -i +qual" "$best_time" "$best_mem" ""
        fi
        for tool in samtools seqtk seqkit; do
            case "$tool" in
            samtools) measure "$tool" samtools faidx "$fa" -r "$names" ;;
            seqtk) measure "$tool" seqtk subseq "$fa" "$names" ;;
            seqkit) measure "$tool" seqkit grep -j 1 -w 0 -f "$names" "$fa" ;;
            esac
            row "$set" "$bin" "$tool" "$best_time" "$best_mem" \
                "$(awk -v a="$best_time" -v b="$base" 'BEGIN { printf "%.2f", a / b }')"
        done
        if cmp -s "$data/velmor.out" "$scratch/stdout"; then
            echo "       velmor-readpick output = seqkit output, byte for byte"
        else
            echo "       velmor-readpick output DIFFERS from seqkit output" >&2
            exit 1
        fi
        rm -f "$data/velmor.out"
    done
done
