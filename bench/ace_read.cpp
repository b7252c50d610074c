// The timed ACE reader of the benchmark: AceFile::Read over a plain or gzip file, then
// BuildReadHash, and a summary line that the script compares with the other readers' counts.
//
//   ace_read <file.ace | file.ace.gz>
//
// prints "contigs=N reads=N consensus=N readbases=N" (the padded lengths summed) on standard
// output and the seconds spent in Read and BuildReadHash on standard error. The process ends
// without releasing the assembly, as a tool that is done with it would.
#include "assembly/AceFile.h"
#include "foundation/gzstream.h"

#include <stdio.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: ace_read <file.ace | file.ace.gz>\n");
        return 1;
    }
    const std::string name = argv[1];
    AceFile& ace = *new AceFile;
    const auto start = std::chrono::steady_clock::now();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".gz") == 0)
    {
        igzstream in(name.c_str());
        if (!in.good())
        {
            fprintf(stderr, "ace_read: cannot open %s\n", name.c_str());
            return 1;
        }
        ace.Read(in);
    }
    else
    {
        std::ifstream in(name);
        if (!in.good())
        {
            fprintf(stderr, "ace_read: cannot open %s\n", name.c_str());
            return 1;
        }
        ace.Read(in);
    }
    ace.BuildReadHash();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    uint64_t reads = 0;
    uint64_t consensus = 0;
    uint64_t readBases = 0;
    for (const Contig& c : ace.mContigs)
    {
        consensus += c.mBases.size();
        reads += c.mReads.mSeqs.size();
        for (const Sequence& r : c.mReads.mSeqs)
        {
            readBases += r.mBases.size();
        }
    }
    printf("contigs=%zu reads=%llu consensus=%llu readbases=%llu\n", ace.mContigs.size(),
           static_cast<unsigned long long>(reads), static_cast<unsigned long long>(consensus),
           static_cast<unsigned long long>(readBases));
    fprintf(stderr, "read_seconds=%.3f\n", seconds);
    fflush(stdout);
    fflush(stderr);
    _exit(ace.mReadContigMap.size() == reads ? 0 : 1);
}
