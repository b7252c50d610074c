// Contig splitting: read sets of a window, start normalisation, moving reads into new pieces,
// splitting at one window and at several, and carrying later windows over to the pieces.
#include "assembly/AceFile.h"
#include "assembly/AceFileCoverage.h"
#include "assembly/AceFileEditing.h"
#include "foundation/ParseUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <utility>

namespace {

// Debug copies of new pieces go to "zvbtest/" + name, but only into a folder that already
// exists (it is never created) and never outside it; any failure is silent.
void WriteDebugCopy(const Contig& piece)
{
    const std::string& name = piece.mName;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
    {
        return;
    }
    struct stat folder;
    if (stat("zvbtest", &folder) != 0 || !S_ISDIR(folder.st_mode))
    {
        return;
    }
    const std::string path = "zvbtest/" + name;
    // Created with 0664 less the umask (std::ofstream would use 0666); the stream then opens the
    // existing file truncated and keeps the mode.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0664);
    if (fd < 0)
    {
        return;
    }
    close(fd);
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (out.is_open())
    {
        // A copy is written: the writer may repair the segments it writes, and the piece must
        // come out of the split the same with or without the folder.
        Contig copy = piece;
        copy.WriteAce(out);
    }
}

// Gives the destination's copied reads a consensus of their own: starts normalised to 0, the
// consensus and its quality sized to the rightmost read character and voted, CO counts set.
// Returns the last column m.
int RebuildPiece(Contig& piece, bool announceRight)
{
    int least = 0;
    int greatest = 0;
    piece.FixupAlignStarts(0, least, greatest);
    const int m = LastReadColumn(piece);
    piece.mBases.resize(static_cast<size_t>(m) + 1, '\0');
    piece.mQuality.mValues.resize(static_cast<size_t>(m) + 1, 0);
    if (announceRight)
    {
        std::cout << "newRight=" << m << "\n";
    }
    piece.ComputeConsensus(0, m);
    piece.mNumPaddedBases = static_cast<int>(piece.mBases.size());
    piece.mNumReads = static_cast<int>(piece.mReads.mSeqs.size());
    return m;
}

int ReadCount(const AceFile& ace, int index)
{
    const bool valid = index >= 0 && static_cast<size_t>(index) < ace.mContigs.size();
    return valid ? static_cast<int>(ace.mContigs[index].mReads.mSeqs.size()) : 0;
}

// Keep a new piece when it has a consensus and either some template coverage or the minimum
// size; returns its index in mContigs, or -1 when it is dropped.
int KeepPiece(AceFile& ace, Contig& piece, int minSize, const char* label)
{
    const int length = static_cast<int>(piece.mBases.size());
    if (length > 0 && (!piece.TemplateCoverIsZero() || length >= minSize))
    {
        std::cout << label << piece.mName << "\n";
        // The caller drops the piece afterwards, so its data can move into the list.
        ace.mContigs.push_back(std::move(piece));
        return static_cast<int>(ace.mContigs.size()) - 1;
    }
    return -1;
}

} // namespace

bool ReadSize::operator<(const ReadSize& other) const
{
    return mReadCount > other.mReadCount;
}

void Contig::FindReadSets(int a, int b, std::vector<std::string>& left,
                          std::vector<std::string>& middle, std::vector<std::string>& right)
{
    left.clear();
    middle.clear();
    right.clear();
    const GoodMates goodMates(*this);
    const size_t reads = mReads.mSeqs.size();
    for (size_t i = 0; i < reads; ++i)
    {
        const std::string& name = mReads.mSeqs[i].mName;
        if (!HasAlignStart(*this, i))
        {
            // A read without a start has no extent and so no side.
            std::cerr << "\tERROR BUG  This read has no home: " << name << "\n";
            continue;
        }
        // The extent in 64 bits: a start anywhere in the int range is judged by its true columns.
        const int64_t s = int64_t{mAlignStart[i]} - 1;
        const int64_t e = s + static_cast<int64_t>(mReads.mSeqs[i].mBases.size()) - 1;
        const bool g = goodMates.Has(name);
        const bool acrossA = s <= a && a <= e;
        const bool acrossB = s <= b && b <= e;
        if ((acrossA && !g) || (a < s && e < b) || (acrossB && !g))
        {
            middle.push_back(name);
        }
        else if (b < s || (acrossB && g))
        {
            right.push_back(name);
        }
        else if (e < a || (acrossA && g))
        {
            left.push_back(name);
        }
        else
        {
            std::cerr << "\tERROR BUG  This read has no home: " << name << "\n";
        }
    }
    const size_t sum = left.size() + middle.size() + right.size();
    if (sum != reads)
    {
        std::cerr << "ERROR: Left+Middle+Right=" << sum << " mReads.size=" << reads << "\n";
        std::cerr << "ERROR: Left = " << left.size() << "\tMiddle=" << middle.size()
                  << "\tRight=" << right.size() << "\n";
    }
}

void Contig::FixupAlignStarts(int newLeast, int& least, int& greatest)
{
    const size_t reads = std::min(mReads.mSeqs.size(), mAlignStart.size());
    // The least start from the first placed read's own, so that reads lying anywhere in the int
    // range move all the way to newLeast; a contig without reads that have a start records
    // 99999999. Reads without a start keep none.
    bool any = false;
    least = 99999999;
    greatest = 0;
    for (size_t i = 0; i < reads; ++i)
    {
        if (!HasAlignStart(*this, i))
        {
            continue;
        }
        least = any ? std::min(least, mAlignStart[i]) : mAlignStart[i];
        any = true;
        greatest = std::max(greatest, mAlignStart[i]);
    }
    mShiftMinStart = least;
    mShiftMaxStart = greatest;
    // With newLeast 0 the least start becomes 0, not 1: that read's first character falls one
    // column before the consensus built afterwards. A shifted start past the int range wraps.
    const int64_t shift = int64_t{newLeast} - least;
    for (size_t i = 0; i < reads; ++i)
    {
        if (HasAlignStart(*this, i))
        {
            mAlignStart[i] = WrapToInt(mAlignStart[i] + shift);
        }
    }
}

void Contig::FindConsensusChangePoints(std::vector<std::string>& names, int& low, int& high)
{
    const int length = static_cast<int>(mBases.size());
    low = length;
    high = 0;
    for (const std::string& name : names)
    {
        const String2IntMap::iterator found = mReadIdxMap.find(name);
        if (found == mReadIdxMap.end())
        {
            std::cerr << "ERROR: mReadIdxMap does not contain " << name << "\n";
            continue;
        }
        const int i = found->second;
        if (i < 0 || static_cast<size_t>(i) >= mReads.mSeqs.size() ||
            !HasAlignStart(*this, static_cast<size_t>(i)))
        {
            continue;
        }
        low = std::min(low, mAlignStart[i]);
        // A last column past the int range wraps, as the 32-bit value it is kept in.
        high = std::max(high, WrapToInt(int64_t{mAlignStart[i]} +
                                        static_cast<int64_t>(mReads.mSeqs[i].mBases.size()) - 1));
    }
    low = std::max(low, 0);
    high = std::max(high, 0);
    low = std::min(low, length - 1);
    high = std::min(high, length - 1);
    // These are 1-based columns that the callers use as 0-based positions: the source's re-vote
    // starts one column right of the moved reads' first column, which keeps its old character.
}

void Contig::SplitContigRight(std::vector<std::string>& names, Contig& destination)
{
    int low = 0;
    int high = 0;
    FindConsensusChangePoints(names, low, high);
    for (const std::string& name : names)
    {
        CopyRead(destination, name);
    }
    RebuildPiece(destination, false);
    std::cout << destination.mName << "\tNewC size=" << destination.mBases.size()
              << " NumReads: " << destination.mReads.mSeqs.size() << "\n";
    destination.ComputeSyntheticBS();
    WriteDebugCopy(destination);
    RemoveReadsInTurn(*this, names, nullptr);
    mNumPaddedBases = static_cast<int>(mBases.size());
    mNumReads = static_cast<int>(mReads.mSeqs.size());
    std::cout << mName << "\tsize=" << mBases.size() << " NumReads: " << mReads.mSeqs.size()
              << "\n";
    if (!mBases.empty())
    {
        ComputeConsensus(low, static_cast<int>(mBases.size()) - 1);
        TrimPadTail();
    }
    ComputeSyntheticBS();
    std::cout << "After compute consensus: " << mName << "\tsize=" << mBases.size()
              << " NumReads: " << mReads.mSeqs.size() << "\n";
}

void Contig::SplitContigRight(std::vector<std::string>& drop, std::vector<std::string>& move,
                              int windowStart, int /*unused*/, Contig& destination)
{
    destination.mName = mName + "A";
    for (const std::string& name : move)
    {
        CopyRead(destination, name);
    }
    RebuildPiece(destination, true);
    destination.ComputeSyntheticBS();
    std::vector<std::string> removals = move;
    removals.insert(removals.end(), drop.begin(), drop.end());
    RemoveReadsInTurn(*this, removals, nullptr);
    mNumPaddedBases = static_cast<int>(mBases.size());
    mNumReads = static_cast<int>(mReads.mSeqs.size());
    ComputeConsensus(windowStart, static_cast<int>(mBases.size()) - 1);
    // The segments are built before the pad tail goes, so they may name trimmed columns.
    ComputeSyntheticBS();
    TrimPadTail();
}

void Contig::SplitContig(int a, int b, Contig& middle, Contig& right)
{
    std::vector<std::string> leftNames;
    std::vector<std::string> middleNames;
    std::vector<std::string> rightNames;
    FindReadSets(a, b, leftNames, middleNames, rightNames);
    std::cout << "\t" << mName << "\tSplitContig: " << a << "\t" << b << "\t" << leftNames.size()
              << "\t" << middleNames.size() << "\t" << rightNames.size() << "\n";
    if (!rightNames.empty())
    {
        right.mName = mName + "R";
        SplitContigRight(rightNames, right);
    }
    if (!middleNames.empty())
    {
        middle.mName = mName + "M";
        SplitContigRight(middleNames, middle);
    }
    mName += "L";
}

void AceFile::MultiSplitContig(int minSize, int contigIndex, std::vector<int>& starts,
                               std::vector<int>& ends)
{
    const size_t windows = std::min(starts.size(), ends.size());
    std::vector<int> owners(windows, contigIndex);
    std::vector<std::string> deletions;
    for (size_t k = 0; k < windows; ++k)
    {
        const int owner = owners[k];
        if (owner < 0 || static_cast<size_t>(owner) >= mContigs.size())
        {
            continue;
        }
        Contig middle;
        Contig right;
        mContigs[owner].SplitContig(starts[k], ends[k], middle, right);
        {
            Contig& split = mContigs[owner];
            std::cout << "\tC.size=" << split.mBases.size()
                      << "\tNewC1.size=" << middle.mBases.size()
                      << "\tNewC2.size()=" << right.mBases.size() << "\n";
            std::cout << "\tCreads=" << split.mReads.mSeqs.size()
                      << "\tNewC1reads=" << middle.mReads.mSeqs.size()
                      << "\tNewC2Reads=" << right.mReads.mSeqs.size() << "\n";
            const int length = static_cast<int>(split.mBases.size());
            if (split.mBases.empty() || (split.TemplateCoverIsZero() && length < minSize))
            {
                deletions.push_back(split.mName);
            }
        }
        // Appending pieces may move the contigs, so the split contig is taken by index only.
        const int middleIndex = KeepPiece(*this, middle, minSize, "\tAdd C1 ");
        const int rightIndex = KeepPiece(*this, right, minSize, "\tAdd C2 ");
        BuildReadHash();
        ComputeAllContigStats();
        // The contig just split stands first: with one or two windows that is contigIndex.
        AdjustSplitPoints(static_cast<int>(k), owner, middleIndex, rightIndex, starts, ends,
                          owners);
    }
    for (const std::string& name : deletions)
    {
        std::cout << "\tDeleting " << name << "..." << std::flush;
        // The first contig whose name contains the listed one: a piece that a later window
        // split again carries further letters behind it.
        const auto found = std::find_if(mContigs.begin(), mContigs.end(),
                                        [&](const Contig& c) { return Contains(c.mName, name); });
        if (found == mContigs.end())
        {
            std::cerr << "ERROR: Trying to delete contig " << name << " " << -1 << " out of "
                      << mContigs.size() << "\n";
            continue;
        }
        mContigs.erase(found);
        BuildReadHash();
        ComputeAllContigStats();
        std::cout << "done.\n";
    }
}

void AceFile::AdjustSplitPoints(int window, int firstIndex, int middleIndex, int rightIndex,
                                std::vector<int>& starts, std::vector<int>& ends,
                                std::vector<int>& owners)
{
    ReadSize records[3] = {{firstIndex, ReadCount(*this, firstIndex)},
                           {middleIndex, ReadCount(*this, middleIndex)},
                           {rightIndex, ReadCount(*this, rightIndex)}};
    // Most reads first; equal counts keep the order first, middle, right.
    std::stable_sort(std::begin(records), std::end(records));
    const size_t windows = std::min({starts.size(), ends.size(), owners.size()});
    for (size_t j = static_cast<size_t>(std::max(window + 1, 0)); j < windows; ++j)
    {
        // Only the windows of the contig just split move; the others keep owner and
        // coordinates.
        if (owners[j] != firstIndex)
        {
            continue;
        }
        owners[j] = -1;
        for (const ReadSize& record : records)
        {
            const int index = record.mContigIndex;
            if (index < 0 || static_cast<size_t>(index) >= mContigs.size())
            {
                continue;
            }
            const Contig& candidate = mContigs[index];
            // The contig just split keeps its coordinates (its starts are not normalised); the
            // pieces were shifted by their least start.
            const int64_t shift = index == firstIndex ? 0 : candidate.mShiftMinStart;
            const int64_t d = starts[j] - shift;
            if (d >= 0 && d < static_cast<int64_t>(candidate.mBases.size()))
            {
                owners[j] = index;
                starts[j] = static_cast<int>(d);
                ends[j] = WrapToInt(ends[j] - shift);
                break;
            }
        }
    }
}
