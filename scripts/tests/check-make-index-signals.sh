#!/bin/sh
# Checks that scripts/make-index.sh, interrupted or terminated at a random moment while it indexes
# many files, always ends within a few seconds with 128 plus the signal's number, whether the
# signal goes to the script alone (kill PID) or to its whole process group (as a Ctrl-C from a
# terminal does), and leaves no scratch folder, part index, message or process of its own behind;
# an index it completed before the signal is whole. The moments come from a seed, printed, that
# VELMOR_SIGNAL_SEED sets. Every scratch file lives in one folder that is removed.
#   check-make-index-signals.sh
set -u
here="$(cd "$(dirname "$0")" && pwd)"
script="$(cd "$here/.." && pwd)/make-index.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The script's own scratch folders go here, so that each run can check they are gone.
mkdir "$scratch/tmp" "$scratch/files"
export TMPDIR="$scratch/tmp"
failures=0
. "$here/report-checks.sh"
seed="${VELMOR_SIGNAL_SEED:-20240611}"
runs=100

# Each run gets a process group of its own, so that a signal to the group reaches the script and
# every process it started and nothing else. A command started in the background from a script
# ignores interrupts; env gives it the default handling of every signal back, and the run is
# signalled only after that. Every process of a run carries a mark in its environment, so that the
# processes left running are found whoever their parent now is.
[ -r /proc/self/environ ] && command -v setsid >/dev/null 2>&1 &&
    env --default-signal true 2>/dev/null || {
    echo "check-make-index-signals: needs /proc, setsid and env --default-signal; skipped"
    exit 77
}
mark="velmor-make-index-signal-$$"
marked()
{
    grep -lzx "VELMOR_SIGNAL_RUN=$mark" /proc/[0-9]*/environ 2>/dev/null |
        sed 's|^/proc/\([0-9]*\)/environ$|\1|'
}

# Enough files that the script is still at work when the last moment comes, each with the same
# index.
file=0
while [ "$file" -lt 300 ]; do
    printf '>r1 a\nACGT\n>r2\nGG\n' >"$scratch/files/f$file.fa"
    file=$((file + 1))
done
want1="r1 1 11"
want2="r2 12 18"

# The moments, 0 to 299 ms after the start, and the four ways of signalling in turn.
awk -v seed="$seed" -v runs="$runs" 'BEGIN {
    srand(seed)
    for (run = 0; run < runs; ++run)
        printf "%d %s %s %.3f\n", run, (run % 2 ? "TERM" : "INT"),
            (run % 4 < 2 ? "script" : "group"), int(rand() * 300) / 1000
}' >"$scratch/runs"

while read -r run signal to delay; do
    name="run $run, $signal to the $to after ${delay}s"
    # The moment counts from when the interrupt is no longer ignored.
    rm -f "$scratch/started"
    VELMOR_SIGNAL_RUN="$mark" setsid env --default-signal sh -c ': >"$0" && exec sh "$@"' \
        "$scratch/started" "$script" "$scratch/files"/f*.fa >"$scratch/out" 2>"$scratch/err" &
    pid=$!
    while [ ! -e "$scratch/started" ] && kill -0 "$pid" 2>/dev/null; do
        :
    done
    sleep "$delay"
    if [ "$to" = group ]; then
        kill -"$signal" "-$pid"
    else
        kill -s "$signal" "$pid"
    fi
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
        tries=$((tries + 1))
        sleep 0.05
    done
    if kill -0 "$pid" 2>/dev/null; then
        bad "$name: still running 5 s after the signal"
        kill -9 "-$pid" 2>/dev/null
    fi
    wait "$pid"
    status=$?
    case "$signal" in
    INT) want=130 ;;
    TERM) want=143 ;;
    esac
    [ "$status" -eq "$want" ] || bad "$name: status $status, not $want"
    [ -s "$scratch/out" ] && bad "$name: standard output: $(head -c 200 "$scratch/out")"
    # Nothing at all, the shell's own "Terminated" for a command that the signal ended included.
    [ -s "$scratch/err" ] && bad "$name: standard error: $(head -c 200 "$scratch/err")"

    for left in "$TMPDIR"/* "$scratch/files"/*.part*; do
        [ -e "$left" ] && bad "$name: left behind: $left"
    done
    for index in "$scratch/files"/*_idx; do
        [ -e "$index" ] || continue
        { IFS= read -r line1 && IFS= read -r line2 && ! IFS= read -r line3; } <"$index" &&
            [ "$line1" = "$want1" ] && [ "$line2" = "$want2" ] ||
            bad "$name: an incomplete index: $index"
    done
    # A process left in the run's group is looked for by its mark only then.
    if kill -0 "-$pid" 2>/dev/null; then
        running="$(marked)"
        if [ -n "$running" ]; then
            bad "$name: processes left running: $(echo $running)"
            # shellcheck disable=SC2086
            kill -9 $running 2>/dev/null
        fi
    fi
    rm -rf "$TMPDIR"/* "$scratch/files"/*_idx "$scratch/files"/*.part*
done <"$scratch/runs"

[ "$failures" -eq 0 ] || {
    echo "check-make-index-signals: $failures failed (seed $seed)" >&2
    exit 1
}
echo "check-make-index-signals: all $runs runs passed (seed $seed)"
