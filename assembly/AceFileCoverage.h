// Per-read lookups that stay safe when a contig's per-read lists are out of step with its reads,
// the wrapping of 64-bit positions into 32-bit fields, and the coverage sum shared by the contig
// and assembly averages.
#pragma once

#include "assembly/AceFile.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Starts, offsets and clips may lie anywhere in the int range (a corrupt ACE file or a caller),
// so sums of a position and a length are formed in 64 bits: every test and every index uses the
// 64-bit value. A sum that is kept in a 32-bit field (a start, a span, a profile key, a column
// count) keeps its low 32 bits, the value that plain 32-bit arithmetic wraps to.
inline int WrapToInt(std::int64_t value)
{
    return static_cast<int>(static_cast<std::uint32_t>(value));
}

// A read may lack its AF line, and edits may add reads without every per-read list: a read
// without a start (HasAlignStart) covers no position and is not complemented, a
// read without clip entries has the clip (-1, -1), and a read without a quality list has no
// values.

// True when read i has an align start, which start then receives.
inline bool ReadAlignStart(const Contig& contig, std::size_t i, int& start)
{
    if (!HasAlignStart(contig, i))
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
