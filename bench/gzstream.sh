#!/bin/sh
# Line reading through igzstream against std::ifstream and zcat, on an ACE-shaped file.
# Usage: bench/gzstream.sh BUILD_DIR [MEGABYTES]
set -e
build=${1:-build}
megabytes=${2:-50}
prog="$build/bench/gzstream_lines"
[ -x "$prog" ] || { echo "missing $prog (build first)" >&2; exit 1; }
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

run() {
    label=$1; shift
    /usr/bin/time -f "%e s  %M KB  $label" "$@" >/dev/null
}
for round in 1 2 3; do
    echo "-- round $round"
    run "igzstream, gzip file" "$prog" gz "$work/asm.ace.gz"
    run "zcat | wc -l" sh -c "zcat '$work/asm.ace.gz' | wc -l"
    run "igzstream, plain file" "$prog" gz "$work/asm.ace"
    run "std::ifstream, plain file" "$prog" plain "$work/asm.ace"
done
