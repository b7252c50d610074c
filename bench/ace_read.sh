#!/usr/bin/env bash
# Times the ACE reader (AceFile::Read over a plain or gzip stream, then BuildReadHash, in
# bench/ace_read) against Biopython's Bio.Sequencing.Ace.read and the floors `wc -l` and
# `zcat | wc -l`, side by side on one generated assembly: every tool runs ACE_BENCH_REPS times
# (default 3), in turn, and the table gives the median wall time, the median peak resident
# memory, each time as a multiple of the velmor reader's on the same file, and the peak memory
# as a multiple of the plain file's size. The readers' counts of contigs, reads and bases must
# agree.
#
#   bench/ace_read.sh [build folder]
#
# ACE_BENCH_SIZE=large takes the 1 GB assembly (Biopython then needs minutes per run); the
# default is about 250 MB; ACE_BENCH_MB=<megabytes> picks any size. The data is made once by
# the seeded bench program ace_gen under bench/data/: ace-<MB>mb.ace, its quality file
# ace-<MB>mb.qual and its gzip copy ace-<MB>mb.ace.gz, for other benchmarks to reuse.
#
# Further rows: add_tool "label" "command" (run by bash in bench/data, with $ace, $gz and $qual
# set) before the rounds; "ratio" compares with the first row of the same input kind.
# ACE_BASELINE=<build folder> adds the reader of another build (an earlier commit) beside this
# one, plain and gzip; its counts must agree, and the summary gives this build's time over its.
set -euo pipefail
source "$(dirname "$0")/ace_common.sh"

ace_settings "${1:-}"
ace_large_size
gen="$build/bench/ace_gen"
reader="$build/bench/ace_read"
ace_require "ace_read.sh: build $build first (bench/ace_gen and bench/ace_read)" "$gen" "$reader"
"$root/scripts/install-deps.sh" python3-biopython time gzip

ace_make_data
export ace="$name.ace" gz="$name.ace.gz" qual="$name.qual"
export reader

work="$(mktemp -d "${TMPDIR:-/tmp}/velmor-ace-bench-XXXXXX")"
trap 'rm -rf "$work"' EXIT

# The same counts as bench/ace_read prints: contigs, reads, padded consensus and read bases.
biopython='import sys
from Bio.Sequencing import Ace
a = Ace.read(open(sys.argv[1]))
print("contigs=%d reads=%d consensus=%d readbases=%d" % (len(a.contigs),
      sum(len(c.reads) for c in a.contigs), sum(len(c.sequence) for c in a.contigs),
      sum(len(r.rd.sequence) for c in a.contigs for r in c.reads)))'
export biopython

tools=()
declare -A commands kinds
# add_tool label kind command: kind is "plain" or "gzip", the input the row reads.
add_tool() {
    tools+=("$1")
    kinds["$1"]=$2
    commands["$1"]=$3
}
add_tool "velmor AceFile::Read" plain '"$reader" "$ace"'
# The same run with glibc's heap on transparent huge pages: on virtual machines where faulting in
# fresh memory is slow, this shows what of the reader's time is the cost of its memory.
add_tool "velmor, huge-page heap" plain 'GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$reader" "$ace"'
add_tool "Biopython Ace.read" plain '/usr/bin/python3 -c "$biopython" "$ace"'
add_tool "wc -l" plain 'wc -l "$ace"'
add_tool "velmor AceFile::Read, gzip" gzip '"$reader" "$gz"'
add_tool "zcat | wc -l" gzip 'zcat "$gz" | wc -l'
baseline=""
if [ -n "${ACE_BASELINE:-}" ]; then
    baseline="$ACE_BASELINE"
    case "$baseline" in /*) ;; *) baseline="$root/$baseline" ;; esac
    baseline_reader="$baseline/bench/ace_read"
    ace_require "ace_read.sh: build $baseline first (bench/ace_read)" "$baseline_reader"
    export baseline_reader
    add_tool "baseline AceFile::Read" plain '"$baseline_reader" "$ace"'
    add_tool "baseline AceFile::Read, gzip" gzip '"$baseline_reader" "$gz"'
fi

output() {
    cat "$work/$(ace_key "$1").out"
}

for ((round = 1; round <= reps; round++)); do
    echo "round $round of $reps"
    for label in "${tools[@]}"; do
        # Every row runs in bench/data.
        (cd "$data" && ace_measure "$label" "${commands[$label]}")
    done
done

compared=("velmor AceFile::Read, gzip" "Biopython Ace.read")
if [ -n "$baseline" ]; then
    compared+=("baseline AceFile::Read" "baseline AceFile::Read, gzip")
fi
for label in "${compared[@]}"; do
    if [ "$(output "$label")" != "$(output "velmor AceFile::Read")" ]; then
        echo "counts differ: velmor AceFile::Read: $(output "velmor AceFile::Read"); $label: $(output "$label")" >&2
        exit 1
    fi
done

ace_bytes=$(stat -c %s "$data/$ace")
gz_bytes=$(stat -c %s "$data/$gz")
qual_bytes=$(stat -c %s "$data/$qual")
echo
echo "$ace: $ace_bytes bytes ($(output "velmor AceFile::Read")); $gz: $gz_bytes bytes; $qual: $qual_bytes bytes"
echo "median of $reps runs each; ratio = time / the velmor reader's time on the same input;"
echo "memory = peak resident memory / the plain ACE file's size"
printf '%-30s %9s %9s %9s %8s\n' tool "wall s" "peak MB" ratio memory
declare -A first
for label in "${tools[@]}"; do
    t=$(ace_column "$label" 1)
    m=$(ace_column "$label" 2)
    kind=${kinds[$label]}
    if [ -z "${first[$kind]:-}" ]; then
        first[$kind]=$t
    fi
    printf '%-30s %9.2f %9.0f %9.2f %8.2f\n' "$label" "$t" "$(ace_mb "$m")" "$(ace_ratio "$t" "${first[$kind]}")" \
        "$(awk -v k="$m" -v s="$ace_bytes" 'BEGIN { print k * 1024 / s }')"
done
velmor=$(ace_column "velmor AceFile::Read" 1)
echo
echo "velmor AceFile::Read: $(ace_ratio "$(ace_column "Biopython Ace.read" 1)" "$velmor" %.1f) times faster than Biopython," \
    "$(ace_ratio "$velmor" "$(ace_column "wc -l" 1)" %.1f) times wc -l," \
    "peak memory $(awk -v k="$(ace_column "velmor AceFile::Read" 2)" -v s="$ace_bytes" \
        'BEGIN { printf "%.2f", k * 1024 / s }') times the file"
if [ -n "$baseline" ]; then
    echo "this build / baseline ($baseline): plain" \
        "$(ace_ratio "$velmor" "$(ace_column "baseline AceFile::Read" 1)" %.3f)," \
        "gzip $(ace_ratio "$(ace_column "velmor AceFile::Read, gzip" 1)" \
            "$(ace_column "baseline AceFile::Read, gzip" 1)" %.3f)"
fi
