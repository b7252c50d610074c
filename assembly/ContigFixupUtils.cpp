// Checkpoints of suspect places in contigs, their pairing and split rules, and contig fix-ups.
#include "assembly/ContigFixupUtils.h"

#include <stdint.h>

#include <algorithm>
#include <iostream>

namespace {

// Pairings farther apart than any real gap lose against every real candidate.
constexpr int kNoDistance = 999999;

void PrintCheck(std::ostream& out, const ContigCheck& c)
{
    out << c.mContigName << " " << c.mSide << " " << c.mStart << "-" << c.mEnd;
}

} // namespace

int ContigChecks::FindClosestMate(int index, int maxDistance) const
{
    if (index < 0 || static_cast<size_t>(index) >= mChecks.size())
    {
        return -1;
    }
    const ContigCheck& c = mChecks[index];
    if (c.mIsConsumed)
    {
        return -1;
    }
    const bool isLeft = c.mSide == "left";
    const bool isRight = c.mSide == "right";
    int best = -1;
    int64_t smallest = kNoDistance;
    for (size_t k = 0; k < mChecks.size(); ++k)
    {
        const ContigCheck& d = mChecks[k];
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

void ContigChecks::MergePairs(int maxDistance)
{
    for (ContigCheck& c : mChecks)
    {
        c.mIsConsumed = false;
    }
    std::vector<ContigCheck> merged;
    for (size_t i = 0; i < mChecks.size(); ++i)
    {
        const int j = FindClosestMate(static_cast<int>(i), maxDistance);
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

void SplitCrashes(AceFile&, int, std::vector<std::string>&, StringSet&) {}
