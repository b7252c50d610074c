#!/usr/bin/env bash
# Times the contig edits on the deepest contig of the generated assembly (bench/ace_edit): tail
# removal against the same removal done with one RemoveRead per tail read (the plain way, which
# erases from every per-read list and rebuilds the maps each time; both results must agree),
# tail removal of a tenth of the contig's reads, a split at one window and a two-window split
# inside the whole assembly. No other tool edits ACE contigs, so the plain removal is the row to
# beat; reading the file is shown for scale. ACE_BENCH_REPS runs (default 3), medians, with the
# peak resident memory of a whole run.
#
#   bench/ace_edit.sh [build folder]
#
# ACE_EDIT_TAIL=<reads> sets the reads in the compared tails (default 200; the plain removal
# takes about 0.15 s per read on the default data). The data is the one bench/ace_read.sh makes
# (ace-<MB>mb.ace under bench/data/, ACE_BENCH_MB, default 250), made here the same way when
# missing.
set -euo pipefail
source "$(dirname "$0")/ace_common.sh"

ace_settings "${1:-}"
tail="${ACE_EDIT_TAIL:-200}"
gen="$build/bench/ace_gen"
edit="$build/bench/ace_edit"
ace_require "ace_edit.sh: build $build first (bench/ace_gen and bench/ace_edit)" "$gen" "$edit"
"$root/scripts/install-deps.sh" time

ace_make_data

work="$(mktemp -d "${TMPDIR:-/tmp}/velmor-ace-edit-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# Each run prints name=value words; one line of them per run goes to runs.
for ((round = 1; round <= reps; round++)); do
    echo "round $round of $reps"
    # In a scratch folder without zvbtest/, so no debug copies are written.
    if ! (cd "$work" && /usr/bin/time -f "peak_kb=%M" -o "$work/time" "$edit" "$base.ace" "$tail" \
        >"$work/out" 2>"$work/err"); then
        echo "ace_edit failed:" >&2
        cat "$work/out" "$work/err" >&2
        exit 1
    fi
    echo "$(tr '\n' ' ' <"$work/out") $(cat "$work/time")" >>"$work/runs"
done

# value key: the median of the key's values over the runs.
value() {
    tr ' ' '\n' <"$work/runs" | sed -n "s/^$1=//p" | ace_median
}

echo
echo "$name.ace: deepest contig $(value deep_reads) reads, $(value deep_length) columns;" \
    "median of $reps runs; peak memory of a whole run $(ace_mb "$(value peak_kb)" %.0f) MB"
printf '%-58s %9s %9s\n' operation "wall s" ratio
row() {
    printf '%-58s %9.3f %9s\n' "$1" "$2" "$3"
}
bulk=$(value tails)
plain=$(value tails_plain)
row "read the file (AceFile::Read, BuildReadHash)" "$(value read)" ""
row "RemoveTails, $(value tails_removed) reads" "$bulk" 1.00
row "the same, one RemoveRead per read" "$plain" \
    "$(ace_ratio "$plain" "$bulk" %.0f)"
row "RemoveTails, $(value bigtails_removed) reads" "$(value bigtails)" ""
row "SplitContig, 1000-column window in the middle" "$(value split)" ""
row "MultiSplitContig, two windows, whole assembly" "$(value multisplit)" ""
echo "reads after the split: left, middle, right piece $(value split_reads)"
if [ "$(value tails_same)" != 1 ]; then
    echo "the two tail removals differ" >&2
    exit 1
fi
