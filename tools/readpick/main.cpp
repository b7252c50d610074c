// velmor-readpick: copies the records named in bin files out of indexed FASTA and quality files
// into one appended output per bin.
#include "ReadPickExtract.h"
#include "ReadPickOptions.h"

#include <stdio.h>

int main(int argc, char** argv)
{
    SetupOptions(argc, argv);
    fputs("velmor-readpick\n", stdout);
    const std::vector<std::string> inputs = BuildInputList();
    return ExtractBins(inputs);
}
