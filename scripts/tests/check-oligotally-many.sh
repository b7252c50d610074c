#!/bin/sh
# Checks that many slices merge: scripts/oligotally-merge.sh takes 50000 reports from a list, their
# names together beyond the limit of a command's arguments, and scripts/oligotally-slices.sh runs
# and merges a slice count whose report paths, in a deep scratch folder, are beyond that limit
# too. Both give what one process reports of the same input. Every scratch file lives in one
# folder that is removed.
#   check-oligotally-many.sh <velmor-oligotally program>
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$(cd "$here/.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"
export VELMOR_OLIGOTALLY="$program"
failures=0
. "$here/report-checks.sh"
limit="$(getconf ARG_MAX)"

printf '>r\nACGTTGCAAGGCTTAACCGTAGCTAGG\n' >"$scratch/tiny.fa"
"$program" 5 101 0 0 1 <"$scratch/tiny.fa" >"$scratch/one" 2>/dev/null

# 50000 reports: those of the slices that hold words from the program, the others from one empty
# slice's report with the slice number changed. The names are long enough that they would take
# more than the argument limit on a command line (with the pointer to each).
slices=50000
pad=$((limit / slices))
[ "$pad" -le 240 ] || {
    echo "check-oligotally-many: an argument limit of $limit is too large for this check; skipped"
    exit 77
}
mkdir "$scratch/reports"
prefix="$(printf "%${pad}s" "" | tr ' ' x)"
sed '1,2d; /^Nmer abundance bins:$/,$d' "$scratch/one" | cut -f 1 |
    awk -v slices="$slices" '
        BEGIN { code["a"] = 0; code["c"] = 1; code["g"] = 2; code["t"] = 3 }
        {
            value = 0
            for (i = 1; i <= length($1); ++i)
                value = value * 4 + code[substr($1, i, 1)]
            busy[value % slices] = 1
        }
        END {
            for (s = 0; s < slices; ++s)
                print s, (s in busy) ? "busy" : "empty"
        }' >"$scratch/kinds"
empty="$(grep -m 1 ' empty$' "$scratch/kinds" | cut -d ' ' -f 1)"
"$program" 5 101 "$slices" "$empty" 1 <"$scratch/tiny.fa" >"$scratch/template" 2>/dev/null
awk -v folder="$scratch/reports" -v prefix="$prefix" -v template="$scratch/template" '
    BEGIN {
        while ((getline line < template) > 0)
            lines[++n] = line
        sub(/Hash slice: -?[0-9]+/, "Hash slice: %d", lines[1])
    }
    $2 == "empty" {
        name = folder "/" prefix $1 ".txt"
        printf lines[1] "\n", ($1 > 32767 ? $1 - 65536 : $1) > name
        for (i = 2; i <= n; ++i)
            print lines[i] > name
        close(name)
    }
    { print folder "/" prefix $1 ".txt" > (folder "/../list") }' "$scratch/kinds"
grep ' busy$' "$scratch/kinds" | cut -d ' ' -f 1 | while read -r slice; do
    "$program" 5 101 "$slices" "$slice" 1 <"$scratch/tiny.fa" \
        >"$scratch/reports/$prefix$slice.txt" 2>/dev/null
done
bytes="$(awk '{ bytes += length($0) + 1 + 8 } END { printf "%.0f", bytes }' "$scratch/list")"
[ "$bytes" -gt "$limit" ] || bad "the names of the reports take $bytes bytes, within the limit $limit"
sh "$scripts/oligotally-merge.sh" -l "$scratch/list" >"$scratch/merged" 2>"$scratch/err" ||
    bad "merge of $slices reports: $(cat "$scratch/err")"
sameAsOneProcess "merge of $slices reports" "$scratch/one" "$scratch/merged" "$slices" 101

# The slices script in a scratch folder whose name is nearly the longest a path takes: its report
# paths pass the argument limit after some hundreds of slices.
deep="$TMPDIR"
while [ "${#deep}" -lt 3800 ]; do
    deep="$deep/$(printf '%200s' "" | tr ' ' d)"
done
mkdir -p "$deep"
slices=$((limit / (${#deep} + 40) + 20))
[ "$slices" -le 65535 ] || slices=65535
"$program" 11 1009 0 0 2 <"$scripts/../examples/oligotally/reads.fa" >"$scratch/one" 2>/dev/null
TMPDIR="$deep" sh "$scripts/oligotally-slices.sh" "$scripts/../examples/oligotally/reads.fa" 11 \
    1009 "$slices" 2 6 >"$scratch/merged" 2>"$scratch/err" ||
    bad "$slices slices in a deep folder: $(cat "$scratch/err")"
sameAsOneProcess "$slices slices in a deep folder" "$scratch/one" "$scratch/merged" "$slices" 1009
left="$(ls -A "$deep")"
[ -z "$left" ] || bad "scratch files left behind: $left"

[ "$failures" -eq 0 ] || exit 1
echo "check-oligotally-many: all passed"
