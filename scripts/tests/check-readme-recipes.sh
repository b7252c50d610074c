#!/bin/sh
# Runs the README's recipes as a user would type them, on the example data (smaller numbers where
# a recipe's own would allocate large tables): the first run, read from the README and compared
# with the output it shows; `make run`'s comparison of the example outputs; the build without the
# Makefile, installed into ~/.local and found on the PATH, and velmor taken in as a subproject; the
# word-line conversion (against jellyfish when it is installed); slices through xargs (and GNU
# parallel when it is installed) and their merge, velmor-readpick inputs as parallel jobs, the
# table-size check over every size the README's commands and examples/Snakefile use, and the
# FASTQ conversion; and the contents list against the headings. Every scratch file lives in one
# folder that is removed.
#   check-readme-recipes.sh <velmor-oligotally program> <velmor-readpick program>
# The library example is taken from the same build folder, examples/ace/ace_summary, when built.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
readme="$root/README.md"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
. "$here/report-checks.sh"
oligotally="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
readpick="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
build="$(cd "$(dirname "$oligotally")/../.." && pwd)"
userPath="$PATH"

# A checkout as `make run` leaves it, in the scratch folder: the scripts and the examples, and
# build/ holding the programs under test.
#   checkout FOLDER copy|link
checkout()
{
    mkdir -p "$1/build/tools/readpick" "$1/build/tools/oligotally" "$1/build/examples/ace"
    ln -s "$readpick" "$1/build/tools/readpick/velmor-readpick"
    ln -s "$oligotally" "$1/build/tools/oligotally/velmor-oligotally"
    [ -x "$build/examples/ace/ace_summary" ] &&
        ln -s "$build/examples/ace/ace_summary" "$1/build/examples/ace/ace_summary"
    if [ "$2" = copy ]; then
        cp -R "$root/scripts" "$root/examples" "$1/"
    else
        ln -s "$root/scripts" "$root/examples" "$1/"
    fi
}

# The first run: every "$ " line of the first code block after the heading runs, in order, in one
# shell started in the checkout with the user's PATH; the transcript, each command then what it
# printed, must be the block itself (processor seconds aside).
checkout "$scratch/first" link
mkdir "$scratch/tmp"
awk '/^## First run$/ { on = 1; next }
    on && /^```/ { if (block) exit; block = 1; next }
    block' "$readme" >"$scratch/first.md"
: >"$scratch/first.commands"
: >"$scratch/first.sh"
n=0
while IFS= read -r line; do
    case "$line" in
    '$ '*)
        n=$((n + 1))
        printf '%s\n' "${line#\$ }" >>"$scratch/first.commands"
        printf "sed -n '%ss/^/\$ /p' \"\$commands\"\n%s\n" "$n" "${line#\$ }" >>"$scratch/first.sh"
        ;;
    esac
done <"$scratch/first.md"
if [ "$n" -lt 8 ]; then
    bad "first run: only $n commands found in the README's block"
else
    (cd "$scratch/first" && PATH="$userPath" TMPDIR="$scratch/tmp" commands="$scratch/first.commands" \
        sh "$scratch/first.sh") >"$scratch/first.out" 2>&1
    maskSeconds <"$scratch/first.md" >"$scratch/want"
    maskSeconds <"$scratch/first.out" >"$scratch/got"
    same "first run: the README's transcript" "$scratch/want" "$scratch/got"
fi

# `make run`: every output as expected; a difference in processor seconds only is no difference;
# a changed line of an expected output fails the run and is shown.
checkout "$scratch/run" copy
runExamples()
{
    (cd "$scratch/run" && sh scripts/run-examples.sh build) >"$scratch/run.out" 2>&1
}
runExamples || bad "make run: failed on the outputs as expected: $(tail -n 5 "$scratch/run.out")"
tail -n 1 "$scratch/run.out" | grep -q '^run-examples: every output as expected' ||
    bad "make run: no summary line: $(tail -n 1 "$scratch/run.out")"
[ "$(grep -c '^-- same as expected$' "$scratch/run.out")" -ge 7 ] ||
    bad "make run: fewer than 7 outputs compared"
expected="$scratch/run/examples/oligotally/expected/report.txt"
sed -i 's/\tseconds: 0$/\tseconds: 7/' "$expected"
grep -q 'seconds: 7$' "$expected" || bad "make run: the expected report has no seconds field"
runExamples || bad "make run: processor seconds were compared"
printf '>extra\nACGT\n' >>"$scratch/run/examples/readpick/expected/bin2_out.fa"
if runExamples; then
    bad "make run: an output that differs passed"
fi
grep -q '^-- DIFFERENT from expected' "$scratch/run.out" && grep -q '^->extra$' "$scratch/run.out" ||
    bad "make run: the difference is not shown: $(tail -n 20 "$scratch/run.out")"
grep -q '^run-examples: outputs differ from the expected ones in: readpick$' "$scratch/run.out" ||
    bad "make run: the failing example is not named"

# The build without the Makefile, without GoogleTest: the programs where the README says.
(cd "$root" && cmake -S . -B "$scratch/plain" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMOR_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/plain.log" 2>&1 &&
    CMAKE_BUILD_PARALLEL_LEVEL=2 cmake --build "$scratch/plain" >>"$scratch/plain.log" 2>&1) ||
    bad "build without the Makefile: $(tail -n 20 "$scratch/plain.log")"
for program in tools/readpick/velmor-readpick tools/oligotally/velmor-oligotally \
    examples/ace/ace_summary; do
    [ -x "$scratch/plain/$program" ] || bad "build without the Makefile: no $program"
done
# Installed from that build into ~/.local, the programs are found on the PATH the README gives.
mkdir "$scratch/home"
if HOME="$scratch/home" sh -c 'cmake --install "$1" --prefix $HOME/.local' sh "$scratch/plain" \
    >"$scratch/install.log" 2>&1; then
    found="$(HOME="$scratch/home" sh -c 'export PATH="$HOME/.local/bin:$PATH"
        command -v velmor-readpick; command -v velmor-oligotally')"
    [ "$found" = "$scratch/home/.local/bin/velmor-readpick
$scratch/home/.local/bin/velmor-oligotally" ] || bad "install: the programs on the PATH: $found"
else
    bad "install: cmake --install failed: $(tail -n 20 "$scratch/install.log")"
fi
rm -rf "$scratch/plain" "$scratch/home"

# As a subproject velmor gives the library only; VELMOR_BUILD_PROGRAMS adds the two programs.
mkdir "$scratch/consumer"
cat >"$scratch/consumer/CMakeLists.txt" <<SOURCE
cmake_minimum_required(VERSION 3.25)
project(consumer LANGUAGES CXX)
add_subdirectory("$root" velmor)
foreach(target velmor::velmor velmor-readpick velmor-oligotally)
    if(TARGET \${target})
        message(STATUS "target \${target}")
    endif()
endforeach()
SOURCE
for programs in OFF ON; do
    case "$programs" in
    OFF) want="target velmor::velmor" ;;
    ON) want="target velmor::velmor target velmor-readpick target velmor-oligotally" ;;
    esac
    option=""
    [ "$programs" = ON ] && option=-DVELMOR_BUILD_PROGRAMS=ON
    # shellcheck disable=SC2086
    cmake -S "$scratch/consumer" -B "$scratch/consumer-$programs" -G Ninja $option \
        -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/consumer.log" 2>&1 ||
        bad "subproject, programs $programs: configuring failed: $(tail -n 20 "$scratch/consumer.log")"
    got="$(sed -n 's/^-- \(target .*\)/\1/p' "$scratch/consumer.log" | tr '\n' ' ' | sed 's/ $//')"
    [ "$got" = "$want" ] || bad "subproject, programs $programs: '$got', not '$want'"
    rm -rf "$scratch/consumer-$programs"
done

mkdir "$scratch/bin"
ln -s "$oligotally" "$scratch/bin/velmor-oligotally"
ln -s "$readpick" "$scratch/bin/velmor-readpick"
PATH="$scratch/bin:$PATH"
export PATH

# Slices on one machine, then the merge.
mkdir "$scratch/slices"
cd "$scratch/slices" || exit 1
cp "$root/examples/oligotally/reads.fa" reads.fa
velmor-oligotally 11 10007 0 0 2 <reads.fa >one.txt 2>/dev/null
seq 0 8 | xargs -P 8 -I{} sh -c \
    'velmor-oligotally 11 10007 9 {} 2 < reads.fa > slice{}.txt 2> slice{}.log' ||
    bad "xargs slices: a slice failed"
sh "$root/scripts/oligotally-merge.sh" slice*.txt >report.txt || bad "xargs slices: merge failed"
sameAsOneProcess "xargs slices" one.txt report.txt 9 10007
# The same reports handed over as a list of names.
rm -f report.txt
printf '%s\n' slice*.txt >reports.lst && sh "$root/scripts/oligotally-merge.sh" -l reports.lst >report.txt ||
    bad "listed slices: merge failed"
sameAsOneProcess "listed slices" one.txt report.txt 9 10007
if parallel --version 2>/dev/null | grep -q GNU; then
    rm -f slice*.txt report.txt
    parallel -j 8 'velmor-oligotally 11 10007 9 {} 2 < reads.fa > slice{}.txt 2> slice{}.log' \
        ::: $(seq 0 8) || bad "parallel slices: a slice failed"
    sh "$root/scripts/oligotally-merge.sh" slice*.txt >report.txt ||
        bad "parallel slices: merge failed"
    sameAsOneProcess "parallel slices" one.txt report.txt 9 10007
fi

# velmor-readpick inputs as parallel jobs give each bin what one run over the list gives.
mkdir "$scratch/pick"
cd "$scratch/pick" || exit 1
for file in "$root/examples/readpick/"*; do
    [ -f "$file" ] && cp "$file" .
done
mkdir picked whole
printf 'reads.fa\nreads.qual\n' >inputs.lst
printf 'bin1\nbin2\n' >bins.lst
xargs -P 8 -I{} velmor-readpick -I {} -o picked/ -b bins.lst <inputs.lst >/dev/null ||
    bad "readpick jobs: a run failed"
velmor-readpick -o whole/ -i reads.lst bin1 bin2 >/dev/null
for output in bin1_out.fa bin1_out.fa.qual bin2_out.fa bin2_out.fa.qual; do
    same "readpick jobs: $output" "whole/$output" "picked/$output"
done

# The table-size check names the multiple of a power of two that a size is near, and is silent
# for a size clear of them.
near()
{
    awk -v s="$1" 'BEGIN { for (j = 1; j <= 7; j += 2) for (p = j; p < 2 * s; p *= 2)
    if (s > p * 0.99 && s < p * 1.01) print s " is near " j " x 2^" log(p / j) / log(2) }'
}
while IFS='|' read -r size want; do
    got="$(near "$size")"
    [ "$got" = "$want" ] || bad "size check of $size: '$got', not '$want'"
done <<'EOF'
33554467|33554467 is near 1 x 2^25
67108777|67108777 is near 1 x 2^26
50331653|50331653 is near 3 x 2^24
41943049|41943049 is near 5 x 2^23
58720267|58720267 is near 7 x 2^23
36209933|
65766689|
EOF

# Every table size that a command of the README or examples/Snakefile gives keeps the rule.
awk '/^ *```/ { block = !block; next } block' "$readme" >"$scratch/commands.txt"
cat "$root/examples/Snakefile" >>"$scratch/commands.txt"
sizes="$(grep -o -E 'velmor-oligotally [0-9]+ [0-9]+|k=[0-9]+ size=[0-9]+|"size", [0-9]+' \
    "$scratch/commands.txt" | grep -o -E '[0-9]+$' | sort -u)"
[ -n "$sizes" ] || bad "size rule: no table size found in the README's commands"
for size in $sizes; do
    got="$(near "$size")"
    [ -z "$got" ] || bad "size rule: a command uses a size that breaks it: $got"
done

# FASTQ of four-line records turns into the FASTA of the same reads.
cd "$scratch" || exit 1
printf '@r1 first\nACGTACGTTT\n+\nIIIIIIIIII\n@r2\nGGGCCCAAAT\n+r2\nAC#GTACGTA\n' >reads.fq
printf '>r1 first\nACGTACGTTT\n>r2\nGGGCCCAAAT\n' >want.fa
awk 'NR % 4 == 1 { print ">" substr($0, 2) } NR % 4 == 2' reads.fq >reads.fa
same "FASTQ conversion" want.fa reads.fa

# Word lines: the count right-aligned in four columns; the README's conversion gives upper-case
# words and plain counts, sorted, the lines jellyfish dumps for the same count.
velmor-oligotally 2 43 0 0 1 <"$root/examples/oligotally/reads.fa" >k2.txt 2>/dev/null
grep -q -x 'ac	 176' k2.txt || bad "word lines: no line 'ac<TAB> 176' for k = 2: $(sed -n 3p k2.txt)"
cp "$root/examples/oligotally/reads.fa" my.fa
velmor-oligotally 21 3001 0 0 2 <my.fa >my.counts 2>/dev/null
awk -F'\t' 'NF == 2 && $1 ~ /^[acgt]+$/ { print toupper($1) "\t" $2 + 0 }' my.counts | sort > my.words
sed '1,2d; /^Nmer abundance bins:$/,$d' my.counts | tr -d ' ' | tr acgt ACGT | sort >want.words
same "word-line conversion" want.words my.words
grep -q -x 'ATTGCACGCCAAAGAGGCCCC	2' my.words || bad "word-line conversion: a known word is missing"
if jellyfish --version >/dev/null 2>&1; then
    jellyfish count -m 21 -s 10000 -C -o my.jf my.fa &&
        jellyfish dump -c -t -L 2 my.jf | sort >jellyfish.words ||
        bad "word-line conversion: jellyfish failed"
    same "word-line conversion against jellyfish" jellyfish.words my.words
fi

# The contents list: a link for every section heading, and every link to a heading.
anchors()
{
    sed -n "s/^$1 //p" "$readme" | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}
anchors '##' | grep -v -x contents | sort >sections
anchors '###*' | sort >headings
awk '/^## Contents$/ { on = 1; next } on && /^## / { exit } on' "$readme" |
    grep -o -E '\(#[^)]*\)' | tr -d '()#' | sort >links
[ -s links ] || bad "contents: no list"
missing="$(comm -23 sections links | tr '\n' ' ')"
[ -z "$missing" ] || bad "contents: sections not listed: $missing"
dangling="$(comm -13 headings links | tr '\n' ' ')"
[ -z "$dangling" ] || bad "contents: links to no heading: $dangling"

[ "$failures" -eq 0 ] || exit 1
echo "check-readme-recipes: all passed"
