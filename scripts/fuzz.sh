#!/bin/sh
# Builds the libFuzzer targets of fuzz/ with clang under ASan and UBSan, then either replays every
# seed corpus once (replay: deterministic, seconds) or fuzzes each target for FUZZ_SECONDS
# (fuzz, default 60). New corpus entries and crash inputs of a fuzzing run go to fuzz/scratch/,
# which git ignores; a crash found there is mended and its input added to fuzz/corpus/TARGET/.
#   scripts/fuzz.sh replay|fuzz [target ...]
# FUZZ_BUILD names the build folder (build-fuzz); the targets are those of fuzz/CMakeLists.txt.
set -e
mode="${1:-replay}"
[ $# -gt 0 ] && shift
case "$mode" in
replay | fuzz) ;;
*)
    echo "usage: scripts/fuzz.sh replay|fuzz [target ...]" >&2
    exit 2
    ;;
esac
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
build="${FUZZ_BUILD:-build-fuzz}"
seconds="${FUZZ_SECONDS:-60}"
jobs="${JOBS:-$(nproc)}"

# clang 16: clang 14 cannot compile the C++20 ranges of this libstdc++.
./scripts/install-deps.sh clang-16 libclang-rt-16-dev
CC=clang-16 CXX=clang++-16 cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMOR_FUZZ=ON -DVELMOR_BUILD_TESTS=OFF -DVELMOR_BUILD_EXAMPLES=OFF -DVELMOR_INSTALL=OFF \
    >/dev/null
cmake --build "$build" -j "$jobs" --target fuzzers

# The clang 16 runtime finds no symbolizer of its own version by itself; any version reads the
# stacks of a crash.
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ]; then
    for symbolizer in llvm-symbolizer-16 llvm-symbolizer-14 llvm-symbolizer; do
        if command -v "$symbolizer" >/dev/null 2>&1; then
            ASAN_SYMBOLIZER_PATH="$(command -v "$symbolizer")"
            export ASAN_SYMBOLIZER_PATH
            break
        fi
    done
fi

targets="$*"
if [ -z "$targets" ]; then
    targets="$(ls fuzz/corpus)"
fi
failed=""
for target in $targets; do
    program="$build/fuzz/fuzz_$target"
    corpus="fuzz/corpus/$target"
    log="$build/fuzz/$target.log"
    if [ "$mode" = replay ]; then
        # Each seed once, in name order; the target's own output is shown only when one fails.
        if "$program" -close_fd_mask=3 "$corpus"/* >"$log" 2>&1; then
            echo "fuzz replay $target: $(ls "$corpus" | wc -l) inputs passed"
        else
            echo "fuzz replay $target: FAILED"
            tail -n 60 "$log"
            failed="$failed $target"
        fi
    else
        scratch="fuzz/scratch/$target"
        mkdir -p "$scratch"
        echo "fuzzing $target for $seconds s"
        if ! "$program" -max_total_time="$seconds" -timeout=20 -close_fd_mask=3 \
            -print_final_stats=1 -artifact_prefix="$scratch/" "$scratch" "$corpus" >"$log" 2>&1; then
            echo "fuzz $target: a failing input is in $scratch/"
            tail -n 60 "$log"
            failed="$failed $target"
        else
            grep -E '^stat::number_of_executed_units|^Done' "$log" || true
        fi
    fi
done
if [ -n "$failed" ]; then
    echo "fuzz $mode failed:$failed"
    exit 1
fi
