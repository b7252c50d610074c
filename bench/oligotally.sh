#!/bin/bash
# Times velmor-oligotally against kmc and jellyfish (one thread each) at k = 21 and k = 31,
# beside three floors: reading the input in blocks, reading it and making every canonical word
# with no table, and one blind random 10-byte update per word into two arrays of the table's
# size. Every program runs REPEAT times, all of them in turn within each round, so that other
# work on the machine falls on all alike; the table shows the median wall time, the largest
# peak memory and the ratio of medians to velmor-oligotally's.
# The builds of velmor-oligotally (this one and those of BASELINE) are timed fairly against each
# other: a run of a large table goes faster right after another run of the counter than after
# other work (measured: the second of two builds in turn gained up to 1.2x here, beside itself,
# and more on other days). So every build first runs once untimed
# (its output is the one compared), and in each round, after the peers and the floors, one more
# untimed run precedes the builds, which then run in order and again in reverse order (A B B A),
# starting from the next build in each round (B A A B): every timed run follows a run of the
# counter, and each build is timed as often in each place. Beside the ratio of the medians, the
# column "rounds" gives the median of the per-round ratios of a build's two runs to this build's
# two, in which a slow drift of the machine's speed cancels out. A build timed beside itself
# (BASELINE naming a copy of this build's program) gives ratios of 1 within the noise.
#   bench/oligotally.sh [build dir]
#   environment: REPEAT=3 (rounds), PEERS="kmc jellyfish" (PEERS="" times none),
#   FLOORS="update words read" (FLOORS="" times none), INPUTS="..." (LARGE=1 adds reads-1g.fa),
#   KS="21 31", BASELINE="paths of other velmor-oligotally builds (or wrappers)", timed beside
#   this one
# Instruction counts, CALLGRIND=1: each build once under valgrind's callgrind on the first
# CALLGRIND_BYTES (20000000) bytes of each input, in the table of the timed runs: the
# instructions of the whole run and of the word loop (the reading loop with the table's
# placing, the function readWords), and their ratio to this build's. Free of the machine's noise.
# Many-core mode, MANYCORE=1: S slices over P processes through scripts/oligotally-slices.sh (each
# slice's table about twice its distinct words, no word lines) against kmc -t P and jellyfish
# -t P, with the same rounds, medians and ratios; the memory of the slices is the sum of their
# peaks, and the merged distinct count is checked against the peers'. Beside them, the parse
# floor: S runs of the word-making floor over P processes (FLOORS="" leaves it out).
#   environment: PROCESSES=P (the number of cores), SLICES=S (the largest odd number up to P;
#   more slices than processes run in waves, and every slice reads the whole input), KS="21 31"
# Inputs are made or reused under bench/data/ (git-ignored): seeded reads of a 200 kb genome
# (50 MB, whose table stays in the cache, so that the word loop dominates), seeded reads of about
# 100 MB (and 1 GB with LARGE=1), and the real genomes and reads of the Debian packages
# smalt-examples and wtdbg2-examples.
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
# Set but empty, PEERS and FLOORS time none.
peers="${PEERS-kmc jellyfish}"
floors="${FLOORS-update words read}"
ks="${KS:-21 31}"
for tool in "$counter" "$gen" "$floor"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (make build)"; exit 1; }
done
defaultInputs="loop-50m.fa reads-100m.fa hs37chrX.fa smalt-contigs.fa ecoli-pacbio.fa"
[ "${LARGE:-0}" = 1 ] && defaultInputs="$defaultInputs reads-1g.fa"
inputs="${INPUTS:-$defaultInputs}"
# Only the packages of the peers and of the inputs in use.
packages=""
for peer in $peers; do packages="$packages $peer"; done
case " $inputs " in
*" hs37chrX.fa "* | *" smalt-contigs.fa "*) packages="$packages smalt-examples" ;;
esac
case " $inputs " in *" ecoli-pacbio.fa "*) packages="$packages wtdbg2-examples" ;; esac
[ "${CALLGRIND:-0}" = 1 ] && packages="$packages valgrind"
# shellcheck disable=SC2086
"$root/scripts/install-deps.sh" $packages
mkdir -p "$data"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/oligotally-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Inputs, made once.
wanted() {
    case " $inputs " in *" $1 "*) return 0 ;; esac
    return 1
}
if wanted loop-50m.fa && [ ! -s "$data/loop-50m.fa" ]; then
    "$gen" 3 200000 50000000 150 0 >"$data/loop-50m.fa"
fi
if wanted reads-100m.fa && [ ! -s "$data/reads-100m.fa" ]; then
    "$gen" 1 5000000 100000000 150 3 >"$data/reads-100m.fa"
fi
if wanted reads-1g.fa && [ ! -s "$data/reads-1g.fa" ]; then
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

# untimed command... : one run whose time is not kept, its output left in $scratch/untimed.out.
untimed() {
    if ! "$@" >"$scratch/untimed.out" 2>"$scratch/err"; then
        echo "failed: $*" >&2
        tail -3 "$scratch/err" >&2
        exit 1
    fi
}

# buildOrder N ROUND: the order of the N builds in round ROUND (from 1): in order, then in
# reverse (0 1 1 0 for two builds), starting from the next build in each round (0 1 2 2 1 0,
# then 1 2 0 0 2 1, ...), so that over N rounds each is timed as often in each place; one build
# runs once.
buildOrder() {
    local n="$1" round="$2" i
    if [ "$n" -eq 1 ]; then
        echo 0
        return 0
    fi
    for ((i = 0; i < n; ++i)); do echo $(((round - 1 + i) % n)); done
    for ((i = n - 1; i >= 0; --i)); do echo $(((round - 1 + i) % n)); done
}

# The name of a build for the table: its build folder, or the program's own name.
buildLabel() {
    case "$1" in
    */tools/oligotally/velmor-oligotally) basename "${1%/tools/oligotally/velmor-oligotally}" ;;
    *) basename "$1" ;;
    esac
}

# median NAME -> "medianSeconds largestPeakKB"
median() {
    median_times "$scratch/$1.times"
}

row() {
    printf "%-18s %3s %-22s %9s %9s %8s %7s\n" "$1" "$2" "$3" "$4" "$5" "$6" "${7:-}"
}

# roundRatio NAME OURS: the median, over the rounds, of the time of build NAME in a round over
# that of build OURS in the same round (each runs twice a round when there are several builds),
# in which a slow drift of the machine's speed cancels out.
roundRatio() {
    paste -d' ' <(cut -d' ' -f1 "$scratch/$1.times") <(cut -d' ' -f1 "$scratch/$2.times") |
        awk '{ a += $1; b += $2 } NR % 2 == 0 { print (b > 0 ? a / b : 0); a = 0; b = 0 }' |
        sort -g | awk '{ r[NR] = $1 } END { if (NR % 2) m = r[(NR + 1) / 2];
            else m = (r[NR / 2] + r[NR / 2 + 1]) / 2; printf "%.2f", m }'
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
    local programs extra
    read -ra extra <<<"${BASELINE:-}"
    programs=("$counter" "${extra[@]}")
    # Each slice runs under time(1) through a wrapper, its peak kept by slice number.
    local i
    for i in "${!programs[@]}"; do
        printf '#!/bin/sh\nexec /usr/bin/time -f %%M -o "%s/peak.$4" "%s" "$@"\n' \
            "$scratch" "${programs[$i]}" >"$scratch/wrap$i"
        chmod +x "$scratch/wrap$i"
    done
    # runSlices I [untimed]: one run of the slices of build I; its time and summed peak kept
    # under slicesI, unless untimed.
    runSlices() {
        local name="slices$1" seconds peak
        rm -f "$scratch"/peak.*
        if [ "${2:-}" = untimed ]; then
            untimed env VELMOR_OLIGOTALLY="$scratch/wrap$1" TMPDIR="$scratch" \
                "$slicer" "$data/$input" "$k" "$slots" "$slices" 0 "$processes"
            return 0
        fi
        timed "$name" env VELMOR_OLIGOTALLY="$scratch/wrap$1" TMPDIR="$scratch" \
            "$slicer" "$data/$input" "$k" "$slots" "$slices" 0 "$processes"
        # The run's peak is the sum of its slices' peaks.
        seconds=$(tail -1 "$scratch/$name.times" | cut -d' ' -f1)
        peak=$(cat "$scratch"/peak.* | awk '{ s += $1 } END { print s }')
        sed -i '$d' "$scratch/$name.times"
        echo "$seconds $peak" >>"$scratch/$name.times"
    }
    echo "many-core mode: $slices slices over $processes processes (scripts/oligotally-slices.sh)" \
        "against $processes threads of each peer; load average $(load) at the start"
    echo "median of $repeat rounds, every program in turn in each round (each build of" \
        "velmor-oligotally twice when there are several, in order and in reverse, after an" \
        "untimed run)"
    echo "wall seconds (median), peak resident MB (largest; of the slices, the sum of their" \
        "peaks); ratio = median / the slices'; rounds = the median of a build's time over the" \
        "slices' in the same round"
    row input k program wall_s peak_MB ratio rounds
    local input k slots whole names name
    for input in $inputs; do
        [ -s "$data/$input" ] || { echo "skipping $input: not at hand"; continue; }
        for k in $ks; do
            slots=$(sliceSize "$input" "$k" "$slices")
            whole=$(tableSize "$input" "$k")
            rm -f "$scratch"/*.times
            names="slices0"
            for i in "${!programs[@]}"; do [ "$i" = 0 ] || names="$names slices$i"; done
            local others=""
            for peer in $peers; do others="$others $peer"; done
            [ -z "$floors" ] || others="$others parse"
            names="$names$others"
            local before round order
            before=$(load)
            # Every build once untimed first, then in each round the peers and the floor, one
            # more untimed run and the builds in order and in reverse order.
            for i in "${!programs[@]}"; do runSlices "$i" untimed; done
            for round in $(seq "$repeat"); do
                for name in $others; do
                    case "$name" in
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
                order=$(buildOrder "${#programs[@]}" "$round")
                [ -z "$others" ] || runSlices "${order%%$'\n'*}" untimed
                for i in $order; do runSlices "$i"; done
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
                slices*) label="$(buildLabel "${programs[${name#slices}]}") x$slices" ;;
                kmc) label="kmc -t$processes" ;;
                jellyfish) label="jellyfish -t $processes" ;;
                parse) label="floor: parse x$slices" ;;
                esac
                row "$([ "$name" = slices0 ] && echo "$input" || true)" \
                    "$([ "$name" = slices0 ] && echo "$k" || true)" "$label" "$t" \
                    "$(awk -v kb="$m" 'BEGIN { printf "%.0f", kb / 1024 }')" \
                    "$(awk -v a="$t" -v b="$ourT" 'BEGIN { printf "%.2f", a / b }')" \
                    "$(case "$name" in slices0) ;; slices*) roundRatio "$name" slices0 ;; esac)"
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
            echo "    words $mers, distinct $distinct${agree:+,$agree}; $slices tables of $slots slots;" \
                "load average $before to $(load)"
        done
    done
}

# The instruction counts: each build under callgrind on the head of each input. The word loop's
# share is what callgrind counts from the entry of readWords to its return, callees included.
instructions() {
    local programs extra bytes="${CALLGRIND_BYTES:-20000000}"
    read -ra extra <<<"${BASELINE:-}"
    programs=("$counter" "${extra[@]}")
    echo "instructions under valgrind --tool=callgrind, the first $bytes bytes of each input," \
        "in the table of the timed runs; ratio = count / velmor-oligotally's"
    printf "%-18s %3s %-22s %15s %7s %15s %7s\n" input k program all ratio "word loop" ratio
    local input k slots i all loop ourAll="" ourLoop="" label
    for input in $inputs; do
        [ -s "$data/$input" ] || { echo "skipping $input: not at hand"; continue; }
        head -c "$bytes" "$data/$input" >"$scratch/head.fa"
        for k in $ks; do
            slots=$(tableSize "$input" "$k")
            for i in "${!programs[@]}"; do
                valgrind --tool=callgrind --callgrind-out-file="$scratch/all.cg" \
                    "${programs[$i]}" "$k" "$slots" 0 0 0 <"$scratch/head.fa" >"$scratch/cg$i.out" \
                    2>/dev/null
                valgrind --tool=callgrind --callgrind-out-file="$scratch/loop.cg" \
                    --toggle-collect='*readWords*' \
                    "${programs[$i]}" "$k" "$slots" 0 0 0 <"$scratch/head.fa" >/dev/null 2>&1
                all=$(awk '/^summary:/ { print $2 }' "$scratch/all.cg")
                loop=$(awk '/^summary:/ { print $2 }' "$scratch/loop.cg")
                if [ "$i" = 0 ]; then
                    ourAll="$all"
                    ourLoop="$loop"
                    label="velmor-oligotally"
                else
                    label="$(buildLabel "${programs[$i]}")"
                    cmp -s <(sed 's/seconds: [0-9]*//' "$scratch/cg$i.out") \
                        <(sed 's/seconds: [0-9]*//' "$scratch/cg0.out") || label="$label DIFFERS"
                fi
                printf "%-18s %3s %-22s %15s %7s %15s %7s\n" \
                    "$([ "$i" = 0 ] && echo "$input" || true)" \
                    "$([ "$i" = 0 ] && echo "$k" || true)" "$label" \
                    "$all" "$(awk -v a="$all" -v b="$ourAll" 'BEGIN { printf "%.4f", a / b }')" \
                    "$loop" "$(awk -v a="$loop" -v b="$ourLoop" \
                        'BEGIN { printf "%.4f", b ? a / b : 0 }')"
            done
        done
    done
}

if [ "${MANYCORE:-0}" = 1 ]; then
    manyCore
    exit 0
fi
if [ "${CALLGRIND:-0}" = 1 ]; then
    instructions
    exit 0
fi

read -ra extra <<<"${BASELINE:-}"
programs=("$counter" "${extra[@]}")
echo "median of $repeat rounds, every program in turn in each round (each build of" \
    "velmor-oligotally twice when there are several, in order and in reverse, after an untimed run)"
echo "wall seconds (median), peak resident MB (largest); ratio = median / velmor-oligotally's;" \
    "rounds = the median of a build's time over velmor-oligotally's in the same round"
row input k program wall_s peak_MB ratio rounds
for input in $inputs; do
    [ -s "$data/$input" ] || { echo "skipping $input: not at hand"; continue; }
    for k in $ks; do
        slots=$(tableSize "$input" "$k")
        rm -f "$scratch"/*.times
        names=""
        for i in "${!programs[@]}"; do names="$names build$i"; done
        others=""
        for peer in $peers; do others="$others $peer"; done
        for name in $floors; do others="$others $name"; done
        names="$names$others"
        # build I [untimed]: one run of build I, timed as buildI unless untimed.
        build() {
            local run=(timed "build$1")
            [ "${2:-}" != untimed ] || run=(untimed)
            "${run[@]}" sh -c "'${programs[$1]}' $k $slots 0 0 0 <'$data/$input'"
        }
        # Every build once untimed first (the update floor takes its word count from it), then
        # in each round the peers and the floors, one more untimed run and the builds in order
        # and in reverse order.
        for i in "${!programs[@]}"; do build "$i" untimed; done
        mers=$(awk -F'\t' '/^Total reads/ { split($2, m, ": "); print m[2] }' \
            "$scratch/untimed.out")
        for round in $(seq "$repeat"); do
            for name in $others; do
                case "$name" in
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
                *) echo "unknown peer or floor: $name" >&2; exit 1 ;;
                esac
            done
            order=$(buildOrder "${#programs[@]}" "$round")
            [ -z "$others" ] || build "${order%%$'\n'*}" untimed
            for i in $order; do build "$i"; done
        done
        distinct=$(awk -F'\t' '/^Total reads/ { split($4, d, ": "); print d[2] }' \
            "$scratch/build0.out")
        read -r ourT _ < <(median build0)
        agree=""
        for name in $names; do
            read -r t m < <(median "$name")
            case "$name" in
            build0) label="velmor-oligotally" ;;
            build*) label="$(buildLabel "${programs[${name#build}]}")" ;;
            kmc) label="kmc -t1" ;;
            jellyfish) label="jellyfish -t 1" ;;
            *) label="floor: $name" ;;
            esac
            row "$([ "$name" = build0 ] && echo "$input" || true)" \
                "$([ "$name" = build0 ] && echo "$k" || true)" "$label" "$t" \
                "$(awk -v kb="$m" 'BEGIN { printf "%.0f", kb / 1024 }')" \
                "$(awk -v a="$t" -v b="$ourT" 'BEGIN { printf "%.2f", a / b }')" \
                "$(case "$name" in build0) ;; build*) roundRatio "$name" build0 ;; esac)"
            case "$name" in
            build0) ;;
            build*)
                cmp -s <(sed 's/seconds: [0-9]*//' "$scratch/$name.out") \
                    <(sed 's/seconds: [0-9]*//' "$scratch/build0.out") &&
                    agree="$agree $label agrees" || agree="$agree $label DIFFERS"
                ;;
            kmc | jellyfish)
                peerDistinct=$(awk '{ s += $2 } END { print s }' "$scratch/$name.out")
                [ "$peerDistinct" = "$distinct" ] && agree="$agree $name agrees" ||
                    agree="$agree $name DIFFERS ($peerDistinct)"
                ;;
            esac
        done
        echo "    words $mers, distinct $distinct${agree:+,$agree}; table $slots slots; load average $(load)"
    done
done
