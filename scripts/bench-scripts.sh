#!/bin/sh
# Lists the benchmark scripts that `make bench` runs, one a line: every bench/*.sh and
# bench/*.bash that starts with "#!". The others are helpers that the benchmarks source.
#   bench-scripts.sh          the list, as paths from the checkout (bench/NAME)
#   bench-scripts.sh --check  fails, naming each one, on a benchmark script that is not
#                             executable and on a script without "#!" that no benchmark sources
set -e
cd "$(dirname "$0")/.."
benchmarks=""
helpers=""
for script in bench/*.sh bench/*.bash; do
    [ -f "$script" ] || continue
    if [ "$(head -c 2 "$script")" = "#!" ]; then
        benchmarks="$benchmarks $script"
    else
        helpers="$helpers $script"
    fi
done
if [ "${1:-}" != --check ]; then
    for script in $benchmarks; do
        echo "$script"
    done
    exit 0
fi
status=0
for script in $benchmarks; do
    if [ ! -x "$script" ]; then
        echo "$script: a benchmark script (it starts with #!) that is not executable" >&2
        status=1
    fi
done
for helper in $helpers; do
    name="${helper#bench/}"
    # shellcheck disable=SC2086
    if ! grep -Eq "^[[:space:]]*(\.|source)[[:space:]].*/$name\"?[[:space:]]*$" $benchmarks \
        /dev/null; then
        echo "$helper: neither a benchmark (no #! line) nor sourced by one" >&2
        status=1
    fi
done
exit $status
