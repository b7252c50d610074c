// Example program of the velmor library: loads an ACE assembly (plain or gzip-compressed) and
// prints each contig's name, padded length and read count, then the assembly's N50 and average
// read coverage as the loader computed them.
#include "assembly/AceFile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: ace_summary ASSEMBLY.ace[.gz]\n");
        return 1;
    }
    const std::string name = argv[1];

    AceFile assembly;
    // Read(name) takes no quality file: every read gets the quality 0 at each base. A read clip
    // threshold of 0 therefore keeps whole reads, and the average coverage counts every read
    // over its full length. The consensus clip uses the usual Phred 20; every contig counts in
    // the statistics, however short.
    assembly.mReadTrimQuality = 0;
    assembly.mContigTrimQuality = 20;
    assembly.mMinContigLength = 0;
    assembly.Read(name);
    if (assembly.mContigs.empty())
    {
        // A file that did not open has been reported by Read.
        std::fprintf(stderr, "no contig read from %s\n", name.c_str());
        return 1;
    }

    std::printf("contig\tpadded length\treads\n");
    for (const Contig& contig : assembly.mContigs)
    {
        std::printf("%s\t%zu\t%zu\n", contig.mName.c_str(), contig.mBases.size(),
                    contig.mReads.mSeqs.size());
    }
    std::printf("N50\t%d\n", assembly.mN50);
    std::printf("average coverage\t%.2f\n", static_cast<double>(assembly.mAvgCoverage));
    return 0;
}
