#!/bin/sh
# Checks scripts/oligotally-slices.sh and scripts/oligotally-merge.sh: a sliced run over parallel
# processes reports what one process reports of the same input (the same totals, the same words
# with the same counts, the same bins from 1 up, bin 0 the slices' empty slots), also from a
# scratch folder whose name holds a newline; the merge adds numbers beyond 32 bits, orders the
# slices, takes its reports from a list or by any name, and refuses incomplete sets and reports
# that were cut short or edited; a failing slice fails the run with that slice's message; under
# their installed names they find each other and name themselves so. Every scratch file lives in
# one folder that is removed.
#   check-oligotally-slices.sh <velmor-oligotally program>
set -u
program="$1"
scripts="$(cd "$(dirname "$0")/.." && pwd)"
reads="$scripts/../examples/oligotally/reads.fa"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# The scripts' own scratch folders go here, so that the end can check they are all gone.
mkdir "$scratch/tmp"
export TMPDIR="$scratch/tmp"
export VELMOR_OLIGOTALLY="$program"
failures=0

. "$(dirname "$0")/report-checks.sh"

# A sliced run against the one-process run of the same input, by the script slicesScript names.
slicesScript="$scripts/oligotally-slices.sh"
#   against name reads k size slices mincount [processes]
against()
{
    name="$1"
    input="$2"
    k="$3"
    size="$4"
    slices="$5"
    mincount="$6"
    shift 6
    "$program" "$k" "$size" 0 0 "$mincount" <"$input" >"$scratch/one" 2>/dev/null ||
        bad "$name: the one-process run failed"
    sh "$slicesScript" "$input" "$k" "$size" "$slices" "$mincount" "$@" \
        >"$scratch/merged" 2>"$scratch/err"
    status=$?
    [ "$status" -eq 0 ] || bad "$name: status $status"
    [ -s "$scratch/err" ] && bad "$name: standard error: $(cat "$scratch/err")"
    sameAsOneProcess "$name" "$scratch/one" "$scratch/merged" "$slices" "$size"
}

# Runs a command and compares its status, standard output and standard error with the given
# ones.
#   expect name status out-file err-file command...
expect()
{
    name="$1"
    want="$2"
    wantOut="$3"
    wantErr="$4"
    shift 4
    "$@" >"$scratch/out" 2>"$scratch/err"
    status=$?
    [ "$status" -eq "$want" ] || bad "$name: status $status, not $want"
    same "$name: standard output" "$wantOut" "$scratch/out"
    same "$name: standard error" "$wantErr" "$scratch/err"
}

: >"$scratch/nothing"
: >"$scratch/empty.fa"
# Short words in a few reads give counts in the hundreds, and many words over few slots.
awk 'BEGIN { for (r = 0; r < 5; ++r) { print ">r" r; for (i = 0; i < 40; ++i) print "ACGTTGCAAGGCTTAACCGTAGCTAGGATCCA" } }' \
    >"$scratch/repeats.fa"

against "one slice" "$reads" 11 1009 1 3 1
against "four slices over two processes" "$reads" 11 1009 4 3 2
against "five slices, every word listed" "$reads" 11 1009 5 1 3
against "thirteen slices (other probe steps)" "$reads" 11 1009 13 2
against "seven slices, no word list" "$reads" 11 1009 7 0 4
against "more processes than slices" "$reads" 21 1009 3 1 8
against "high counts" "$scratch/repeats.fa" 5 101 3 1 3
against "input without words" "$scratch/empty.fa" 11 101 3 1
# A word met more often than a count holds, listed with the greatest least count (which the start
# lines show as -1).
awk 'BEGIN { print ">a"; for (i = 0; i < 700; ++i) print sprintf("%100s", "") }' | tr ' ' A \
    >"$scratch/saturated.fa"
against "a saturated count, least count 65535" "$scratch/saturated.fa" 5 101 3 65535
# A scratch folder whose name holds a newline.
folder="$TMPDIR"
TMPDIR="$folder/new
line"
mkdir "$TMPDIR"
against "a scratch folder whose name holds a newline" "$reads" 11 1009 4 3 2
left="$(ls -A "$TMPDIR")"
[ -z "$left" ] && rmdir "$TMPDIR" || bad "scratch files left behind: $left"
TMPDIR="$folder"

# The merge by hand: numbers beyond 2^31 and mers beyond 2^32 (slicemers, 32 bits, wrap: they add
# up to the mers modulo 2^32), slices given in any order, each slice's words in its own order,
# bins that only some slices have.
cat >"$scratch/s1" <<'EOF'
Arguments processed: Oligo len: 5, Hash size: 2000000000, Hash slices: 3, Hash slice: 1	Min count reported: 2
Total reads: 4000000000	mers: 9000000000	slicemers: 1500000009	distinct: 1500000000	seconds: 100
aacta	   9
aagga	   2
Nmer abundance bins:
0	500000000
1	1499999998
2	1
9	1
EOF
cat >"$scratch/s0" <<'EOF'
Arguments processed: Oligo len: 5, Hash size: 2000000000, Hash slices: 3, Hash slice: 0	Min count reported: 2
Total reads: 4000000000	mers: 9000000000	slicemers: 3205031695	distinct: 1999999999	seconds: 120
aaaaa	65535
Nmer abundance bins:
0	1
1	1999999998
65535	1
EOF
cat >"$scratch/s2" <<'EOF'
Arguments processed: Oligo len: 5, Hash size: 1000, Hash slices: 3, Hash slice: 2	Min count reported: 2
Total reads: 4000000000	mers: 9000000000	slicemers: 1000	distinct: 1000	seconds: 7
Nmer abundance bins:
1	1000
EOF
cat >"$scratch/merged-by-hand" <<'EOF'
Total reads: 4000000000	mers: 9000000000	slicemers: 4705032704	distinct: 3500000999	seconds: 227
aaaaa	65535
aacta	   9
aagga	   2
Nmer abundance bins:
0	500000001
1	3500000996
2	1
9	1
65535	1
EOF
: >"$scratch/no-err"
expect "merge by hand" 0 "$scratch/merged-by-hand" "$scratch/no-err" \
    sh "$scripts/oligotally-merge.sh" "$scratch/s2" "$scratch/s1" "$scratch/s0"

# 65535 slices print as -1 in the start line.
printf 'Arguments processed: Oligo len: 4, Hash size: 101, Hash slices: -1, Hash slice: -2\tMin count reported: 0\nTotal reads: 1\tmers: 0\tslicemers: 0\tdistinct: 0\tseconds: 0\nNmer abundance bins:\n0\t101\n' \
    >"$scratch/s65534"
echo "oligotally-merge.sh: the report of slice 0 of 65535 is missing" >"$scratch/want-err"
expect "the 16-bit fields of the start line" 1 "$scratch/nothing" "$scratch/want-err" \
    sh "$scripts/oligotally-merge.sh" "$scratch/s65534"

# Sets that do not make one input's report.
"$program" 11 1009 0 0 3 <"$reads" >"$scratch/whole" 2>/dev/null
"$program" 11 1009 3 0 3 <"$reads" >"$scratch/r0" 2>/dev/null
"$program" 11 1009 3 1 3 <"$reads" >"$scratch/r1" 2>/dev/null
"$program" 11 1009 3 2 3 <"$reads" >"$scratch/r2" 2>/dev/null
"$program" 12 1009 3 2 3 <"$reads" >"$scratch/r2k12" 2>/dev/null
"$program" 11 1009 3 2 3 <"$scratch/empty.fa" >"$scratch/r2other" 2>/dev/null
"$program" 11 50 3 2 3 <"$reads" >"$scratch/r2full" 2>/dev/null
sed '$d' "$scratch/r2" >"$scratch/r2cut"
while IFS='|' read -r name message files; do
    echo "oligotally-merge.sh: $message" | sed "s|@|$scratch/|g" >"$scratch/want-err"
    # shellcheck disable=SC2086
    expect "merge refuses $name" 1 "$scratch/nothing" "$scratch/want-err" \
        sh "$scripts/oligotally-merge.sh" $(echo "$files" | sed "s|@|$scratch/|g")
done <<'EOF'
a missing slice|the report of slice 1 of 3 is missing|@r0 @r2
a repeated slice|'@r0' and '@r0' both count slice 0|@r0 @r1 @r0 @r2
another word length|'@r2k12' counts 12-mers in 3 slices, '@r0' 11-mers in 3 slices|@r0 @r1 @r2k12
another input|the slices read different inputs: 13 reads and 1353 mers in slice 0, 1 and 0 in slice 2|@r0 @r1 @r2other
an unsliced report|'@whole' counts all words, not a slice of them|@whole
a full table's report|'@r2full' is not a whole report: it has no totals|@r0 @r1 @r2full
a file that is no report|'@repeats.fa' is not a report of velmor-oligotally|@repeats.fa
a file that is not there|cannot read '@none'|@r0 @none
EOF
# Reports cut short (a full disk) or edited: each breaks one of the sums a whole report keeps
# with its own start line, or holds a line that is no bin or no word line of its slice. Line 3
# of r2 is its first word line, with the count 3 (as line 4); 82 and 83 are its bins 4 and 5.
sed '/^Nmer/,$d' "$scratch/r2" >"$scratch/r2head"
head -c -2 "$scratch/r2" >"$scratch/r2short2"
head -c -3 "$scratch/r2" >"$scratch/r2short3"
sed 3d "$scratch/r2" >"$scratch/r2noword"
sed 3p "$scratch/r2" >"$scratch/r2twice"
sed 's/distinct: 180/distinct: 181/' "$scratch/r2" >"$scratch/r2distinct"
sed 's/^0	829$/0	828/; s/^1	49$/1	50/' "$scratch/r2" >"$scratch/r2moved"
cp "$scratch/r2" "$scratch/r2blank"
echo >>"$scratch/r2blank"
"$program" 11 1009 3 2 0 <"$reads" 2>/dev/null | sed '2a\
aaaaaaaaaaa	   3' >"$scratch/r2nomin"
"$program" 11 1009 3 0 0 <"$reads" >"$scratch/z0" 2>/dev/null
"$program" 11 1009 3 1 0 <"$reads" >"$scratch/z1" 2>/dev/null
sed '3s/   3$/   4/' "$scratch/r2" >"$scratch/r2count"
sed '3s/   3$/   2/' "$scratch/r2" >"$scratch/r2below"
sed "3s/.*/$(grep -m 1 '	   5$' "$scratch/r0")/" "$scratch/r2" >"$scratch/r2foreign"
sed '3s/.*/a line of text/' "$scratch/r2" >"$scratch/r2text"
sed '3s/^a//' "$scratch/r2" >"$scratch/r2short"
sed '3s/   3$/3/' "$scratch/r2" >"$scratch/r2unpadded"
sed '3s/   3$/65539/' "$scratch/r2" >"$scratch/r2huge"
sed '4d; 3p' "$scratch/r2" >"$scratch/r2doubled"
sed '82{h;d}; 83G' "$scratch/r2" >"$scratch/r2swapped"
sed 's/slicemers: 441/slicemers: 442/' "$scratch/r2" >"$scratch/r2slicemers"
sed 's/slicemers: 441/slicemers: 44x/' "$scratch/r2" >"$scratch/r2totals"
sed 's/slicemers: 441/slicemers: 1354/' "$scratch/r2" >"$scratch/r2beyond"
sed 's/mers: 1353/mers: 400/' "$scratch/r2" >"$scratch/r2fewmers"
while IFS='|' read -r name message report with; do
    echo "oligotally-merge.sh: '$scratch/$report' is not a whole report: $message" >"$scratch/want-err"
    expect "merge refuses $name" 1 "$scratch/nothing" "$scratch/want-err" \
        sh "$scripts/oligotally-merge.sh" "$scratch/${with:-r}0" "$scratch/${with:-r}1" "$scratch/$report"
done <<'EOF'
a report cut before its bins|it has no abundance bins|r2head
a report cut inside its bins|its bins hold 991 slots, not its table size 1009|r2cut
a report short of its last 2 bytes|its bins hold 992 slots, not its table size 1009|r2short2
a report short of its last 3 bytes|its line 83 is not a bin (a count, a tab and a number of slots)|r2short3
a report short of one word line|it has 73 word lines, not the 74 slots of its bins from 3 up|r2noword
a report with a word line twice|it has 75 word lines, not the 74 slots of its bins from 3 up|r2twice
a report whose distinct words were changed|its bins from 1 up hold 180 slots, not its 181 distinct words|r2distinct
a report with an empty slot moved to bin 1|its bins from 1 up hold 181 slots, not its 180 distinct words|r2moved
a report with an empty line after its bins|its line 84 is not a bin (a count, a tab and a number of slots)|r2blank
a word line in a report without a word list|it has word lines, though a least count of 0 lists no word|r2nomin|z
a word line whose count was changed|it has 35 word lines with the count 3, not the 36 slots of its bin 3|r2count
a word line whose count fell below the least count|it has word lines with the count 2, below its least count 3|r2below
a word line of another slice with another count|it has 35 word lines with the count 3, not the 36 slots of its bin 3|r2foreign
a word line that is text|its line 3 is not a word line (11 bases, a tab and a count)|r2text
a word line one base short|its line 3 is not a word line (11 bases, a tab and a count)|r2short
a count not in four columns|its line 3 is not a word line (11 bases, a tab and a count)|r2unpadded
a count above 65535|its line 3 is not a word line (11 bases, a tab and a count)|r2huge
a word line doubled over the next|its lines 3 and 4 are the same word line|r2doubled
two bins swapped|its line 83 does not follow the bins before it (a greater count, some slots)|r2swapped
a report whose slicemers were changed|its slicemers 442 are not the 441 words its bins count|r2slicemers
totals that are not all numbers|its line 2 is not a line of totals (five numbers)|r2totals
slicemers beyond the mers|its slicemers 1354 are more than its 1353 mers|r2beyond
mers below the counts of the bins|its bins count 441 words, more than its 400 mers|r2fewmers
EOF
# The slices of one run share their least count: one made with another, or with 0 (which lists
# no word), would leave words out of the merged list or add others.
"$program" 11 1009 3 2 2 <"$reads" >"$scratch/r2min2" 2>/dev/null
"$program" 11 1009 3 2 0 <"$reads" >"$scratch/z2" 2>/dev/null
for report in r2min2:2 z2:0; do
    echo "oligotally-merge.sh: '$scratch/${report%:*}' has a least count of ${report#*:}, '$scratch/r0' one of 3" \
        >"$scratch/want-err"
    expect "merge refuses a least count of ${report#*:} among ones of 3" 1 "$scratch/nothing" \
        "$scratch/want-err" sh "$scripts/oligotally-merge.sh" "$scratch/r0" "$scratch/r1" \
        "$scratch/${report%:*}"
done
# A saturated count stands for 65535 or more words: the slicemers of its slice are at least the
# sum of its counts, and those of all the slices still add up to the mers.
for slice in 0 1 2; do
    "$program" 5 101 3 "$slice" 1 <"$scratch/saturated.fa" >"$scratch/t$slice" 2>/dev/null
done
grep -q '^65535	1$' "$scratch/t0" || bad "the saturated word is not in slice 0"
sed 's/slicemers: 69996/slicemers: 65534/' "$scratch/t0" >"$scratch/t0fewer"
sed 's/slicemers: 69996/slicemers: 69990/' "$scratch/t0" >"$scratch/t0less"
echo "oligotally-merge.sh: '$scratch/t0fewer' is not a whole report: its slicemers 65534 are fewer than the 65535 words its bins count" \
    >"$scratch/want-err"
expect "merge refuses a saturated slice with too few slicemers" 1 "$scratch/nothing" \
    "$scratch/want-err" sh "$scripts/oligotally-merge.sh" "$scratch/t0fewer" "$scratch/t1" "$scratch/t2"
echo "oligotally-merge.sh: the slicemers of the slices add up to 69990, not to their 69996 mers" \
    >"$scratch/want-err"
expect "merge refuses slicemers that do not add up to the mers" 1 "$scratch/nothing" \
    "$scratch/want-err" sh "$scripts/oligotally-merge.sh" "$scratch/t0less" "$scratch/t1" "$scratch/t2"

# The reports named in a list, empty lines aside, or with names that begin with '-' or hold a
# newline, merge as they do named one by one; "-" is a file, not standard input.
printf '%s\n\n%s\n%s\n' "$scratch/s2" "$scratch/s1" "$scratch/s0" >"$scratch/list"
expect "merge of a list" 0 "$scratch/merged-by-hand" "$scratch/no-err" \
    sh "$scripts/oligotally-merge.sh" -l "$scratch/list"
mkdir "$scratch/dashes"
cp "$scratch/s0" "$scratch/dashes/-l"
cp "$scratch/s1" "$scratch/dashes/--"
cp "$scratch/s2" "$scratch/dashes/-"
printf '%s\n' - -- -l >"$scratch/dashes/list"
cd "$scratch/dashes" || exit 1
expect "merge of reports named -l, -- and -" 0 "$scratch/merged-by-hand" "$scratch/no-err" \
    sh "$scripts/oligotally-merge.sh" -- -l -- - <"$scratch/r1"
expect "merge of a list of reports named -l, -- and -" 0 "$scratch/merged-by-hand" \
    "$scratch/no-err" sh "$scripts/oligotally-merge.sh" -l list <"$scratch/r1"
cd - >/dev/null || exit 1
newline='
'
for slice in 0 1 2; do
    cp "$scratch/s$slice" "$scratch/slice$newline$slice"
done
expect "merge of reports whose names hold a newline" 0 "$scratch/merged-by-hand" \
    "$scratch/no-err" sh "$scripts/oligotally-merge.sh" "$scratch/slice${newline}1" \
    "$scratch/slice${newline}0" "$scratch/slice${newline}2"
: >"$scratch/empty-list"
printf '%s\n' "$scratch/s0" "$scratch/none" >"$scratch/short-list"
while IFS='|' read -r name message args; do
    echo "oligotally-merge.sh: $message" | sed "s|@|$scratch/|g" >"$scratch/want-err"
    # shellcheck disable=SC2086
    expect "merge refuses $name" 1 "$scratch/nothing" "$scratch/want-err" \
        sh "$scripts/oligotally-merge.sh" $(echo "$args" | sed "s|@|$scratch/|g")
done <<'EOF'
no report|usage: oligotally-merge.sh report... (or -l list)|
a list and a report|usage: oligotally-merge.sh report... (or -l list)|-l @list @s0
a list that is not there|cannot read the list '@none'|-l @none
an empty list|the list '@empty-list' names no report|-l @empty-list
a list that names a file that is not there|cannot read '@none'|-l @short-list
EOF

# A failing slice: its own standard error, then the line naming it; nothing on standard output.
"$program" 11 50 5 0 3 <"$reads" 2>"$scratch/want-err" >/dev/null
echo "oligotally-slices.sh: slice 0 of 5 failed with status 1" >>"$scratch/want-err"
expect "a full table" 1 "$scratch/nothing" "$scratch/want-err" \
    sh "$scripts/oligotally-slices.sh" "$reads" 11 50 5 3 2
"$program" 40 1009 5 0 3 <"$reads" 2>"$scratch/want-err" >/dev/null
echo "oligotally-slices.sh: slice 0 of 5 failed with status 1" >>"$scratch/want-err"
expect "a refused word length" 1 "$scratch/nothing" "$scratch/want-err" \
    sh "$scripts/oligotally-slices.sh" "$reads" 40 1009 5 3

# Only slice 2 fails; with one process the slices after it do not start. A slice killed by a
# signal is named with it.
cat >"$scratch/flaky" <<EOF
#!/bin/sh
echo "\$4" >>"$scratch/started"
if [ "\$4" = 2 ]; then
    echo "slice 2 is going down" >&2
    [ -n "\${KILL_SLICE:-}" ] && kill -9 \$\$
    exit 3
fi
exec "$program" "\$@"
EOF
chmod +x "$scratch/flaky"
printf 'slice 2 is going down\noligotally-slices.sh: slice 2 of 6 failed with status 3\n' \
    >"$scratch/want-err"
VELMOR_OLIGOTALLY="$scratch/flaky"
expect "a failing slice" 3 "$scratch/nothing" "$scratch/want-err" \
    sh "$scripts/oligotally-slices.sh" "$reads" 11 1009 6 3 1
printf '0\n1\n2\n' >"$scratch/want"
same "no slice starts after a failure" "$scratch/want" "$scratch/started"
KILL_SLICE=1 sh "$scripts/oligotally-slices.sh" "$reads" 11 1009 6 3 >"$scratch/out" \
    2>"$scratch/err"
status=$?
[ "$status" -eq 137 ] || bad "a killed slice: status $status, not 137"
[ -s "$scratch/out" ] && bad "a killed slice: standard output"
[ "$(tail -n 1 "$scratch/err")" = "oligotally-slices.sh: slice 2 of 6 failed with status 137 (signal 9)" ] ||
    bad "a killed slice: standard error $(cat "$scratch/err")"
VELMOR_OLIGOTALLY="$program"

# The script's own refusals.
usage="oligotally-slices.sh: usage: oligotally-slices.sh reads.fa k size slices mincount [processes]"
while IFS='|' read -r name message args; do
    echo "oligotally-slices.sh: $message" | sed "s|@|$scratch/|g" >"$scratch/want-err"
    # shellcheck disable=SC2086
    expect "refuses $name" 1 "$scratch/nothing" "$scratch/want-err" \
        sh "$scripts/oligotally-slices.sh" $(echo "$args" | sed "s|@|$scratch/|g")
done <<EOF
four arguments|${usage#oligotally-slices.sh: }|$reads 11 1009 3
seven arguments|${usage#oligotally-slices.sh: }|$reads 11 1009 3 1 2 2
no slices|slices '0' is not a number from 1 to 65535|$reads 11 1009 0 1
too many slices|slices '65536' is not a number from 1 to 65535|$reads 11 1009 65536 1
slices that are no number|slices '3x' is not a number from 1 to 65535|$reads 11 1009 3x 1
no processes|processes '0' is not a number of at least 1|$reads 11 1009 3 1 0
no input|cannot read '@none.fa'|@none.fa 11 1009 3 1
EOF
echo "oligotally-slices.sh: no program '$scratch/none' (set VELMOR_OLIGOTALLY)" >"$scratch/want-err"
VELMOR_OLIGOTALLY="$scratch/none"
expect "refuses a missing program" 1 "$scratch/nothing" "$scratch/want-err" \
    sh "$scripts/oligotally-slices.sh" "$reads" 11 1009 3 1
VELMOR_OLIGOTALLY="$program"

# Installed, the scripts are velmor-oligotally-slices.sh and velmor-oligotally-merge.sh: the
# slices script finds the merge by either name beside it, and each names itself as called.
mkdir "$scratch/bin" "$scratch/alone"
cp "$scripts/oligotally-slices.sh" "$scratch/bin/velmor-oligotally-slices.sh"
cp "$scripts/oligotally-merge.sh" "$scratch/bin/velmor-oligotally-merge.sh"
cp "$scripts/oligotally-slices.sh" "$scratch/alone/velmor-oligotally-slices.sh"
slicesScript="$scratch/bin/velmor-oligotally-slices.sh"
against "installed names" "$reads" 11 1009 4 3 2
slicesScript="$scripts/oligotally-slices.sh"
while IFS='|' read -r name message script args; do
    echo "$message" | sed "s|@|$scratch/|g" >"$scratch/want-err"
    # shellcheck disable=SC2086
    expect "installed, refuses $name" 1 "$scratch/nothing" "$scratch/want-err" \
        sh "$scratch/$script" $(echo "$args" | sed "s|@|$scratch/|g")
done <<EOF
four arguments|velmor-oligotally-slices.sh: usage: velmor-oligotally-slices.sh reads.fa k size slices mincount [processes]|bin/velmor-oligotally-slices.sh|$reads 11 1009 3
no report|velmor-oligotally-merge.sh: usage: velmor-oligotally-merge.sh report... (or -l list)|bin/velmor-oligotally-merge.sh|
a missing slice|velmor-oligotally-merge.sh: the report of slice 1 of 3 is missing|bin/velmor-oligotally-merge.sh|@r0 @r2
no merge beside it|velmor-oligotally-slices.sh: no oligotally-merge.sh or velmor-oligotally-merge.sh in '@alone'|alone/velmor-oligotally-slices.sh|$reads 11 1009 3 1
EOF

left="$(ls -A "$TMPDIR")"
[ -z "$left" ] && rmdir "$TMPDIR" || bad "scratch files left behind: $left"
[ "$failures" -eq 0 ] || exit 1
echo "oligotally-slices: all passed"
