// Fuzz target: the ACE reader on any text, then the model's main computations on what it read:
// read hash, qualities, clips, statistics, templates, coverage, consensus and WriteAce of each
// contig; then each contig shifted, and each small one copied with its consensus rebuilt and split
// at two windows inside it. A text that reads without a message is read again without each of
// its lines in turn, and with each of its lines written twice: every such reading equals the
// whole text's, or differs only in the record that held the line and tells it.
#include "fuzz/FuzzSupport.h"

#include "assembly/AceFile.h"

#include <stdint.h>
#include <stdio.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A copy or a split builds as many columns as the reads span, and re-votes the consensus: only
// contigs of at most this many columns, in their consensus and in their reads' span, are copied
// and split, so that a run stays within a few megabytes.
constexpr int64_t kMaxColumns = 1 << 14;

// The starts of the reads that have one.
std::vector<int> PlacedStarts(const Contig& contig)
{
    std::vector<int> starts;
    for (size_t i = 0; i < contig.mReads.mSeqs.size(); ++i)
    {
        if (HasAlignStart(contig, i))
        {
            starts.push_back(contig.mAlignStart[i]);
        }
    }
    return starts;
}

// The columns from the least start to the greatest read end, in 64 bits, over the reads that
// have a start (a read without one keeps none in a copy or a piece); 0 without such reads.
int64_t ReadSpan(const Contig& contig)
{
    int64_t first = INT64_MAX;
    int64_t last = INT64_MIN;
    for (size_t i = 0; i < contig.mReads.mSeqs.size(); ++i)
    {
        if (!HasAlignStart(contig, i))
        {
            continue;
        }
        const int64_t start = contig.mAlignStart[i];
        first = std::min(first, start);
        last = std::max(last, start + static_cast<int64_t>(contig.mReads.mSeqs[i].mBases.size()));
    }
    return first > last ? 0 : last - first;
}

// FixupAlignStarts(0) records the least and greatest start (the greatest from 0) of the reads
// that have one, moves the least read to 0, and a second normalisation to the recorded least
// start puts every read back when no shifted start left the int range; a read without a start
// gets none. Returns the starts as shifted to 0.
std::vector<int> CheckShift(const Contig& contig)
{
    const std::vector<int> placed = PlacedStarts(contig);
    Contig shifted = contig;
    int least = 0;
    int greatest = 0;
    shifted.FixupAlignStarts(0, least, greatest);
    if (!placed.empty())
    {
        const int wantLeast = *std::min_element(placed.begin(), placed.end());
        const int wantGreatest = std::max(0, *std::max_element(placed.begin(), placed.end()));
        if (least != wantLeast || greatest != wantGreatest || shifted.mShiftMinStart != least ||
            shifted.mShiftMaxStart != greatest)
        {
            fuzz::Fail("FixupAlignStarts recorded another least or greatest start");
        }
    }
    for (size_t i = 0; i < contig.mReads.mSeqs.size(); ++i)
    {
        if (!HasAlignStart(contig, i) && HasAlignStart(shifted, i))
        {
            fuzz::Fail("FixupAlignStarts gave a start to a read without one");
        }
    }
    const std::vector<int> toZero = shifted.mAlignStart;
    if (int64_t{greatest} - least <= INT32_MAX)
    {
        int back = 0;
        int top = 0;
        shifted.FixupAlignStarts(least, back, top);
        if (shifted.mAlignStart != contig.mAlignStart)
        {
            fuzz::Fail("FixupAlignStarts to the least start did not put the reads back");
        }
    }
    return toZero;
}

// The copy operation: CopyContig into a new contig and its consensus rebuilt from the reads,
// which are shifted as FixupAlignStarts(0) shifts them; then written.
void CheckCopy(Contig& contig, const std::vector<int>& shiftedStarts)
{
    Contig copy;
    contig.CopyContig(copy);
    copy.CreateConsensusForCopy();
    if (copy.mAlignStart != shiftedStarts ||
        copy.mNumPaddedBases != static_cast<int>(copy.mBases.size()) ||
        copy.mQuality.mValues.size() != copy.mBases.size())
    {
        fuzz::Fail("CreateConsensusForCopy shifted or sized the copy unlike FixupAlignStarts");
    }
    std::ostringstream out;
    copy.WriteAce(out);
}

// Two windows inside the contig, the second carried over to a piece of the first: the split,
// the keeping of pieces by size and template coverage, and the carrying of windows.
void Split(const AceFile& ace, const Contig& contig)
{
    AceFile pieces;
    pieces.mReadTrimQuality = ace.mReadTrimQuality;
    pieces.mContigTrimQuality = ace.mContigTrimQuality;
    pieces.mMinContigLength = ace.mMinContigLength;
    pieces.mContigs.push_back(contig);
    const int length = static_cast<int>(contig.mBases.size());
    std::vector<int> starts = {length / 3, (2 * length) / 3};
    std::vector<int> ends = {length / 2, (3 * length) / 4};
    pieces.MultiSplitContig(length / 2, 0, starts, ends);
}

void CheckDamagedLines(const std::string& text)
{
    if (text.size() > fuzz::kMaxDeletionText)
    {
        return;
    }
    acedeletion::Reading whole;
    acedeletion::ReadText(text, whole);
    if (!acedeletion::IsCleanReading(whole))
    {
        return;
    }
    std::string wrong = acedeletion::CheckEveryDeletion(text, whole, acedeletion::ReadText);
    if (!wrong.empty())
    {
        fprintf(stderr, "%s", wrong.c_str());
        fuzz::Fail("a deleted line changed what it did not hold, or in silence");
    }
    wrong = acedeletion::CheckEveryDuplication(text, whole, acedeletion::ReadText);
    if (!wrong.empty())
    {
        fprintf(stderr, "%s", wrong.c_str());
        fuzz::Fail("a line written twice changed what it did not hold, or in silence");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text = fuzz::Text(data, size);
    if (!fuzz::AceTextFitsTheRun(text))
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

        const std::vector<int> shiftedStarts = CheckShift(contig);
        if (static_cast<int64_t>(contig.mBases.size()) <= kMaxColumns &&
            ReadSpan(contig) <= kMaxColumns)
        {
            CheckCopy(contig, shiftedStarts);
            Split(ace, contig);
        }
    }
    CheckDamagedLines(text);
    return 0;
}
