#!/bin/sh
# Writes the index velmor-readpick reads beside each FASTA or quality file: FILE_idx, one line
# "name start end" per record, where the record runs from a '>' at the start of a line to the byte
# before the next such '>' or to the file's last byte (its line ends included, a final newline or
# none, CR LF or LF), start and end are its first and last byte counted from 1, and the name is
# what follows the '>' up to the first space, tab, carriage return or line end. A file that begins
# with a UTF-8 byte-order mark and then a '>' has its first record start at that '>', byte 4. A
# record without a name gets no line (no bin can ask for it) and is told on standard error with
# its first byte; text before the first '>' belongs to no record.
#   make-index.sh FILE...
# Every argument is a file name, also one that begins with '-' and "-" itself. An index is
# written under a temporary name beside FILE and then moved over FILE_idx. A file that cannot be
# read, one whose FILE_idx is a folder, and one that velmor-readpick cannot copy records of
# (gzip-, bzip2-, xz- or zstd-compressed, UTF-16 text, FASTQ) is told on standard error with what
# to do and gets no index (one it has stays as it is); the others are still indexed and the status
# is then 1. A hang-up, an interrupt, a termination or a broken pipe stops the run and removes its
# temporary index; the status is then 128 plus the signal's number, and nothing is said.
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
# A header's '>' after a UTF-8 byte-order mark is a header too where the mark begins the file.
# (Commands before the traps are set are ended by a signal together with this shell, untold.)
bom="$(printf '\357\273\277')"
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
    # The run stops without a word; bash would tell here of the processes killed.
    exec 2>/dev/null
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
# A shell tells on standard error of a command that a signal ended ("Terminated"), also when the
# script then stops for that signal and says nothing: dash on the standard error it gave the
# command, bash on its own. So a command the script waits for has its standard error in the
# scratch folder, shown when it fails, while the shell's own is /dev/null. The status is the
# command's.
quietly()
{
    "$@" 2>"$work/said" || {
        set -- $?
        cat -- "$work/said" >&3
        return "$1"
    }
} 3>&2 2>/dev/null
# mktemp ignores the signals, so that one sent to the whole process group cannot end it between
# making the folder and telling its name. It is the whole of its command substitution, which
# this shell waits for with its standard error on /dev/null.
{ work="$(trap '' HUP INT TERM && mktemp -d "${TMPDIR:-/tmp}/make-index.XXXXXX" 2>&3 3>&-)"; } \
    3>&2 2>/dev/null && quietly mkfifo "$work/headers" || {
    echo "$me: cannot make a scratch folder" >&2
    [ -n "$work" ] && { rm -rf -- "$work"; } 2>/dev/null
    exit 1
}
trap '{ rm -rf -- "$work"; } 2>/dev/null' EXIT

# What $file is, when it begins with the given bytes (two hex digits each, as od writes them) and
# velmor-readpick cannot copy its records, and what to do, in $foreign; empty for any other file.
judgeHead()
{
    case " $* " in
    " 1f 8b "*) set -- gzip zcat ;;
    " 42 5a 68 3"[1-9]" "*) set -- bzip2 bzcat ;;
    " fd 37 7a 58 5a 00 "*) set -- xz xzcat ;;
    " 28 b5 2f fd "*) set -- zstd zstdcat ;;
    " ff fe "* | " fe ff "*)
        foreign="is UTF-16 text; velmor-readpick reads plain files: convert it (iconv -f UTF-16 -t\
 UTF-8 '$file' > plain.fa) and index that"
        return
        ;;
    " 40 "*)
        foreign="is FASTQ (it starts with '@'); velmor-readpick reads FASTA and quality files:\
 convert it (awk 'NR % 4 == 1 { print \">\" substr(\$0, 2) } NR % 4 == 2' '$file' > reads.fa)\
 and index that"
        return
        ;;
    *)
        foreign=""
        return
        ;;
    esac
    foreign="is $1-compressed; velmor-readpick reads plain files: decompress it ($2 '$file' >\
 plain.fa) and index that"
}

# The records without a name, told once the file is known to be one that gets an index.
told="$work/told"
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
    if ! quietly wc -c <"$path" >"$work/size" || ! read -r size <"$work/size"; then
        echo "$me: cannot index '$file'" >&2
        status=1
        continue
    fi
    # grep -b gives each header line's offset from 0; a record ends just before the next one.
    # grep's status 1 means no header at all, which makes an empty index. The reader opens the
    # pipe before its output, so that a part index it cannot create does not leave grep waiting.
    # It ends with status 3 when the file does not begin with a header, the only files that may be
    # compressed, UTF-16 or FASTQ, so that only these are looked at again.
    before="${!:-}"
    stage=search
    grep -a -b -e '^>' -e "^$bom>" -- "$path" >"$work/headers" &
    searcher=$!
    before=$!
    stage=write
    program="$me" indexed="$file" told="$told" awk -v size="$size" '
        function flush(end)
        {
            if (name != "")
                printf "%s %.0f %.0f\n", name, start, end
            else
                printf "%s: \047%s\047: the record at byte %.0f has no name (a blank or the" \
                    " line\047s end follows its \047>\047); it gets no index line\n",
                    ENVIRON["program"], ENVIRON["indexed"], start >ENVIRON["told"]
        }
        {
            colon = index($0, ":")
            offset = substr($0, 1, colon - 1) + 0
            # The name follows the header sign, or the mark and the sign at the first byte; a
            # mark past the first byte begins no record.
            if (substr($0, colon + 1, 1) == ">")
                lead = 1
            else if (offset == 0)
                lead = 4
            else
                next
            if (headers++ > 0)
                flush(offset)
            else
                first = offset
            name = substr($0, colon + 1 + lead)
            sub(/[ \t\r].*/, "", name)
            start = offset + lead
        }
        END {
            if (headers > 0)
                flush(size + 0)
            if (headers == 0 || first > 0)
                exit 3
        }' <"$work/headers" >"$part" &
    writer=$!
    stage=""
    wait "$writer" 2>/dev/null
    written=$?
    wait "$searcher" 2>/dev/null
    found=$?
    searcher=""
    writer=""
    foreign=""
    if [ "$written" -eq 3 ]; then
        written=0
        quietly od -A n -t x1 -N 6 "$path" >"$work/head"
        read -r head <"$work/head" || head=""
        # shellcheck disable=SC2086
        judgeHead $head
    fi
    moved=false
    if [ -n "$foreign" ]; then
        echo "$me: '$file' $foreign" >&2
    elif [ "$written" -ne 0 ] || [ "$found" -gt 1 ]; then
        echo "$me: cannot index '$file'" >&2
    else
        [ -s "$told" ] && quietly cat -- "$told" >&2
        if quietly mv -f -- "$part" "${path}_idx"; then
            moved=true
        else
            echo "$me: cannot write '$index'" >&2
        fi
    fi
    : >"$told"
    if ! $moved; then
        quietly rm -f -- "$part"
        status=1
    fi
    part=""
done
exit $status
