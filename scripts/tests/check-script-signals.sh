#!/bin/sh
# Checks that scripts/oligotally-slices.sh, scripts/oligotally-merge.sh and scripts/make-index.sh,
# stopped by a hang-up, an interrupt, a termination or a broken pipe, or with their output cut
# short by `| head -1`, end with 128 plus the signal's number, leave no process of theirs running
# and leave no scratch folder, report or part index behind. Slow stand-ins for the program, awk
# and grep hold each script where it waits on them. Every scratch file lives in one folder that is
# removed.
#   check-script-signals.sh <velmor-oligotally program>
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
scripts="$(cd "$here/.." && pwd)"
reads="$scripts/../examples/oligotally/reads.fa"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The scripts' own scratch folders go here, so that each case can check they are gone.
mkdir "$scratch/tmp" "$scratch/awk" "$scratch/grep"
export TMPDIR="$scratch/tmp"
failures=0
. "$here/report-checks.sh"

# Every process a case starts carries this mark in its environment, so that the processes left
# running are found whoever their parent now is.
mark="velmor-signal-$$"
marked()
{
    grep -lzx "VELMOR_SIGNAL_RUN=$mark" /proc/[0-9]*/environ 2>/dev/null |
        sed 's|^/proc/\([0-9]*\)/environ$|\1|'
}
[ -r /proc/self/environ ] || {
    echo "check-script-signals: no /proc to look for processes left running; skipped"
    exit 77
}
# A command started in the background from a script ignores interrupts; env gives it the default
# handling of every signal back.
if env --default-signal true 2>/dev/null; then
    run="env --default-signal"
    signals="HUP INT PIPE TERM"
else
    run="env"
    signals="HUP PIPE TERM"
    echo "check-script-signals: env has no --default-signal; the interrupt is not checked"
fi

# Waits up to 20 seconds until the file has at least the given number of lines.
#   waitLines file count
waitLines()
{
    tries=0
    while [ "$(cat "$1" 2>/dev/null | wc -l)" -lt "$2" ]; do
        tries=$((tries + 1))
        [ "$tries" -le 200 ] || return 1
        sleep 0.1
    done
}

# What a stopped or cut-short run left: scratch folders, processes (which are then ended), files
# beside the input of make-index.sh other than it and its index.
#   leftBehind name
leftBehind()
{
    left="$(ls -A "$TMPDIR")"
    [ -z "$left" ] || bad "$1: scratch left behind: $left"
    rm -rf "$TMPDIR" && mkdir "$TMPDIR"
    running="$(marked)"
    if [ -n "$running" ]; then
        bad "$1: processes left running: $(echo $running)"
        # shellcheck disable=SC2086
        kill -9 $running 2>/dev/null
    fi
    extra="$(cd "$scratch/input" && find . ! -name . ! -name reads.fa ! -name reads.fa_idx)"
    [ -z "$extra" ] || bad "$1: files left beside the input: $extra"
    freshInput
}

# The input of make-index.sh, beside an index it has written before.
freshInput()
{
    rm -rf "$scratch/input"
    mkdir "$scratch/input"
    printf '>a\nACGT\n>b\nTTGA\n' >"$scratch/input/reads.fa"
    echo "old 1 1" >"$scratch/input/reads.fa_idx"
}

# Starts a command in the background, waits until the stand-ins have started the given number of
# times, sends the signal and checks that the command ends with 128 plus its number.
#   stopped name signal count command...
stopped()
{
    name="$1"
    signal="$2"
    count="$3"
    shift 3
    : >"$scratch/started"
    VELMOR_SIGNAL_RUN="$mark" $run "$@" >"$scratch/out" 2>"$scratch/err" &
    pid=$!
    if ! waitLines "$scratch/started" "$count"; then
        bad "$name: the stand-ins did not start: $(cat "$scratch/err")"
        kill -9 "$pid"
    fi
    kill -s "$signal" "$pid"
    tries=0
    while kill -0 "$pid" 2>/dev/null && [ "$tries" -lt 100 ]; do
        tries=$((tries + 1))
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        bad "$name: still running 10 s after the signal"
        kill -9 "$pid"
    fi
    wait "$pid"
    status=$?
    case "$signal" in
    HUP) want=129 ;;
    INT) want=130 ;;
    PIPE) want=141 ;;
    TERM) want=143 ;;
    esac
    [ "$status" -eq "$want" ] || bad "$name: status $status, not $want"
    [ -s "$scratch/out" ] && bad "$name: standard output: $(head -c 200 "$scratch/out")"
}

# A stand-in that tells it has started and then waits; its own name decides what it stands for.
cat >"$scratch/slow" <<EOF
#!/bin/sh
echo "\$\$" >>"$scratch/started"
exec sleep 60
EOF
chmod +x "$scratch/slow"
ln -s "$scratch/slow" "$scratch/awk/awk"
ln -s "$scratch/slow" "$scratch/grep/grep"

"$program" 11 1009 3 0 3 <"$reads" >"$scratch/r0" 2>/dev/null
"$program" 11 1009 3 1 3 <"$reads" >"$scratch/r1" 2>/dev/null
"$program" 11 1009 3 2 3 <"$reads" >"$scratch/r2" 2>/dev/null
freshInput
cp "$scratch/input/reads.fa_idx" "$scratch/old-index"

for signal in $signals; do
    # Six slices over two processes: two are running, and none starts after the signal.
    stopped "slices, $signal while the slices run" "$signal" 2 env VELMOR_OLIGOTALLY="$scratch/slow" \
        sh "$scripts/oligotally-slices.sh" "$reads" 11 1009 6 3 2
    [ "$(wc -l <"$scratch/started")" -eq 2 ] ||
        bad "slices, $signal: slices started after the signal: $(cat "$scratch/started")"
    leftBehind "slices, $signal while the slices run"

    stopped "merge, $signal" "$signal" 1 env PATH="$scratch/awk:$PATH" \
        sh "$scripts/oligotally-merge.sh" "$scratch/r0" "$scratch/r1" "$scratch/r2"
    leftBehind "merge, $signal"

    stopped "make-index, $signal" "$signal" 1 env PATH="$scratch/grep:$PATH" \
        sh "$scripts/make-index.sh" "$scratch/input/reads.fa"
    same "make-index, $signal: the index already there" "$scratch/old-index" \
        "$scratch/input/reads.fa_idx"
    leftBehind "make-index, $signal"
done

# The slices have run and the merge is under way.
stopped "slices, TERM while the merge runs" TERM 1 env PATH="$scratch/awk:$PATH" \
    VELMOR_OLIGOTALLY="$program" sh "$scripts/oligotally-slices.sh" "$reads" 11 1009 3 3 2
leftBehind "slices, TERM while the merge runs"

# Output cut short: the merge dies of the broken pipe, on its own or under the slices script,
# and what was made goes with it. The reads give a word list far longer than a pipe holds.
awk 'BEGIN {
    srand(7)
    print ">r"
    for (i = 0; i < 3000; ++i)
    {
        line = ""
        for (j = 0; j < 60; ++j)
            line = line substr("ACGT", int(rand() * 4) + 1, 1)
        print line
    }
}' >"$scratch/many.fa"
"$program" 11 400009 0 0 1 <"$scratch/many.fa" 2>/dev/null | sed -n 2p | maskSeconds >"$scratch/want"
VELMOR_SIGNAL_RUN="$mark" VELMOR_OLIGOTALLY="$program" sh "$scripts/oligotally-slices.sh" \
    "$scratch/many.fa" 11 400009 5 1 2 2>"$scratch/err" | head -n 1 | maskSeconds >"$scratch/got"
same "slices | head -1: the first line" "$scratch/want" "$scratch/got"
leftBehind "slices | head -1"
for slice in 0 1 2 3 4; do
    "$program" 11 400009 5 "$slice" 1 <"$scratch/many.fa" >"$scratch/m$slice" 2>/dev/null
done
VELMOR_SIGNAL_RUN="$mark" sh "$scripts/oligotally-merge.sh" "$scratch/m0" "$scratch/m1" \
    "$scratch/m2" "$scratch/m3" "$scratch/m4" 2>"$scratch/err" | head -n 1 | maskSeconds >"$scratch/got"
same "merge | head -1: the first line" "$scratch/want" "$scratch/got"
leftBehind "merge | head -1"

# Signals at random moments of whole runs of the slices script: in its first milliseconds, as its
# scratch folder appears, while the slices run, as the merge starts, while it writes and as the
# run ends; to the script alone or to its whole process group, as a Ctrl-C from a terminal does.
# Each run ends within 10 s with 128 plus the signal's number, writes at most the start of the
# report and nothing to standard error, and leaves nothing behind; only a signal that comes after
# the run's end finds the whole report and status 0. The moments come from a seed, printed, that
# VELMOR_SIGNAL_SEED sets.
seed="${VELMOR_SIGNAL_SEED:-20240611}"
echo "check-script-signals: random moments from seed $seed"
awk 'BEGIN {
    srand(3)
    print ">r"
    for (i = 0; i < 800; ++i)
    {
        line = ""
        for (j = 0; j < 60; ++j)
            line = line substr("ACGT", int(rand() * 4) + 1, 1)
        print line
    }
}' >"$scratch/some.fa"
VELMOR_OLIGOTALLY="$program" sh "$scripts/oligotally-slices.sh" "$scratch/some.fa" 11 20011 3 1 2 \
    >"$scratch/whole" 2>"$scratch/err" || bad "random moments: the run without a signal failed"
# The processor seconds of such small slices are 0, so the report is always the same.
grep -q "seconds: 0$" "$scratch/whole" || bad "random moments: the report holds processor seconds"
leftBehind "random moments: the run without a signal"

# Whether the run has reached the stage: its scratch folder is there; it holds a slice's process
# number, or the merge's list; its standard output has begun; its scratch folder is gone after
# that.
reached()
{
    case "$1" in
    start) return 0 ;;
    folder) for found in "$TMPDIR"/*; do [ -e "$found" ] && return 0; done ;;
    slices) for found in "$TMPDIR"/*/*.pid; do [ -e "$found" ] && return 0; done ;;
    merge) for found in "$TMPDIR"/*/reports; do [ -e "$found" ] && return 0; done ;;
    writing) [ -s "$scratch/out" ] && return 0 ;;
    end)
        for found in "$TMPDIR"/*; do [ -e "$found" ] && return 1; done
        [ -s "$scratch/out" ] && return 0
        ;;
    esac
    return 1
}

# Whether the process runs (it may be a child not yet waited for, a zombie).
alive()
{
    state=""
    { read -r _ _ state _ <"/proc/$1/stat"; } 2>/dev/null
    [ -n "$state" ] && [ "$state" != Z ]
}

ways=script
command -v setsid >/dev/null 2>&1 && ways="script group"
awk -v seed="$seed" -v ways="$ways" -v signals="$signals" 'BEGIN {
    srand(seed)
    nStages = split("start folder slices merge writing end", stages, " ")
    split("40 2 30 20 10 0", spans, " ")
    nWays = split(ways, way, " ")
    nSignals = split(signals, signal, " ")
    for (run = 0; run < 8 * nStages; ++run)
    {
        s = run % nStages + 1
        printf "%d %s %s %s %.3f\n", run, stages[s], way[int(run / nStages) % nWays + 1],
            signal[int(rand() * nSignals) + 1], int(rand() * spans[s]) / 1000
    }
}' >"$scratch/moments"
while read -r number stage to signal delay; do
    name="random moments, run $number: $signal to the $to ${delay}s after the $stage"
    : >"$scratch/out"
    into="$scratch/out"
    slow=""
    if [ "$stage" = writing ]; then
        # The report goes into a pipe that is read one byte at first and the rest only after a
        # while, so that the signal finds the merge writing.
        rm -f "$scratch/pipe"
        mkfifo "$scratch/pipe"
        { dd bs=1 count=1 2>/dev/null && sleep 0.5 && cat; } <"$scratch/pipe" >"$scratch/out" &
        slow=$!
        into="$scratch/pipe"
    fi
    own=""
    [ "$to" = group ] && own=setsid
    VELMOR_SIGNAL_RUN="$mark" VELMOR_OLIGOTALLY="$program" $own $run sh \
        "$scripts/oligotally-slices.sh" "$scratch/some.fa" 11 20011 3 1 2 >"$into" \
        2>"$scratch/err" &
    pid=$!
    # A spin without forks, so that short stages are not missed; a sleeping clock bounds it.
    sleep 20 &
    clock=$!
    while alive "$pid" && alive "$clock" && ! reached "$stage"; do
        :
    done
    kill "$clock" 2>/dev/null
    [ "$delay" = 0.000 ] || sleep "$delay"
    if [ "$to" = group ]; then
        kill -s "$signal" -- "-$pid" 2>/dev/null
    else
        kill -s "$signal" "$pid" 2>/dev/null
    fi
    tries=0
    while alive "$pid" && [ "$tries" -lt 200 ]; do
        tries=$((tries + 1))
        sleep 0.05
    done
    if alive "$pid"; then
        bad "$name: still running 10 s after the signal"
        kill -9 -- "-$pid" 2>/dev/null
        kill -9 "$pid" 2>/dev/null
    fi
    wait "$pid"
    status=$?
    [ -z "$slow" ] || wait "$slow"
    case "$signal" in
    HUP) want=129 ;;
    INT) want=130 ;;
    PIPE) want=141 ;;
    TERM) want=143 ;;
    esac
    if [ "$status" -eq 0 ]; then
        same "$name: the report of a run that ended first" "$scratch/whole" "$scratch/out"
    elif [ "$status" -eq "$want" ]; then
        head -c "$(wc -c <"$scratch/out")" "$scratch/whole" | cmp -s - "$scratch/out" ||
            bad "$name: standard output is not the start of the report"
    else
        bad "$name: status $status, not $want"
    fi
    [ -s "$scratch/err" ] && bad "$name: standard error: $(head -c 200 "$scratch/err")"
    leftBehind "$name"
done <"$scratch/moments"

[ "$failures" -eq 0 ] || {
    echo "check-script-signals: $failures failed (random moments from seed $seed)" >&2
    exit 1
}
echo "check-script-signals: all passed"
