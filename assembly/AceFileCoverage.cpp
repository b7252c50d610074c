// Coverage measures of a contig: per-position counts, profiles and averages in one pass over the
// reads, matching bases, read-name tests and window queries.
#include "assembly/AceFileCoverage.h"

#include "foundation/ParseUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iostream>

namespace {

// Read positions and consensus positions are related by p = r + start - 1; the arithmetic runs
// in 64 bits so that no align start or clip value can overflow it.
using Wide = std::int64_t;

int ReadLength(const Contig& contig, std::size_t i)
{
    return static_cast<int>(contig.mReads.mSeqs[i].mBases.size());
}

int ConsensusLength(const Contig& contig)
{
    return static_cast<int>(contig.mBases.size());
}

// The consensus positions a..b at which read characters rFirst..rLast of a read starting at
// start (1-based) lie, cut to the positions first..last. False when nothing is left.
bool PlacedRange(int start, Wide rFirst, Wide rLast, Wide first, Wide last, Wide& a, Wide& b)
{
    a = std::max(rFirst + start - 1, first);
    b = std::min(rLast + start - 1, last);
    return a <= b;
}

// The read characters of read i that lie on consensus positions first..last, within the read
// characters rFirst..rLast; the read position of consensus position p is p - start + 1.
bool ReadSpan(const Contig& contig, std::size_t i, Wide rFirst, Wide rLast, Wide first, Wide last,
              int& start, Wide& a, Wide& b)
{
    if (!ReadAlignStart(contig, i, start))
    {
        return false;
    }
    return PlacedRange(start, std::max<Wide>(rFirst, 0),
                       std::min<Wide>(rLast, ReadLength(contig, i) - 1), first, last, a, b);
}

// The clipped part of read i (its characters inside its clip) on positions first..last.
bool ClippedSpan(const Contig& contig, std::size_t i, Wide first, Wide last, int& start, Wide& a,
                 Wide& b)
{
    int clipFirst = 0;
    int clipLast = 0;
    ReadClip(contig, i, clipFirst, clipLast);
    return ReadSpan(contig, i, clipFirst, clipLast, first, last, start, a, b);
}

// 32-bit sums wrap as the plain running sums of int counts would.
int WrapAdd(int sum, Wide add)
{
    return static_cast<int>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(add));
}

// Adds 1 over a..b of a profile held as differences (one element longer than the profile).
void AddSpan(std::vector<int>& diff, Wide a, Wide b)
{
    diff[static_cast<std::size_t>(a)] += 1;
    diff[static_cast<std::size_t>(b) + 1] -= 1;
}

// Turns a difference profile into the profile, dropping its extra last element.
void Accumulate(std::vector<int>& diff, std::vector<int>& out)
{
    out.resize(diff.size() - 1);
    int running = 0;
    for (std::size_t p = 0; p + 1 < diff.size(); ++p)
    {
        running += diff[p];
        out[p] = running;
    }
}

double PerPosition(int sum, int length)
{
    return length == 0 ? 0.0 : static_cast<double>(sum) / length;
}

int QualityAt(const std::vector<int>* values, Wide r)
{
    if (values == nullptr || r < 0 || r >= static_cast<Wide>(values->size()))
    {
        return -1;
    }
    return (*values)[static_cast<std::size_t>(r)];
}

// Read i passes through [start, end) when one of its characters after the first lies there.
bool PassesThrough(const Contig& contig, std::size_t i, int start, int end)
{
    int alignStart = 0;
    Wide a = 0;
    Wide b = 0;
    return ReadSpan(contig, i, 1, ReadLength(contig, i) - 1, start, Wide{end} - 1, alignStart, a,
                    b);
}

// Consensus positions a..b where read i (starting at start) shows the consensus base, case
// ignored; consensus pads never match.
int CountMatches(const Contig& contig, std::size_t i, int start, Wide a, Wide b)
{
    const std::vector<char>& bases = contig.mReads.mSeqs[i].mBases;
    int count = 0;
    for (Wide p = a; p <= b; ++p)
    {
        const int consensus =
            std::tolower(static_cast<unsigned char>(contig.mBases[static_cast<std::size_t>(p)]));
        if (consensus != '*' && consensus == std::tolower(static_cast<unsigned char>(
                                                 bases[static_cast<std::size_t>(p - start + 1)])))
        {
            ++count;
        }
    }
    return count;
}

} // namespace

int SumCoverageTrimmed(const Contig& contig, int first, int last)
{
    int sum = 0;
    for (std::size_t i = 0; i < contig.mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (ClippedSpan(contig, i, first, last, start, a, b))
        {
            sum = WrapAdd(sum, b - a + 1);
        }
    }
    return sum;
}

int Contig::CalcCoverage(int position) const
{
    int count = 0;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (ReadSpan(*this, i, 0, ReadLength(*this, i) - 1, position, position, start, a, b))
        {
            ++count;
        }
    }
    return count;
}

int Contig::CalcCoverageTrimmed(int position) const
{
    int count = 0;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (ClippedSpan(*this, i, position, position, start, a, b))
        {
            ++count;
        }
    }
    return count;
}

int Contig::CalcP20Coverage(int position) const
{
    int count = 0;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        // Only the quality list bounds r here, not the read length.
        if (ReadAlignStart(*this, i, start) &&
            QualityAt(ReadQualityValues(*this, i), Wide{position} - start + 1) > 19)
        {
            ++count;
        }
    }
    return count;
}

void Contig::GetCoverage(std::vector<int>& out) const
{
    const int length = ConsensusLength(*this);
    std::vector<int> diff(static_cast<std::size_t>(length) + 1, 0);
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (ReadSpan(*this, i, 0, ReadLength(*this, i) - 1, 0, length - 1, start, a, b))
        {
            AddSpan(diff, a, b);
        }
    }
    Accumulate(diff, out);
}

void Contig::GetWGSBACCoverage(std::vector<int>& wgs, std::vector<int>& bac) const
{
    const int length = ConsensusLength(*this);
    std::vector<int> wgsDiff(static_cast<std::size_t>(length) + 1, 0);
    std::vector<int> bacDiff(static_cast<std::size_t>(length) + 1, 0);
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (ReadSpan(*this, i, 0, ReadLength(*this, i) - 1, 0, length - 1, start, a, b))
        {
            AddSpan(Contains(mReads.mSeqs[i].mName, "gnl") ? wgsDiff : bacDiff, a, b);
        }
    }
    Accumulate(wgsDiff, wgs);
    Accumulate(bacDiff, bac);
}

void Contig::GetHQDescrepency(std::vector<int>& out) const
{
    if (mReadQualities.mQuals.size() != mReads.mSeqs.size())
    {
        std::cerr << "ReadQuality doesn't match number of reads.\n";
        return;
    }
    const int length = ConsensusLength(*this);
    out.assign(static_cast<std::size_t>(length), 0);
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (!ReadSpan(*this, i, 0, ReadLength(*this, i) - 1, 0, length - 1, start, a, b))
        {
            continue;
        }
        const std::vector<char>& bases = mReads.mSeqs[i].mBases;
        const std::vector<int>& values = mReadQualities.mQuals[i].mValues;
        for (Wide p = a; p <= b; ++p)
        {
            const Wide r = p - start + 1;
            if (r < static_cast<Wide>(values.size()) && values[static_cast<std::size_t>(r)] > 19 &&
                std::toupper(static_cast<unsigned char>(bases[static_cast<std::size_t>(r)])) !=
                    std::toupper(static_cast<unsigned char>(mBases[static_cast<std::size_t>(p)])))
            {
                ++out[static_cast<std::size_t>(p)];
            }
        }
    }
}

double Contig::CalcAverageCoverage() const
{
    const int length = ConsensusLength(*this);
    int sum = 0;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (ReadSpan(*this, i, 0, ReadLength(*this, i) - 1, 0, length - 1, start, a, b))
        {
            sum = WrapAdd(sum, b - a + 1);
        }
    }
    return PerPosition(sum, length);
}

double Contig::CalcAverageTrimmedCoverage() const
{
    const int length = ConsensusLength(*this);
    return PerPosition(SumCoverageTrimmed(*this, 0, length - 1), length);
}

int Contig::CountP20Bases() const
{
    const int length = ConsensusLength(*this);
    int count = 0;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        const std::vector<int>* values = ReadQualityValues(*this, i);
        int start = 0;
        Wide a = 0;
        Wide b = 0;
        if (values == nullptr || !ReadAlignStart(*this, i, start) ||
            !PlacedRange(start, 0, static_cast<Wide>(values->size()) - 1, 0, length - 1, a, b))
        {
            continue;
        }
        for (Wide p = a; p <= b; ++p)
        {
            if ((*values)[static_cast<std::size_t>(p - start + 1)] > 19)
            {
                count = WrapAdd(count, 1);
            }
        }
    }
    return count;
}

double Contig::CalcAverageP20Coverage() const
{
    return PerPosition(CountP20Bases(), ConsensusLength(*this));
}

int Contig::GetMatchingBases(int readIndex) const
{
    const std::size_t i = static_cast<std::size_t>(readIndex);
    int start = 0;
    Wide a = 0;
    Wide b = 0;
    if (!ReadSpan(*this, i, 0, ReadLength(*this, i) - 1, 0, ConsensusLength(*this) - 1, start, a,
                  b))
    {
        return 0;
    }
    return CountMatches(*this, i, start, a, b);
}

int Contig::GetMatchingBasesTrimmed(int readIndex) const
{
    const std::size_t i = static_cast<std::size_t>(readIndex);
    int start = 0;
    Wide a = 0;
    Wide b = 0;
    // The consensus clip bounds the positions, the consensus itself cuts them further.
    const Wide first = std::max(mClipStart, 0);
    const Wide last = std::min(mClipEnd, ConsensusLength(*this) - 1);
    if (!ClippedSpan(*this, i, first, last, start, a, b))
    {
        return 0;
    }
    return CountMatches(*this, i, start, a, b);
}

int Contig::CountReadsMatching(std::string word) const
{
    int count = 0;
    for (const Sequence& read : mReads.mSeqs)
    {
        if (Contains(read.mName, word))
        {
            ++count;
        }
    }
    return count;
}

bool Contig::AllReadsMatch(std::string word) const
{
    return static_cast<std::size_t>(CountReadsMatching(word)) == mReads.mSeqs.size();
}

bool Contig::NoReadsMatch(std::string word) const
{
    return CountReadsMatching(word) == 0;
}

int Contig::GetNumReadsInWindow(int start, int end) const
{
    int count = 0;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        if (PassesThrough(*this, i, start, end))
        {
            ++count;
        }
    }
    return count;
}

std::string Contig::GetWindowReadName(int start, int end, int n) const
{
    int number = 0;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        if (PassesThrough(*this, i, start, end))
        {
            if (number == n)
            {
                return mReads.mSeqs[i].mName;
            }
            ++number;
        }
    }
    return "NOT FOUND";
}

std::string Contig::GetAlignedCharacters(int start, int end, int position) const
{
    std::string column;
    for (std::size_t i = 0; i < mReads.mSeqs.size(); ++i)
    {
        if (!PassesThrough(*this, i, start, end))
        {
            continue;
        }
        // A passing read has an align start. Its first character shows as a space, as it never
        // counts for a window.
        const Wide q = Wide{position} - mAlignStart[i] + 1;
        column += q >= 1 && q <= ReadLength(*this, i) - 1
                      ? mReads.mSeqs[i].mBases[static_cast<std::size_t>(q)]
                      : ' ';
    }
    return column;
}

char Contig::GetAlignedCharacter(int readIndex, int position) const
{
    if (readIndex < 0 || static_cast<std::size_t>(readIndex) >= mReads.mSeqs.size())
    {
        return '#';
    }
    if (position < 0 || position >= ConsensusLength(*this))
    {
        return '@';
    }
    const std::size_t i = static_cast<std::size_t>(readIndex);
    int start = 0;
    if (!ReadAlignStart(*this, i, start))
    {
        return '.';
    }
    const Wide r = Wide{position} - start + 1;
    if (r < 0 || r >= ReadLength(*this, i))
    {
        return '.';
    }
    const char c = mReads.mSeqs[i].mBases[static_cast<std::size_t>(r)];
    int clipFirst = 0;
    int clipLast = 0;
    ReadClip(*this, i, clipFirst, clipLast);
    if (r >= clipFirst && r <= clipLast)
    {
        return c;
    }
    return c == 'X' || c == 'x' ? '%' : '-';
}
