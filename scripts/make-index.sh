#!/bin/sh
# Writes the index velmor-readpick reads beside each FASTA or quality file: FILE_idx, one line
# "name start end" per record, where the record runs from a '>' at the start of a line to the byte
# before the next such '>' or to the file's last byte (its line ends included, a final newline or
# none, CR LF or LF), start and end are its first and last byte counted from 1, and the name is
# what follows the '>' up to the first space, tab, carriage return or line end. A record without
# a name gets no line (no bin can ask for it); text before the first '>' belongs to no record.
#   make-index.sh FILE...
# An index is written under a temporary name and then moved over FILE_idx. A file that cannot be
# read is told on standard error and the others are still indexed; the status is then 1.
set -u
me=make-index.sh
[ $# -ge 1 ] || {
    echo "usage: $me FILE..." >&2
    exit 1
}
# Byte positions and bytes as bytes, whatever the locale.
export LC_ALL=C
# Indexes are created with 0664 less the file-creation mask, as velmor's programs create files.
umask "$(printf '%03o' $(($(umask) | 2)))"
status=0
for file in "$@"; do
    if [ ! -f "$file" ] || [ ! -r "$file" ]; then
        echo "$me: cannot read '$file'" >&2
        status=1
        continue
    fi
    index="${file}_idx"
    part="$index.part$$"
    size="$(wc -c <"$file")"
    # grep -b gives each header line's offset from 0; a record ends just before the next one.
    # grep's status 1 means no header at all, which makes an empty index.
    {
        grep -a -b '^>' "$file"
        echo $? >"$part.grep"
    } | awk -v size="$size" '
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
            name = substr($0, colon + 2)
            sub(/[ \t\r].*/, "", name)
            start = offset + 1
        }
        END {
            if (NR > 0)
                flush(size + 0)
        }' >"$part"
    written=$?
    found="$(cat "$part.grep" 2>/dev/null)"
    rm -f "$part.grep"
    if [ "$written" -ne 0 ] || [ "${found:-2}" -gt 1 ]; then
        echo "$me: cannot index '$file'" >&2
        rm -f "$part"
        status=1
        continue
    fi
    if ! mv -f "$part" "$index"; then
        echo "$me: cannot write '$index'" >&2
        rm -f "$part"
        status=1
    fi
done
exit $status
