#!/bin/sh
# Installs velmor from a build folder into a temporary prefix with `make install`, checks what
# was installed and runs the programs and the user scripts by name from its bin/, then builds the library example outside the tree against that prefix, once
# through find_package(velmor) and once through pkg-config, and compares what each build prints
# with the expected output. It also builds the example with the checkout taken in by
# add_subdirectory, without GoogleTest, and checks that code including the installed headers may
# call the C library's atoi. Everything it makes is removed at the end.
#   check-install.sh [build folder, default build]
set -e
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-build}"
"$root/scripts/install-deps.sh" pkg-config
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
prefix="$scratch/prefix"
fail() {
    echo "check-install: $*" >&2
    exit 1
}

echo "== make install PREFIX=<temporary prefix>"
make -C "$root" --no-print-directory install BUILD="$build" PREFIX="$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log"; fail "make install failed"; }
for file in bin/velmor-readpick bin/velmor-oligotally bin/velmor-make-index.sh \
    bin/velmor-oligotally-slices.sh bin/velmor-oligotally-merge.sh lib/libvelmor.a \
    include/velmor/assembly/AceFile.h include/velmor/foundation/Sequence.h \
    include/velmor/overlap/OverlapGraph.h lib/cmake/velmor/velmorConfig.cmake \
    lib/cmake/velmor/velmorConfigVersion.cmake lib/pkgconfig/velmor.pc; do
    [ -f "$prefix/$file" ] || fail "$file was not installed"
done
for program in velmor-readpick velmor-oligotally velmor-make-index.sh velmor-oligotally-slices.sh \
    velmor-oligotally-merge.sh; do
    [ -x "$prefix/bin/$program" ] || fail "$program was installed without execute permission"
done
if find "$prefix/include" -name tests -o -name '*.cpp' | grep -q .; then
    fail "test sources or library sources were installed with the headers"
fi

echo "== the programs and scripts, called by name from the installed bin/"
mkdir "$scratch/run"
(
    cd "$scratch/run" || exit 1
    PATH="$prefix/bin:$PATH"
    cp "$root/examples/readpick/reads.fa" picked.fa
    velmor-make-index.sh picked.fa >/dev/null || fail "velmor-make-index.sh failed"
    cmp -s picked.fa_idx "$root/examples/readpick/reads.fa_idx" ||
        fail "velmor-make-index.sh: the index differs from examples/readpick/reads.fa_idx"
    printf 'SRR5524132.3\nSRR5524132.6\n' >bin2
    velmor-readpick -I picked.fa bin2 >/dev/null || fail "velmor-readpick failed"
    cmp -s bin2_out.fa "$root/examples/readpick/expected/bin2_out.fa" ||
        fail "velmor-readpick: bin2_out.fa differs from the expected one"
    reads="$root/examples/oligotally/reads.fa"
    velmor-oligotally 11 10007 0 0 2 <"$reads" >one.txt 2>/dev/null || fail "velmor-oligotally failed"
    for slice in 0 1 2; do
        velmor-oligotally 11 10007 3 $slice 2 <"$reads" >slice$slice.txt 2>/dev/null ||
            fail "velmor-oligotally, slice $slice of 3, failed"
    done
    velmor-oligotally-merge.sh slice0.txt slice1.txt slice2.txt >merged.txt ||
        fail "velmor-oligotally-merge.sh failed"
    TMPDIR="$scratch/run" velmor-oligotally-slices.sh "$reads" 11 10007 3 2 2 >sliced.txt ||
        fail "velmor-oligotally-slices.sh failed"
    cmp -s merged.txt sliced.txt ||
        fail "velmor-oligotally-slices.sh and velmor-oligotally-merge.sh merge differently"
    # The merge gives one process's totals (processor seconds aside) and word lines, these in
    # another order.
    [ "$(sed -n '2s/seconds: .*//p' one.txt)" = "$(sed -n '1s/seconds: .*//p' merged.txt)" ] ||
        fail "velmor-oligotally-merge.sh: the totals differ from one process's"
    sed '1,2d; /^Nmer abundance bins:$/,$d' one.txt | sort >one.words
    sed '1d; /^Nmer abundance bins:$/,$d' merged.txt | sort >merged.words
    [ -s one.words ] && cmp -s one.words merged.words ||
        fail "velmor-oligotally-merge.sh: the word lines differ from one process's"
) || exit 1

# The example leaves the tree: only its program and its CMakeLists.txt are copied.
mkdir "$scratch/example"
cp "$root/examples/ace/ace_summary.cpp" "$root/examples/ace/CMakeLists.txt" "$scratch/example/"

echo "== the example through find_package(velmor CONFIG)"
cmake -S "$scratch/example" -B "$scratch/find-package" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_PREFIX_PATH="$prefix" >"$scratch/configure.log" ||
    { cat "$scratch/configure.log"; fail "configuring the example against the package failed"; }
cmake --build "$scratch/find-package" >"$scratch/build.log" ||
    { cat "$scratch/build.log"; fail "building the example against the package failed"; }
"$root/scripts/check-ace-example.sh" "$scratch/find-package/ace_summary"

echo "== the example through pkg-config"
PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
export PKG_CONFIG_PATH
# shellcheck disable=SC2046
c++ -std=c++20 -O2 -o "$scratch/ace_summary-pc" "$scratch/example/ace_summary.cpp" \
    $(pkg-config --cflags --libs velmor) || fail "building the example with pkg-config failed"
"$root/scripts/check-ace-example.sh" "$scratch/ace_summary-pc"

echo "== the C library's atoi beside the installed headers"
cat >"$scratch/atoi.cpp" <<'SOURCE'
#include "foundation/CLibraryAdditions.h"

int main(int argc, char** argv) { return argc > 1 ? atoi(argv[1]) : atoi("0"); }
SOURCE
# shellcheck disable=SC2046
c++ -std=c++20 -Wall -Werror -fsyntax-only "$scratch/atoi.cpp" $(pkg-config --cflags velmor) ||
    fail "including the installed headers marks the C library's atoi deprecated"

echo "== the example with the checkout taken in by add_subdirectory, without GoogleTest"
mkdir "$scratch/consumer"
cp "$scratch/example/ace_summary.cpp" "$scratch/consumer/"
cat >"$scratch/consumer/CMakeLists.txt" <<SOURCE
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES CXX)
add_subdirectory("$root" velmor EXCLUDE_FROM_ALL)
add_executable(ace_summary ace_summary.cpp)
target_link_libraries(ace_summary PRIVATE velmor::velmor)
SOURCE
cmake -S "$scratch/consumer" -B "$scratch/consumer-build" -G Ninja \
    -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/configure.log" 2>&1 ||
    { cat "$scratch/configure.log"; fail "configuring a project that adds the checkout failed"; }
cmake --build "$scratch/consumer-build" -j "${JOBS:-4}" --target ace_summary >"$scratch/build.log" ||
    { cat "$scratch/build.log"; fail "building a project that adds the checkout failed"; }
"$root/scripts/check-ace-example.sh" "$scratch/consumer-build/ace_summary"

echo "check-install: all passed"
