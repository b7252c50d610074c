#!/bin/sh
# Writes the index velmor-readpick reads beside each FASTA or quality file: FILE_idx, one line
# "name start end" per record, where the record runs from a '>' at the start of a line to the byte
# before the next such '>' or to the file's last byte (its line ends included, a final newline or
# none, CR LF or LF), start and end are its first and last byte counted from 1, and the name is
# what follows the '>' up to the first space, tab, carriage return or line end. A record without
# a name gets no line (no bin can ask for it); text before the first '>' belongs to no record.
#   make-index.sh FILE...
# Every argument is a file name, also one that begins with '-' and "-" itself. An index is
# written under a temporary name beside FILE and then moved over FILE_idx. A file that cannot be
# read, one that is gzip-compressed (velmor-readpick copies byte ranges of plain files) or one whose
# FILE_idx is a folder is told on standard error and gets no index (one it has stays as it is);
# the others are still indexed and the status is then 1. A hang-up, an interrupt, a termination or
# a broken pipe stops the run and removes its temporary index; the status is then 128 plus the
# signal's number.
set -u
me="${0##*/}"
[ $# -ge 1 ] || {
    echo "usage: $me FILE..." >&2
    exit 1
}
# Byte positions and bytes as bytes, whatever the locale.
export LC_ALL=C
# Indexes are created with 0664 less the file-creation mask, as velmor's programs create files.
umask "$(printf '%03o' $(($(umask) | 2)))"
# grep's matches reach awk through a named pipe in a scratch folder, so that this shell knows both
# processes and a signal stops both. A signal that comes right after one has started, before its
# process number is kept, finds it in $! all the same. They are killed outright: a child shell that
# the signal reaches before it has dropped this script's traps loses it, and would then wait
# forever to open the pipe whose other end is gone.
work=""
part=""
searcher=""
writer=""
stage=""
before=""
stopIndex()
{
    trap '' HUP INT TERM PIPE
    if [ -n "$stage" ] && [ "${!:-}" != "$before" ]; then
        case "$stage" in
        search) searcher=$! ;;
        write) writer=$! ;;
        esac
    fi
    [ -n "$searcher" ] && kill -9 "$searcher" 2>/dev/null
    [ -n "$writer" ] && kill -9 "$writer" 2>/dev/null
    wait
    [ -n "$part" ] && rm -f -- "$part"
    [ -n "$work" ] && rm -rf -- "$work"
    exit "$1"
}
trap 'stopIndex 129' HUP
trap 'stopIndex 130' INT
trap 'stopIndex 141' PIPE
trap 'stopIndex 143' TERM
# mktemp ignores the signals, so that one sent to the whole process group cannot end it between
# making the folder and telling its name.
work="$(trap '' HUP INT TERM && mktemp -d "${TMPDIR:-/tmp}/make-index.XXXXXX")" &&
    mkfifo "$work/headers" || {
    echo "$me: cannot make a scratch folder" >&2
    [ -n "$work" ] && rm -rf -- "$work"
    exit 1
}
trap 'rm -rf -- "$work"' EXIT

status=0
for file in "$@"; do
    if [ ! -f "$file" ] || [ ! -r "$file" ]; then
        echo "$me: cannot read '$file'" >&2
        status=1
        continue
    fi
    index="${file}_idx"
    # A name that begins with '-', or is "-", is then no option and no standard input to grep,
    # mv or rm.
    case "$file" in
    /*) path="$file" ;;
    *) path="./$file" ;;
    esac
    if [ -d "${path}_idx" ]; then
        echo "$me: cannot write '$index': it is a directory" >&2
        status=1
        continue
    fi
    part="${path}_idx.part$$"
    size="$(wc -c <"$path")"
    # grep -b gives each header line's offset from 0; a record ends just before the next one.
    # grep's status 1 means no header at all, which makes an empty index. The reader opens the
    # pipe before its output, so that a part index it cannot create does not leave grep waiting.
    # It ends with status 3 when the file does not begin with a header, the only files that may be
    # gzip-compressed, so that only these are looked at again.
    before="${!:-}"
    stage=search
    grep -a -b -e '^>' -- "$path" >"$work/headers" &
    searcher=$!
    before=$!
    stage=write
    awk -v size="$size" '
        function flush(end)
        {
            if (name != "")
                printf "%s %.0f %.0f\n", name, start, end
        }
        {
            colon = index($0, ":")
            offset = substr($0, 1, colon - 1) + 0
            if (NR > 1)
                flush(offset)
            else
                first = offset
            name = substr($0, colon + 2)
            sub(/[ \t\r].*/, "", name)
            start = offset + 1
        }
        END {
            if (NR > 0)
                flush(size + 0)
            if (NR == 0 || first > 0)
                exit 3
        }' <"$work/headers" >"$part" &
    writer=$!
    stage=""
    wait "$writer"
    written=$?
    wait "$searcher"
    found=$?
    searcher=""
    writer=""
    if [ "$written" -eq 3 ]; then
        written=0
        case "$(od -A n -t x1 -N 2 "$path")" in
        *1f*8b*)
            echo "$me: '$file' is gzip-compressed; velmor-readpick reads plain files: decompress" \
                "it (zcat '$file' > plain.fa) and index that" >&2
            rm -f -- "$part"
            part=""
            status=1
            continue
            ;;
        esac
    fi
    if [ "$written" -ne 0 ] || [ "$found" -gt 1 ]; then
        echo "$me: cannot index '$file'" >&2
        rm -f -- "$part"
        part=""
        status=1
        continue
    fi
    if ! mv -f -- "$part" "${path}_idx"; then
        echo "$me: cannot write '$index'" >&2
        rm -f -- "$part"
        status=1
    fi
    part=""
done
exit $status
