#!/bin/sh
# Merges the reports of velmor-oligotally's slices of one input into one report on standard output.
#   oligotally-merge.sh report...
# The reports are those of "velmor-oligotally k size S s mincount < reads" for every slice s from
# 0 to S - 1 of one S and one k, each exactly once, in any order; their sizes may differ. The
# merged report is the one-process report of the same input without its start line:
#   Total reads: R<TAB>mers: M<TAB>slicemers: S<TAB>distinct: D<TAB>seconds: T
#     R and M are those of the whole input (every slice reads all of it, so they agree); S and D
#     are the sums over the slices (so S equals M); T is the sum of the slices' processor seconds.
#   the word lines of slice 0, then of slice 1, ..., each slice's in its own slot order (every
#     word falls in exactly one slice);
#   Nmer abundance bins:
#   count<TAB>slots, the slots of every slice added up: bins 1 and up are those of the
#     one-process run, bin 0 is the sum of the slices' empty slots.
# Nothing is written to standard output when a report is missing, repeated or not a slice report;
# the status is then 1.
set -u

me=oligotally-merge.sh

fail()
{
    echo "$me: $1" >&2
    exit 1
}

[ $# -ge 1 ] || fail "usage: $me report..."

work="$(mktemp -d "${TMPDIR:-/tmp}/oligotally-merge.XXXXXX")" || fail "cannot make a scratch folder"
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# Each report's word length, slices and slice from its start line, its totals, and where its bins
# start; its word lines are those between the totals and that line. $work/N holds the name of
# the report of slice N and the number of its bins line; $work/totals the totals line of each
# slice after its number.
slices=""
for report in "$@"; do
    [ -f "$report" ] && [ -r "$report" ] || fail "cannot read '$report'"
    head="$(sed -n '1{s/^Arguments processed: Oligo len: \(-*[0-9]*\), Hash size: -*[0-9]*, Hash slices: \(-*[0-9]*\), Hash slice: \(-*[0-9]*\)	Min count reported: -*[0-9]*$/start \1 \2 \3/p;n;p;q;}' "$report")"
    case "$head" in
    start*) ;;
    *) fail "'$report' is not a report of velmor-oligotally" ;;
    esac
    # A run that ends on a full table writes only its start line.
    case "$head" in
    *'
Total reads: '*) ;;
    *) fail "'$report' is not a whole report: it has no totals" ;;
    esac
    totals="${head#*
}"
    read -r _ rk rslices rslice <<EOF
$head
EOF
    # The start line shows the 16-bit fields signed: 65535 slices print as -1.
    [ "$rslices" -ge 0 ] || rslices=$((rslices + 65536))
    [ "$rslice" -ge 0 ] || rslice=$((rslice + 65536))
    line="$(grep -n -m 1 -x 'Nmer abundance bins:' "$report")"
    [ -n "$line" ] || fail "'$report' is not a whole report: it has no abundance bins"
    if [ -z "$slices" ]; then
        k="$rk"
        slices="$rslices"
        [ "$slices" -ge 1 ] || fail "'$report' counts all words, not a slice of them"
        first="$report"
    elif [ "$rk" != "$k" ] || [ "$rslices" != "$slices" ]; then
        fail "'$report' counts $rk-mers in $rslices slices, '$first' $k-mers in $slices slices"
    fi
    [ "$rslice" -lt "$slices" ] || fail "'$report' counts slice $rslice of $slices"
    if [ -e "$work/$rslice" ]; then
        IFS= read -r other <"$work/$rslice"
        fail "'$report' and '$other' both count slice $rslice"
    fi
    printf '%s\n%s\n' "$report" "${line%%:*}" >"$work/$rslice"
    printf '%s\t%s\n' "$rslice" "$totals" >>"$work/totals"
done
slice=0
while [ "$slice" -lt "$slices" ]; do
    [ -e "$work/$slice" ] || fail "the report of slice $slice of $slices is missing"
    slice=$((slice + 1))
done

# awk prints its numbers with %.0f, since its %d may stop at 2^31 - 1.
awk -F '\t' -v me="$me" -v slices="$slices" '
    {
        for (i = 1; i <= 5; ++i)
        {
            split($(i + 1), field, ": ")
            value[$1, i] = field[2] + 0
        }
    }
    END {
        for (s = 0; s < slices; ++s)
        {
            if (value[s, 1] != value[0, 1] || value[s, 2] != value[0, 2])
            {
                printf "%s: the slices read different inputs: %.0f reads and %.0f mers in slice 0, %.0f and %.0f in slice %d\n",
                    me, value[0, 1], value[0, 2], value[s, 1], value[s, 2], s > "/dev/stderr"
                exit 1
            }
            for (i = 3; i <= 5; ++i)
                sum[i] += value[s, i]
        }
        printf "Total reads: %.0f\tmers: %.0f\tslicemers: %.0f\tdistinct: %.0f\tseconds: %.0f\n",
            value[0, 1], value[0, 2], sum[3], sum[4], sum[5]
    }' "$work/totals" >"$work/merged-totals" || exit 1

cat "$work/merged-totals"
slice=0
while [ "$slice" -lt "$slices" ]; do
    { IFS= read -r report && read -r line; } <"$work/$slice"
    tail -n +3 "$report" | head -n "$((line - 3))"
    slice=$((slice + 1))
done
echo "Nmer abundance bins:"
slice=0
while [ "$slice" -lt "$slices" ]; do
    { IFS= read -r report && read -r line; } <"$work/$slice"
    tail -n +"$((line + 1))" "$report"
    slice=$((slice + 1))
done | awk -F '\t' '
    {
        slots[$1 + 0] += $2
        if ($1 + 0 > top)
            top = $1 + 0
    }
    END {
        for (c = 0; c <= top; ++c)
            if (slots[c] > 0)
                printf "%d\t%.0f\n", c, slots[c]
    }'
