#!/bin/sh
# Runs examples/Snakefile with `snakemake --cores 2` on the example reads and checks its merged
# report against the one-process report of the same input; a slice whose table fills up fails the
# workflow, which then writes no report, and so does a program missing from the PATH. Every
# scratch file lives in one folder that is removed.
# Exits 77 (skipped) when snakemake is not installed (`make test` installs it).
#   check-snakefile.sh <velmor-oligotally program>
set -u
# The workflow runs in folders of its own.
program="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
reads="$root/examples/oligotally/reads.fa"
if ! command -v snakemake >/dev/null 2>&1; then
    echo "check-snakefile: snakemake is not installed" >&2
    exit 77
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
# snakemake keeps a cache under the user's home unless told otherwise.
export XDG_CACHE_HOME="$scratch/cache" TMPDIR="$scratch"
failures=0
. "$here/report-checks.sh"

# Runs the workflow in a folder of its own under scratch, its messages in folder.log.
#   workflow folder setting...
workflow()
{
    mkdir "$scratch/$1"
    folder="$1"
    shift
    snakemake -s "$root/examples/Snakefile" --cores 2 -d "$scratch/$folder" --quiet \
        --config program="$program" "$@" >"$scratch/$folder.log" 2>&1
}

"$program" 11 1009 0 0 3 <"$reads" >"$scratch/one" 2>/dev/null
if workflow defaults; then
    sameAsOneProcess "the example settings" "$scratch/one" \
        "$scratch/defaults/oligotally/report.txt" 5 1009
    # The slice reports are gone once merged; their logs stay.
    [ -z "$(ls "$scratch/defaults/oligotally" | grep -v -x -e report.txt -e 'slice[0-4].log')" ] ||
        bad "the example settings: other files left: $(ls "$scratch/defaults/oligotally")"
else
    bad "the example settings: snakemake failed: $(cat "$scratch/defaults.log")"
fi

"$program" 13 3001 0 0 1 <"$reads" >"$scratch/one" 2>/dev/null
if workflow given reads="$reads" k=13 size=3001 slices=7 mincount=1 out=counts; then
    sameAsOneProcess "settings given" "$scratch/one" "$scratch/given/counts/report.txt" 7 3001
else
    bad "settings given: snakemake failed: $(cat "$scratch/given.log")"
fi

# Tables of 60 slots hold not all of a slice's words.
if workflow full size=60; then
    bad "full tables: snakemake succeeded"
fi
[ -e "$scratch/full/oligotally/report.txt" ] && bad "full tables: a report was written"
grep -l 'Full hash on word' "$scratch/full/oligotally/"slice*.log >/dev/null ||
    bad "full tables: no slice log tells of the full table"

# Without program= the jobs take velmor-oligotally from the PATH; a PATH without it stops the
# workflow at its first slice, whose log names the missing command.
if ! PATH=/usr/bin:/bin command -v velmor-oligotally >/dev/null; then
    mkdir "$scratch/no-program"
    if PATH=/usr/bin:/bin snakemake -s "$root/examples/Snakefile" --cores 1 -d "$scratch/no-program" \
        --quiet >"$scratch/no-program.log" 2>&1; then
        bad "no program on the PATH: snakemake succeeded"
    fi
    grep -l 'velmor-oligotally: command not found' "$scratch/no-program/oligotally/"slice*.log \
        >/dev/null 2>&1 || bad "no program on the PATH: no slice log names the missing command"
fi

[ "$failures" -eq 0 ] || exit 1
echo "check-snakefile: all passed"
