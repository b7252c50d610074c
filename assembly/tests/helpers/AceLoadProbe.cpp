// Loads the ACE file named by its one argument through AceFile::Read and prints the whole
// assembly: its counts, then every contig as WriteAce writes it. The load tests run it with the
// fault library preloaded, which only a fresh process can take.
#include "assembly/AceFile.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: ace_load_probe ACEFILE\n";
        return 2;
    }
    AceFile ace;
    ace.Read(std::string(argv[1]));
    std::cout << "contigs " << ace.mContigs.size() << " reads " << ace.mReadContigMap.size()
              << " bases " << ace.mStatBases << "\n";
    for (Contig& contig : ace.mContigs)
    {
        contig.WriteAce(std::cout);
    }
    return 0;
}
