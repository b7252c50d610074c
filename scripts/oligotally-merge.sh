#!/bin/sh
# Merges the reports of velmor-oligotally's slices of one input into one report on standard output.
#   oligotally-merge.sh report...
#   oligotally-merge.sh -l list
# The reports are those of "velmor-oligotally k size S s mincount < reads" for every slice s from
# 0 to S - 1 of one S, one k and one mincount, each exactly once, in any order; their sizes may
# differ. They are named on the command line, or one a line in the file list (empty lines aside),
# which takes any number of them; a first argument -- lets the first report be named -l or --.
# The merged report is the one-process report of the same input without its start line:
#   Total reads: R<TAB>mers: M<TAB>slicemers: S<TAB>distinct: D<TAB>seconds: T
#     R and M are those of the whole input (every slice reads all of it, so they agree); S and D
#     are the sums over the slices (so S equals M while no slice passes 2^32 words, which its
#     32-bit slicemers cannot hold); T is the sum of the slices' processor seconds.
#   the word lines of slice 0, then of slice 1, ..., each slice's in its own slot order (every
#     word falls in exactly one slice);
#   Nmer abundance bins:
#   count<TAB>slots, the slots of every slice added up: bins 1 and up are those of the
#     one-process run, bin 0 is the sum of the slices' empty slots.
# Nothing is written to standard output when a report is missing, repeated, not a slice report,
# or not whole; the status is then 1. A whole report agrees with its own start line: its bins,
# in increasing order of count, add up to its table size, its bins from 1 up to its distinct
# words; with a mincount m of 1 or more its word lines (each k bases, a tab and a count in four
# columns, none the same as the one before it) hold as many words of each count as its bins from
# m up hold slots (with 0, it has none); its slicemers are its counts added up (modulo 2^32; at
# least that with a count of 65535, which stands for that many or more) and no more than its
# mers. The slicemers of all the slices add up to the mers (modulo 2^32).
set -u

me="${0##*/}"
usage="usage: $me report... (or -l list)"

fail()
{
    echo "$me: $1" >&2
    exit 1
}

mode=names
case "${1:-}" in
-l)
    [ $# -eq 2 ] || fail "$usage"
    mode=list
    list="$2"
    [ -f "$list" ] && [ -r "$list" ] || fail "cannot read the list '$list'"
    # The names one a line; the shell holds any number of them, only a command's arguments are
    # limited.
    set -f
    IFS='
'
    # shellcheck disable=SC2046
    set -- $(cat <"$list")
    unset IFS
    set +f
    [ $# -ge 1 ] || fail "the list '$list' names no report"
    ;;
--)
    shift
    ;;
esac
[ $# -ge 1 ] || fail "$usage"

# awk cannot tell a regular file from a folder or a pipe (mawk ends on a folder): the first name
# that is no readable file is handed to it, which tells it in its turn, after the reports before.
unreadable=0
i=0
for report in "$@"; do
    i=$((i + 1))
    if [ ! -f "$report" ] || [ ! -r "$report" ]; then
        unreadable=$i
        break
    fi
done
[ "$mode" = list ] && set -- "$list"

# One awk reads every report: first to check them all and add up their totals and bins, then once
# more for the word lines of those that have any. The reports are opened as ./name or /.name, so
# that neither "-" nor the special names of gawk (/dev/stdin, /inet/...) take their place.
# awk prints its numbers with %.0f, since its %d may stop at 2^31 - 1.
program='
function fail(message)
{
    printf "%s: %s\n", me, message > "/dev/stderr"
    exit 1
}

function quoted(name)
{
    return "\047" name "\047"
}

function opened(name)
{
    return name ~ /^\// ? "/." name : "./" name
}

function whole(name, what)
{
    fail(quoted(name) " is not a whole report: " what)
}

# A field printed signed, read back as the unsigned value of its width (range 2^bits).
function unsignedOf(text, range,    x)
{
    x = text + 0
    return x < 0 ? x + range : x
}

# The start of a word line: k bases, spelled out one by one, which mawk matches far faster than
# a repetition.
function basesPattern(k1,    pattern, j)
{
    if (!(k1 in patterns))
    {
        pattern = "^"
        for (j = 0; j < k1; ++j)
            pattern = pattern "[acgt]"
        patterns[k1] = pattern
    }
    return patterns[k1]
}

# The rest of a word line: a tab and the count, 1 to 65535, in four columns or as many digits.
function countRest(rest)
{
    return rest ~ /^\t(   [1-9]|  [1-9][0-9]| [1-9][0-9][0-9]|[1-9][0-9][0-9][0-9][0-9]?)$/ && substr(rest, 2) + 0 <= 65535
}

# The number of the first line of a report, before its bins, that is no word line (what is
# "word") or the same as the line before it (what is "twice"), found by reading it once more.
function firstOdd(path, k1, what,    line, before, lineNo)
{
    close(path)
    getline line < path
    getline line < path
    before = ""
    lineNo = 2
    while ((getline line < path) > 0 && line != "Nmer abundance bins:")
    {
        ++lineNo
        if (what == "word" ? line !~ basesPattern(k1) || !countRest(substr(line, k1 + 1)) : line == before)
            break
        before = line
    }
    close(path)
    return lineNo
}

# Reads report i whole and checks it; keeps its totals, its number of word lines and its bins.
function check(i,    name, path, line, got, v, t, f, j, kText, k1, size1, slices1, slice1, m1,
               words1, bins, lineNo, bad, all, up, fromM, c, b, pattern, from, rest, a, z,
               badWord, twice, listed, counted, own, before, unordered, weighed, saturated, odd)
{
    name = names[i]
    path = opened(name)
    got = getline line < path
    if (got <= 0 || line !~ /^Arguments processed: Oligo len: -?[0-9]+, Hash size: -?[0-9]+, Hash slices: -?[0-9]+, Hash slice: -?[0-9]+\tMin count reported: -?[0-9]+$/)
        fail(quoted(name) " is not a report of velmor-oligotally")
    split(line, v, /[^-0-9]+/)
    kText = v[2]
    k1 = v[2] + 0
    # The start line shows the 16-bit fields signed: 65535 slices print as -1.
    size1 = unsignedOf(v[3], 4294967296)
    slices1 = unsignedOf(v[4], 65536)
    slice1 = unsignedOf(v[5], 65536)
    m1 = unsignedOf(v[6], 65536)
    # A run that ends on a full table writes only its start line.
    got = getline line < path
    if (got <= 0 || substr(line, 1, 13) != "Total reads: ")
        whole(name, "it has no totals")
    if (line !~ /^Total reads: [0-9]+\tmers: [0-9]+\tslicemers: [0-9]+\tdistinct: [0-9]+\tseconds: [0-9]+$/)
        whole(name, "its line 2 is not a line of totals (five numbers)")
    split(line, t, "\t")
    for (j = 1; j <= 5; ++j)
    {
        split(t[j], f, ": ")
        total[j] = f[2] + 0
    }
    # The word lines, read into a and z in turn, so that each is compared with the one before it
    # without a copy: a word line twice in a row is found, whatever its count. Their counts are
    # kept as the texts behind the bases, and checked once each when the report is read; they
    # also give the number of word lines. This is all the work of a line, for the merge reads
    # millions of them; where a line fails, it is found by reading the report once more.
    pattern = basesPattern(k1)
    from = k1 + 1
    bins = badWord = twice = 0
    z = ""
    while ((got = getline a < path) > 0)
    {
        if (a == "Nmer abundance bins:")
        {
            bins = 1
            break
        }
        if (a !~ pattern)
            badWord = 1
        ++listed[substr(a, from)]
        if (a == z)
            twice = 1
        if ((got = getline z < path) <= 0)
            break
        if (z == "Nmer abundance bins:")
        {
            bins = 1
            break
        }
        if (z !~ pattern)
            badWord = 1
        ++listed[substr(z, from)]
        if (a == z)
            twice = 1
    }
    words1 = 0
    for (rest in listed)
    {
        words1 += listed[rest]
        if (!countRest(rest))
            badWord = 1
        else
            counted[substr(rest, 2) + 0] = listed[rest]
    }
    lineNo = words1 + 3
    bad = unordered = 0
    before = -1
    all = up = fromM = weighed = saturated = 0
    while (bins && (got = getline line < path) > 0)
    {
        ++lineNo
        if (line !~ /^[0-9]+\t[0-9]+$/ || (c = substr(line, 1, index(line, "\t") - 1) + 0) > 65535)
        {
            if (!bad)
                bad = lineNo
        }
        else
        {
            b = substr(line, index(line, "\t") + 1) + 0
            if ((c <= before || b == 0) && !unordered)
                unordered = lineNo
            before = c
            if (c == 65535)
                saturated = 1
            all += b
            if (c >= 1)
            {
                up += b
                weighed += c * b
            }
            if (m1 >= 1 && c >= m1)
            {
                fromM += b
                own[c] = b
            }
            binSlots[c] += b
            if (c > top)
                top = c
        }
    }
    if (got < 0)
        fail("cannot read " quoted(name))
    close(path)
    if (!bins)
        whole(name, "it has no abundance bins")
    if (slices == "")
    {
        k = k1
        kFirst = kText
        slices = slices1
        mincount = m1
        if (slices < 1)
            fail(quoted(name) " counts all words, not a slice of them")
        first = name
    }
    else if (k1 != k || slices1 != slices)
        fail(quoted(name) " counts " kText "-mers in " slices1 " slices, " quoted(first) " " kFirst "-mers in " slices " slices")
    else if (m1 != mincount)
        fail(quoted(name) " has a least count of " m1 ", " quoted(first) " one of " mincount)
    if (slice1 >= slices)
        fail(quoted(name) " counts slice " slice1 " of " slices)
    if (slice1 in report)
        fail(quoted(name) " and " quoted(names[report[slice1]]) " both count slice " slice1)
    if (bad)
        whole(name, "its line " bad " is not a bin (a count, a tab and a number of slots)")
    if (all != size1)
        whole(name, sprintf("its bins hold %.0f slots, not its table size %.0f", all, size1))
    if (up != total[4])
        whole(name, sprintf("its bins from 1 up hold %.0f slots, not its %.0f distinct words", up, total[4]))
    if (m1 == 0 && words1 != 0)
        whole(name, "it has word lines, though a least count of 0 lists no word")
    if (m1 >= 1 && words1 != fromM)
        whole(name, sprintf("it has %.0f word lines, not the %.0f slots of its bins from %d up", words1, fromM, m1))
    if (badWord)
        whole(name, "its line " firstOdd(path, k1, "word") " is not a word line (" kText " bases, a tab and a count)")
    if (twice)
    {
        twice = firstOdd(path, k1, "twice")
        whole(name, "its lines " (twice - 1) " and " twice " are the same word line")
    }
    if (unordered)
        whole(name, "its line " unordered " does not follow the bins before it (a greater count, some slots)")
    # The word lines, as a histogram, are the bins from the least count up; the lowest count
    # where they part is told.
    odd = -1
    for (c in counted)
        if ((c + 0 < m1 || counted[c] != own[c]) && (odd < 0 || c + 0 < odd))
            odd = c + 0
    for (c in own)
        if (own[c] != counted[c] && (odd < 0 || c + 0 < odd))
            odd = c + 0
    if (odd >= 0 && odd < m1)
        whole(name, sprintf("it has word lines with the count %d, below its least count %d", odd, m1))
    if (odd >= 0)
        whole(name, sprintf("it has %.0f word lines with the count %d, not the %.0f slots of its bin %d",
                            counted[odd], odd, own[odd], odd))
    # Every word that passed the slice test is counted in a slot, so slicemers is the sum of the
    # counts, kept in 32 bits (at most the mers); a saturated count stands for 65535 or more.
    if (weighed > total[2])
        whole(name, sprintf("its bins count %.0f words, more than its %.0f mers", weighed, total[2]))
    if (total[3] > total[2])
        whole(name, sprintf("its slicemers %.0f are more than its %.0f mers", total[3], total[2]))
    if (!saturated && total[3] != weighed % 4294967296)
        whole(name, sprintf("its slicemers %.0f are not the %.0f words its bins count%s", total[3], weighed,
                            weighed >= 4294967296 ? sprintf(" (%.0f in 32 bits)", weighed % 4294967296) : ""))
    if (saturated && total[2] < 4294967296 && total[3] < weighed)
        whole(name, sprintf("its slicemers %.0f are fewer than the %.0f words its bins count", total[3], weighed))
    report[slice1] = i
    words[slice1] = words1
    reads[slice1] = total[1]
    mers[slice1] = total[2]
    slicemers[slice1] = total[3]
    distinct[slice1] = total[4]
    seconds[slice1] = total[5]
}

BEGIN {
    n = 0
    if (ARGV[1] == "list")
    {
        while ((got = getline line < opened(ARGV[2])) > 0)
            if (line != "")
                names[++n] = line
        if (got < 0)
            fail("cannot read the list " quoted(ARGV[2]))
    }
    else
        for (i = 2; i < ARGC; ++i)
            names[++n] = ARGV[i]
    slices = ""
    top = 0
    for (i = 1; i <= n; ++i)
    {
        if (i == unreadable)
            fail("cannot read " quoted(names[i]))
        check(i)
    }
    for (s = 0; s < slices; ++s)
        if (!(s in report))
            fail("the report of slice " s " of " slices " is missing")
    sliceSum = distinctSum = secondsSum = 0
    for (s = 0; s < slices; ++s)
    {
        if (reads[s] != reads[0] || mers[s] != mers[0])
            fail(sprintf("the slices read different inputs: %.0f reads and %.0f mers in slice 0, %.0f and %.0f in slice %d",
                         reads[0], mers[0], reads[s], mers[s], s))
        sliceSum += slicemers[s]
        distinctSum += distinct[s]
        secondsSum += seconds[s]
    }
    # Every word falls in one slice; the slicemers, 32 bits each, add up to the mers modulo 2^32
    # (exactly while no slice can have passed 2^32 words).
    wrap = 4294967296
    if (mers[0] < wrap && sliceSum != mers[0])
        fail(sprintf("the slicemers of the slices add up to %.0f, not to their %.0f mers", sliceSum, mers[0]))
    if (sliceSum % wrap != mers[0] % wrap)
        fail(sprintf("the slicemers of the slices add up to %.0f (%.0f in 32 bits), not to their %.0f mers (%.0f in 32 bits)",
                     sliceSum, sliceSum % wrap, mers[0], mers[0] % wrap))
    printf "Total reads: %.0f\tmers: %.0f\tslicemers: %.0f\tdistinct: %.0f\tseconds: %.0f\n",
        reads[0], mers[0], sliceSum, distinctSum, secondsSum
    for (s = 0; s < slices; ++s)
    {
        if (words[s] == 0)
            continue
        name = names[report[s]]
        path = opened(name)
        getline line < path
        getline line < path
        for (w = words[s]; w > 0; --w)
        {
            if ((getline < path) <= 0)
                break
            print
        }
        if (w > 0 || (getline line < path) <= 0 || line != "Nmer abundance bins:")
            fail(quoted(name) " changed while it was merged")
        close(path)
    }
    print "Nmer abundance bins:"
    for (c = 0; c <= top; ++c)
        if (binSlots[c] > 0)
            printf "%d\t%.0f\n", c, binSlots[c]
    exit 0
}'

# The merge is this process from here on: a signal that ends it leaves nothing behind.
exec awk -v me="$me" -v unreadable="$unreadable" -f /dev/stdin -- "$mode" "$@" <<EOF
$program
EOF
