// The timed assembly loads of the benchmark: AceFile::Read(name) (reader, read-name index,
// consensus copies, fixed qualities, clips and the statistics) or AceFile::ReadAll(base) (reader,
// index, the quality file, clips), and a summary line.
//
//   ace_load read <file.ace | file.ace.gz>
//   ace_load readall <base>      (base.ace or base.ace.gz, with base.qual or base.qual.gz)
//
// prints "contigs=N reads=N consensus=N n50=N avgcoverage=X clipped=N" (reads and consensus
// summed over the contigs, clipped = the summed lengths of the consensus clips).
#include "assembly/AceFile.h"

#include <stdio.h>

#include <cstdint>
#include <cstring>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3 || (strcmp(argv[1], "read") != 0 && strcmp(argv[1], "readall") != 0))
    {
        fprintf(stderr, "usage: ace_load read <file.ace | file.ace.gz> | readall <base>\n");
        return 1;
    }
    AceFile ace;
    ace.mMinContigLength = 1000;
    if (strcmp(argv[1], "read") == 0)
    {
        ace.Read(std::string(argv[2]));
    }
    else
    {
        ace.ReadAll(std::string(argv[2]));
    }
    uint64_t reads = 0;
    uint64_t consensus = 0;
    uint64_t clipped = 0;
    for (const Contig& c : ace.mContigs)
    {
        reads += c.mReads.mSeqs.size();
        consensus += c.mBases.size();
        if (c.mClipStart >= 0)
        {
            clipped += static_cast<uint64_t>(c.mClipEnd - c.mClipStart + 1);
        }
    }
    printf("contigs=%zu reads=%llu consensus=%llu n50=%d avgcoverage=%.3f clipped=%llu\n",
           ace.mContigs.size(), static_cast<unsigned long long>(reads),
           static_cast<unsigned long long>(consensus), ace.mN50,
           static_cast<double>(ace.mAvgCoverage), static_cast<unsigned long long>(clipped));
    return ace.mContigs.empty() ? 1 : 0;
}
