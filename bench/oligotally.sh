#!/bin/bash
# Times velmor-oligotally against kmc and jellyfish (one thread each) at k = 21 and k = 31,
# beside three floors: reading the input in blocks, reading it and making every canonical word
# with no table, and one blind random 10-byte update per word into two arrays of the table's
# size. Every program runs REPEAT times, all of them in turn within each round, so that other
# work on the machine falls on all alike; the table shows the median wall time, the largest
# peak memory and the ratio of medians to velmor-oligotally's.
#   bench/oligotally.sh [build dir]
#   environment: REPEAT=3, PEERS="kmc jellyfish", INPUTS="..." (LARGE=1 adds reads-1g.fa),
#   BASELINE="paths of other velmor-oligotally builds (or wrappers)", timed beside this one
# Many-core mode, MANYCORE=1: S slices over P processes through scripts/oligotally-slices.sh (each
# slice's table about twice its distinct words, no word lines) against kmc -t P and jellyfish
# -t P, with the same rounds, medians and ratios; the memory of the slices is the sum of their
# peaks, and the merged distinct count is checked against the peers'. Beside them, the parse
# floor: S runs of the word-making floor over P processes.
#   environment: PROCESSES=P (the number of cores), SLICES=S (the largest odd number up to P;
#   more slices than processes run in waves, and every slice reads the whole input), KS="21 31"
# Inputs are made or reused under bench/data/ (git-ignored): seeded reads of about 100 MB (and
# 1 GB with LARGE=1), and the real genomes and reads of the Debian packages smalt-examples and
# wtdbg2-examples.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/median_times.bash"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
counter="$build/tools/oligotally/velmor-oligotally"
gen="$build/bench/oligotally_gen"
floor="$build/bench/oligotally_floor"
data="$root/bench/data"
repeat="${REPEAT:-3}"
peers="${PEERS:-kmc jellyfish}"
for tool in "$counter" "$gen" "$floor"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (make build)"; exit 1; }
done
"$root/scripts/install-deps.sh" jellyfish kmc smalt-examples wtdbg2-examples
mkdir -p "$data"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/oligotally-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Inputs, made once.
[ -s "$data/reads-100m.fa" ] || "$gen" 1 5000000 100000000 150 3 >"$data/reads-100m.fa"
if [ "${LARGE:-0}" = 1 ] && [ ! -s "$data/reads-1g.fa" ]; then
    "$gen" 2 50000000 1000000000 150 3 >"$data/reads-1g.fa"
fi
smalt=/usr/share/doc/smalt/test/data
if [ -f "$smalt/hs37chrXtrunc.fa.gz" ] && [ ! -s "$data/hs37chrX.fa" ]; then
    zcat "$smalt/hs37chrXtrunc.fa.gz" >"$data/hs37chrX.fa"
fi
if [ -f "$smalt/contigs.fa.gz" ] && [ ! -s "$data/smalt-contigs.fa" ]; then
    zcat "$smalt/contigs.fa.gz" >"$data/smalt-contigs.fa"
fi
pacbio=/usr/share/doc/wtdbg2-examples/selfSampleData.tar.gz
if [ -f "$pacbio" ] && [ ! -s "$data/ecoli-pacbio.fa" ]; then
    tar -xzOf "$pacbio" selfSampleData/pacbio_filtered.fastq |
        awk 'NR % 4 == 1 { print ">" substr($0, 2) } NR % 4 == 2 { print }' >"$data/ecoli-pacbio.fa"
fi
defaultInputs="reads-100m.fa hs37chrX.fa smalt-contigs.fa ecoli-pacbio.fa"
[ "${LARGE:-0}" = 1 ] && defaultInputs="$defaultInputs reads-1g.fa"
inputs="${INPUTS:-$defaultInputs}"

# A prime table of about twice the distinct words: the distinct words of one slice in 16,
# scaled by the share of all words that fall into that slice.
tableSize() {
    local input="$1" k="$2" cache="$data/$1.k$2.size"
    if [ ! -s "$cache" ]; then
        local bytes slots distinct
        bytes=$(stat -c %s "$data/$input")
        slots=$("$floor" prime $((bytes / 4 + 1000)))
        distinct=$("$counter" "$k" "$slots" 16 0 0 <"$data/$input" 2>/dev/null |
            awk -F'\t' '/^Total reads/ { split($2, m, ": "); split($3, s, ": ");
                split($4, d, ": "); printf "%.0f", d[2] * m[2] / s[2] }')
        [ -n "$distinct" ] || { echo "cannot size the table for $input" >&2; exit 1; }
        "$floor" prime $((distinct * 2 + 1000)) >"$cache"
    fi
    cat "$cache"
}

# timed NAME command... : one run, its "seconds peakKB" appended to $scratch/NAME.times and
# its output left in $scratch/NAME.out.
timed() {
    local name="$1"
    shift
    if ! /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" >"$scratch/$name.out" 2>"$scratch/err"; then
        echo "failed: $*" >&2
        tail -3 "$scratch/err" >&2
        exit 1
    fi
    cat "$scratch/time" >>"$scratch/$name.times"
}

# median NAME -> "medianSeconds largestPeakKB"
median() {
    median_times "$scratch/$1.times"
}

row() {
    printf "%-18s %3s %-22s %9s %9s %8s\n" "$@"
}

# The load average of the last minute, for the figures of a shared machine.
load() {
    cut -d' ' -f1 /proc/loadavg
}

# A prime table for one of S slices: about twice the slice's distinct words (the slices of an
# odd S share the words evenly), moved more than 1% above 2^m, 3 x 2^m, 5 x 2^m or 7 x 2^m when
# it is within 1% of one, where the table's start slots cluster.
sliceSize() {
    local whole slots above
    whole=$(tableSize "$1" "$2")
    slots=$("$floor" prime $(((whole - 1000) / $3 + 1000)))
    above=$(awk -v s="$slots" 'BEGIN { for (j = 1; j <= 7; j += 2) for (p = j; p < 2 * s; p *= 2)
        if (s > p * 0.99 && s < p * 1.01) printf "%.0f", p * 1.01 + 1 }')
    [ -z "$above" ] || slots=$("$floor" prime "$above")
    echo "$slots"
}

# The many-core mode: one table per input and k, as above.
manyCore() {
    local processes="${PROCESSES:-$(nproc)}" slices="${SLICES:-}"
    if [ -z "$slices" ]; then
        slices=$(((processes - 1) / 2 * 2 + 1))
    fi
    local slicer="$root/scripts/oligotally-slices.sh"
    [ -x "$slicer" ] || { echo "missing $slicer"; exit 1; }
    local programs=("$counter" ${BASELINE:-})
    # Each slice runs under time(1) through a wrapper, its peak kept by slice number.
    local i
    for i in "${!programs[@]}"; do
        printf '#!/bin/sh\nexec /usr/bin/time -f %%M -o "%s/peak.$4" "%s" "$@"\n' \
            "$scratch" "${programs[$i]}" >"$scratch/wrap$i"
        chmod +x "$scratch/wrap$i"
    done
    echo "many-core mode: $slices slices over $processes processes (scripts/oligotally-slices.sh)" \
        "against $processes threads of each peer; load average $(load) at the start"
    echo "median of $repeat runs each, every program once per round, in turn"
    echo "wall seconds (median), peak resident MB (largest; of the slices, the sum of their" \
        "peaks); ratio = median / the slices'"
    row input k program wall_s peak_MB ratio
    local input k slots names name
    for input in $inputs; do
        [ -s "$data/$input" ] || { echo "skipping $input: not at hand"; continue; }
        for k in ${KS:-21 31}; do
            slots=$(sliceSize "$input" "$k" "$slices")
            whole=$(tableSize "$input" "$k")
            rm -f "$scratch"/*.times
            names="slices0"
            for i in "${!programs[@]}"; do [ "$i" = 0 ] || names="$names slices$i"; done
            for peer in $peers; do names="$names $peer"; done
            names="$names parse"
            local before
            before=$(load)
            for _ in $(seq "$repeat"); do
                for name in $names; do
                    case "$name" in
                    slices*)
                        i="${name#slices}"
                        rm -f "$scratch"/peak.*
                        timed "$name" env VELMOR_OLIGOTALLY="$scratch/wrap$i" TMPDIR="$scratch" \
                            "$slicer" "$data/$input" "$k" "$slots" "$slices" 0 "$processes"
                        # The run's peak is the sum of its slices' peaks.
                        local seconds peak
                        seconds=$(tail -1 "$scratch/$name.times" | cut -d' ' -f1)
                        peak=$(cat "$scratch"/peak.* | awk '{ s += $1 } END { print s }')
                        sed -i '$d' "$scratch/$name.times"
                        echo "$seconds $peak" >>"$scratch/$name.times"
                        ;;
                    kmc)
                        mkdir -p "$scratch/kmc"
                        timed kmc sh -c "kmc -k$k -t$processes -ci1 -cs65535 -fm -m4 \
                            '$data/$input' '$scratch/kmcdb' '$scratch/kmc' >/dev/null && \
                            kmc_tools -t$processes transform '$scratch/kmcdb' histogram \
                            '$scratch/kmchist' -cx65535 >/dev/null && cat '$scratch/kmchist'"
                        rm -f "$scratch"/kmcdb.* "$scratch/kmchist"
                        ;;
                    jellyfish)
                        timed jellyfish sh -c "jellyfish count -m $k -C -s $whole \
                            -t $processes -o '$scratch/jf' '$data/$input' && \
                            jellyfish histo -t $processes -h 65535 '$scratch/jf'"
                        rm -f "$scratch/jf"
                        ;;
                    parse)
                        timed parse sh -c "seq $slices | xargs -P $processes -I{} \
                            sh -c \"'$floor' words $k <'$data/$input' >/dev/null\""
                        ;;
                    esac
                done
            done
            local distinct mers ourT agree="" t m label peerDistinct
            distinct=$(awk -F'\t' '/^Total reads/ { split($4, d, ": "); print d[2] }' \
                "$scratch/slices0.out")
            mers=$(awk -F'\t' '/^Total reads/ { split($2, m, ": "); print m[2] }' \
                "$scratch/slices0.out")
            read -r ourT _ < <(median slices0)
            for name in $names; do
                read -r t m < <(median "$name")
                case "$name" in
                slices0) label="velmor-oligotally x$slices" ;;
                slices*) label="$(basename "${programs[${name#slices}]}") x$slices" ;;
                kmc) label="kmc -t$processes" ;;
                jellyfish) label="jellyfish -t $processes" ;;
                parse) label="floor: parse x$slices" ;;
                esac
                row "$([ "$name" = slices0 ] && echo "$input" || true)" \
                    "$([ "$name" = slices0 ] && echo "$k" || true)" "$label" "$t" \
                    "$(awk -v kb="$m" 'BEGIN { printf "%.0f", kb / 1024 }')" \
                    "$(awk -v a="$t" -v b="$ourT" 'BEGIN { printf "%.2f", a / b }')"
                case "$name" in
                slices0 | parse) ;;
                slices*)
                    cmp -s <(sed 's/seconds: [0-9]*//' "$scratch/$name.out") \
                        <(sed 's/seconds: [0-9]*//' "$scratch/slices0.out") &&
                        agree="$agree $label agrees" || agree="$agree $label DIFFERS"
                    ;;
                *)
                    peerDistinct=$(awk '{ s += $2 } END { print s }' "$scratch/$name.out")
                    [ "$peerDistinct" = "$distinct" ] && agree="$agree $name agrees" ||
                        agree="$agree $name DIFFERS ($peerDistinct)"
                    ;;
                esac
            done
            echo "    words $mers, distinct $distinct,$agree; $slices tables of $slots slots;" \
                "load average $before to $(load)"
        done
    done
}

if [ "${MANYCORE:-0}" = 1 ]; then
    manyCore
    exit 0
fi

echo "median of $repeat runs each, every program once per round, in turn"
echo "wall seconds (median), peak resident MB (largest); ratio = median / velmor-oligotally's"
row input k program wall_s peak_MB ratio
for input in $inputs; do
    [ -s "$data/$input" ] || { echo "skipping $input: not at hand"; continue; }
    for k in 21 31; do
        slots=$(tableSize "$input" "$k")
        rm -f "$scratch"/*.times
        mers=""
        names="ours"
        baselines=(${BASELINE:-})
        for b in "${!baselines[@]}"; do names="$names baseline$b"; done
        for peer in $peers; do names="$names $peer"; done
        names="$names update words read"
        for _ in $(seq "$repeat"); do
            for name in $names; do
                case "$name" in
                ours)
                    timed ours sh -c "'$counter' $k $slots 0 0 0 <'$data/$input'"
                    mers=$(awk -F'\t' '/^Total reads/ { split($2, m, ": "); print m[2] }' \
                        "$scratch/ours.out")
                    ;;
                baseline*)
                    timed "$name" sh -c "'${baselines[${name#baseline}]}' $k $slots 0 0 0 \
                        <'$data/$input'"
                    ;;
                kmc)
                    mkdir -p "$scratch/kmc"
                    timed kmc sh -c "kmc -k$k -t1 -ci1 -cs65535 -fm -m4 '$data/$input' \
                        '$scratch/kmcdb' '$scratch/kmc' >/dev/null && kmc_tools transform \
                        '$scratch/kmcdb' histogram '$scratch/kmchist' -cx65535 >/dev/null && \
                        cat '$scratch/kmchist'"
                    rm -f "$scratch"/kmcdb.* "$scratch/kmchist"
                    ;;
                jellyfish)
                    timed jellyfish sh -c "jellyfish count -m $k -C -s $slots -t 1 \
                        -o '$scratch/jf' '$data/$input' && jellyfish histo -h 65535 '$scratch/jf'"
                    rm -f "$scratch/jf"
                    ;;
                update) timed update "$floor" update "$slots" "$mers" ;;
                words) timed words sh -c "'$floor' words $k <'$data/$input'" ;;
                read) timed read sh -c "'$floor' read <'$data/$input'" ;;
                esac
            done
        done
        distinct=$(awk -F'\t' '/^Total reads/ { split($4, d, ": "); print d[2] }' "$scratch/ours.out")
        read -r ourT _ < <(median ours)
        agree=""
        for name in $names; do
            read -r t m < <(median "$name")
            case "$name" in
            ours) label="velmor-oligotally" ;;
            baseline*) label="$(basename "${baselines[${name#baseline}]}")" ;;
            kmc) label="kmc -t1" ;;
            jellyfish) label="jellyfish -t 1" ;;
            *) label="floor: $name" ;;
            esac
            row "$([ "$name" = ours ] && echo "$input" || true)" \
                "$([ "$name" = ours ] && echo "$k" || true)" "$label" "$t" \
                "$(awk -v kb="$m" 'BEGIN { printf "%.0f", kb / 1024 }')" \
                "$(awk -v a="$t" -v b="$ourT" 'BEGIN { printf "%.2f", a / b }')"
            case "$name" in
            baseline*)
                cmp -s <(sed 's/seconds: [0-9]*//' "$scratch/$name.out") \
                    <(sed 's/seconds: [0-9]*//' "$scratch/ours.out") &&
                    agree="$agree $label agrees" || agree="$agree $label DIFFERS"
                ;;
            kmc | jellyfish)
                peerDistinct=$(awk '{ s += $2 } END { print s }' "$scratch/$name.out")
                [ "$peerDistinct" = "$distinct" ] && agree="$agree $name agrees" ||
                    agree="$agree $name DIFFERS ($peerDistinct)"
                ;;
            esac
        done
        echo "    words $mers, distinct $distinct,$agree; table $slots slots"
    done
done
