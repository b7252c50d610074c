// Loads the ACE file named by its argument through AceFile::Read and prints the whole assembly:
// its counts, then every contig as WriteAce writes it. With a second argument the first names a
// pipe, which a child process fills with the bytes of the file named by the second. The load
// tests run it with the fault library preloaded, which only a fresh process can take.
#include "assembly/AceFile.h"
#include "foundation/tests/helpers/PipeFeeder.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
    {
        std::cerr << "usage: ace_load_probe ACEFILE [SOURCE]\n";
        return 2;
    }
    const pid_t feeder = argc == 3 ? FeedPipe(argv[1], argv[2]) : 0;
    AceFile ace;
    ace.Read(std::string(argv[1]));
    StopFeeding(feeder);
    std::cout << "contigs " << ace.mContigs.size() << " reads " << ace.mReadContigMap.size()
              << " bases " << ace.mStatBases << "\n";
    for (Contig& contig : ace.mContigs)
    {
        contig.WriteAce(std::cout);
    }
    return 0;
}
