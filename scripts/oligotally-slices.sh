#!/bin/sh
# Counts the k-mers of a FASTA file with velmor-oligotally split into slices that run as parallel
# processes, and writes one merged report to standard output.
#   oligotally-slices.sh reads.fa k size slices mincount [processes]
# size is the table size of each slice; processes defaults to the number of cores. The program is
# $VELMOR_OLIGOTALLY, or velmor-oligotally on the PATH. Slice reports are kept in a scratch
# folder under $TMPDIR (or /tmp) until oligotally-merge.sh, beside this script, has merged them;
# it describes the merged report.
# A failing slice (a full table, a refused argument, a slice killed) makes the script exit with
# that slice's status after its standard error and a line naming it; nothing goes to standard
# output then. Slices not yet started when one fails are not run. A hang-up, an interrupt, a
# termination or a broken pipe stops the slices and the merge and removes the scratch folder; the
# status is then 128 plus the signal's number.
set -u

me=oligotally-slices.sh
usage="usage: $me reads.fa k size slices mincount [processes]"

fail()
{
    echo "$me: $1" >&2
    exit "${2:-1}"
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
work="$(mktemp -d "${TMPDIR:-/tmp}/oligotally-slices.XXXXXX")" || fail "cannot make a scratch folder"

# A signal leaves a stop mark that keeps further slices from starting, ends the running slices and
# the merge, waits until every process of the run has ended and removes the scratch folder. A
# running slice keeps the process number of its program in N.pid and looks for the stop mark
# after writing it, so that each program is ended either here or by its own slice. A signal that
# comes right after a stage has started, before its process number is kept, finds it in $! all
# the same.
stage=""
before=""
child=""
reader=""
stopRun()
{
    trap '' HUP INT TERM PIPE
    : >"$work/stop" 2>/dev/null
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
    [ -n "$child" ] && wait "$child"
    exec 9>&-
    [ -n "$reader" ] && wait "$reader"
    rm -rf "$work"
    exit "$1"
}
trap 'rm -rf "$work"' EXIT
trap 'stopRun 129' HUP
trap 'stopRun 130' INT
trap 'stopRun 141' PIPE
trap 'stopRun 143' TERM

# Every process of the run holds the write end of running (opened for reading too, so that the
# opening does not wait for its reader); its reader ends when the last of them has.
mkfifo "$work/running" || fail "cannot make a scratch folder"
exec 9<>"$work/running"
before="${!:-}"
stage=reader
cat <"$work/running" >/dev/null 9>&- &
reader=$!
stage=""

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
wait "$child"
ran=$?
stage=""
child=""
exec 9>&-
wait "$reader"
reader=""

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
# nor the scratch folder's name (which may hold a newline) is a limit.
slice=0
while [ "$slice" -lt "$slices" ]; do
    echo "$slice.out"
    slice=$((slice + 1))
done >"$work/reports"
before="${!:-}"
stage=merge
(cd "$work" && exec sh "$here/oligotally-merge.sh" -l reports) &
child=$!
wait "$child"
