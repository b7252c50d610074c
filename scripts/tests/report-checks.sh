# Checks shared by the script tests, sourced: failure counting, byte-for-byte comparison, and a
# merged slice report against the one-process report of the same input. The caller sets scratch
# (a folder for its files) and failures=0.

bad()
{
    echo "FAIL: $1" >&2
    failures=$((failures + 1))
}

# Compares two files byte for byte, telling the difference under the name given.
#   same name want got
same()
{
    if ! cmp -s "$2" "$3"; then
        bad "$1"
        diff "$2" "$3" | head -n 20 >&2
    fi
}

maskSeconds()
{
    sed 's/seconds: [0-9]*$/seconds: S/'
}

# The same totals (processor seconds aside), the same word lines in any order, the same bins from
# 1 up, and bin 0 the empty slots of all the slices.
#   sameAsOneProcess name one-process-report merged-report slices size
sameAsOneProcess()
{
    sed -n 2p "$2" | maskSeconds >"$scratch/want"
    sed -n 1p "$3" | maskSeconds >"$scratch/got"
    same "$1: totals" "$scratch/want" "$scratch/got"
    sed '1,2d; /^Nmer abundance bins:$/,$d' "$2" | sort >"$scratch/want"
    sed '1d; /^Nmer abundance bins:$/,$d' "$3" | sort >"$scratch/got"
    same "$1: word lines" "$scratch/want" "$scratch/got"
    sed -n '/^Nmer abundance bins:$/,$p' "$2" | grep -v '^0	' >"$scratch/want"
    sed -n '/^Nmer abundance bins:$/,$p' "$3" | grep -v '^0	' >"$scratch/got"
    same "$1: bins from 1 up" "$scratch/want" "$scratch/got"
    distinct="$(sed -n '2s/.*distinct: \([0-9]*\).*/\1/p' "$2")"
    empty=$(($4 * $5 - distinct))
    grep -x "0	$empty" "$3" >/dev/null || bad "$1: bin 0 is not the $empty empty slots of the slices"
}
