# shellcheck shell=bash disable=SC2034,SC2154
# Sourced by the bench/ace_*.sh scripts: their settings, the seeded assembly they share under
# bench/data/, and the helpers that time runs and sum them up.

# ace_settings [build folder]: root (the checkout), build (made absolute), reps (ACE_BENCH_REPS,
# default 3) and megabytes (ACE_BENCH_MB, default 250).
ace_settings() {
    root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
    build="${1:-build}"
    case "$build" in /*) ;; *) build="$root/$build" ;; esac
    reps="${ACE_BENCH_REPS:-3}"
    megabytes="${ACE_BENCH_MB:-250}"
}

# ace_large_size: ACE_BENCH_SIZE=large picks the 1 GB assembly, for the scripts that offer it.
ace_large_size() {
    if [ "${ACE_BENCH_SIZE:-}" = large ]; then
        megabytes=1000
    fi
}

# ace_require message program...: stops with the message when a program is not built.
ace_require() {
    local message=$1 prog
    shift
    for prog in "$@"; do
        if [ ! -x "$prog" ]; then
            echo "$message" >&2
            exit 1
        fi
    done
}

# ace_make_data [shown name]: data (bench/data), name (ace-<MB>mb), base (its path) and want (the
# settings it was made with); runs the generator $gen when the set is missing or was made with
# other settings. The progress line names the set by the shown name (default: name).
ace_make_data() {
    data="$root/bench/data"
    mkdir -p "$data"
    name="ace-${megabytes}mb"
    base="$data/$name"
    want="$megabytes 1 1"
    if [ "$(cat "$base.made" 2>/dev/null)" != "$want" ]; then
        echo "generating ${1:-$name} (about $megabytes MB, its quality file and a gzip copy)..."
        rm -f "$base".*
        "$gen" "$base" "$megabytes" 1
        echo "$want" >"$base.made"
    fi
}

# ace_key label: the label as a file name in $work.
ace_key() { echo "$1" | tr -c 'A-Za-z0-9' '_'; }

# ace_measure label command: one run of the command by bash in the current folder; appends
# "seconds kilobytes" to the label's runs in $work and keeps its standard output (the last
# run's in <key>.out, every run's in <key>.outs).
ace_measure() {
    local file
    file="$work/$(ace_key "$1")"
    if ! /usr/bin/time -f "%e %M" -o "$file.time" bash -c "$2" >"$file.out" 2>"$file.err"; then
        echo "$1 failed:" >&2
        cat "$file.err" >&2
        exit 1
    fi
    cat "$file.time" >>"$file.runs"
    cat "$file.out" >>"$file.outs"
}

# ace_median: the median of the numbers on standard input.
ace_median() {
    sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# ace_column label n: the median of column n (1 wall time, 2 peak memory) of the label's runs.
ace_column() {
    awk -v c="$2" '{ print $c }' "$work/$(ace_key "$1").runs" | ace_median
}

# ace_ratio a b [format]: a / b (0 where b is not above 0), printed in the format if one is given.
ace_ratio() {
    awk -v a="$1" -v b="$2" -v f="${3:-}" 'BEGIN { r = (b > 0 ? a / b : 0); if (f == "") print r; else printf f, r }'
}

# ace_mb kilobytes [format]: the kilobytes in megabytes.
ace_mb() { ace_ratio "$1" 1024 "${2:-}"; }
