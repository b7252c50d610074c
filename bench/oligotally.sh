#!/bin/bash
# Times velmor-oligotally against jellyfish and kmc (one thread each) at k = 21 and k = 31, with
# two floors: reading the input in 1 MiB blocks, and one random 10-byte update per word into
# two arrays of the table's size. Prints wall time, peak memory and the ratios.
#   bench/oligotally.sh [build dir]   (environment: REPEAT=3 KMC_REPEAT=2 JF_REPEAT=1 INPUTS=...)
# Inputs are made or reused under bench/data/ (git-ignored): seeded reads of about 100 MB and
# 1 GB, and the real genomes and reads of the Debian packages smalt-examples and
# wtdbg2-examples. Every time is the best of REPEAT runs (KMC_REPEAT for kmc, JF_REPEAT for the
# far slower jellyfish; peers run once on inputs above 500 MB): other work on the machine makes
# single runs noisy.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
counter="$build/tools/oligotally/velmor-oligotally"
gen="$build/bench/oligotally_gen"
floor="$build/bench/oligotally_floor"
data="$root/bench/data"
repeat="${REPEAT:-3}"
kmcRepeat="${KMC_REPEAT:-2}"
jfRepeat="${JF_REPEAT:-1}"
for tool in "$counter" "$gen" "$floor"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (make build)"; exit 1; }
done
"$root/scripts/install-deps.sh" jellyfish kmc smalt-examples wtdbg2-examples
mkdir -p "$data"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/oligotally-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Inputs, made once.
[ -s "$data/reads-100m.fa" ] || "$gen" 1 5000000 100000000 150 3 >"$data/reads-100m.fa"
[ -s "$data/reads-1g.fa" ] || "$gen" 2 50000000 1000000000 150 3 >"$data/reads-1g.fa"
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
inputs="${INPUTS:-reads-100m.fa hs37chrX.fa smalt-contigs.fa ecoli-pacbio.fa reads-1g.fa}"

# best "command..." -> "seconds peakKB" of the fastest of N runs; the command's output is
# left in $scratch/out.
best() {
    local n="$1"
    shift
    local bestTime="" bestMem=""
    for _ in $(seq "$n"); do
        if ! /usr/bin/time -f "%e %M" -o "$scratch/time" "$@" >"$scratch/out" 2>"$scratch/err"; then
            echo "failed: $*" >&2
            tail -3 "$scratch/err" >&2
            exit 1
        fi
        read -r t m <"$scratch/time"
        if [ -z "$bestTime" ] || awk -v a="$t" -v b="$bestTime" 'BEGIN { exit !(a < b) }'; then
            bestTime="$t"
            bestMem="$m"
        fi
    done
    echo "$bestTime $bestMem"
}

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

row() {
    printf "%-18s %3s %-22s %9s %9s %8s\n" "$@"
}

echo "best of $repeat runs (kmc: best of $kmcRepeat, jellyfish: $jfRepeat; peers once above 500 MB)"
echo "wall seconds and peak resident MB; ratio = program's time / velmor-oligotally's"
row input k program wall_s peak_MB ratio
for input in $inputs; do
    [ -s "$data/$input" ] || { echo "skipping $input: not at hand"; continue; }
    size=$(stat -c %s "$data/$input")
    kmcRuns="$kmcRepeat"
    jfRuns="$jfRepeat"
    if [ "$size" -gt 500000000 ]; then
        kmcRuns=1
        jfRuns=1
    fi
    read -r readT readM < <(best "$repeat" sh -c "'$floor' read <'$data/$input'")
    for k in 21 31; do
        slots=$(tableSize "$input" "$k")
        read -r ourT ourM < <(best "$repeat" sh -c "'$counter' $k $slots 0 0 0 <'$data/$input'")
        ours=$(awk -F'\t' '/^Total reads/ { split($2, m, ": "); split($4, d, ": ");
            print m[2], d[2] }' "$scratch/out")
        read -r mers distinct <<<"$ours"
        read -r updT updM < <(best "$repeat" "$floor" update "$slots" "$mers")

        read -r jfT jfM < <(best "$jfRuns" sh -c "jellyfish count -m $k -C -s $slots -t 1 \
            -o '$scratch/jf' '$data/$input' && jellyfish histo -h 65535 '$scratch/jf'")
        jfDistinct=$(awk '{ s += $2 } END { print s }' "$scratch/out")
        rm -f "$scratch/jf"
        mkdir -p "$scratch/kmc"
        read -r kmcT kmcM < <(best "$kmcRuns" sh -c "kmc -k$k -t1 -ci1 -cs65535 -fm -m4 \
            '$data/$input' '$scratch/kmcdb' '$scratch/kmc' >/dev/null && kmc_tools transform \
            '$scratch/kmcdb' histogram '$scratch/kmchist' -cx65535 >/dev/null && \
            cat '$scratch/kmchist'")
        kmcDistinct=$(awk '{ s += $2 } END { print s }' "$scratch/out")
        rm -f "$scratch"/kmcdb.* "$scratch/kmchist"

        ratio() { awk -v a="$1" -v b="$ourT" 'BEGIN { printf "%.2f", a / b }'; }
        mb() { awk -v kb="$1" 'BEGIN { printf "%.0f", kb / 1024 }'; }
        row "$input" "$k" "velmor-oligotally" "$ourT" "$(mb "$ourM")" "1.00"
        row "" "" "kmc -t1" "$kmcT" "$(mb "$kmcM")" "$(ratio "$kmcT")"
        row "" "" "jellyfish -t 1" "$jfT" "$(mb "$jfM")" "$(ratio "$jfT")"
        row "" "" "floor: update" "$updT" "$(mb "$updM")" "$(ratio "$updT")"
        row "" "" "floor: read" "$readT" "$(mb "$readM")" "$(ratio "$readT")"
        agree="agree"
        [ "$distinct" = "$jfDistinct" ] && [ "$distinct" = "$kmcDistinct" ] || agree="DIFFER"
        echo "    words $mers, distinct $distinct (kmc $kmcDistinct, jellyfish $jfDistinct: $agree), table $slots slots"
    done
done
