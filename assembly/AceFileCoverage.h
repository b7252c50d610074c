// Per-read lookups that stay safe when a contig's per-read lists are out of step with its reads,
// and the coverage sum shared by the contig and assembly averages.
#pragma once

#include "assembly/AceFile.h"

#include <cstddef>
#include <vector>

// A file may hold more RD than AF records, and edits may add reads without every per-read list:
// a read without an AF entry covers no position and is not complemented, a read without clip
// entries has the clip (-1, -1), and a read without a quality list has no values.

// True when read i has an align start, which start then receives.
inline bool ReadAlignStart(const Contig& contig, std::size_t i, int& start)
{
    if (i >= contig.mAlignStart.size())
    {
        return false;
    }
    start = contig.mAlignStart[i];
    return true;
}

// True when read i is placed complemented ('C').
inline bool ReadIsComplemented(const Contig& contig, std::size_t i)
{
    return i < contig.mAlignDir.size() && contig.mAlignDir[i] == 'C';
}

// The clip of read i, (-1, -1) when it has no clip entries.
inline void ReadClip(const Contig& contig, std::size_t i, int& first, int& last)
{
    first = i < contig.mReadTrimStart.size() ? contig.mReadTrimStart[i] : -1;
    last = i < contig.mReadTrimEnd.size() ? contig.mReadTrimEnd[i] : -1;
}

// The quality values of read i; null when the read has no quality list.
inline const std::vector<int>* ReadQualityValues(const Contig& contig, std::size_t i)
{
    return i < contig.mReadQualities.mQuals.size() ? &contig.mReadQualities.mQuals[i].mValues
                                                   : nullptr;
}

// The sum of CalcCoverageTrimmed(p) over the positions first..last (none when first > last), in
// one pass over the reads: each read adds the number of those positions its clipped part lies
// on. Positions outside the consensus count like any other. The sum is a 32-bit integer that
// wraps as the running sum of the single-position counts would.
int SumCoverageTrimmed(const Contig& contig, int first, int last);
