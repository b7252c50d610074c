#!/usr/bin/env bash
# Times the two overlap-file readers, TIOverlapGraph::Read on a trace-id file and
# MixedOverlapGraph::ReadName2TIPlusInverse on a name file, against the floor `wc -l` on the same
# file, side by side: every command runs once per round, in turn; the figures are medians of
# OVERLAP_BENCH_REPS rounds (default 3). Also shown: the shared line reader alone ("lines", the
# floor under both readers), and both readers again with glibc's malloc asking for transparent
# huge pages (GLIBC_TUNABLES=glibc.malloc.hugetlb=1), which shows what first touches of fresh
# memory cost on this machine, and the floor that memory puts under them: as many megabytes of
# fresh memory as each reader keeps, backed by huge pages, touched once ("touch its memory",
# sized from the file: 0.9 times its size for the trace-id reader, 3 times for the name reader).
# Peak memory comes from /usr/bin/time; bytes per edge = peak / edges.
#
#   bench/overlap_files.sh [build folder]      (OVERLAP_BENCH_MB=1000 sets each file's size)
#
# The files are generated under bench/data/ by the seeded bench program overlap_files_gen when
# missing, and read once before timing so that every command finds them in the page cache.
set -euo pipefail

root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
case "$build" in /*) ;; *) build="$root/$build" ;; esac
reps="${OVERLAP_BENCH_REPS:-3}"
megabytes="${OVERLAP_BENCH_MB:-1000}"
gen="$build/bench/overlap_files_gen"
reader="$build/bench/overlap_files_read"
for tool in "$gen" "$reader"; do
    [ -x "$tool" ] || { echo "overlap_files.sh: missing $tool (build $build first)" >&2; exit 1; }
done
"$root/scripts/install-deps.sh" time

data="$root/bench/data"
mkdir -p "$data"
ti="$data/overlap-ti-${megabytes}m.txt"
names="$data/overlap-name-${megabytes}m.txt"
want="$megabytes 1 1"
if [ "$(cat "$data/overlap-${megabytes}m.made" 2>/dev/null)" != "$want" ]; then
    echo "generating two overlap files of about $megabytes MB..."
    "$gen" "$ti" "$names" "$megabytes" 1
    echo "$want" >"$data/overlap-${megabytes}m.made"
fi
cat "$ti" "$names" >/dev/null
scratch="$(mktemp -d "${TMPDIR:-/tmp}/overlap-files-bench.XXXXXX")"
trap 'rm -rf "$scratch"' EXIT

# The commands, by label: label|file|command...
commands=(
    "wc -l|$ti|wc -l $ti"
    "lines|$ti|$reader lines $ti"
    "TIOverlapGraph::Read|$ti|$reader ti $ti"
    "TIOverlapGraph::Read, huge pages|$ti|env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $reader ti $ti"
    "touch its memory|$ti|$reader touch $((megabytes * 9 / 10))"
    "wc -l|$names|wc -l $names"
    "lines|$names|$reader lines $names"
    "ReadName2TIPlusInverse|$names|$reader mixed $names"
    "ReadName2TIPlusInverse, huge pages|$names|env GLIBC_TUNABLES=glibc.malloc.hugetlb=1 $reader mixed $names"
    "touch its memory|$names|$reader touch $((megabytes * 3))"
)

for ((round = 1; round <= reps; round++)); do
    for i in "${!commands[@]}"; do
        IFS='|' read -r label file command <<<"${commands[$i]}"
        # shellcheck disable=SC2086
        if ! /usr/bin/time -f "%e %M" -o "$scratch/time" $command >"$scratch/out" 2>"$scratch/err"; then
            echo "$label failed:" >&2
            cat "$scratch/err" >&2
            exit 1
        fi
        cat "$scratch/time" >>"$scratch/run$i"
        cp "$scratch/out" "$scratch/out$i"
    done
done

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

echo
echo "median of $reps rounds; wall seconds, peak resident MB; ratio = time / wc -l's time on that file"
printf '%-10s %-36s %8s %9s %7s %10s %11s\n' file command "wall s" "peak MB" ratio edges "bytes/edge"
for i in "${!commands[@]}"; do
    IFS='|' read -r label file command <<<"${commands[$i]}"
    t=$(cut -d' ' -f1 "$scratch/run$i" | median)
    kb=$(cut -d' ' -f2 "$scratch/run$i" | median)
    case "$label" in "wc -l") floor=$t ;; esac
    edges=""
    perEdge=""
    if grep -q '^\(ti\|mixed\) edges' "$scratch/out$i"; then
        edges=$(awk '{ print $3 }' "$scratch/out$i")
        perEdge=$(awk -v k="$kb" -v e="$edges" 'BEGIN { printf "%.1f", k * 1024 / e }')
    fi
    case "$file" in "$ti") kind=trace-id ;; *) kind=name ;; esac
    printf '%-10s %-36s %8s %9s %7s %10s %11s\n' "$kind" "$label" "$t" \
        "$(awk -v k="$kb" 'BEGIN { printf "%.0f", k / 1024 }')" \
        "$(awk -v a="$t" -v b="$floor" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')" \
        "$edges" "$perEdge"
done
echo
ls -l "$ti" "$names" | awk '{ printf "%s: %.0f MB\n", $9, $5 / 1000000 }'
for i in "${!commands[@]}"; do
    if grep -q '^mixed edges' "$scratch/out$i"; then
        awk '{ printf "name file: %s edges (forward and inverse), %s names and trace ids\n", $3, $5 }' "$scratch/out$i"
        break
    fi
done
