#!/usr/bin/env bash
# Line reading through igzstream against std::ifstream and zcat, on an ACE-shaped file and its
# gzip twin, side by side: every reader runs GZSTREAM_BENCH_REPS times (default 5), all of them in
# turn within each round, so that other work on the machine falls on all alike. The table shows
# the median wall time, the largest peak resident memory, and each median as a multiple of
# igzstream's on the same file.
#
#   bench/gzstream.sh [build folder] [megabytes, default 50]
#
# Rows "interrupted" read with the fault library of the readpick tests preloaded (built with the
# tests), every other read(2) of the file failing with EINTR as under a signal storm; rows
# "through the fault library" read with it preloaded and no read interrupted, which shows what the
# library itself costs. They run when the library is there.
#   GZSTREAM_BASELINE=/path/to/gzstream_lines adds another build of the reader to every round
#     (rows "baseline"); it must count the same lines and bytes.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/bench/median_times.bash"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
megabytes="${2:-50}"
reps="${GZSTREAM_BENCH_REPS:-5}"
baseline="${GZSTREAM_BASELINE:-}"
prog="$build/bench/gzstream_lines"
faults="$build/tools/readpick/libreadpick_faults.so"
[ -x "$prog" ] || { echo "missing $prog (build first)" >&2; exit 1; }
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
    echo "gzstream.sh: GZSTREAM_BASELINE $baseline is not a program" >&2
    exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/velmor-bench-gz-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

python3 - "$work/asm.ace" "$megabytes" <<'PY'
import random, sys
random.seed(7)
limit = int(sys.argv[2]) * 1000000
with open(sys.argv[1], "w") as out:
    out.write("AS 1000 200000\n\n")
    size, n = 0, 0
    while size < limit:
        n += 1
        name = "read%07d.b1" % n
        seq = "".join(random.choice("ACGT*") for _ in range(600))
        block = ("RD %s 600 0 0\n" % name
                 + "\n".join(seq[i:i + 50] for i in range(0, 600, 50))
                 + "\n\nQA 12 580 12 580\nDS CHROMAT_FILE: %s PHD_FILE: %s.phd.1\n\n" % (name, name))
        out.write(block)
        size += len(block)
PY
gzip -k -6 "$work/asm.ace"
ls -l "$work/asm.ace" "$work/asm.ace.gz" | awk '{print $5, $9}'
gz="$work/asm.ace.gz"
plain="$work/asm.ace"

# timed key command...: one run; appends "seconds peakKB" to key's times and keeps its output.
timed() {
    local key=$1
    shift
    if ! /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/$key.out" 2>"$work/err"; then
        echo "$key failed:" >&2
        cat "$work/err" >&2
        exit 1
    fi
    cat "$work/time" >>"$work/$key.times"
}

# The fault library's settings for every other read of a file interrupted, and for none; the file
# follows.
interrupted=(env "LD_PRELOAD=$faults" VELMOR_FAULT_RANGES=0- VELMOR_FAULT_EINTR_PATTERN=ri)
passing=(env "LD_PRELOAD=$faults" VELMOR_FAULT_RANGES=0- VELMOR_FAULT_EINTR_PATTERN=r)

for round in $(seq "$reps"); do
    echo "-- round $round"
    timed gz "$prog" gz "$gz"
    [ -z "$baseline" ] || timed gz-baseline "$baseline" gz "$gz"
    if [ -f "$faults" ]; then
        timed gz-passing "${passing[@]}" "VELMOR_FAULT_FILE=$gz" "$prog" gz "$gz"
        timed gz-interrupted "${interrupted[@]}" "VELMOR_FAULT_FILE=$gz" "$prog" gz "$gz"
    fi
    timed zcat sh -c "zcat '$gz' | wc -l"
    timed plain "$prog" gz "$plain"
    [ -z "$baseline" ] || timed plain-baseline "$baseline" gz "$plain"
    if [ -f "$faults" ]; then
        timed plain-passing "${passing[@]}" "VELMOR_FAULT_FILE=$plain" "$prog" gz "$plain"
        timed plain-interrupted "${interrupted[@]}" "VELMOR_FAULT_FILE=$plain" "$prog" gz "$plain"
    fi
    timed ifstream "$prog" plain "$plain"
done

for key in gz-baseline gz-passing gz-interrupted plain-baseline plain-passing plain-interrupted; do
    if [ -f "$work/$key.times" ] && ! cmp -s "$work/$key.out" "$work/${key%%-*}.out"; then
        echo "gzstream.sh: $key counted other lines than igzstream" >&2
        exit 1
    fi
done

echo "median of $reps runs each, every reader once per round, in turn"
echo "wall seconds (median), peak resident KB (largest); ratio = median / igzstream's on the file"
printf '%-46s %8s %10s %7s\n' reader "wall s" "peak KB" ratio
row() {
    local key=$1 label=$2 base=$3 t m b
    [ -f "$work/$key.times" ] || return 0
    read -r t m < <(median_times "$work/$key.times")
    read -r b _ < <(median_times "$work/$base.times")
    printf '%-46s %8s %10s %7s\n' "$label" "$t" "$m" \
        "$(awk -v a="$t" -v b="$b" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }')"
}
row gz "igzstream, gzip file" gz
row gz-baseline "baseline igzstream, gzip file" gz
row gz-passing "igzstream, gzip file, through fault library" gz
row gz-interrupted "igzstream, gzip file, interrupted" gz
row zcat "zcat | wc -l" gz
row plain "igzstream, plain file" plain
row plain-baseline "baseline igzstream, plain file" plain
row plain-passing "igzstream, plain file, through fault library" plain
row plain-interrupted "igzstream, plain file, interrupted" plain
row ifstream "std::ifstream, plain file" plain
