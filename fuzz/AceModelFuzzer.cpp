// Fuzz target: the ACE reader on any text, then the model's main computations on what it read:
// read hash, qualities, clips, statistics, templates, coverage, consensus and WriteAce of each
// contig.
#include "fuzz/FuzzSupport.h"

#include "assembly/AceFile.h"

#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::Text(data, size);
    if (!fuzz::AceReaderStaysInProcess(text))
    {
        return -1;
    }
    std::istringstream in(text);
    AceFile ace;
    ace.Read(in);
    ace.BuildReadHash();
    ace.CopyBQToQuality();
    ace.AddFakeQualityValues();
    ace.CalculateContigTrims(ace.mContigTrimQuality);
    ace.CalculateReadTrims(ace.mReadTrimQuality);
    ace.ComputeAllContigStats();
    std::vector<int> sharing;
    for (size_t c = 0; c < ace.mContigs.size(); ++c)
    {
        Contig& contig = ace.mContigs[c];
        std::vector<TemplateInfo> templates;
        contig.GetTemplateInfo(templates);
        std::ostringstream report;
        contig.PrintTemplateInfo(report);
        std::vector<int> profile;
        contig.GetTemplateCoverage(profile);
        contig.GetBadTemplateCoverage(profile);
        contig.GetTemplateSpan(profile);
        contig.GetCoverage(profile);
        contig.GetHQDescrepency(profile);
        contig.CalcAverageCoverage();
        contig.CalcAverageTrimmedCoverage();
        contig.CalcAverageP20Coverage();
        for (size_t r = 0; r < contig.mReads.mSeqs.size(); ++r)
        {
            contig.GetMatchingBases(static_cast<int>(r));
            contig.GetMatchingBasesTrimmed(static_cast<int>(r));
        }
        ace.GetContigsSharingTemplates(static_cast<int>(c), sharing);
        std::ostringstream asRead;
        contig.WriteAce(asRead);
        contig.ComputeConsensus(0, static_cast<int>(contig.mBases.size()) - 1);
        std::ostringstream recomputed;
        contig.WriteAce(recomputed);
    }
    return 0;
}
