// Fuzz target: the quality-file reader, record by record and attached to a small assembly whose
// reads the records may name, followed by the clips that use the attached values.
#include "fuzz/FuzzSupport.h"

#include "assembly/AceFile.h"

#include <sstream>
#include <string>

namespace {

const char* const kAssembly = "AS 2 3\n\nCO c1 10 2 2 U\nACGTA*GTAC\n\nBQ\n10 30 30 30 30 30 30 "
                              "30 12\n\nAF r1 U 1\nAF r2 C 3\nBS 1 5 r1\nBS 6 10 r2\n\n"
                              "RD r1 10 0 0\nACGTA*GTAC\n\nQA 1 10 1 10\nDS TEMPLATE: t1 "
                              "DIRECTION: fwd\n\nRD r2 6 0 0\nGTA*GT\n\nQA 1 6 1 6\nDS TEMPLATE: "
                              "t1 DIRECTION: rev\n\nCO c2 5 1 1 U\nTT*TT\n\nBQ\n40 40 40 40\n\n"
                              "AF r3 U 1\nBS 1 5 r3\n\nRD r3 5 0 0\nTT*TT\n\nQA 1 5 1 5\n"
                              "DS CHROMAT_FILE: r3\n";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::Text(data, size);
    // Record by record, as GetReadsQuality reads them: the first header is still to be read.
    AceFile reader;
    std::istringstream records(text);
    SequenceQuality q;
    readbuf[0] = '^';
    do
    {
        if (reader.GetNextQuality(records, q))
        {
            q.CountPhred20();
        }
    } while (!LineReadEnded(records));

    AceFile ace;
    std::istringstream assembly(kAssembly);
    ace.Read(assembly);
    ace.BuildReadHash();
    std::istringstream in(text);
    ace.GetReadsQuality(in);
    ace.CopyBQToQuality();
    ace.AddFakeQualityValues();
    ace.CalculateReadTrims(ace.mReadTrimQuality);
    ace.CalculateContigTrims(ace.mContigTrimQuality);
    ace.ComputeAllContigStats();
    return 0;
}
