#!/bin/sh
# Builds and runs the hash container benchmark: 10 million read names loaded into String2IntMap
# and into std::unordered_map<std::string, int>, each looked up once in a shuffled order and once
# in file order. Every mode runs in its own
# process (so that its peak memory is its own), twice, alternating; then the ratios.
#   bench/hash_containers.sh [build-dir] [count]
set -e
build=${1:-build}
count=${2:-10000000}
cd "$(dirname "$0")/.."
if [ ! -f "$build/build.ninja" ]; then
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
fi
cmake --build "$build" --target hash_containers >/dev/null
bin="$build/bench/hash_containers"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
for round in 1 2; do
    "$bin" velmor "$count" | tee -a "$out"
    "$bin" std "$count" | tee -a "$out"
done
# Best of the rounds per mode and field, then velmor / std.
awk '
{
    mode = $1
    for (i = 2; i <= NF; ++i) {
        split($i, kv, "=")
        key = mode SUBSEP kv[1]
        if (!(key in best) || kv[2] + 0 < best[key] + 0) best[key] = kv[2]
    }
}
END {
    n = split("load_s lookup_s inorder_s free_s mem_mb", fields, " ")
    printf "%-9s %12s %12s %8s\n", "field", "velmor", "std", "ratio"
    for (i = 1; i <= n; ++i) {
        f = fields[i]; v = best["velmor", f]; s = best["std", f]
        printf "%-9s %12s %12s %8.2f\n", f, v, s, (s > 0 ? v / s : 0)
    }
}' "$out"
