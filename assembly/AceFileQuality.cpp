// Quality files and their attachment to reads, consensus and read quality clips, BAC clips and
// the assembly statistics.
#include "assembly/AceFile.h"
#include "assembly/AceFileCoverage.h"
#include "foundation/CLibraryAdditions.h"
#include "foundation/ParseUtils.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

namespace {

int Size(std::size_t n)
{
    return static_cast<int>(n);
}

// The assembly's totals are 32-bit sums; they wrap as plain int sums would, never trap.
void WrapAddTo(int& sum, int add)
{
    sum = static_cast<int>(static_cast<std::uint32_t>(sum) + static_cast<std::uint32_t>(add));
}

// The clip of a list of values over length positions: the first and the last position whose
// value is at least quality, (-1, -1) when none is. Positions past the end of the values have no
// value and never reach the threshold.
void QualityClip(const std::vector<int>& values, int length, int quality, int& first, int& last)
{
    first = -1;
    last = -1;
    const int n = std::min(length, Size(values.size()));
    for (int p = 0; p < n; ++p)
    {
        if (values[static_cast<std::size_t>(p)] >= quality)
        {
            first = p;
            break;
        }
    }
    for (int p = n - 1; first >= 0 && p >= 0; --p)
    {
        if (values[static_cast<std::size_t>(p)] >= quality)
        {
            last = p;
            break;
        }
    }
}

bool IsX(char c)
{
    return c == 'X' || c == 'x';
}

// Moves a read's quality clip off the 'X' masks near its ends: only reads of more than 50
// characters, the first 'X' among the first 50 characters, the last among the last 49.
void ApplyXMasks(const std::vector<char>& bases, int& clipStart, int& clipEnd)
{
    const int length = Size(bases.size());
    if (length <= 50)
    {
        return;
    }
    int firstX = -1;
    for (int p = 0; p < 50; ++p)
    {
        if (IsX(bases[static_cast<std::size_t>(p)]))
        {
            firstX = p;
            break;
        }
    }
    int lastX = -1;
    for (int p = length - 1; p >= length - 49; --p)
    {
        if (IsX(bases[static_cast<std::size_t>(p)]))
        {
            lastX = p;
            break;
        }
    }
    // Non-'X' positions that do not lie beyond the clip start are passed over, so a mask that
    // ends before the clip start still moves it by one.
    for (int p = firstX; firstX >= 0 && p < length; ++p)
    {
        if (!IsX(bases[static_cast<std::size_t>(p)]) && p > clipStart)
        {
            clipStart = p;
            break;
        }
    }
    for (int p = lastX; lastX >= 0 && p >= 0; --p)
    {
        if (!IsX(bases[static_cast<std::size_t>(p)]) && p < clipEnd)
        {
            clipEnd = p;
            break;
        }
    }
}

int ClippedLength(const Contig& contig)
{
    return static_cast<int>(std::int64_t{contig.mClipEnd} - contig.mClipStart + 1);
}

// Appends the lengths that reach the minimum, then sorts the whole vector from largest down.
template <typename LengthOf>
void SortedSizes(const std::vector<Contig>& contigs, int minimum, std::vector<int>& sizes,
                 LengthOf lengthOf)
{
    for (const Contig& contig : contigs)
    {
        if (lengthOf(contig) >= minimum)
        {
            sizes.push_back(lengthOf(contig));
        }
    }
    std::sort(sizes.begin(), sizes.end(), Ace_lt_int);
}

// The first of the sorted sizes at which the running sum reaches half of total (truncated); 0
// when it never does. The half is of the total over all contigs, the sizes only those counted.
int HalfwaySize(const std::vector<int>& sizes, int total)
{
    const int half = static_cast<int>(total * 0.5);
    int sum = 0;
    for (int size : sizes)
    {
        WrapAddTo(sum, size);
        if (sum >= half)
        {
            return size;
        }
    }
    return 0;
}

float Quotient(int sum, int divisor)
{
    return divisor == 0 ? 0.0f : static_cast<float>(static_cast<double>(sum) / divisor);
}

// Gives the record's values to every placement of its read that has none yet: by the read-name
// indexes, one value per read base that is not a pad (0 at pads), last first for a complemented
// placement. The read index comes from the contig's index operator, so on a stale index a name
// missing there is added and the record goes to read 0.
void AttachQuality(AceFile& ace, const SequenceQuality& q)
{
    // The contigs' own read indexes may grow below; the assembly's index does not change.
    const auto range = ace.mReadContigMap.equal_range(q.mName);
    for (auto it = range.first; it != range.second; ++it)
    {
        const int c = it->second;
        if (c < 0 || c >= Size(ace.mContigs.size()))
        {
            continue;
        }
        Contig& contig = ace.mContigs[static_cast<std::size_t>(c)];
        const int r = contig.mReadIdxMap[q.mName];
        if (r < 0 || r >= Size(contig.mReads.mSeqs.size()) ||
            r >= Size(contig.mReadQualities.mQuals.size()))
        {
            continue;
        }
        const std::size_t i = static_cast<std::size_t>(r);
        SequenceQuality& list = contig.mReadQualities.mQuals[i];
        if (!list.mValues.empty())
        {
            continue;
        }
        list.mName = q.mName;
        list.mDescription = q.mDescription;
        const Sequence& read = contig.mReads.mSeqs[i];
        const bool lastFirst = ReadIsComplemented(contig, i);
        const std::size_t count = q.mValues.size();
        std::size_t used = 0;
        list.mValues.reserve(read.mBases.size());
        for (char base : read.mBases)
        {
            if (base == '*')
            {
                list.mValues.push_back(0);
            }
            else if (used == count)
            {
                std::cerr << read.mName << " Hey tempsize=" << count << " idx=" << used
                          << "\t readsize=" << read.mBases.size() << "\n";
            }
            else
            {
                list.mValues.push_back(lastFirst ? q.mValues[count - 1 - used] : q.mValues[used]);
                ++used;
            }
        }
    }
}

// One quality list per read, new lists empty, lists already there kept.
void SizeReadQualities(AceFile& ace)
{
    for (Contig& contig : ace.mContigs)
    {
        contig.mReadQualities.mQuals.resize(contig.mReads.mSeqs.size());
    }
}

} // namespace

bool Ace_lt_int(int a, int b)
{
    return a > b;
}

void Contig::CalculateTrim(int quality)
{
    QualityClip(mQuality.mValues, Size(mBases.size()), quality, mClipStart, mClipEnd);
}

void AceFile::CalculateContigTrims(int quality)
{
    for (Contig& contig : mContigs)
    {
        contig.CalculateTrim(quality);
    }
}

void AceFile::CalculateReadTrims(int quality)
{
    for (Contig& contig : mContigs)
    {
        const std::size_t reads = contig.mReads.mSeqs.size();
        if (reads != contig.mReadQualities.mQuals.size())
        {
            std::cerr << contig.mName << "\tERROR: reads.size=" << reads
                      << " qualsize=" << contig.mReadQualities.mQuals.size() << "\n";
            continue;
        }
        contig.mReadTrimStart.resize(reads, 0);
        contig.mReadTrimEnd.resize(reads, 0);
        for (std::size_t i = 0; i < reads; ++i)
        {
            const Sequence& read = contig.mReads.mSeqs[i];
            std::vector<int>& values = contig.mReadQualities.mQuals[i].mValues;
            int& clipStart = contig.mReadTrimStart[i];
            int& clipEnd = contig.mReadTrimEnd[i];
            clipStart = -1;
            clipEnd = -1;
            if (read.mBases.size() != values.size())
            {
                std::cerr << "ERROR: read " << read.mName << " reads.size=" << read.mBases.size()
                          << " qualsize=" << values.size() << "\n";
                if (!values.empty())
                {
                    continue;
                }
                values.assign(read.mBases.size(), 20);
            }
            QualityClip(values, Size(read.mBases.size()), quality, clipStart, clipEnd);
            ApplyXMasks(read.mBases, clipStart, clipEnd);
        }
    }
}

bool AceFile::IsBACName(std::string name)
{
    if (name.size() < 11)
    {
        return false;
    }
    auto letter = [&name](std::size_t k) {
        return (name[k] >= 'A' && name[k] <= 'Z') || (name[k] >= 'a' && name[k] <= 'z');
    };
    auto digit = [&name](std::size_t k) { return name[k] >= '0' && name[k] <= '9'; };
    for (std::size_t k = 0; k < 5; ++k)
    {
        if (!letter(k))
        {
            return false;
        }
    }
    return digit(5) && letter(6) && digit(7) && digit(8) && digit(9) && digit(10);
}

void AceFile::CalculateBACContigTrims(int quality)
{
    for (std::size_t c = 0; c < mContigs.size(); ++c)
    {
        Contig& contig = mContigs[c];
        const int length = Size(contig.mBases.size());
        // A contig without a quality copy has no clip.
        static const std::vector<int> kNoValues;
        const std::vector<int>& values =
            c < mContigQualities.mQuals.size() ? mContigQualities.mQuals[c].mValues : kNoValues;
        QualityClip(values, length, quality, contig.mClipStart, contig.mClipEnd);
        if (contig.mClipStart == -1 && contig.mClipEnd == -1)
        {
            contig.mBACStart = -1;
            contig.mBACEnd = -1;
        }
        else
        {
            // Align starts are 1-based and clips 0-based, so both sums lie one past the
            // consensus position of the clip bound; they are compared as they are.
            std::int64_t least = length;
            std::int64_t greatest = -1;
            for (std::size_t i = 0; i < contig.mReads.mSeqs.size(); ++i)
            {
                int start = 0;
                if (!IsBACName(contig.mReads.mSeqs[i].mName) || !ReadAlignStart(contig, i, start))
                {
                    continue;
                }
                int clipStart = 0;
                int clipEnd = 0;
                ReadClip(contig, i, clipStart, clipEnd);
                const std::int64_t s = std::int64_t{start} + clipStart;
                if (s >= 0 && s < least)
                {
                    least = s;
                }
                const std::int64_t e = std::int64_t{start} + clipEnd;
                if (e >= 0 && e <= length - 1 && e > greatest)
                {
                    greatest = e;
                }
            }
            contig.mBACStart = static_cast<int>(least);
            contig.mBACEnd = static_cast<int>(greatest);
        }
        if (contig.mBACStart == -1 || contig.mBACEnd < 0 || contig.mBACEnd >= length)
        {
            contig.mBACTrimStart = -1;
            contig.mBACTrimEnd = -1;
        }
        else
        {
            contig.mBACTrimStart = std::max(contig.mClipStart, contig.mBACStart);
            contig.mBACTrimEnd = std::min(contig.mClipEnd, contig.mBACEnd);
        }
    }
}

void AceFile::ComputeAllContigStats()
{
    mTotalLength = 0;
    mTotalTrimmedLength = 0;
    mMaxLength = 0;
    mMaxTrimmedLength = 0;
    mStatContigs = 0;
    mStatBases = 0;
    mStatReads = 0;
    mStatTIReads = 0;
    mStatTrimmedContigs = 0;
    mStatTrimmedBases = 0;
    for (const Contig& contig : mContigs)
    {
        const int length = Size(contig.mBases.size());
        const int trimmed = ClippedLength(contig);
        mMaxLength = std::max(mMaxLength, length);
        mMaxTrimmedLength = std::max(mMaxTrimmedLength, trimmed);
        WrapAddTo(mTotalLength, length);
        WrapAddTo(mTotalTrimmedLength, trimmed);
        if (length >= mMinContigLength)
        {
            mStatContigs += 1;
            WrapAddTo(mStatBases, length);
            WrapAddTo(mStatTIReads, contig.CountReadsMatching("gnl|ti|"));
            WrapAddTo(mStatReads, Size(contig.mReads.mSeqs.size()));
        }
        if (trimmed >= mMinContigLength)
        {
            mStatTrimmedContigs += 1;
            WrapAddTo(mStatTrimmedBases, trimmed);
        }
    }
    mN50 = N50();
    mN50Trimmed = N50Trimmed();
    CalcAverageCoverage();
    CalcAverageCoverageTrimmed();
}

void AceFile::GetSortedSizes(std::vector<int>& sizes)
{
    SortedSizes(mContigs, mMinContigLength, sizes,
                [](const Contig& contig) { return Size(contig.mBases.size()); });
}

void AceFile::GetSortedSizesTrimmed(std::vector<int>& sizes)
{
    SortedSizes(mContigs, mMinContigLength, sizes, ClippedLength);
}

int AceFile::N50()
{
    std::vector<int> sizes;
    GetSortedSizes(sizes);
    return HalfwaySize(sizes, mTotalLength);
}

int AceFile::N50Trimmed()
{
    std::vector<int> sizes;
    GetSortedSizesTrimmed(sizes);
    return HalfwaySize(sizes, mTotalTrimmedLength);
}

// Both averages count the clipped parts of the reads (the read clips), over whole contigs here
// and over the consensus clips below.
void AceFile::CalcAverageCoverage()
{
    int coverage = 0;
    int bases = 0;
    for (const Contig& contig : mContigs)
    {
        const int length = Size(contig.mBases.size());
        if (length >= mMinContigLength)
        {
            WrapAddTo(coverage, SumCoverageTrimmed(contig, 0, length - 1));
            WrapAddTo(bases, length);
        }
    }
    mAvgCoverage = Quotient(coverage, bases);
}

// An unclipped contig (-1, -1) contributes its trimmed length 1 and the coverage at position -1.
void AceFile::CalcAverageCoverageTrimmed()
{
    int coverage = 0;
    int bases = 0;
    for (const Contig& contig : mContigs)
    {
        const int trimmed = ClippedLength(contig);
        if (trimmed >= mMinContigLength)
        {
            WrapAddTo(coverage, SumCoverageTrimmed(contig, contig.mClipStart, contig.mClipEnd));
            WrapAddTo(bases, trimmed);
        }
    }
    mAvgTrimmedCoverage = Quotient(coverage, bases);
}

bool AceFile::GetNextQuality(std::istream& in, SequenceQuality& q)
{
    q.mName.clear();
    q.mDescription.clear();
    q.mValues.clear();
    if (readbuf[0] == '^')
    {
        ReadAceLine(in);
    }
    // Lines are read as the ACE reader reads them, so a carriage return before a newline is part
    // of the line end. The first character of the header is not looked at; the description is
    // what follows the one whitespace character that ends the name.
    const std::string header(readbuf);
    int next = -1;
    q.mName = GetNextWSDelimitedString(header, 1, next);
    if (next != -1)
    {
        q.mDescription = header.substr(static_cast<std::size_t>(next));
    }
    for (;;)
    {
        ReadAceLine(in);
        const bool ended = LineReadEnded(in);
        // The next header stays in readbuf for the next call.
        if (readbuf[0] == '>')
        {
            break;
        }
        GetIntsFromLine(readbuf, q.mValues);
        if (ended)
        {
            break;
        }
    }
    return !q.mValues.empty();
}

void AceFile::GetReadsQuality(std::istream& in)
{
    SizeReadQualities(*this);
    readbuf[0] = '^';
    SequenceQuality q;
    do
    {
        if (GetNextQuality(in, q))
        {
            AttachQuality(*this, q);
        }
    } while (!LineReadEnded(in));
}

void AceFile::AddReadsQuality(SequenceQualityVector& quals)
{
    SizeReadQualities(*this);
    std::cout << "AceFile::Add " << quals.mQuals.size() << " read qualities.\n";
    for (const SequenceQuality& q : quals.mQuals)
    {
        AttachQuality(*this, q);
    }
}

void AceFile::CopyBQToQuality()
{
    for (std::size_t c = 0; c < mContigs.size(); ++c)
    {
        if (c < mContigQualities.mQuals.size())
        {
            mContigQualities.mQuals[c].mValues.clear();
        }
        else
        {
            mContigQualities.GrowVec();
        }
        mContigQualities.mQuals[c].mValues = mContigs[c].mQuality.mValues;
    }
}

void AceFile::AddFakeQualityValues()
{
    // Copies missing for the last contigs are appended empty and then filled like short ones.
    if (mContigQualities.mQuals.size() < mContigs.size())
    {
        mContigQualities.mQuals.resize(mContigs.size());
    }
    for (std::size_t c = 0; c < mContigs.size(); ++c)
    {
        Contig& contig = mContigs[c];
        const std::size_t length = contig.mBases.size();
        std::vector<int>& copy = mContigQualities.mQuals[c].mValues;
        if (copy.size() != length)
        {
            if (!copy.empty())
            {
                std::cerr << "Forcing quality size match:" << contig.mName << " size=" << length
                          << " qual size=" << copy.size()
                          << " BQ.size=" << contig.mQuality.mValues.size() << "\n";
            }
            copy.assign(length, 20);
        }
        const std::size_t reads = contig.mReads.mSeqs.size();
        std::vector<SequenceQuality>& lists = contig.mReadQualities.mQuals;
        if (lists.size() != reads)
        {
            if (!lists.empty())
            {
                std::cerr << "Forcing size match: " << contig.mName << " read size=" << reads
                          << contig.mName << " quality size=" << lists.size() << "\n";
            }
            lists.resize(reads);
        }
        for (std::size_t i = 0; i < reads; ++i)
        {
            const Sequence& read = contig.mReads.mSeqs[i];
            std::vector<int>& values = lists[i].mValues;
            if (values.size() != read.mBases.size())
            {
                if (!values.empty())
                {
                    std::cerr << "\t Forcing size to match: " << read.mName
                              << " readsize=" << read.mBases.size()
                              << " qual size=" << values.size() << "\n";
                }
                values.assign(read.mBases.size(), 0);
            }
        }
    }
}
