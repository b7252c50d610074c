# Sourced by the example runners of `make run` (they set root, the checkout): shows an output of an
# example beside the output it is expected to give, and counts the outputs that differ.
#   compare_output OUTPUT EXPECTED [SED-EXPRESSION]
# prints OUTPUT under a heading naming EXPECTED, then "same as expected" or the differences
# (- expected, + this run). SED-EXPRESSION, applied to both before they are compared, masks a
# field that differs from run to run (processor seconds). A difference adds one to $differences.
differences=0
compare_output()
{
    compared_output="$1"
    compared_expected="$2"
    echo "== $(shown_name "$compared_output"), expected: $(shown_name "$compared_expected")"
    cat "$compared_output"
    if [ ! -f "$compared_expected" ]; then
        echo "-- DIFFERENT: there is no expected output $(shown_name "$compared_expected")"
        differences=$((differences + 1))
        return 0
    fi
    sed "${3:-}" "$compared_expected" >"$compared_output.want"
    sed "${3:-}" "$compared_output" >"$compared_output.got"
    if cmp -s "$compared_output.want" "$compared_output.got"; then
        echo "-- same as expected"
    else
        echo "-- DIFFERENT from expected (- expected, + this run):"
        diff -u "$compared_output.want" "$compared_output.got" | tail -n +3
        differences=$((differences + 1))
    fi
    rm -f "$compared_output.want" "$compared_output.got"
}

# A file's name as shown: relative to the checkout when it lies in it.
shown_name()
{
    case "$1" in
    "$root"/*) echo "${1#"$root"/}" ;;
    *) echo "$1" ;;
    esac
}
