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
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reps="${ACE_BENCH_REPS:-3}"
megabytes="${ACE_BENCH_MB:-250}"
if [ "${ACE_BENCH_SIZE:-}" = large ]; then
    megabytes=1000
fi
gen="$build/bench/ace_gen"
reader="$build/bench/ace_read"
if [ ! -x "$gen" ] || [ ! -x "$reader" ]; then
    echo "ace_read.sh: build $build first (bench/ace_gen and bench/ace_read)" >&2
    exit 1
fi
"$root/scripts/install-deps.sh" python3-biopython time gzip

data="$root/bench/data"
mkdir -p "$data"
name="ace-${megabytes}mb"
base="$data/$name"
want="$megabytes 1 1"
if [ "$(cat "$base.made" 2>/dev/null)" != "$want" ]; then
    echo "generating $name (about $megabytes MB, its quality file and a gzip copy)..."
    rm -f "$base".*
    "$gen" "$base" "$megabytes" 1
    echo "$want" >"$base.made"
fi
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

# measure label: one run in bench/data; appends "seconds kilobytes" to the label's record.
measure() {
    local label=$1 file
    file="$work/$(echo "$label" | tr -c 'A-Za-z0-9' '_')"
    if ! (cd "$data" && /usr/bin/time -f "%e %M" -o "$file.time" bash -c "${commands[$label]}" \
        >"$file.out" 2>"$file.err"); then
        echo "$label failed:" >&2
        cat "$file.err" >&2
        exit 1
    fi
    cat "$file.time" >>"$file.runs"
}

# median label column: the median of one column (1 time, 2 memory) of the label's runs.
median() {
    local file
    file="$work/$(echo "$1" | tr -c 'A-Za-z0-9' '_')"
    awk -v c="$2" '{ print $c }' "$file.runs" | sort -g |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

output() {
    cat "$work/$(echo "$1" | tr -c 'A-Za-z0-9' '_').out"
}

for ((round = 1; round <= reps; round++)); do
    echo "round $round of $reps"
    for label in "${tools[@]}"; do
        measure "$label"
    done
done

for label in "velmor AceFile::Read, gzip" "Biopython Ace.read"; do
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
    t=$(median "$label" 1)
    m=$(median "$label" 2)
    kind=${kinds[$label]}
    if [ -z "${first[$kind]:-}" ]; then
        first[$kind]=$t
    fi
    printf '%-30s %9.2f %9.0f %9.2f %8.2f\n' "$label" "$t" "$(awk -v k="$m" 'BEGIN { print k / 1024 }')" \
        "$(awk -v a="$t" -v b="${first[$kind]}" 'BEGIN { print (b > 0 ? a / b : 0) }')" \
        "$(awk -v k="$m" -v s="$ace_bytes" 'BEGIN { print k * 1024 / s }')"
done
velmor=$(median "velmor AceFile::Read" 1)
echo
echo "velmor AceFile::Read: $(awk -v a="$(median "Biopython Ace.read" 1)" -v b="$velmor" \
    'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') times faster than Biopython," \
    "$(awk -v a="$velmor" -v b="$(median "wc -l" 1)" 'BEGIN { printf "%.1f", (b > 0 ? a / b : 0) }') times wc -l," \
    "peak memory $(awk -v k="$(median "velmor AceFile::Read" 2)" -v s="$ace_bytes" \
        'BEGIN { printf "%.2f", k * 1024 / s }') times the file"
