#!/bin/sh
# Checks scripts/make-index.sh: the index of each FASTA or quality shape is the one
# velmor-readpick's tests and examples use, byte for byte (CR LF lines and a missing final newline
# included), files named like options or "-" are indexed as files, an index path that is a folder
# and a gzip-compressed file are refused, and velmor-readpick copies the records back whole with
# it. Every scratch file lives
# in one folder that is removed.
#   check-make-index.sh <velmor-readpick program>
set -u
program="$1"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
. "$here/report-checks.sh"

# name | the file (a printf format) | its index (a printf format)
while IFS='|' read -r name file index; do
    printf "$file" >"$scratch/in"
    printf "$index" >"$scratch/want"
    if sh "$root/scripts/make-index.sh" "$scratch/in" 2>"$scratch/err"; then
        same "$name" "$scratch/want" "$scratch/in_idx"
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
text before the first record, a record without a name|junk\n>\nAC\n>x y\nGG\n|x 11 18\n
no record|ACGT\n|
an empty file||
the first byte of gzip's mark alone|\037\n>y\nA\n|y 3 7\n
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

# A gzip-compressed file is refused and gets no index, one it already has stays as it is; the other
# files are still indexed, an empty one too.
mkdir "$scratch/gz"
printf '>a\nACGT\n' | gzip -c >"$scratch/gz/reads.fa.gz"
printf '>b\nGG\n' | gzip -c >"$scratch/gz/old.fa.gz"
echo "old 1 1" >"$scratch/gz/old.fa.gz_idx"
cp "$scratch/gz/old.fa.gz_idx" "$scratch/old-index"
printf '>c\nTT\n' >"$scratch/gz/plain.fa"
: >"$scratch/gz/empty.fa"
for input in reads.fa.gz old.fa.gz; do
    echo "make-index.sh: '$input' is gzip-compressed; velmor-readpick reads plain files:" \
        "decompress it (zcat '$input' > plain.fa) and index that"
done >"$scratch/want-err"
(cd "$scratch/gz" &&
    sh "$root/scripts/make-index.sh" reads.fa.gz plain.fa old.fa.gz empty.fa 2>"$scratch/err")
status=$?
[ "$status" -eq 1 ] || bad "gzip files: status $status, not 1"
same "gzip files: standard error" "$scratch/want-err" "$scratch/err"
[ -e "$scratch/gz/reads.fa.gz_idx" ] && bad "gzip files: an index for a gzip file"
same "gzip files: the index a gzip file had" "$scratch/old-index" "$scratch/gz/old.fa.gz_idx"
printf 'c 1 6\n' >"$scratch/want"
same "gzip files: the plain file's index" "$scratch/want" "$scratch/gz/plain.fa_idx"
[ -f "$scratch/gz/empty.fa_idx" ] && [ ! -s "$scratch/gz/empty.fa_idx" ] ||
    bad "gzip files: no empty index for the empty file"

# A copy installed under another name speaks with that name.
cp "$root/scripts/make-index.sh" "$scratch/velmor-make-index.sh"
(cd "$scratch/gz" && sh ../velmor-make-index.sh reads.fa.gz 2>"$scratch/err")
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

[ "$failures" -eq 0 ] || exit 1
echo "check-make-index: all passed"
