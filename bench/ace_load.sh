#!/usr/bin/env bash
# Times the one-call assembly loads, AceFile::Read(name) (reader, read-name index, fixed
# qualities, clips and statistics) and AceFile::ReadAll(base) (reader, index, quality file,
# clips), plain and gzip-compressed, beside the reader alone (Read(stream) and BuildReadHash, the
# load without qualities, clips and statistics), Biopython's Bio.Sequencing.Ace.read on the same
# file and the floors `wc -l` and `zcat | wc -l`. Every tool runs ACE_BENCH_REPS times (default
# 3), in turn; the table gives medians of wall time and peak memory, and each time as a multiple
# of the floor of its input.
#
#   bench/ace_load.sh [build folder]
#
# The assembly is the one bench/ace_read.sh uses: the seeded ace_gen set bench/data/ace-<MB>mb
# of ACE_BENCH_MB megabytes (default 250), made when missing, here with a gzip copy of its
# quality file for the compressed ReadAll. ACE_BASELINE=<build folder> adds the reader and the
# loads of another build (an earlier commit) beside this one's; their outputs must agree, and the
# summary gives this build's times over its.
set -euo pipefail
source "$(dirname "$0")/ace_common.sh"

ace_settings "${1:-}"
gen="$build/bench/ace_gen"
reader="$build/bench/ace_read"
load="$build/bench/ace_load"
ace_require "ace_load.sh: build $build first (bench/ace_gen, bench/ace_read, bench/ace_load)" "$gen" "$reader" "$load"
"$root/scripts/install-deps.sh" python3-biopython time gzip

ace_make_data "$root/bench/data/ace-${megabytes}mb"
asm="$base"
if [ ! -s "$asm.qual.gz" ] || [ "$asm.qual.gz" -ot "$asm.qual" ]; then
    echo "compressing $asm.qual..."
    gzip -6 -c "$asm.qual" >"$asm.qual.gz.part"
    mv "$asm.qual.gz.part" "$asm.qual.gz"
fi
ls -l "$asm.ace" "$asm.ace.gz" "$asm.qual" "$asm.qual.gz" | awk '{ printf "%12d  %s\n", $5, $9 }'

work="$(mktemp -d "${TMPDIR:-/tmp}/velmor-ace-load-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# ReadAll takes a base name: one folder offers the plain files, the other the compressed ones.
mkdir -p "$work/plain" "$work/gz"
ln -s "$asm.ace" "$work/plain/x.ace"
ln -s "$asm.qual" "$work/plain/x.qual"
ln -s "$asm.ace.gz" "$work/gz/x.ace.gz"
ln -s "$asm.qual.gz" "$work/gz/x.qual.gz"

biopython='
import gzip, sys
from Bio.Sequencing import Ace
name = sys.argv[1]
handle = gzip.open(name, "rt") if name.endswith(".gz") else open(name)
record = Ace.read(handle)
print("contigs=%d reads=%d" % (len(record.contigs), sum(len(c.reads) for c in record.contigs)))
'
labels=(
    "wc -l, plain ACE"
    "zcat | wc -l, gzip ACE"
    "wc -l, plain ACE + qual"
    "zcat | wc -l, gzip ACE + qual"
    "Read(stream)+index, plain"
    "Read(stream)+index, gzip"
    "Read(name), plain"
    "Read(name), gzip"
    "ReadAll(base), plain"
    "ReadAll(base), gzip"
    "Biopython Ace.read, plain"
    "Biopython Ace.read, gzip"
    "Read(stream)+index, huge pages"
    "Read(name), huge pages"
)
floors=(0 1 2 3 0 1 0 1 2 3 0 1 0 0)
baseline=""
if [ -n "${ACE_BASELINE:-}" ]; then
    baseline="$ACE_BASELINE"
    case "$baseline" in /*) ;; *) baseline="$root/$baseline" ;; esac
    baseline_reader="$baseline/bench/ace_read"
    baseline_load="$baseline/bench/ace_load"
    ace_require "ace_load.sh: build $baseline first (bench/ace_read, bench/ace_load)" \
        "$baseline_reader" "$baseline_load"
    # Rows 14 to 19 are rows 4 to 9 with the baseline's programs.
    labels+=(
        "baseline Read(stream)+index, plain"
        "baseline Read(stream)+index, gzip"
        "baseline Read(name), plain"
        "baseline Read(name), gzip"
        "baseline ReadAll(base), plain"
        "baseline ReadAll(base), gzip"
    )
    floors+=(0 1 0 1 2 3)
fi
run_tool() {
    case $1 in
    0) wc -l "$asm.ace" ;;
    1) zcat "$asm.ace.gz" | wc -l ;;
    2) cat "$asm.ace" "$asm.qual" | wc -l ;;
    3) zcat "$asm.ace.gz" "$asm.qual.gz" | wc -l ;;
    4) "$reader" "$asm.ace" ;;
    5) "$reader" "$asm.ace.gz" ;;
    6) "$load" read "$asm.ace" ;;
    7) "$load" read "$asm.ace.gz" ;;
    8) "$load" readall "$work/plain/x" ;;
    9) "$load" readall "$work/gz/x" ;;
    10) /usr/bin/python3 -c "$biopython" "$asm.ace" ;;
    11) /usr/bin/python3 -c "$biopython" "$asm.ace.gz" ;;
    # glibc's heap on transparent huge pages: where faulting in fresh memory is slow (virtual
    # machines), the difference to the rows above is the cost of the memory itself.
    12) GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$reader" "$asm.ace" ;;
    13) GLIBC_TUNABLES=glibc.malloc.hugetlb=1 "$load" read "$asm.ace" ;;
    14 | 15 | 16 | 17 | 18 | 19) reader="$baseline_reader" load="$baseline_load" run_tool $(($1 - 10)) ;;
    esac
}
export -f run_tool
export asm reader load biopython work baseline_reader baseline_load

for ((rep = 1; rep <= reps; rep++)); do
    echo "-- round $rep of $reps"
    for ((t = 0; t < ${#labels[@]}; t++)); do
        ace_measure "${labels[$t]}" "run_tool $t"
    done
done

# Medians of time and of peak memory (KB), each over the runs.
declare -a secs mem
for ((t = 0; t < ${#labels[@]}; t++)); do
    secs[$t]=$(ace_column "${labels[$t]}" 1)
    mem[$t]=$(ace_column "${labels[$t]}" 2)
done
echo
printf '%-32s %9s %9s %9s  %s\n' tool seconds "peak MB" "x floor" output
for ((t = 0; t < ${#labels[@]}; t++)); do
    printf '%-32s %9.2f %9.0f %9.2f  %s\n' "${labels[$t]}" "${secs[$t]}" \
        "$(ace_mb "${mem[$t]}")" "$(ace_ratio "${secs[$t]}" "${secs[${floors[$t]}]}")" \
        "$(tr '\n' ' ' <"$work/$(ace_key "${labels[$t]}").out")"
done
ratio() { ace_ratio "${secs[$1]}" "${secs[$2]}" %.2f; }
echo
echo "Read(name) / reader alone: plain $(ratio 6 4), gzip $(ratio 7 5), huge pages $(ratio 13 12)"
echo "Read(name), gzip / zcat | wc -l: $(ratio 7 1); ReadAll(base), gzip / zcat | wc -l: $(ratio 9 3)"
echo "Biopython / Read(name): plain $(ratio 10 6), gzip $(ratio 11 7)"
if [ -n "$baseline" ]; then
    for ((t = 4; t <= 9; t++)); do
        if ! cmp -s "$work/$(ace_key "${labels[$t]}").out" "$work/$(ace_key "${labels[$t + 10]}").out"; then
            echo "outputs differ: ${labels[$t]} and ${labels[$t + 10]}" >&2
            exit 1
        fi
    done
    echo "this build / baseline ($baseline): reader plain $(ratio 4 14), gzip $(ratio 5 15);" \
        "Read(name) plain $(ratio 6 16), gzip $(ratio 7 17); ReadAll(base) plain $(ratio 8 18)," \
        "gzip $(ratio 9 19)"
fi
