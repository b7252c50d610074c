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

# Each report's word length, slices and slice from its start line, and where its bins start; its
# word lines are those between the totals and that line. $work/N.name holds the report of slice N.
slices=""
for report in "$@"; do
    [ -f "$report" ] && [ -r "$report" ] || fail "cannot read '$report'"
    fields="$(sed -n '1{p;q;}' "$report" | sed -n \
        's/^Arguments processed: Oligo len: \(-*[0-9]*\), Hash size: -*[0-9]*, Hash slices: \(-*[0-9]*\), Hash slice: \(-*[0-9]*\)	Min count reported: -*[0-9]*$/\1 \2 \3/p')"
    [ -n "$fields" ] || fail "'$report' is not a report of velmor-oligotally"
    read -r rk rslices rslice <<EOF
$fields
EOF
    # The start line shows the 16-bit fields signed: 65535 slices print as -1.
    [ "$rslices" -ge 0 ] || rslices=$((rslices + 65536))
    [ "$rslice" -ge 0 ] || rslice=$((rslice + 65536))
    line="$(grep -n -m 1 -x 'Nmer abundance bins:' "$report" | cut -d : -f 1)"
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
    [ -e "$work/$rslice.name" ] &&
        fail "'$report' and '$(cat "$work/$rslice.name")' both count slice $rslice"
    printf '%s' "$report" >"$work/$rslice.name"
    echo "$line" >"$work/$rslice.line"
done
slice=0
while [ "$slice" -lt "$slices" ]; do
    [ -e "$work/$slice.name" ] || fail "the report of slice $slice of $slices is missing"
    slice=$((slice + 1))
done

# awk prints its numbers with %.0f, since its %d may stop at 2^31 - 1.
slice=0
while [ "$slice" -lt "$slices" ]; do
    sed -n '2{p;q;}' "$(cat "$work/$slice.name")"
    slice=$((slice + 1))
done | awk -F '\t' -v me="$me" '
    {
        for (i = 1; i <= 5; ++i)
        {
            split($i, field, ": ")
            value[i] = field[2] + 0
        }
        if (NR == 1)
        {
            reads = value[1]
            mers = value[2]
        }
        else if (value[1] != reads || value[2] != mers)
        {
            printf "%s: the slices read different inputs: %.0f reads and %.0f mers in slice 0, %.0f and %.0f in slice %d\n",
                me, reads, mers, value[1], value[2], NR - 1 > "/dev/stderr"
            bad = 1
            exit 1
        }
        slicemers += value[3]
        distinct += value[4]
        seconds += value[5]
    }
    END {
        if (!bad)
            printf "Total reads: %.0f\tmers: %.0f\tslicemers: %.0f\tdistinct: %.0f\tseconds: %.0f\n",
                reads, mers, slicemers, distinct, seconds
    }' >"$work/totals" || exit 1

cat "$work/totals"
slice=0
while [ "$slice" -lt "$slices" ]; do
    line="$(cat "$work/$slice.line")"
    tail -n +3 "$(cat "$work/$slice.name")" | head -n "$((line - 3))"
    slice=$((slice + 1))
done
echo "Nmer abundance bins:"
slice=0
while [ "$slice" -lt "$slices" ]; do
    line="$(cat "$work/$slice.line")"
    tail -n +"$((line + 1))" "$(cat "$work/$slice.name")"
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
