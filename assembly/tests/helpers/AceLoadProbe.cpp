// Loads the ACE file named by its argument through AceFile::Read and prints the whole assembly:
// its counts, then every contig as WriteAce writes it. With a second argument the first names a
// pipe, which a child process fills with the bytes of the file named by the second. With
// --readall before them, a name ending in ".ace" is loaded through ReadAll of the name without
// that ending, which reads a plain file through a plain file stream. The load tests run it with
// the fault library preloaded, which only a fresh process can take.
#include "assembly/AceFile.h"
#include "foundation/tests/helpers/PipeFeeder.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    const bool readAll = argc > 1 && std::string(argv[1]) == "--readall";
    if (readAll)
    {
        --argc;
        ++argv;
    }
    const std::string name = argc > 1 ? argv[1] : "";
    const std::string suffix = ".ace";
    if ((argc != 2 && argc != 3) ||
        (readAll && (name.size() <= suffix.size() ||
                     name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)))
    {
        std::cerr << "usage: ace_load_probe [--readall] ACEFILE [SOURCE]\n";
        return 2;
    }
    const pid_t feeder = argc == 3 ? FeedPipe(argv[1], argv[2]) : 0;
    AceFile ace;
    if (readAll)
    {
        ace.ReadAll(name.substr(0, name.size() - suffix.size()));
    }
    else
    {
        ace.Read(name);
    }
    StopFeeding(feeder);
    std::cout << "contigs " << ace.mContigs.size() << " reads " << ace.mReadContigMap.size()
              << " bases " << ace.mStatBases << "\n";
    for (Contig& contig : ace.mContigs)
    {
        contig.WriteAce(std::cout);
    }
    return 0;
}
