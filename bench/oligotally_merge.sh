#!/bin/bash
# Times scripts/oligotally-merge.sh on many slice reports of one small input, handed over as a
# list (-l): the reports of S slices are made once (velmor-oligotally counts the slices that hold
# a word; the empty ones are copies of one empty slice's report with their own slice number), then
# merged REPEAT times, one after the other; the table shows the median wall time and the largest
# peak memory of the merge for each S. Every merge is checked against the one-process report of
# the same input.
#   bench/oligotally_merge.sh [build dir]
#   environment: REPEAT=3, COUNTS="1000 8000 65535" (slice counts, at most 65535)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/median_times.bash"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
counter="$build/tools/oligotally/velmor-oligotally"
merge="$root/scripts/oligotally-merge.sh"
repeat="${REPEAT:-3}"
counts="${COUNTS:-1000 8000 65535}"
[ -x "$counter" ] || { echo "missing $counter: build first (make build)"; exit 1; }
scratch="$(mktemp -d "${TMPDIR:-/tmp}/oligotally-merge.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# Ten reads of 100 bases: most slices hold no word at all, as they would for a small input cut
# into many slices.
awk 'BEGIN { srand(7); for (r = 0; r < 10; ++r) { s = ""
        for (i = 0; i < 100; ++i) s = s substr("ACGT", int(rand() * 4) + 1, 1)
        print ">r" r; print s } }' >"$scratch/reads.fa"
"$counter" 11 1009 0 0 1 <"$scratch/reads.fa" >"$scratch/one.txt" 2>/dev/null
sed -n '2s/seconds: .*//p' "$scratch/one.txt" >"$scratch/one.totals"

echo "merge of S slice reports of $(grep -c '>' "$scratch/reads.fa") reads, median of $repeat run(s)"
printf "%8s %10s %8s\n" slices seconds peak_MB
for slices in $counts; do
    rm -rf "$scratch/reports"
    mkdir "$scratch/reports"
    # The slices that hold a word are counted; the others all print the report of an empty slice,
    # which is written once per slice with its own slice number.
    sed '1,2d; /^Nmer abundance bins:$/,$d' "$scratch/one.txt" | cut -f 1 |
        awk -v slices="$slices" '
            BEGIN { code["a"] = 0; code["c"] = 1; code["g"] = 2; code["t"] = 3 }
            {
                value = 0
                for (i = 1; i <= length($1); ++i)
                    value = value * 4 + code[substr($1, i, 1)]
                busy[value % slices] = 1
            }
            END { for (s = 0; s < slices; ++s) print s, (s in busy) ? "busy" : "empty" }' \
        >"$scratch/kinds"
    empty="$(grep -m 1 ' empty$' "$scratch/kinds" | cut -d ' ' -f 1)"
    if [ -n "$empty" ]; then
        "$counter" 11 1009 "$slices" "$empty" 1 <"$scratch/reads.fa" >"$scratch/template" 2>/dev/null
    fi
    awk -v folder="$scratch/reports" -v template="$scratch/template" '
        $2 == "empty" {
            if (n == 0) {
                while ((getline line < template) > 0)
                    lines[++n] = line
                sub(/Hash slice: -?[0-9]+/, "Hash slice: %d", lines[1])
            }
            name = folder "/" $1 ".txt"
            printf lines[1] "\n", ($1 > 32767 ? $1 - 65536 : $1) > name
            for (i = 2; i <= n; ++i)
                print lines[i] > name
            close(name)
        }
        { print $1 ".txt" > (folder "/../reports.lst") }' "$scratch/kinds"
    grep ' busy$' "$scratch/kinds" | cut -d ' ' -f 1 | while read -r slice; do
        "$counter" 11 1009 "$slices" "$slice" 1 <"$scratch/reads.fa" \
            >"$scratch/reports/$slice.txt" 2>/dev/null
    done
    : >"$scratch/merge.times"
    for _ in $(seq "$repeat"); do
        (cd "$scratch/reports" && /usr/bin/time -f "%e %M" -o "$scratch/time" \
            sh "$merge" -l "$scratch/reports.lst" >"$scratch/merged.txt")
        cat "$scratch/time" >>"$scratch/merge.times"
    done
    sed -n '1s/seconds: .*//p' "$scratch/merged.txt" | cmp -s - "$scratch/one.totals" ||
        { echo "the merge of $slices reports differs from one process's totals" >&2; exit 1; }
    read -r seconds peak < <(median_times "$scratch/merge.times")
    printf "%8d %10s %8.0f\n" "$slices" "$seconds" "$(awk -v kb="$peak" 'BEGIN { print kb / 1024 }')"
done
