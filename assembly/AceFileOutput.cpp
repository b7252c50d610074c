// Contig output: the ACE contig block, the depadded consensus of the clips and the printed
// alignment views.
#include "AceFile.h"
#include "AceFileCoverage.h"

#include "foundation/CLibraryAdditions.h"
#include "foundation/PrintUtils.h"

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Characters in 50-column lines, the last line holding the rest; nothing gives one empty line.
void WriteWrapped(std::ostream& out, const std::vector<char>& chars)
{
    const size_t size = chars.size();
    if (size == 0)
    {
        out << std::endl;
        return;
    }
    for (size_t at = 0; at < size; at += 50)
    {
        out.write(chars.data() + at, static_cast<std::streamsize>(std::min<size_t>(50, size - at)));
        out << std::endl;
    }
}

// The consensus quality values of the bases (pads give none). The count also steps past every
// line break, so the first line holds 50 values and every later line 49.
void WriteBaseQualities(std::ostream& out, const Contig& c)
{
    const size_t positions = std::min(c.mQuality.mValues.size(), c.mBases.size());
    int count = 0;
    for (size_t j = 0; j < positions; ++j)
    {
        if (c.mBases[j] != '*')
        {
            out << c.mQuality.mValues[j] << " ";
            ++count;
        }
        if (count > 0 && count % 50 == 0)
        {
            out << std::endl;
            ++count;
        }
    }
    out << std::endl << std::endl;
}

// Name left-aligned in 16 columns, the number right-aligned in 7, then a space.
void WriteLabel(std::ostream& out, const std::string& name, int number)
{
    PrintSpacePaddedString(out, 16, name);
    PrintSpacePaddedNum(out, 7, number);
    out << ' ';
}

char ConsensusMark(const Contig& c, int64_t column)
{
    if (column < 0 || column >= static_cast<int64_t>(c.mBases.size()))
    {
        return '.';
    }
    if (column >= c.mClipStart && column <= c.mClipEnd)
    {
        return c.mBases[column];
    }
    return '-';
}

// Mark of read i at read position r: '.' off the read, the character inside its clip, else '%'
// for masked (X) characters and '-' for the rest. A read without a clip entry has no clip.
char ReadMark(const Contig& c, size_t i, int64_t r)
{
    const std::vector<char>& bases = c.mReads.mSeqs[i].mBases;
    if (r < 0 || r >= static_cast<int64_t>(bases.size()))
    {
        return '.';
    }
    const int clipStart = i < c.mReadTrimStart.size() ? c.mReadTrimStart[i] : -1;
    const int clipEnd = i < c.mReadTrimEnd.size() ? c.mReadTrimEnd[i] : -1;
    const char ch = bases[static_cast<size_t>(r)];
    if (r >= clipStart && r <= clipEnd)
    {
        return ch;
    }
    return (ch == 'X' || ch == 'x') ? '%' : '-';
}

// Prints the view's blocks from start on; block(b) prints the block of columns b ..
// b + mViewWidth - 1. The first block is always printed. Columns are counted in 64 bits: a
// block may begin near the end of the int range and reach past it.
template <typename Block> void ForEachBlock(const Contig& c, int start, int end, Block&& block)
{
    const int length = static_cast<int>(c.mBases.size());
    if (end < 0)
    {
        end = length - 1;
    }
    int64_t b = start;
    do
    {
        block(b);
        // A width of 0 or less would print the same block for ever.
        if (c.mViewWidth <= 0)
        {
            break;
        }
        b += c.mViewWidth;
    } while (b >= 0 && b < length && b <= end);
}

// The label number of a read row: the read position at column b, kept as a 32-bit number.
int ReadPositionLabel(int64_t b, int64_t shift)
{
    return WrapToInt(b + shift);
}

} // namespace

void Contig::WriteAce(std::ostream& out)
{
    if (mBaseSegments.empty() || static_cast<int>(mBaseSegments.size()) != mNumBaseSeqs ||
        mNumBaseSeqs == 0)
    {
        std::cerr << "ERROR: " << mName << " mBaseSegments.size()=" << mBaseSegments.size()
                  << " mNumBaseSeqs = " << mNumBaseSeqs << std::endl;
        ComputeSyntheticBS();
        std::cerr << "\tFIXED: " << mName << " mBaseSegments.size()=" << mBaseSegments.size()
                  << " mNumBaseSeqs = " << mNumBaseSeqs << std::endl;
    }
    const size_t reads = mReads.mSeqs.size();
    if (mAlignStart.size() != reads)
    {
        std::cerr << "ERROR mAlignStart.size()=" << mAlignStart.size() << " mReads.size()=" << reads
                  << std::endl;
    }

    out << std::endl;
    out << "CO " << mName << " " << mNumPaddedBases << " " << mNumReads << " " << mNumBaseSeqs
        << " U" << std::endl;
    WriteWrapped(out, mBases);
    out << std::endl;
    out << "BQ" << std::endl;
    WriteBaseQualities(out, *this);
    // Only reads with both a start and a direction get an AF line; a read without a start reads
    // back as one without an AF line.
    const size_t placed = std::min({reads, mAlignStart.size(), mAlignDir.size()});
    for (size_t i = 0; i < placed; ++i)
    {
        if (!HasAlignStart(*this, i))
        {
            continue;
        }
        out << "AF " << mReads.mSeqs[i].mName << " " << mAlignDir[i] << " " << mAlignStart[i]
            << std::endl;
    }
    for (const BaseSegment& s : mBaseSegments)
    {
        out << "BS " << s.mStart << " " << s.mEnd << " " << s.mReadName << std::endl;
    }
    out << std::endl;
    for (size_t i = 0; i < reads; ++i)
    {
        const Sequence& read = mReads.mSeqs[i];
        const int length = static_cast<int>(read.mBases.size());
        out << "RD " << read.mName << " " << length << " 0 0" << std::endl;
        WriteWrapped(out, read.mBases);
        out << std::endl;
        // An empty stored line (a read moved in from a contig without QA lines) counts as none.
        if (i < mQALines.size() && !mQALines[i].empty())
        {
            out << mQALines[i] << std::endl;
        }
        else
        {
            out << "QA 1 " << length - 1 << " 1 " << length - 1 << std::endl;
        }
        out << "DS " << read.mDescription << std::endl;
        out << std::endl;
    }
    out << std::endl;
}

void Contig::GetTrimmedDepadded(Sequence& out)
{
    out.mName = mName;
    out.mDescription = mDescription;
    const int length = static_cast<int>(mBases.size());
    for (int p = std::max(mClipStart, 0); p <= mClipEnd && p < length; ++p)
    {
        if (mBases[p] != '*')
        {
            out.mBases.push_back(mBases[p]);
        }
    }
}

int Contig::PrintBACTrimmedContig(std::ostream& out, int minLength)
{
    if (int64_t{mBACTrimEnd} - mBACTrimStart < minLength || mBACTrimStart < 0)
    {
        return 0;
    }
    out << ">" << mName << " " << mDescription << std::endl;
    // The clip may be stale after edits: positions past the consensus are skipped.
    const int last = std::min(mBACTrimEnd, static_cast<int>(mBases.size()) - 1);
    int count = 0;
    for (int p = mBACTrimStart; p <= last; ++p)
    {
        if (mBases[p] != '*')
        {
            out << mBases[p];
            ++count;
            if (count % 50 == 0)
            {
                out << std::endl;
            }
        }
    }
    if (count % 50 != 0)
    {
        out << "\n";
    }
    return count;
}

void Contig::PrintAlignment(std::ostream& out, int start, int end)
{
    ForEachBlock(*this, start, end, [&](int64_t b) {
        const int64_t stop = b + mViewWidth;
        WriteLabel(out, mName, static_cast<int>(b));
        for (int64_t col = b; col < stop; ++col)
        {
            out << ConsensusMark(*this, col);
        }
        out << std::endl;
        const size_t placed = std::min(mReads.mSeqs.size(), mAlignStart.size());
        for (size_t i = 0; i < placed; ++i)
        {
            if (!HasAlignStart(*this, i))
            {
                continue;
            }
            const int64_t shift = 1 - int64_t{mAlignStart[i]};
            WriteLabel(out, mReads.mSeqs[i].mName, ReadPositionLabel(b, shift));
            for (int64_t col = b; col < stop; ++col)
            {
                out << ReadMark(*this, i, col + shift);
            }
            out << std::endl;
        }
        out << std::endl;
    });
}

void Contig::PrintAlignmentWithQuality(std::ostream& out, int start, int end)
{
    ForEachBlock(*this, start, end, [&](int64_t b) {
        const int64_t stop = b + mViewWidth;
        WriteLabel(out, mName, static_cast<int>(b));
        for (int64_t col = b; col < stop; ++col)
        {
            out << ' ' << ConsensusMark(*this, col) << ' ';
        }
        out << std::endl;
        WriteLabel(out, "", static_cast<int>(b));
        for (int64_t col = b; col < stop; ++col)
        {
            const char mark = ConsensusMark(*this, col);
            if (mark == '.' || mark == '-')
            {
                out << mark << "  ";
            }
            else
            {
                // A consensus quality that ends before trailing pads reads 0 there.
                const int q = static_cast<uint64_t>(col) < mQuality.mValues.size()
                                  ? mQuality.mValues[static_cast<size_t>(col)]
                                  : 0;
                PrintSpacePaddedString(out, 3, itoa(q));
            }
        }
        out << std::endl << std::endl;
        const size_t placed = std::min(mReads.mSeqs.size(), mAlignStart.size());
        for (size_t i = 0; i < placed; ++i)
        {
            if (!HasAlignStart(*this, i))
            {
                continue;
            }
            const int64_t shift = 1 - int64_t{mAlignStart[i]};
            WriteLabel(out, mReads.mSeqs[i].mName, ReadPositionLabel(b, shift));
            for (int64_t col = b; col < stop; ++col)
            {
                out << ' ' << ReadMark(*this, i, col + shift) << ' ';
            }
            out << std::endl;
            const std::vector<int>* values =
                i < mReadQualities.mQuals.size() ? &mReadQualities.mQuals[i].mValues : nullptr;
            const int count = values ? static_cast<int>(values->size()) : 0;
            out << std::string(24, ' ');
            for (int64_t col = b; col < stop; ++col)
            {
                const int64_t r = col + shift;
                if (r < 0 || r >= count)
                {
                    out << "   ";
                }
                else if ((*values)[static_cast<size_t>(r)] <= 9)
                {
                    out << ' ' << (*values)[static_cast<size_t>(r)] << ' ';
                }
                else
                {
                    out << (*values)[static_cast<size_t>(r)] << ' ';
                }
            }
            out << std::endl;
        }
        out << std::endl << std::endl;
    });
}
