#!/bin/sh
# Runs the commands of the README, and of the pages beside it, as a user would type them, on the
# example data (smaller numbers where a recipe's own would allocate large tables), most of them
# read from the page itself:
# - the build without the Makefile, installed into ~/.local, with the programs and the three user
#   scripts found on the PATH;
# - every transcript block of the README (the first run, then the traps in its folder) against
#   what it shows, with the programs under test and the installed scripts;
# - `make run`'s comparison of the example outputs; velmor taken in as a subproject; the library
#   example of docs/library.md built against the installed tree, through CMake and pkg-config,
#   and run on the huge-page heap;
# - slices through xargs (and GNU parallel when installed), a Slurm job array (with a stand-in for
#   sbatch that runs nothing before it returns unless told to wait) and the Snakemake workflow
#   (when installed, also without velmor-oligotally on the PATH), each merge against one process;
#   velmor-readpick inputs as parallel jobs;
# - the table-size rule and its check over every size the commands use, the next-prime loop, the
#   word-line conversion (against jellyfish when installed), the FASTQ conversion of the refusal;
# - velmor-readpick's first contact, empty bin arguments and the names-not-found recipe as the
#   Traps describe them, and what the pages say in words of bins, indexes, outputs, headers, long
#   lines and the merge's checks;
# - the contents list against the headings, and every relative link of the pages to a file and a
#   heading there.
# Every scratch file lives in one folder that is removed.
#   check-readme-recipes.sh <velmor-oligotally program> <velmor-readpick program>
# The library example is taken from the same build folder, examples/ace/ace_summary, when built.
set -u
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
readme="$root/README.md"
pages="$readme $root/docs/library.md $root/docs/development.md $root/bench/README.md"
for page in "$root"/examples/*/README.md; do
    pages="$pages $page"
done
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
failures=0
. "$here/report-checks.sh"
oligotally="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
readpick="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"
build="$(cd "$(dirname "$oligotally")/../.." && pwd)"
userPath="$PATH"
scripts="velmor-make-index.sh velmor-oligotally-slices.sh velmor-oligotally-merge.sh"

# The Nth fenced block (from 1) of the section under the heading HEADING (any level) of a page,
# up to the next heading; blocks indented in a list keep their indentation.
#   codeBlock page heading n
codeBlock()
{
    awk -v heading="$2" -v want="$3" '
        /^ *```/ { inside = !inside; if (on && inside) ++n; if (on && !inside && n == want) exit; next }
        inside { if (on && n == want) print; next }
        /^#+ / { if (on) exit; t = $0; sub(/^#+ /, "", t); if (t == heading) on = 1 }' "$1"
}

# A block's commands, one a line, with the lines ending in a backslash joined to the next.
#   commands < block
commands()
{
    sed -e :a -e '/\\$/N; s/\\\n */ /; ta' | sed 's/^ *//'
}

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

# The build without the Makefile, without GoogleTest: the programs where the README says. Then
# installed into ~/.local, the programs and the user scripts are found on the PATH the README
# gives.
home="$scratch/home"
mkdir "$home"
installed=no
(cd "$root" && cmake -S . -B "$scratch/plain" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVELMOR_BUILD_TESTS=OFF -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON >"$scratch/plain.log" 2>&1 &&
    CMAKE_BUILD_PARALLEL_LEVEL=2 cmake --build "$scratch/plain" >>"$scratch/plain.log" 2>&1) ||
    bad "build without the Makefile: $(tail -n 20 "$scratch/plain.log")"
for program in tools/readpick/velmor-readpick tools/oligotally/velmor-oligotally \
    examples/ace/ace_summary; do
    [ -x "$scratch/plain/$program" ] || bad "build without the Makefile: no $program"
done
if HOME="$home" sh -c 'cmake --install "$1" --prefix $HOME/.local' sh "$scratch/plain" \
    >"$scratch/install.log" 2>&1; then
    installed=yes
    want=""
    for program in velmor-readpick velmor-oligotally $scripts; do
        want="$want $home/.local/bin/$program"
    done
    found="$(HOME="$home" sh -c 'export PATH="$HOME/.local/bin:$PATH"; shift
        for program; do command -v "$program"; done' sh - velmor-readpick velmor-oligotally $scripts |
        tr '\n' ' ')"
    [ " $found" = "$want " ] || bad "install: the programs and scripts on the PATH: $found"
else
    bad "install: cmake --install failed: $(tail -n 20 "$scratch/install.log")"
fi
rm -rf "$scratch/plain"
# The transcripts run the programs under test beside the installed scripts.
ln -sf "$readpick" "$home/.local/bin/velmor-readpick"
ln -sf "$oligotally" "$home/.local/bin/velmor-oligotally"

# The transcripts: every block of the README that starts with a "$ " line, in order, runs in one
# shell started in the checkout with the user's PATH, its commands the "$ " lines; what they print
# (both streams), after each command, must be the rest of the block (processor seconds aside).
checkout "$scratch/first" link
mkdir "$scratch/tmp"
awk '/^```/ { inside = !inside; first = inside; next }
    first { first = 0; transcript = /^\$ / }
    inside && transcript' "$readme" >"$scratch/transcripts.md"
: >"$scratch/transcripts.commands"
: >"$scratch/transcripts.sh"
n=0
while IFS= read -r line; do
    case "$line" in
    '$ '*)
        n=$((n + 1))
        printf '%s\n' "${line#\$ }" >>"$scratch/transcripts.commands"
        printf "sed -n '%ss/^/\$ /p' \"\$commands\"\n%s\n" "$n" "${line#\$ }" >>"$scratch/transcripts.sh"
        ;;
    esac
done <"$scratch/transcripts.md"
firstRun="$(codeBlock "$readme" "First run" 1 | grep -c '^\$ ')"
if [ "$installed" = no ]; then
    bad "transcripts: not run, nothing installed"
elif [ "$firstRun" -lt 8 ]; then
    bad "first run: only $firstRun commands found in the README's block"
else
    (cd "$scratch/first" && PATH="$userPath" HOME="$home" TMPDIR="$scratch/tmp" \
        commands="$scratch/transcripts.commands" sh "$scratch/transcripts.sh") >"$scratch/transcripts.out" 2>&1
    maskSeconds <"$scratch/transcripts.md" >"$scratch/want"
    maskSeconds <"$scratch/transcripts.out" >"$scratch/got"
    same "the README's transcripts" "$scratch/want" "$scratch/got"
    # The slices of the first run against its one process: all the same but bin 0, the empty
    # slots of the slices' tables, as the text after the block works it out.
    sliced="$(sed -n 's/^\$ velmor-oligotally-slices.sh my.fa 21 \([0-9]*\) 3 2 > my.sliced$/\1/p' "$readme")"
    # The first run's own scratch folder, under TMPDIR.
    for firstRunDir in "$scratch"/tmp/*; do
        [ -f "$firstRunDir/my.sliced" ] && break
    done
    if [ -z "$sliced" ] || [ ! -f "$firstRunDir/my.counts" ]; then
        bad "first run: no slices command of 3 slices, or no counts"
    else
        sameAsOneProcess "first run: the slices" "$firstRunDir/my.counts" "$firstRunDir/my.sliced" \
            3 "$sliced"
        grep -q "3 x $sliced - 568 = $((3 * sliced - 568))" "$readme" ||
            bad "first run: the text does not give bin 0 of the slices as 3 x $sliced - 568"
    fi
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

# The library example against the installed tree: the two commands of docs/library.md in the
# checkout, printing the expected output; its pkg-config line builds it too (when pkg-config is
# there), and the huge-page heap of the same page changes nothing of what it prints.
library="$root/docs/library.md"
if [ "$installed" = yes ]; then
    codeBlock "$library" "Building against it" 2 | commands >"$scratch/example.sh"
    cp "$root/examples/ace/expected-output.txt" "$scratch/example.want"
    grep -q '^cmake -S examples/ace' "$scratch/example.sh" ||
        bad "library example: no build commands in docs/library.md"
    if (cd "$scratch/first" && HOME="$home" sh -e "$scratch/example.sh") >"$scratch/example.out" \
        2>"$scratch/example.log"; then
        tail -n "$(wc -l <"$scratch/example.want")" "$scratch/example.out" >"$scratch/example.got"
        same "library example: its output" "$scratch/example.want" "$scratch/example.got"
        codeBlock "$library" "What loading costs" 1 |
            sed 's|assembly.ace|examples/ace/example.ace|' >"$scratch/hugepages.sh"
        (cd "$scratch/first" && sh -e "$scratch/hugepages.sh") >"$scratch/hugepages.out" 2>&1
        same "library example on the huge-page heap" "$root/examples/ace/expected-output.txt" \
            "$scratch/hugepages.out"
    else
        bad "library example: $(tail -n 20 "$scratch/example.log")"
    fi
    if command -v pkg-config >/dev/null 2>&1; then
        cp "$root/examples/ace/ace_summary.cpp" "$scratch/myprogram.cpp"
        codeBlock "$library" "Building against it" 1 | sed 's/myprogram.cpp/& -o myprogram/' >"$scratch/pc.sh"
        if (cd "$scratch" && PKG_CONFIG_PATH="$home/.local/lib/pkgconfig" sh -e pc.sh) \
            >"$scratch/pc.log" 2>&1; then
            "$scratch/myprogram" "$root/examples/ace/example.ace.gz" >"$scratch/pc.out"
            same "library example through pkg-config" "$root/examples/ace/expected-output.txt" \
                "$scratch/pc.out"
        else
            bad "library example through pkg-config: $(tail -n 20 "$scratch/pc.log")"
        fi
    fi
fi
rm -rf "$scratch/first/build-example"

mkdir "$scratch/bin"
ln -s "$oligotally" "$scratch/bin/velmor-oligotally"
ln -s "$readpick" "$scratch/bin/velmor-readpick"
ln -s "$root/scripts/oligotally-merge.sh" "$scratch/bin/velmor-oligotally-merge.sh"
ln -s "$root/scripts/make-index.sh" "$scratch/bin/velmor-make-index.sh"
PATH="$scratch/bin:$PATH"
export PATH

# Slices on one machine, the README's commands with a small table: each way of running them,
# then each way of merging, gives what one process reports.
mkdir "$scratch/slices"
cd "$scratch/slices" || exit 1
cp "$root/examples/oligotally/reads.fa" reads.fa
velmor-oligotally 11 10007 0 0 2 <reads.fa >one.txt 2>/dev/null
codeBlock "$readme" "velmor-oligotally in slices" 1 | commands |
    sed 's/velmor-oligotally 21 20000003 9 /velmor-oligotally 11 10007 9 /' >slices.commands
[ "$(grep -c 'velmor-oligotally 11 10007 9 ' slices.commands)" -eq 2 ] ||
    bad "slices: the README's block has not the two slice commands: $(cat slices.commands)"
runners="xargs"
parallel --version 2>/dev/null | grep -q GNU && runners="xargs parallel"
for runner in $runners; do
    rm -f slice*.txt
    case "$runner" in
    xargs) command="$(grep '^seq ' slices.commands)" ;;
    parallel) command="$(grep '^parallel ' slices.commands)" ;;
    esac
    sh -c "$command" || bad "$runner slices: a slice failed: $command"
    for merge in named listed; do
        rm -f report.txt
        case "$merge" in
        named) command="$(grep '^velmor-oligotally-merge.sh slice' slices.commands)" ;;
        listed) command="$(grep '^printf .* -l reports.lst' slices.commands)" ;;
        esac
        sh -c "$command" || bad "$runner slices: the merge of the $merge reports failed"
        sameAsOneProcess "$runner slices, merge of the $merge reports" one.txt report.txt 9 10007
    done
done

# A Slurm job array, with a stand-in for sbatch, then the merge. As a queue may, the stand-in runs
# nothing before it returns unless it is told to wait: the recipe's merge must wait for the array.
mkdir "$scratch/slurm"
cat >"$scratch/slurm/sbatch" <<'STANDIN'
#!/bin/sh
# sbatch [--wait] --array=FIRST-LAST --mem=M --wrap COMMAND: with --wait, runs COMMAND once for
# each task in turn, and exits with the highest status of the tasks; without it, only submits.
wait=no
for argument; do
    case "$argument" in
    --array=*) range="${argument#--array=}" ;;
    --wait) wait=yes ;;
    esac
done
echo "Submitted batch job 1"
[ "$wait" = yes ] || exit 0
while [ $# -gt 1 ] && [ "$1" != --wrap ]; do
    shift
done
highest=0
for task in $(seq "${range%-*}" "${range#*-}"); do
    SLURM_ARRAY_TASK_ID=$task sh -c "$2" || { status=$?; [ "$status" -gt "$highest" ] && highest=$status; }
done
exit "$highest"
STANDIN
chmod +x "$scratch/slurm/sbatch"
rm -f slice*.txt report.txt
codeBlock "$readme" "velmor-oligotally in slices" 2 | commands |
    sed 's/velmor-oligotally 21 20000003 9 /velmor-oligotally 11 10007 9 /' >slurm.commands
grep -q '^sbatch .*velmor-oligotally 11 10007 9 ' slurm.commands ||
    bad "Slurm: no job array in the README's block: $(cat slurm.commands)"
PATH="$scratch/slurm:$PATH" sh -e slurm.commands >slurm.log 2>&1 || bad "Slurm: $(cat slurm.log)"
sameAsOneProcess "Slurm job array" one.txt report.txt 9 10007
# The recipe without --wait would merge before the tasks: the stand-in tells it.
rm -f slice*.txt report.txt
sed 's/^sbatch --wait /sbatch /' slurm.commands >nowait.commands
if PATH="$scratch/slurm:$PATH" sh -e nowait.commands >slurm.log 2>&1; then
    bad "Slurm: the stand-in let a merge without --wait pass"
fi

# The Snakemake workflow with the README's settings, a small table.
if command -v snakemake >/dev/null 2>&1; then
    mkdir "$scratch/snakemake"
    cd "$scratch/snakemake" || exit 1
    cp "$root/examples/oligotally/reads.fa" reads.fa
    ln -s "$root/examples" examples
    ln -s "$root/scripts" scripts
    codeBlock "$readme" "velmor-oligotally in slices" 3 | commands |
        sed 's/k=21 size=20000003 slices=9/k=11 size=10007 slices=9/' >snakemake.commands
    grep -q '^snakemake .*k=11 size=10007 slices=9 mincount=2 out=counts' snakemake.commands ||
        bad "Snakemake: no command in the README's block: $(cat snakemake.commands)"
    XDG_CACHE_HOME="$scratch/cache" sh -e snakemake.commands >snakemake.log 2>&1 ||
        bad "Snakemake: $(tail -n 20 snakemake.log)"
    sameAsOneProcess "Snakemake workflow" ../slices/one.txt counts/report.txt 9 10007
    # The same command with no velmor-oligotally on the PATH: every slice job that started says
    # so in its log, and the workflow stops without a report.
    bare=""
    IFS=:
    for dir in $userPath; do
        [ -x "$dir/velmor-oligotally" ] || bare="$bare${bare:+:}$dir"
    done
    unset IFS
    mkdir "$scratch/no-program"
    cd "$scratch/no-program" || exit 1
    cp "$root/examples/oligotally/reads.fa" reads.fa
    ln -s "$root/examples" examples
    ln -s "$root/scripts" scripts
    if PATH="$bare" XDG_CACHE_HOME="$scratch/cache" sh -e ../snakemake/snakemake.commands \
        >snakemake.log 2>&1; then
        bad "Snakemake without the program: the workflow succeeded"
    fi
    [ -e counts/report.txt ] && bad "Snakemake without the program: a report was written"
    started=0
    for log in counts/slice*.log; do
        [ -f "$log" ] || continue
        started=$((started + 1))
        grep -q 'velmor-oligotally: command not found' "$log" ||
            bad "Snakemake without the program: $log does not say so: $(cat "$log")"
    done
    [ "$started" -ge 2 ] || bad "Snakemake without the program: $started slice logs, not every slice's"
    # What a run leaves in the folder it ran in, the checkout's .gitignore covers there.
    if git -C "$root" rev-parse --git-dir >/dev/null 2>&1; then
        for left in .snakemake/ counts/ oligotally/; do
            git -C "$root" check-ignore -q --no-index "$left" ||
                bad "Snakemake: the checkout's .gitignore does not cover $left"
        done
    fi
    cd "$scratch" || exit 1
fi

# velmor-readpick inputs as parallel jobs give each bin what one run over the list gives.
mkdir "$scratch/pick"
cd "$scratch/pick" || exit 1
for file in "$root/examples/readpick/"*; do
    [ -f "$file" ] && cp "$file" .
done
mkdir whole
printf 'reads.fa\nreads.qual\n' >inputs.lst
printf 'bin1\nbin2\n' >bins.lst
codeBlock "$readme" "velmor-readpick jobs" 1 | commands >jobs.commands
grep -q 'xargs .*velmor-readpick' jobs.commands || bad "readpick jobs: no command in the README"
sh -e jobs.commands >/dev/null || bad "readpick jobs: a run failed"
velmor-readpick -o whole/ -i reads.lst bin1 bin2 >/dev/null
for output in bin1_out.fa bin1_out.fa.qual bin2_out.fa bin2_out.fa.qual; do
    same "readpick jobs: $output" "whole/$output" "picked/$output"
done

# velmor-readpick's first contact, as the Traps tell it: the status and the first lines.
#   firstContact name status first-lines -- arguments
while IFS='|' read -r name status head arguments; do
    # shellcheck disable=SC2086
    velmor-readpick $arguments >contact.out 2>&1
    got=$?
    [ "$got" -eq "$status" ] || bad "first contact, $name: status $got, not $status"
    printf '%b' "$head" >contact.want
    head -c "$(wc -c <contact.want)" contact.out >contact.got
    same "first contact, $name: its first lines" contact.want contact.got
done <<'EOF'
no arguments|1|ERROR: Could not open \nvelmor-readpick\n didn't open\n|
-h|1|Error with option 'h'\n|-h
-s|1|Error with option '?'\n|-s x
-q|1|Error with option '?'\n|-q x
no -b|0|ERROR: Could not open \nvelmor-readpick\n|-I reads.fa bin2
EOF
[ "$(wc -l <contact.out)" -eq 5 ] || bad "first contact, no -b: not five lines: $(cat contact.out)"
# -i given a FASTA file: each line a file name, told twice in one message.
velmor-readpick -i reads.fa bin2 >contact.out 2>&1 && bad "-i with a FASTA file: status 0"
line="$(head -n 1 reads.fa)"
grep -q -x -F "Hash ${line}_idx...	${line}_idx failed to open" contact.out ||
    bad "-i with a FASTA file: no message with the line twice: $(head -n 8 contact.out)"
# The free arguments are bins up to the first empty one.
rm -f bin1_out.fa bin2_out.fa
empty=""
velmor-readpick -I reads.fa bin2 "$empty" bin1 >/dev/null 2>&1 || bad "empty argument: status not 0"
[ -f bin2_out.fa ] && [ ! -e bin1_out.fa ] ||
    bad "empty argument: the bins after it were read, or the one before was not"

# The names-not-found recipe lists exactly the names of a bin that velmor-readpick does not find,
# bins with spaces, tabs, empty lines and CR LF line ends included.
recipe="$(codeBlock "$readme" Traps 1 | sed -n 's/^\$ \(awk .*\) my\.fa_idx otherbin$/\1/p')"
[ -n "$recipe" ] || bad "names not found: no recipe in the Traps"
printf 'SRR5524132.3\r\n SRR5524132.6\t\r\nSRR5524132.99\r\n\r\nSRR 5524132.1\r\nnone\r' >crlf.bin
printf 'SRR5524132.2\nSRR5524132.5\n' >plain.bin
printf '\357\273\277SRR5524132.4\nSRR5524132.98\n' >bom.bin
for bin in crlf.bin plain.bin bom.bin bin1; do
    missing="$(sh -c "$recipe"' "$1" "$2"' sh reads.fa_idx "$bin")"
    names="$(sed 's/\r$//; s/[ 	]//g' "$bin" | grep -c .)"
    found="$(velmor-readpick -I reads.fa "$bin" | sed -n 's/.*\t\([0-9]*\) reads found .*/\1/p')"
    [ $((names - found)) -eq "$(printf '%s' "$missing" | grep -c .)" ] ||
        bad "names not found, $bin: $names names, $found found, missing '$missing'"
done
[ "$(sh -c "$recipe"' "$1" "$2"' sh reads.fa_idx crlf.bin | tr '\n' ' ')" = "SRR5524132.99 none " ] ||
    bad "names not found: the CR LF bin's missing names"
[ "$(sh -c "$recipe"' "$1" "$2"' sh reads.fa_idx bom.bin)" = "SRR5524132.98" ] ||
    bad "names not found: the missing names of a bin that begins with a byte-order mark"

# What the pages say in words of velmor-readpick's bins, indexes and outputs, of headers, of long
# lines and of the merge's checks, each against the programs (in the folder of the readpick jobs,
# whole/ holding what one run over the example list gives).
# A named pipe is a bin like a file; a bin named /dev/fd/N names an output that cannot be created.
mkdir fifo
mkfifo fifo/bin2
timeout 20 sh -c 'cat bin2 >fifo/bin2' &
velmor-readpick -I reads.fa fifo/bin2 >/dev/null 2>&1 || bad "named pipe bin: status not 0"
wait
same "named pipe bin: its output" whole/bin2_out.fa fifo/bin2_out.fa
if velmor-readpick -I reads.fa /dev/fd/3 3<bin2 >fd.out 2>&1; then
    bad "/dev/fd bin: status 0"
fi
grep -q '/dev/fd/3_out.fa open failed.' fd.out || bad "/dev/fd bin: the output is not told: $(cat fd.out)"
# A second run appends a second copy.
mkdir twice
velmor-readpick -I reads.fa -o twice/ bin2 >/dev/null 2>&1
velmor-readpick -I reads.fa -o twice/ bin2 >/dev/null 2>&1
cat whole/bin2_out.fa whole/bin2_out.fa >twice.want
same "second run: a second copy appended" twice.want twice/bin2_out.fa
# A file edited after its index was made: shifted bytes, status 0.
mkdir stale
cp reads.fa reads.fa_idx stale/
sed -i '1s/$/ edited/' stale/reads.fa
velmor-readpick -I stale/reads.fa -o stale/ bin2 >/dev/null 2>&1 || bad "stale index: status not 0"
cmp -s whole/bin2_out.fa stale/bin2_out.fa && bad "stale index: the records came out whole"
# A FASTA file named with "qual" writes its bases to the quality output, its quality file too.
mkdir qualname
for suffix in fa fa_idx qual qual_idx; do
    cp "reads.$suffix" "qualname/hiqual.$suffix"
done
printf 'qualname/hiqual.fa\n' >qualname.lst
velmor-readpick -i qualname.lst -o qualname/ bin2 >/dev/null 2>&1 || bad "qual in a FASTA name: status not 0"
[ -e qualname/bin2_out.fa ] && bad "qual in a FASTA name: a FASTA output was written"
cat whole/bin2_out.fa whole/bin2_out.fa.qual >qualname.want
same "qual in a FASTA name: bases and values in one output" qualname.want qualname/bin2_out.fa.qual
# A '>' after a blank is part of the record before it for the index, a header for the count; of
# two records of one name the last index line wins.
printf '>r1\nACGT\n >r2\nGGGG\n' >headers.fa
printf '>r1 a\nACGT\n>r1 b\nGGGG\n' >names.fa
velmor-make-index.sh headers.fa names.fa || bad "headers: velmor-make-index.sh failed"
printf 'r1\n' >r1
velmor-readpick -I headers.fa -o headers- r1 >/dev/null 2>&1
same "a blank before '>': one record" headers.fa headers-r1_out.fa
velmor-oligotally 2 43 0 0 0 <headers.fa 2>/dev/null | grep -q '^Total reads: 3	' ||
    bad "a blank before '>': not a header for velmor-oligotally"
velmor-readpick -I names.fa -o names- r1 >/dev/null 2>&1
printf '>r1 b\nGGGG\n' >names.want
same "one name twice: the last index line wins" names.want names-r1_out.fa
# A one-line record of 1,000,000 bases is indexed, copied and counted whole; a bin line above
# 299999 characters ends the reading of the bin, told.
awk 'BEGIN { srand(7); printf ">long\n"; for (i = 0; i < 1000000; i++) printf "%s", substr("ACGT", int(rand() * 4) + 1, 1)
    printf "\n>short\nACGTACGTAC\n" }' >long.fa
velmor-make-index.sh long.fa || bad "long line: velmor-make-index.sh failed"
printf 'long\n' >long
velmor-readpick -I long.fa -o long- long >/dev/null 2>&1 || bad "long line: velmor-readpick failed"
head -n 2 long.fa >long.want
same "long line: the record copied whole" long.want long-long_out.fa
velmor-oligotally 21 2000003 0 0 0 <long.fa 2>/dev/null | grep -q '	mers: 999980	' ||
    bad "long line: not every word counted"
awk 'BEGIN { printf "SRR5524132.3\n"; for (i = 0; i < 300000; i++) printf "x"; printf "\nSRR5524132.6\n" }' >longbin
if velmor-readpick -I reads.fa longbin >/dev/null 2>longbin.err; then
    bad "long bin line: status 0"
fi
grep -q -x 'ERROR: reading longbin stopped at a line longer than 299999 characters' longbin.err ||
    bad "long bin line: not told: $(cat longbin.err)"
# The merge does not check the words: a word line replaced by one of another slice with the same
# count, or by a repeat of one of its own report away from its twin, passes; a repeat next to its
# twin does not.
mkdir merge
for slice in 0 1 2; do
    velmor-oligotally 21 379 3 "$slice" 2 <"$root/examples/oligotally/reads.fa" >"merge/s$slice" 2>/dev/null
done
# edit LINE-TO-REPLACE REPLACEMENT < report > edited report
edit()
{
    awk -v at="$1" -v with="$2" 'NR == at { print with; next } { print }'
}
wordLines()
{
    awk -F'\t' 'NR > 2 && NF == 2 && $1 ~ /^[acgt]+$/ { print NR "\t" $2 }' "$1"
}
other="$(sed -n "$(wordLines merge/s1 | head -n 1 | cut -f1)p" merge/s1)"
count="$(printf '%s\n' "$other" | cut -f2)"
at="$(wordLines merge/s0 | awk -F'\t' -v c="$count" '$2 == c { print $1; exit }')"
edit "$at" "$other" <merge/s0 >merge/other
far="$(wordLines merge/s0 | awk -F'\t' '($2 in seen) && $1 > seen[$2] + 1 { print seen[$2] " " $1; exit }
    !($2 in seen) { seen[$2] = $1 }')"
edit "${far#* }" "$(sed -n "${far% *}p" merge/s0)" <merge/s0 >merge/far
near="$(wordLines merge/s0 | awk -F'\t' 'NR > 1 && $2 == last { print $1; exit } { last = $2 }')"
edit "$near" "$(sed -n "$((near - 1))p" merge/s0)" <merge/s0 >merge/near
for edited in other far; do
    velmor-oligotally-merge.sh "merge/$edited" merge/s1 merge/s2 >merge.out 2>&1 ||
        bad "merge, a word line replaced ($edited): refused: $(cat merge.out)"
    [ -n "$(sed '1d; /^Nmer abundance bins:$/,$d' merge.out | cut -f1 | sort | uniq -d)" ] ||
        bad "merge, a word line replaced ($edited): no word listed twice"
done
if velmor-oligotally-merge.sh merge/near merge/s1 merge/s2 >merge.out 2>&1; then
    bad "merge, a word line repeated next to its twin: passed"
fi

# The table-size check names the multiple of a power of two that a size is near, and is silent
# for a size clear of them.
codeBlock "$readme" Traps 4 | sed 's/-v s=33554467/-v s="$1"/' >near.sh
grep -q 's="$1"' near.sh || bad "size check: no check in the Traps"
near()
{
    sh near.sh "$1"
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

# Every table size that a command of the pages or examples/Snakefile gives keeps the rule.
for page in $pages "$root/examples/Snakefile"; do
    case "$page" in
    *.md) awk '/^ *```/ { block = !block; next } block' "$page" ;;
    *) cat "$page" ;;
    esac
done >commands.txt
sizes="$(grep -o -E 'velmor-oligotally [0-9]+ [0-9]+|slices.sh [^ ]+ [0-9]+ [0-9]+|k=[0-9]+ size=[0-9]+|"size", [0-9]+' \
    commands.txt | grep -o -E '[0-9]+$' | sort -u)"
[ "$(printf '%s\n' "$sizes" | wc -l)" -ge 4 ] || bad "size rule: too few table sizes found: $sizes"
for size in $sizes; do
    got="$(near "$size")"
    [ -z "$got" ] || bad "size rule: a command uses a size that breaks it: $got"
done

# The first prime from n up, the first run's table.
prime="$(codeBlock "$readme" "Table size" 1 | sh)"
[ "$prime" = 1151 ] || bad "next prime: $prime, not 1151"
grep -q -x '\$ velmor-oligotally 21 1151 0 0 2 < my.fa > my.counts' "$readme" ||
    bad "next prime: the first run does not count in 1151 slots"

# FASTQ of four-line records: the awk of the refusal turns it into the FASTA of the same reads.
cd "$scratch" || exit 1
printf '@r1 first\nACGTACGTTT\n+\nIIIIIIIIII\n@r2\nGGGCCCAAAT\n+r2\nAC#GTACGTA\n' >reads.fq
printf '>r1 first\nACGTACGTTT\n>r2\nGGGCCCAAAT\n' >want.fa
velmor-oligotally 21 1151 0 0 2 <reads.fq 2>refusal >/dev/null
conversion="$(sed -n 's/.*feed it as FASTA: \(awk .* reads\.fq\) | velmor-oligotally .*/\1/p' refusal)"
[ -n "$conversion" ] || bad "FASTQ conversion: none in the refusal: $(cat refusal)"
sh -c "$conversion" >reads.fa
same "FASTQ conversion" want.fa reads.fa

# Word lines: the count right-aligned in four columns; the README's conversion gives upper-case
# words and plain counts, sorted, the lines jellyfish dumps for the same count.
velmor-oligotally 2 43 0 0 1 <"$root/examples/oligotally/reads.fa" >k2.txt 2>/dev/null
grep -q -x 'ac	 176' k2.txt || bad "word lines: no line 'ac<TAB> 176' for k = 2: $(sed -n 3p k2.txt)"
cp "$root/examples/oligotally/reads.fa" my.fa
velmor-oligotally 21 3001 0 0 2 <my.fa >my.counts 2>/dev/null
codeBlock "$readme" velmor-oligotally 2 >conversion.sh
grep -q 'my.counts | sort > my.words' conversion.sh || bad "word-line conversion: none in the README"
sh -e conversion.sh
sed '1,2d; /^Nmer abundance bins:$/,$d' my.counts | tr -d ' ' | tr acgt ACGT | sort >want.words
same "word-line conversion" want.words my.words
grep -q -x 'ATTGCACGCCAAAGAGGCCCC	2' my.words || bad "word-line conversion: a known word is missing"
if jellyfish --version >/dev/null 2>&1; then
    jellyfish count -m 21 -s 10000 -C -o my.jf my.fa &&
        jellyfish dump -c -t -L 2 my.jf | sort >jellyfish.words ||
        bad "word-line conversion: jellyfish failed"
    same "word-line conversion against jellyfish" jellyfish.words my.words
fi

# The headings of a page as their link anchors: lower case, punctuation dropped, spaces to '-'.
#   anchors page [heading marks]
anchors()
{
    marks='#\{1,6\}'
    [ $# -ge 2 ] && marks="$2"
    awk '/^ *```/ { block = !block } !block' "$1" | sed -n "s/^$marks //p" |
        tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g'
}

# The contents list: a link for every section of the README.
awk '/^## Contents$/ { on = 1; next } on && /^## / { exit } on' "$readme" |
    grep -o -E '\(#[^)]*\)' | tr -d '()#' | sort >links
[ -s links ] || bad "contents: no list"
anchors "$readme" '##' | grep -v -x contents | sort >sections
missing="$(comm -23 sections links | tr '\n' ' ')"
[ -z "$missing" ] || bad "contents: sections not listed: $missing"

# Every relative link of the pages leads to a file, and with a '#' to a heading of it.
for page in $pages; do
    awk '/^ *```/ { block = !block; next } !block' "$page" |
        grep -o -E '\]\([^)]+\)' | sed 's/^](//; s/)$//' | grep -v -E '^[a-z]+:' >page.links
    while IFS= read -r link; do
        target="${link%%#*}"
        anchor=""
        case "$link" in *'#'*) anchor="${link#*#}" ;; esac
        file="$page"
        [ -n "$target" ] && file="$(dirname "$page")/$target"
        if [ ! -e "$file" ]; then
            bad "link ${page#"$root"/} -> $link: no such file"
        elif [ -n "$anchor" ] && ! anchors "$file" | grep -q -x -F -- "$anchor"; then
            bad "link ${page#"$root"/} -> $link: no such heading"
        fi
    done <page.links
done

[ "$failures" -eq 0 ] || exit 1
echo "check-readme-recipes: all passed"
