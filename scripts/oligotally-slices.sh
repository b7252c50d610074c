#!/bin/sh
# Counts the k-mers of a FASTA file with velmor-oligotally split into slices that run as parallel
# processes, and writes one merged report to standard output.
#   oligotally-slices.sh reads.fa k size slices mincount [processes]
# size is the table size of each slice; processes defaults to the number of cores. The program is
# $VELMOR_OLIGOTALLY, or velmor-oligotally on the PATH. Slice reports are kept in a scratch
# folder under $TMPDIR (or /tmp) until oligotally-merge.sh (installed as
# velmor-oligotally-merge.sh), beside this script, has merged them; it describes the merged
# report.
# A failing slice (a full table, a refused argument, a slice killed) makes the script exit with
# that slice's status after its standard error and a line naming it; nothing goes to standard
# output then. Slices not yet started when one fails are not run. A hang-up, an interrupt, a
# termination or a broken pipe, at any moment until the script ends, stops the slices and the
# merge and removes the scratch folder; the status is then 128 plus the signal's number (what the
# merge wrote before it stays on standard output).
set -u

me="${0##*/}"
usage="usage: $me reads.fa k size slices mincount [processes]"

fail()
{
    echo "$me: $1" >&2
    exit "${2:-1}"
}

# Runs a command with its messages shown only when it fails of itself: the shell tells of a
# command that a signal to the whole process group ended ("Terminated") on its own standard
# error, before the trap ends the run.
quietly()
{
    "$@" 2>/dev/null || "$@"
}

isCount()
{
    case "$1" in
    '' | *[!0-9]*) return 1 ;;
    esac
    [ "$1" -ge 1 ] 2>/dev/null
}

[ $# -ge 5 ] && [ $# -le 6 ] || fail "$usage"
reads="$1"
k="$2"
size="$3"
slices="$4"
mincount="$5"
if [ $# -eq 6 ]; then
    processes="$6"
else
    processes="$(nproc 2>/dev/null || getconf _NPROCESSORS_ONLN 2>/dev/null || echo 1)"
fi
isCount "$slices" && [ "$slices" -le 65535 ] || fail "slices '$slices' is not a number from 1 to 65535"
isCount "$processes" || fail "processes '$processes' is not a number of at least 1"
[ -f "$reads" ] && [ -r "$reads" ] || fail "cannot read '$reads'"

program="${VELMOR_OLIGOTALLY:-velmor-oligotally}"
command -v "$program" >/dev/null 2>&1 || fail "no program '$program' (set VELMOR_OLIGOTALLY)"

here="$(CDPATH='' cd "$(dirname "$0")" && pwd)"
merge="$here/oligotally-merge.sh"
[ -f "$merge" ] || merge="$here/velmor-oligotally-merge.sh"
[ -f "$merge" ] || fail "no oligotally-merge.sh or velmor-oligotally-merge.sh in '$here'"

# A signal leaves a stop mark that keeps further slices from starting, ends the running slices and
# the merge, waits until every process of the run has ended and removes the scratch folder. A
# running slice keeps the process number of its program in N.pid and looks for the stop mark
# after writing it, so that each program is ended either here or by its own slice. A signal that
# comes right after a stage has started, before its process number is kept, finds it in $! all
# the same. Once the run has removed the folder itself, only the status is left to set.
work=""
stage=""
before=""
child=""
reader=""
stopRun()
{
    trap '' HUP INT TERM PIPE
    if [ -n "$work" ]; then
        # Not the special built-in :, whose failed redirection would end the shell, for the folder
        # is gone when the signal comes as the run ends.
        command : 2>/dev/null >"$work/stop"
        if [ -n "$stage" ] && [ "${!:-}" != "$before" ]; then
            case "$stage" in
            reader) reader=$! ;;
            *) child=$! ;;
            esac
        fi
        [ -n "$child" ] && kill "$child" 2>/dev/null
        for pidFile in "$work"/*.pid; do
            pid=""
            { [ -f "$pidFile" ] && read -r pid <"$pidFile"; } 2>/dev/null
            [ -n "$pid" ] && kill "$pid" 2>/dev/null
        done
        # The shell would tell of the process that the signal ended.
        [ -n "$child" ] && wait "$child" 2>/dev/null
        exec 9>&-
        [ -n "$reader" ] && wait "$reader" 2>/dev/null
        rm -rf "$work"
        work=""
    fi
    exit "$1"
}

# Until the scratch folder is known a signal is only noted, and mktemp ignores signals, so that
# the folder it makes is known and removed whenever the signal comes.
caught=""
trap 'caught=129' HUP
trap 'caught=130' INT
trap 'caught=141' PIPE
trap 'caught=143' TERM
work="$(trap '' HUP INT TERM PIPE && mktemp -d "${TMPDIR:-/tmp}/oligotally-slices.XXXXXX")" ||
    work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
trap 'stopRun 129' HUP
trap 'stopRun 130' INT
trap 'stopRun 141' PIPE
trap 'stopRun 143' TERM
[ -z "$caught" ] || stopRun "$caught"
[ -n "$work" ] || fail "cannot make a scratch folder"

# Every process of the run holds the write end of running (opened for reading too, so that the
# opening does not wait for its reader); its reader ends when the last of them has. The reader
# gets its end already open, for it would wait for a writer forever if a signal closed 9 first.
# It ignores the signals, so that one sent to the whole process group leaves it to wait for the
# others.
quietly mkfifo "$work/running" || fail "cannot make a scratch folder"
exec 9<>"$work/running"
exec 8<"$work/running"
before="${!:-}"
stage=reader
(trap '' HUP INT TERM PIPE && exec cat >/dev/null) <&8 8<&- 9>&- &
reader=$!
stage=""
exec 8<&-

# Each slice writes its report, its standard error and its exit status under its number. The
# first failure leaves a mark that keeps the slices after it from starting.
export VELMOR_SLICE_PROGRAM="$program" VELMOR_SLICE_READS="$reads" VELMOR_SLICE_K="$k" \
    VELMOR_SLICE_SIZE="$size" VELMOR_SLICE_COUNT="$slices" VELMOR_SLICE_MIN="$mincount" \
    VELMOR_SLICE_WORK="$work"
slice=0
while [ "$slice" -lt "$slices" ]; do
    echo "$slice"
    slice=$((slice + 1))
done >"$work/slices"
before="${!:-}"
stage=slices
xargs -P "$processes" -n 1 sh -c '
    w="$VELMOR_SLICE_WORK"
    # What this shell itself says of a killed slice is not mixed into the merged messages.
    exec 2>/dev/null
    [ -e "$w/failed" ] || [ -e "$w/stop" ] && exit 0
    "$VELMOR_SLICE_PROGRAM" "$VELMOR_SLICE_K" "$VELMOR_SLICE_SIZE" "$VELMOR_SLICE_COUNT" "$1" \
        "$VELMOR_SLICE_MIN" <"$VELMOR_SLICE_READS" >"$w/$1.out" 2>"$w/$1.err" &
    pid=$!
    echo "$pid" >"$w/$1.pid"
    [ -e "$w/stop" ] && kill "$pid"
    wait "$pid"
    status=$?
    rm -f "$w/$1.pid"
    echo "$status" >"$w/$1.status"
    [ "$status" -eq 0 ] || : >"$w/failed"
    exit 0' sh <"$work/slices" &
child=$!
wait "$child" 2>/dev/null
ran=$?
stage=""
child=""
# Any process a failing run leaves ends before its message.
if [ -e "$work/failed" ] || [ "$ran" -ne 0 ]; then
    exec 9>&-
    wait "$reader" 2>/dev/null
    reader=""
fi

if [ -e "$work/failed" ]; then
    slice=0
    while [ "$slice" -lt "$slices" ]; do
        if [ -f "$work/$slice.status" ]; then
            read -r status <"$work/$slice.status"
            if [ "$status" -ne 0 ]; then
                cat "$work/$slice.err" >&2
                signal=""
                [ "$status" -gt 128 ] && signal=" (signal $((status - 128)))"
                fail "slice $slice of $slices failed with status $status$signal" "$status"
            fi
        fi
        slice=$((slice + 1))
    done
    fail "a slice failed"
fi
[ "$ran" -eq 0 ] || fail "could not run the slices (xargs status $ran)"

# The merge takes the reports from a list, in the scratch folder, so that neither their number
# nor the scratch folder's name (which may hold a newline) is a limit. It holds 9 as well, so that
# a signal waits for any process it has started too (which may still look for the list).
slice=0
while [ "$slice" -lt "$slices" ]; do
    echo "$slice.out"
    slice=$((slice + 1))
done >"$work/reports"
before="${!:-}"
stage=merge
(cd "$work" && exec sh "$merge" -l reports) &
child=$!
wait "$child" 2>/dev/null
status=$?
stage=""
child=""
exec 9>&-
wait "$reader" 2>/dev/null
reader=""
quietly rm -rf "$work"
work=""
exit "$status"
