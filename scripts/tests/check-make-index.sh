#!/bin/sh
# Checks scripts/make-index.sh: the index of each FASTA or quality shape is the one
# velmor-readpick's tests and examples use, byte for byte (CR LF lines, a missing final newline and
# a leading byte-order mark included), each record without a name is told, files named like
# options or "-" are indexed as files, an index path that is a folder and a compressed, UTF-16 or
# FASTQ file are refused, and velmor-readpick copies the records back whole with it. Every scratch
# file lives in one folder that is removed.
#   check-make-index.sh <velmor-readpick program>
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
. "$here/report-checks.sh"

# name | the file (a printf format) | its index (a printf format) | the first bytes of the records
# told for having no name
while IFS='|' read -r name file index told; do
    printf "$file" >"$scratch/in"
    printf "$index" >"$scratch/want"
    for byte in $told; do
        echo "make-index.sh: 'in': the record at byte $byte has no name (a blank or the line's" \
            "end follows its '>'); it gets no index line"
    done >"$scratch/want-err"
    if (cd "$scratch" && sh "$root/scripts/make-index.sh" in 2>"$scratch/err"); then
        same "$name" "$scratch/want" "$scratch/in_idx"
        same "$name: standard error" "$scratch/want-err" "$scratch/err"
    else
        bad "$name: $(cat "$scratch/err")"
    fi
    rm -f "$scratch/in_idx"
done <<'EOF'
records ending without a newline|>r1\nACGT\n>r2 two\nGGCCA\nTT\n>r3\nAAAA|r1 1 9\nr2 10 26\nr3 27 34\n
quality records|>r1\n30 30 30 30\n>r2 two\n20 20 20 20 20 20\n>r3\n10 10 10 10\n|r1 1 16\nr2 17 42\nr3 43 58\n
CR LF lines|>r1\r\nACGT\r\n>r2 two\r\nGG\r\n|r1 1 11\nr2 12 24\n
CR LF lines without a final newline|>a\r\nAC\r\n>b\r\nGT|a 1 8\nb 9 14\n
a name ended by a tab|>r\tdesc\nA\n>s\n|r 1 10\ns 11 13\n
a '>' inside a line|>a\nAC>G\n>b\nT\n|a 1 8\nb 9 13\n
text before the first record, a record without a name|junk\n>\nAC\n>x y\nGG\n|x 11 18\n|6
records without a name, CR LF and a blank|>r1\nAC\n> r2 desc\nGG\n>\r\nT\n>r3\nA|r1 1 7\nr3 26 30\n|8 21
no record|ACGT\n|
an empty file||
a byte-order mark before the first header|\357\273\277>r1 d\nACGT\n>r2\nGG\n|r1 4 14\nr2 15 21\n
a byte-order mark, one record of CR LF lines|\357\273\277>a\r\nAC\r\n|a 4 11\n
a byte-order mark before a header without a name|\357\273\277> d\nAC\n>b\nG\n|b 11 15\n|4
a byte-order mark before text|\357\273\277junk\n>y\nA\n|y 9 13\n
a byte-order mark inside the file, not at a header|>a\nAC\n\357\273\277>b\nGT\n|a 1 15\n
the first byte of gzip's mark alone|\037\n>y\nA\n|y 3 7\n
bzip2's mark without a level digit|BZh\n>y\nA\n|y 5 9\n
an '@' after the first byte| @\n>y\nA\n|y 4 8\n
EOF

# The committed example indexes.
for input in reads.fa reads.qual; do
    cp "$root/examples/readpick/$input" "$scratch/$input"
done
# An index already there is replaced.
echo "old 1 1" >"$scratch/reads.fa_idx"
echo "make-index.sh: cannot read '$scratch/none.fa'" >"$scratch/want-err"
sh "$root/scripts/make-index.sh" "$scratch/reads.fa" "$scratch/none.fa" "$scratch/reads.qual" \
    2>"$scratch/err"
status=$?
[ "$status" -eq 1 ] || bad "a file that cannot be read: status $status, not 1"
same "a file that cannot be read: standard error" "$scratch/want-err" "$scratch/err"
for input in reads.fa reads.qual; do
    same "the example $input" "$root/examples/readpick/${input}_idx" "$scratch/${input}_idx"
done
[ -e "$scratch/none.fa_idx" ] && bad "an index for a file that is not there"
left="$(ls "$scratch" | grep '\.part')"
[ -z "$left" ] || bad "temporary indexes left behind: $left"

# Every argument is a file name: names that begin with '-' are no options, "-" is no standard
# input. An index path that is a folder is refused and left as it is; the other files are still
# indexed.
mkdir "$scratch/names" "$scratch/names/taken.fa_idx"
printf '>d\nAC\n' >"$scratch/names/-n.fa"
printf '>e f\nGGT\n>g\nA\n' >"$scratch/names/-"
printf '>h\nT\n' >"$scratch/names/--"
printf '>i\nC\n' >"$scratch/names/taken.fa"
echo "make-index.sh: cannot write 'taken.fa_idx': it is a directory" >"$scratch/want-err"
(cd "$scratch/names" &&
    printf '>stdin\nAAAA\n' | sh "$root/scripts/make-index.sh" -n.fa taken.fa - -- 2>"$scratch/err")
status=$?
[ "$status" -eq 1 ] || bad "names that begin with '-': status $status, not 1"
same "names that begin with '-': standard error" "$scratch/want-err" "$scratch/err"
while IFS='|' read -r name index; do
    printf "$index" >"$scratch/want"
    same "the index of '$name'" "$scratch/want" "$scratch/names/${name}_idx"
done <<'EOF'
-n.fa|d 1 6\n
-|e 1 9\ng 10 14\n
--|h 1 5\n
EOF
left="$(ls -A "$scratch/names/taken.fa_idx")$(ls "$scratch/names" | grep '\.part')"
[ -z "$left" ] || bad "an index path that is a folder: left $left"

# A file that velmor-readpick cannot copy records of is refused and gets no index, one it already
# has stays as it is; the other files are still indexed, an empty one too. Only the first bytes are
# judged; no record of a refused file is told, although some of their lines look like headers.
mkdir "$scratch/foreign"
(
    cd "$scratch/foreign" || exit 1
    printf '>a\nACGT\n' | gzip -c >reads.fa.gz
    printf '>b\nGG\n' | gzip -c >old.fa.gz
    printf 'BZh91AY&SY\001\n> x\n>y\n' >reads.fa.bz2
    printf '\3757zXZ\000\000\004\n> x\n>y\n' >reads.fa.xz
    printf '\050\265\057\375\044\n> x\n>y\n' >reads.fa.zst
    printf '\377\376>\000a\000\n\000A\000\n\000' >utf16le.fa
    printf '\376\377\000>\000a\000\n\000A\000\n' >utf16be.fa
    printf '@r1\nACGT\n+\n>>II\n@r2\nGG\n+\n>\n' >reads.fq
    echo "old 1 1" >old.fa.gz_idx
    echo "old 1 1" >reads.fq_idx
    cp old.fa.gz_idx "$scratch/old-index"
    printf '>c\nTT\n' >plain.fa
    : >empty.fa
)
cat >"$scratch/want-err" <<'EOF'
make-index.sh: 'reads.fa.gz' is gzip-compressed; velmor-readpick reads plain files: decompress it (zcat 'reads.fa.gz' > plain.fa) and index that
make-index.sh: 'old.fa.gz' is gzip-compressed; velmor-readpick reads plain files: decompress it (zcat 'old.fa.gz' > plain.fa) and index that
make-index.sh: 'reads.fa.bz2' is bzip2-compressed; velmor-readpick reads plain files: decompress it (bzcat 'reads.fa.bz2' > plain.fa) and index that
make-index.sh: 'reads.fa.xz' is xz-compressed; velmor-readpick reads plain files: decompress it (xzcat 'reads.fa.xz' > plain.fa) and index that
make-index.sh: 'reads.fa.zst' is zstd-compressed; velmor-readpick reads plain files: decompress it (zstdcat 'reads.fa.zst' > plain.fa) and index that
make-index.sh: 'utf16le.fa' is UTF-16 text; velmor-readpick reads plain files: convert it (iconv -f UTF-16 -t UTF-8 'utf16le.fa' > plain.fa) and index that
make-index.sh: 'utf16be.fa' is UTF-16 text; velmor-readpick reads plain files: convert it (iconv -f UTF-16 -t UTF-8 'utf16be.fa' > plain.fa) and index that
make-index.sh: 'reads.fq' is FASTQ (it starts with '@'); velmor-readpick reads FASTA and quality files: convert it (awk 'NR % 4 == 1 { print ">" substr($0, 2) } NR % 4 == 2' 'reads.fq' > reads.fa) and index that
EOF
(cd "$scratch/foreign" && sh "$root/scripts/make-index.sh" reads.fa.gz plain.fa old.fa.gz \
    reads.fa.bz2 reads.fa.xz reads.fa.zst utf16le.fa utf16be.fa empty.fa reads.fq 2>"$scratch/err")
status=$?
[ "$status" -eq 1 ] || bad "refused files: status $status, not 1"
same "refused files: standard error" "$scratch/want-err" "$scratch/err"
for input in reads.fa.gz reads.fa.bz2 reads.fa.xz reads.fa.zst utf16le.fa utf16be.fa; do
    [ -e "$scratch/foreign/${input}_idx" ] && bad "refused files: an index for $input"
done
for input in old.fa.gz reads.fq; do
    same "refused files: the index $input had" "$scratch/old-index" "$scratch/foreign/${input}_idx"
done
printf 'c 1 6\n' >"$scratch/want"
same "refused files: the plain file's index" "$scratch/want" "$scratch/foreign/plain.fa_idx"
[ -f "$scratch/foreign/empty.fa_idx" ] && [ ! -s "$scratch/foreign/empty.fa_idx" ] ||
    bad "refused files: no empty index for the empty file"
left="$(ls "$scratch/foreign" | grep '\.part')"
[ -z "$left" ] || bad "refused files: temporary indexes left behind: $left"

# A copy installed under another name speaks with that name.
cp "$root/scripts/make-index.sh" "$scratch/velmor-make-index.sh"
(cd "$scratch/foreign" && sh ../velmor-make-index.sh reads.fa.gz 2>"$scratch/err")
echo "velmor-make-index.sh: 'reads.fa.gz' is gzip-compressed; velmor-readpick reads plain files:" \
    "decompress it (zcat 'reads.fa.gz' > plain.fa) and index that" >"$scratch/want-err"
same "an installed copy: a message" "$scratch/want-err" "$scratch/err"
sh "$scratch/velmor-make-index.sh" 2>"$scratch/err"
echo "usage: velmor-make-index.sh FILE..." >"$scratch/want-err"
same "an installed copy: the usage" "$scratch/want-err" "$scratch/err"

# velmor-readpick copies the records of a CR LF file without a final newline back whole, the
# newline it adds to the last one aside.
mkdir "$scratch/picked"
printf '>a x\r\nACGT\r\nGG\r\n>b\r\nTTTT\r\n>c\r\nCC' >"$scratch/crlf.fa"
printf 'c\na\n' >"$scratch/bin"
sh "$root/scripts/make-index.sh" "$scratch/crlf.fa" || bad "the CR LF file: make-index.sh failed"
(cd "$scratch" && "$program" -I crlf.fa -o picked/ bin >/dev/null 2>&1) ||
    bad "the CR LF file: velmor-readpick failed"
printf '>a x\r\nACGT\r\nGG\r\n>c\r\nCC\n' >"$scratch/want"
same "the CR LF file: the records copied" "$scratch/want" "$scratch/picked/bin_out.fa"

# velmor-readpick copies the first record of a file that begins with a byte-order mark whole, from
# its '>' on, and the others as ever.
printf '\357\273\277>a x\nACGT\n>b\nGG\n>c\nT\n' >"$scratch/bom.fa"
printf 'c\na\n' >"$scratch/bom"
sh "$root/scripts/make-index.sh" "$scratch/bom.fa" || bad "the marked file: make-index.sh failed"
(cd "$scratch" && "$program" -I bom.fa -o picked/ bom >/dev/null 2>&1) ||
    bad "the marked file: velmor-readpick failed"
printf '>a x\nACGT\n>c\nT\n' >"$scratch/want"
same "the marked file: the records copied" "$scratch/want" "$scratch/picked/bom_out.fa"

[ "$failures" -eq 0 ] || exit 1
echo "check-make-index: all passed"
