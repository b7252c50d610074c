// velmor-readpick: copies the records named in bin files out of indexed FASTA and quality files
// into one appended output per bin.
#include "ReadPickExtract.h"
#include "ReadPickOptions.h"

#include <stdio.h>
#include <stdlib.h>

#include <new>

int main(int argc, char** argv)
{
    // Every failure is told where it happens; it also makes the exit status 1, as does an
    // allocation that fails where no more particular message is given.
    try
    {
        const bool binListWhole = SetupOptions(argc, argv);
        fputs("velmor-readpick\n", stdout);
        bool listWhole = true;
        const std::vector<std::string> inputs = BuildInputList(listWhole);
        const int status = ExtractBins(inputs);
        return binListWhole && listWhole ? status : 1;
    }
    catch (const std::bad_alloc&)
    {
        fflush(stdout);
        fputs("ERROR: velmor-readpick ran out of memory\n", stderr);
        return 1;
    }
}
