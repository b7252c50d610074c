#!/bin/bash
# velmor-oligotally's time against its table size, and the evenness of its slices.
# Table sizes: one input of seeded long reads with runs of one base (as long reads carry them) at
# k = 21, counted in tables of about the same size, some just above or below a power of two (or
# 3, 5 or 7 times one) and some away from them; each run is stopped after CLIFF_TIMEOUT seconds.
# Slices: the share of the distinct words that each slice of 2, 3, 4, 5, 8, 9 and 13 slices gets.
#   bench/oligotally_sizes.sh [build dir]
#   environment: REPEAT=1 (runs of each size, in turn; the median is shown), CLIFF_TIMEOUT=60
# The input is made or reused under bench/data/ (git-ignored).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/median_times.bash"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
counter="$build/tools/oligotally/velmor-oligotally"
gen="$build/bench/oligotally_gen"
runs="$build/bench/oligotally_runs"
floor="$build/bench/oligotally_floor"
data="$root/bench/data"
repeat="${REPEAT:-1}"
limit="${CLIFF_TIMEOUT:-60}"
for tool in "$counter" "$gen" "$runs" "$floor"; do
    [ -x "$tool" ] || { echo "missing $tool: build first (make build)"; exit 1; }
done
mkdir -p "$data"
scratch="$(mktemp -d "${TMPDIR:-/tmp}/oligotally-sizes.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# 20 MB of reads of 6000 to 8000 bases from a 5 Mb genome, 12% of the bases drawn anew, and a run
# of 12 to 40 equal bases about every 300 bases.
input="$data/long-runs-20m.fa"
[ -s "$input" ] || "$gen" 11 5000000 20000000 8000 120 | "$runs" 11 300 >"$input"
k=21
distinct=$("$counter" $k "$("$floor" prime 50000000)" 0 0 0 <"$input" 2>/dev/null |
    awk -F'\t' '/^Total reads/ { split($4, d, ": "); print d[2] }')

# label and size of each table; the sizes are primes.
sizes=()
add() {
    sizes+=("$1|$("$floor" prime "$2")")
}
p25=$((1 << 25))
p26=$((1 << 26))
add "2^25 + c" $p25
add "2^25 + c" $((p25 + 1000))
add "2^25 + c" $((p25 + p25 / 100))
add "1.03 x 2^25" $((p25 + p25 * 3 / 100))
add "1.1 x 2^25" $((p25 + p25 / 10))
add "2 x distinct" $((distinct * 2))
add "5 x 2^23 + c" $((5 << 23))
add "1.4 x 2^25" $((p25 + p25 * 4 / 10))
add "3 x 2^24 + c" $((3 << 24))
add "1.6 x 2^25" $((p25 + p25 * 6 / 10))
add "7 x 2^23 + c" $((7 << 23))
add "1.8 x 2^25" $((p25 + p25 * 8 / 10))
add "2^26 - c" $((p26 - 100))
add "0.98 x 2^26" $((p26 - p26 / 50))
add "2^26 + c" $p26

# timed NAME SIZE: one run, "seconds peakKB" appended to $scratch/NAME.times ("stopped" for the
# seconds of a run that reached the time limit).
timed() {
    local status=0
    timeout "$limit" /usr/bin/time -f "%e %M" -o "$scratch/time" \
        "$counter" $k "$2" 0 0 0 <"$input" >"$scratch/out" 2>/dev/null || status=$?
    if [ "$status" -eq 124 ]; then
        echo "stopped 0" >>"$scratch/$1.times"
    elif [ "$status" -ne 0 ]; then
        echo "failed: velmor-oligotally $k $2 0 0 0 (status $status)" >&2
        exit 1
    else
        cat "$scratch/time" >>"$scratch/$1.times"
    fi
}

echo "input: $(basename "$input"), k = $k, $distinct distinct words; median of $repeat run(s)," \
    "stopped after $limit s"
printf "%-14s %-22s %6s %10s %8s\n" size form load seconds peak_MB
for _ in $(seq "$repeat"); do
    for i in "${!sizes[@]}"; do
        timed "size$i" "${sizes[$i]#*|}"
    done
done
for i in "${!sizes[@]}"; do
    label="${sizes[$i]%|*}"
    size="${sizes[$i]#*|}"
    # The form of the size: its distance from the power of two (or three times one) named.
    case "$label" in
    "2^25 + c") form="2^25 + $((size - p25))" ;;
    "3 x 2^24 + c") form="3 x 2^24 + $((size - (3 << 24)))" ;;
    "5 x 2^23 + c") form="5 x 2^23 + $((size - (5 << 23)))" ;;
    "7 x 2^23 + c") form="7 x 2^23 + $((size - (7 << 23)))" ;;
    "2^26 - c") form="2^26 - $((p26 - size))" ;;
    "2^26 + c") form="2^26 + $((size - p26))" ;;
    *) form="$label" ;;
    esac
    if grep -q stopped "$scratch/size$i.times"; then
        seconds="> $limit"
        peak=""
    else
        read -r seconds peak < <(median_times "$scratch/size$i.times")
        peak=$(awk -v kb="$peak" 'BEGIN { printf "%.0f", kb / 1024 }')
    fi
    printf "%-14s %-22s %6s %10s %8s\n" "$size" "$form" \
        "$(awk -v d="$distinct" -v s="$size" 'BEGIN { printf "%.2f", d / s }')" "$seconds" "$peak"
done

# The slices' shares of the distinct words, in a table of as many slots as all of them.
echo
echo "share of the distinct words in each slice, percent (smallest and largest to 0.01)"
slots=$("$floor" prime $((distinct + distinct / 4)))
for slices in 2 4 8 3 5 9 13; do
    for slice in $(seq 0 $((slices - 1))); do
        "$counter" $k "$slots" "$slices" "$slice" 0 <"$input" 2>/dev/null
    done | awk -F'\t' -v all="$distinct" -v slices="$slices" '/^Total reads/ {
            split($4, d, ": "); share = d[2] * 100 / all; list = list sprintf(" %.1f", share)
            if (NR == 2 || share < low) low = share
            if (share > high) high = share }
        END { printf "%3d slices:%s (%.2f to %.2f)\n", slices, list, low, high }'
done
