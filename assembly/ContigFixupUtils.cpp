// Checkpoints of suspect places in contigs, their pairing and split rules, and contig fix-ups.
#include "assembly/ContigFixupUtils.h"

#include "assembly/ContigEvalUtils.h"

#include <stdint.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <ranges>

namespace {

// Pairings farther apart than any real gap lose against every real candidate.
constexpr int kNoDistance = 999999;

void PrintCheck(std::ostream& out, const ContigCheck& c)
{
    out << c.mContigName << " " << c.mSide << " " << c.mStart << "-" << c.mEnd;
}

// The pairing partner of checkpoint index among the candidates (indexes into checks, in list
// order), as FindClosestMate defines it; candidates of other contigs are passed over.
template <typename Indexes>
int ClosestMateAmong(const std::vector<ContigCheck>& checks, int index, const Indexes& candidates,
                     int maxDistance)
{
    if (index < 0 || static_cast<size_t>(index) >= checks.size())
    {
        return -1;
    }
    const ContigCheck& c = checks[index];
    if (c.mIsConsumed)
    {
        return -1;
    }
    const bool isLeft = c.mSide == "left";
    const bool isRight = c.mSide == "right";
    int best = -1;
    int64_t smallest = kNoDistance;
    for (size_t k : candidates)
    {
        const ContigCheck& d = checks[k];
        if (k == static_cast<size_t>(index) || d.mIsConsumed || d.mContigName != c.mContigName)
        {
            continue;
        }
        int64_t distance = 0;
        if (isLeft && d.mSide == "right")
        {
            distance = static_cast<int64_t>(c.mStart) - d.mEnd;
        }
        else if (isRight && d.mSide == "left")
        {
            distance = static_cast<int64_t>(d.mStart) - c.mEnd;
        }
        else
        {
            continue;
        }
        if (distance < 0)
        {
            distance = -distance;
        }
        if (distance < smallest)
        {
            smallest = distance;
            best = static_cast<int>(k);
        }
    }
    return best != -1 && smallest < maxDistance ? best : -1;
}

// A BAC-read crash this long (right - left of the expanded run) splits on its own.
constexpr int kBigBACCrash = 2000;
// A merged checkpoint this short or shorter is split over its whole range.
constexpr int kShortMergedPair = 2000;

// The first zero (an entry at most 0) of profile in first .. last, as the rules clamp the range,
// or -1.
int FirstZero(const std::vector<int>& profile, int first, int last)
{
    int column = -1;
    FeatureBetween(profile, 0, first, last, column);
    return column;
}

// The run of zeros around column z: the nearest columns outside it.
void ExpandZero(const std::vector<int>& profile, int z, int& left, int& right)
{
    left = z;
    right = z;
    ExpandFeature(profile, 0, left, right);
}

void AppendRange(std::vector<int>& starts, std::vector<int>& ends, int left, int right)
{
    starts.push_back(left);
    ends.push_back(right);
}

} // namespace

int ContigChecks::FindClosestMate(int index, int maxDistance) const
{
    return ClosestMateAmong(mChecks, index, std::views::iota(size_t{0}, mChecks.size()),
                            maxDistance);
}

void ContigChecks::MergePairs(int maxDistance)
{
    for (ContigCheck& c : mChecks)
    {
        c.mIsConsumed = false;
    }
    // Only checkpoints of one contig pair up, so each looks through its own contig's list: a
    // long list of many contigs costs no more than its contigs' lists.
    std::map<std::string, std::vector<size_t>> byContig;
    for (size_t i = 0; i < mChecks.size(); ++i)
    {
        byContig[mChecks[i].mContigName].push_back(i);
    }
    std::vector<ContigCheck> merged;
    for (size_t i = 0; i < mChecks.size(); ++i)
    {
        const int j = ClosestMateAmong(mChecks, static_cast<int>(i),
                                       byContig[mChecks[i].mContigName], maxDistance);
        if (j == -1)
        {
            continue;
        }
        std::cout << "Merging Checkpoints: ";
        PrintCheck(std::cout, mChecks[i]);
        std::cout << "\t";
        PrintCheck(std::cout, mChecks[j]);
        std::cout << "\n";

        const ContigCheck& left = mChecks[i].mSide == "left" ? mChecks[i] : mChecks[j];
        const ContigCheck& right = mChecks[i].mSide == "left" ? mChecks[j] : mChecks[i];
        ContigCheck m;
        m.mContigName = mChecks[i].mContigName;
        m.mSide = "merged";
        m.mStart = std::min(left.mStart, right.mEnd);
        m.mEnd = std::max(left.mStart, right.mEnd);
        // Wide arithmetic: columns at the ends of the int range must not overflow.
        m.mLength = static_cast<int>(static_cast<int64_t>(m.mEnd) - m.mStart + 1);
        m.mIsMerged = true;
        merged.push_back(m);

        mChecks[i].mIsConsumed = true;
        mChecks[j].mIsConsumed = true;
    }
    for (const ContigCheck& c : mChecks)
    {
        if (!c.mIsConsumed)
        {
            merged.push_back(c);
        }
    }
    mChecks.swap(merged);
}

void IdentifySplits(Contig& contig, ContigChecks& checks, std::vector<int>& starts,
                    std::vector<int>& ends)
{
    std::vector<int> templateCoverage;
    std::vector<int> templateSpan;
    std::vector<int> wgsCoverage;
    std::vector<int> bacCoverage;
    contig.GetTemplateCoverage(templateCoverage);
    contig.GetTemplateSpan(templateSpan);
    contig.GetWGSBACCoverage(wgsCoverage, bacCoverage);

    for (const ContigCheck& check : checks.mChecks)
    {
        if (check.mContigName != contig.mName)
        {
            continue;
        }
        const int s = check.mStart;
        const int e = check.mEnd;
        std::cout << contig.mName << "\t" << (check.mIsMerged ? "Merged" : "") << "Checkpoint " << s
                  << ":" << e << "  -->\t\t";
        int left = 0;
        int right = 0;
        int z = FirstZero(templateCoverage, s, e);
        if (z != -1)
        {
            ExpandZero(templateCoverage, z, left, right);
            std::cout << "RULE 1 TEMPLATE0    " << left << ":" << right << "\n";
            AppendRange(starts, ends, left, right);
            continue;
        }
        const int bacZero = FirstZero(bacCoverage, s, e);
        if (bacZero != -1)
        {
            ExpandZero(bacCoverage, bacZero, left, right);
            if (static_cast<int64_t>(right) - left >= kBigBACCrash)
            {
                std::cout << "RULE 2 BIG BAC CRASH " << left << ":" << right << "\n";
                AppendRange(starts, ends, left, right);
                continue;
            }
        }
        z = FirstZero(templateSpan, s, e);
        if (z != -1)
        {
            ExpandZero(templateSpan, z, left, right);
            std::cout << "RULE 3 TSPAN0       " << left << ":" << right << "\n";
            AppendRange(starts, ends, left, right);
            continue;
        }
        if (bacZero != -1)
        {
            if (!check.mIsMerged)
            {
                std::cout << "RULE NONE\n";
                continue;
            }
            // Rule 3 found no zero of the span in the range, so the span is above 0 at this
            // column and the range is the column itself.
            ExpandZero(templateSpan, bacZero, left, right);
            std::cout << "RULE 4 BAC CRASH+MG " << left << ":" << right << "\n";
            AppendRange(starts, ends, left, right);
            continue;
        }
        if (check.mIsMerged && check.mLength <= kShortMergedPair)
        {
            std::cout << "RULE 5 MERGEDPAIR  " << s << ":" << e << "\n";
            AppendRange(starts, ends, s, e);
            continue;
        }
        std::cout << "RULE NONE\n";
    }
}

void RemoveContigs(AceFile& assembly, const std::vector<std::string>& names)
{
    std::cout << "Remove contigs Beforesize=" << assembly.mContigs.size() << "\t\n";
    for (const std::string& name : names)
    {
        size_t j = 0;
        while (j < assembly.mContigs.size())
        {
            if (assembly.mContigs[j].mName != name)
            {
                ++j;
                continue;
            }
            // j is looked at again: it now holds the next contig, which may share the name.
            std::cout << "size=" << assembly.mContigs.size() << "\tRemove " << name << std::flush;
            assembly.RemoveContig(static_cast<int>(j));
            std::cout << "\tsize=" << assembly.mContigs.size() << "\n";
        }
    }
    std::cout << "Remove contigs Aftersize=" << assembly.mContigs.size() << "\t\n";
}

void TrimTails(Contig& contig, std::vector<std::string>& removedReads, StringSet& marked,
               const std::vector<int>& profile)
{
    int left = -1;
    int right = -1;
    FindTail(profile, left, right);
    const int64_t length = static_cast<int64_t>(contig.mBases.size());
    if (left >= 0 && left < length - 1 && right > 0 && right < length)
    {
        contig.RemoveTails(left, right, removedReads);
        std::cout << "Total removed reads: " << removedReads.size() << "\n";
        return;
    }
    std::cout << "Mark for removal: " << contig.mName << "\n";
    marked.insert(contig.mName);
}

void SplitCrashes(AceFile&, int, std::vector<std::string>&, StringSet&) {}
