// Seeded runs of one base in FASTA reads, as long reads carry them: copies the FASTA on standard
// input to standard output and, in the sequence lines, overwrites a stretch of 12 to 40 bases with
// one letter (A, C, G or T alike) at about one place in every GAP bases.
//   oligotally_runs SEED GAP < reads.fa > reads-with-runs.fa
#include "BenchGen.h"

#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv)
{
    if (argc != 3 || strtoull(argv[2], nullptr, 10) == 0)
    {
        fputs("usage: oligotally_runs SEED GAP < reads.fa > reads-with-runs.fa\n", stderr);
        return 1;
    }
    benchgen::Random random(strtoull(argv[1], nullptr, 10));
    const uint64_t gap = strtoull(argv[2], nullptr, 10);
    const char* letters = "ACGT";
    bool header = false;
    bool lineStart = true;
    int run = 0;
    char base = 'A';
    int c;
    while ((c = getchar()) != EOF)
    {
        if (lineStart && c == '>')
        {
            header = true;
        }
        lineStart = c == '\n';
        if (!header && c != '\n')
        {
            if (run == 0 && random.Below(gap) == 0)
            {
                run = random.Between(12, 40);
                base = letters[random.Below(4)];
            }
            if (run > 0)
            {
                c = base;
                --run;
            }
        }
        if (c == '\n')
        {
            header = false;
        }
        putchar(c);
    }
    return ferror(stdout) ? 1 : 0;
}
