// Consensus columns voted from the reads, the rebuild of a copied contig's consensus and the
// synthetic base segments.
#include "AceFile.h"
#include "AceFileCoverage.h"

#include <ctype.h>
#include <stdint.h>

#include <algorithm>
#include <array>
#include <iostream>
#include <queue>
#include <utility>
#include <vector>

namespace {

char Upper(char c)
{
    return static_cast<char>(toupper(static_cast<unsigned char>(c)));
}

// The reads that may take part: a read needs a start, so reads past the end of mAlignStart are
// left out (their starts were never set), and so, one by one, are those without a start
// (HasAlignStart).
int PlacedReads(const Contig& contig)
{
    return static_cast<int>(std::min(contig.mReads.mSeqs.size(), contig.mAlignStart.size()));
}

// Quality value of read i at read position r; a read without a quality list or without a value
// there counts 0.
int ReadQuality(const Contig& contig, int i, int r)
{
    const std::vector<SequenceQuality>& quals = contig.mReadQualities.mQuals;
    if (static_cast<size_t>(i) >= quals.size())
    {
        return 0;
    }
    const std::vector<int>& values = quals[i].mValues;
    return static_cast<size_t>(r) < values.size() ? values[r] : 0;
}

// The 0-based columns read i covers: first .. last (empty when last < first, as for a read
// without a start). In 64 bits, so that a start anywhere in the int range gives its true columns,
// which then lie outside the contig.
void CoveredColumns(const Contig& contig, int i, int64_t& first, int64_t& last)
{
    if (!HasAlignStart(contig, static_cast<size_t>(i)))
    {
        first = 0;
        last = -1;
        return;
    }
    first = int64_t{contig.mAlignStart[i]} - 1;
    last = first + static_cast<int64_t>(contig.mReads.mSeqs[i].mBases.size()) - 1;
}

// What one column gathers: per-letter quality sums (A, C, G, T), the pads and every character.
struct ColumnTally
{
    int64_t mSums[4] = {0, 0, 0, 0};
    int mPads = 0;
    int mGathered = 0;

    void Add(char c, int quality) { AddClass(ClassOf(c), quality); }

    // kind: 0-3 the letters A, C, G, T (either case), 4 a pad, 5 anything else ('-', N, X,
    // IUPAC codes), which is gathered but is neither a letter nor a pad.
    void AddClass(int kind, int quality)
    {
        ++mGathered;
        if (kind < 4)
        {
            mSums[kind] += quality;
        }
        else if (kind == 4)
        {
            ++mPads;
        }
    }

    static int ClassOf(char c)
    {
        static const std::array<unsigned char, 256> kinds = [] {
            std::array<unsigned char, 256> k{};
            for (int b = 0; b < 256; ++b)
            {
                const char u = Upper(static_cast<char>(b));
                k[b] = u == 'A' ? 0 : u == 'C' ? 1 : u == 'G' ? 2 : u == 'T' ? 3 : u == '*' ? 4 : 5;
            }
            return k;
        }();
        return kinds[static_cast<unsigned char>(c)];
    }

    // More than half pads (exactly half is not enough).
    bool PadsWin() const { return 2 * static_cast<int64_t>(mPads) > mGathered; }

    int64_t Best() const
    {
        return std::max(std::max(mSums[0], mSums[1]), std::max(mSums[2], mSums[3]));
    }

    void Decide(char& base, int& quality) const
    {
        base = '*';
        quality = 0;
        if (mGathered == 0 || PadsWin())
        {
            return;
        }
        const int64_t best = Best();
        int ties = 0;
        int winner = 0;
        for (int k = 0; k < 4; ++k)
        {
            if (mSums[k] == best)
            {
                ++ties;
                winner = k;
            }
        }
        if (ties > 1)
        {
            base = 'N';
            return;
        }
        base = "ACGT"[winner];
        quality = static_cast<int>(std::clamp<int64_t>(best, 0, 90));
    }
};

// Votes the columns first..last (inclusive, 0 <= first <= last) and hands each (column, base,
// quality) to store, left to right. Instead of asking every read at every column, the reads are
// taken in order of their first column and tallied into a block of columns at a time; each read
// adds to the columns it covers in read index order, as the per-column vote gathers them.
template <typename Store> void VoteColumns(const Contig& contig, int first, int last, Store&& store)
{
    const int placed = PlacedReads(contig);
    std::vector<int> byStart;
    byStart.reserve(placed);
    for (int i = 0; i < placed; ++i)
    {
        int64_t lo, hi;
        CoveredColumns(contig, i, lo, hi);
        if (lo <= hi && hi >= first && lo <= last)
        {
            byStart.push_back(i);
        }
    }
    std::stable_sort(byStart.begin(), byStart.end(),
                     [&](int a, int b) { return contig.mAlignStart[a] < contig.mAlignStart[b]; });

    constexpr int kBlock = 2048;
    std::vector<ColumnTally> tallies(static_cast<size_t>(std::min(kBlock, last - first + 1)));
    std::vector<int> active;
    size_t next = 0;
    for (int64_t blockStart = first; blockStart <= last; blockStart += kBlock)
    {
        const int64_t blockEnd = std::min<int64_t>(last, blockStart + kBlock - 1);
        // Drop the reads that end before this block, take in those that begin within it.
        std::erase_if(active, [&](int i) {
            int64_t lo, hi;
            CoveredColumns(contig, i, lo, hi);
            return hi < blockStart;
        });
        bool added = false;
        while (next < byStart.size())
        {
            int64_t lo, hi;
            CoveredColumns(contig, byStart[next], lo, hi);
            if (lo > blockEnd)
            {
                break;
            }
            active.push_back(byStart[next++]);
            added = true;
        }
        if (added)
        {
            std::sort(active.begin(), active.end());
        }

        const int width = static_cast<int>(blockEnd - blockStart + 1);
        std::fill(tallies.begin(), tallies.begin() + width, ColumnTally());
        for (int i : active)
        {
            int64_t lo, hi;
            CoveredColumns(contig, i, lo, hi);
            const int64_t from = std::max(lo, blockStart);
            const int64_t to = std::min(hi, blockEnd);
            const char* bases = contig.mReads.mSeqs[i].mBases.data();
            const std::vector<SequenceQuality>& quals = contig.mReadQualities.mQuals;
            const int* values = nullptr;
            int count = 0;
            if (static_cast<size_t>(i) < quals.size())
            {
                values = quals[i].mValues.data();
                count = static_cast<int>(quals[i].mValues.size());
            }
            ColumnTally* tally = tallies.data() + (from - blockStart);
            for (int64_t r = from - lo; r <= to - lo; ++r, ++tally)
            {
                tally->AddClass(ColumnTally::ClassOf(bases[r]), r < count ? values[r] : 0);
            }
        }
        for (int64_t p = blockStart; p <= blockEnd; ++p)
        {
            char base;
            int quality;
            tallies[static_cast<size_t>(p - blockStart)].Decide(base, quality);
            store(static_cast<int>(p), base, quality);
        }
    }
}

// Gathers one column from every read that covers it, in read index order.
template <typename Visit> void GatherColumn(const Contig& contig, int column, Visit&& visit)
{
    const int placed = PlacedReads(contig);
    for (int i = 0; i < placed; ++i)
    {
        if (!HasAlignStart(contig, static_cast<size_t>(i)))
        {
            continue;
        }
        const std::vector<char>& bases = contig.mReads.mSeqs[i].mBases;
        const int64_t r = int64_t{column} - contig.mAlignStart[i] + 1;
        if (r >= 0 && static_cast<uint64_t>(r) < bases.size())
        {
            visit(bases[static_cast<size_t>(r)], ReadQuality(contig, i, static_cast<int>(r)));
        }
    }
}

// A read character agrees with the consensus character where the consensus has a pad, an N or
// an X, or the two are the same letter in any case. A pad in the read under a base disagrees.
bool Agrees(char read, char consensus)
{
    const char c = Upper(consensus);
    return Upper(read) == c || consensus == '*' || c == 'N' || c == 'X';
}

// The reads that cover the current column, kept in read index order as the column moves right.
class CoveringReads
{
  public:
    explicit CoveringReads(const Contig& contig) : mContig(contig)
    {
        const int placed = PlacedReads(contig);
        for (int i = 0; i < placed; ++i)
        {
            int64_t lo, hi;
            CoveredColumns(contig, i, lo, hi);
            if (lo <= hi && hi >= 0)
            {
                mByStart.push_back(i);
            }
        }
        std::stable_sort(mByStart.begin(), mByStart.end(), [&](int a, int b) {
            return contig.mAlignStart[a] < contig.mAlignStart[b];
        });
    }

    // Moves to column p, which never goes left.
    void MoveTo(int p)
    {
        while (mNext < mByStart.size())
        {
            const int i = mByStart[mNext];
            int64_t lo, hi;
            CoveredColumns(mContig, i, lo, hi);
            if (lo > p)
            {
                break;
            }
            ++mNext;
            if (hi >= p)
            {
                mActive.insert(std::upper_bound(mActive.begin(), mActive.end(), i), i);
                mEnds.emplace(hi, i);
            }
        }
        while (!mEnds.empty() && mEnds.top().first < p)
        {
            const int i = mEnds.top().second;
            mEnds.pop();
            mActive.erase(std::lower_bound(mActive.begin(), mActive.end(), i));
        }
    }

    // Indexes of the reads covering the current column, ascending.
    const std::vector<int>& Active() const { return mActive; }

  private:
    const Contig& mContig;
    std::vector<int> mByStart;
    size_t mNext = 0;
    std::vector<int> mActive;
    std::priority_queue<std::pair<int64_t, int>, std::vector<std::pair<int64_t, int>>,
                        std::greater<std::pair<int64_t, int>>>
        mEnds; // (last column, read) of the active reads, the earliest end on top
};

} // namespace

void Contig::ComputeConsensus(int column, char& base, int& quality) const
{
    ColumnTally tally;
    GatherColumn(*this, column, [&](char c, int q) { tally.Add(c, q); });
    tally.Decide(base, quality);
}

void Contig::ComputeConsensus(int first, int last)
{
    const int length = static_cast<int>(mBases.size());
    if (length > 0)
    {
        first = std::max(first, 0);
        if (last < 0 || last > length - 1)
        {
            last = length - 1;
        }
        if (first <= last)
        {
            // A consensus read from a file has no quality values after its last base when it
            // ends in pads; those columns get 0 before they are stored.
            if (mQuality.mValues.size() < mBases.size())
            {
                mQuality.mValues.resize(mBases.size(), 0);
            }
            VoteColumns(*this, first, last, [&](int p, char base, int quality) {
                mBases[p] = base;
                mQuality.mValues[p] = quality;
            });
        }
    }
    mBaseSegments.clear();
}

void Contig::ComputeConsensus2(int column, char& base, int& quality) const
{
    std::vector<std::pair<char, int>> gathered;
    GatherColumn(*this, column, [&](char c, int q) { gathered.emplace_back(c, q); });
    std::cout << "bases.size()=" << gathered.size() << "\n";
    if (gathered.empty())
    {
        base = '*';
        quality = 0;
        return;
    }
    ColumnTally tally;
    int64_t total = 0;
    for (const auto& [c, q] : gathered)
    {
        tally.Add(c, q);
        if (c != '*')
        {
            total += q;
        }
    }
    std::cout << "totalQualit = " << total << "\n";
    if (tally.PadsWin())
    {
        base = '*';
        quality = 0;
        return;
    }
    const int64_t best = tally.Best();
    std::cout << "maxScore=" << best << "\n";
    int matches = 0;
    for (int k = 0; k < 4; ++k)
    {
        if (tally.mSums[k] == best)
        {
            ++matches;
            // A letter below 20 is counted but does not replace the caller's base.
            if (tally.mSums[k] >= 20)
            {
                base = "ACGT"[k];
            }
        }
    }
    std::cout << "matchCount = " << matches << "\t" << base << "\n";
    if (matches >= 2)
    {
        base = 'N';
        quality = 0;
        return;
    }
    int64_t sum = 0;
    for (const auto& [c, q] : gathered)
    {
        if (Upper(c) == base)
        {
            sum += q;
        }
    }
    std::cout << "quality=" << sum << "\n";
    quality = static_cast<int>(std::clamp<int64_t>(sum, 0, 90));
}

void Contig::CreateConsensusForCopy()
{
    mBases.clear();
    mQuality.mValues.clear();
    const int placed = PlacedReads(*this);
    // The least start over the reads that have one, from the first such read's own: reads that
    // all lie far right (past column 10^8, or near the end of the int range) move all the way to
    // column 0. Reads without a start keep none.
    bool any = false;
    int least = 0;
    for (int i = 0; i < placed; ++i)
    {
        if (HasAlignStart(*this, static_cast<size_t>(i)))
        {
            least = any ? std::min(least, mAlignStart[i]) : mAlignStart[i];
            any = true;
        }
    }
    // The least start becomes 0, not 1: that read's first character falls before column 0.
    // Starts more than the int range apart keep their shifted start wrapped, and a read end
    // past the int range wraps below 0, so it does not lengthen the consensus.
    int end = 0;
    for (int i = 0; i < placed; ++i)
    {
        if (!HasAlignStart(*this, static_cast<size_t>(i)))
        {
            continue;
        }
        mAlignStart[i] = WrapToInt(int64_t{mAlignStart[i]} - least);
        end = std::max(end, WrapToInt(static_cast<int64_t>(mReads.mSeqs[i].mBases.size()) +
                                      mAlignStart[i] - 1));
    }
    if (end > 0)
    {
        mBases.resize(end);
        mQuality.mValues.resize(end);
        VoteColumns(*this, 0, end - 1, [&](int p, char base, int quality) {
            mBases[p] = base;
            mQuality.mValues[p] = quality;
        });
    }
    mNumPaddedBases = static_cast<int>(mBases.size());
    mNumReads = static_cast<int>(mReads.mSeqs.size());
    mNumBaseSeqs = static_cast<int>(mBaseSegments.size());
}

void Contig::ComputeSyntheticBS()
{
    mBaseSegments.clear();
    mNumBaseSeqs = 0;
    int uncovered = 0;
    std::vector<int> examples;

    const int length = static_cast<int>(mBases.size());
    CoveringReads covering(*this);
    int p = 0;
    while (p < length)
    {
        // One pass: the reads in index order, each offered the column where the previous
        // segment of this pass ended.
        bool appended = false;
        covering.MoveTo(p);
        const bool covered = !covering.Active().empty();
        int nextRead = 0;
        while (p < length)
        {
            const std::vector<int>& active = covering.Active();
            auto it = std::lower_bound(active.begin(), active.end(), nextRead);
            int taker = -1;
            for (; it != active.end(); ++it)
            {
                const int64_t r = int64_t{p} - mAlignStart[*it] + 1;
                if (Agrees(mReads.mSeqs[*it].mBases[static_cast<size_t>(r)], mBases[p]))
                {
                    taker = *it;
                    break;
                }
            }
            if (taker < 0)
            {
                break;
            }
            const std::vector<char>& bases = mReads.mSeqs[taker].mBases;
            const int readLength = static_cast<int>(bases.size());
            BaseSegment segment;
            segment.mStart = p + 1;
            segment.mReadName = mReads.mSeqs[taker].mName;
            int64_t r = int64_t{p} - mAlignStart[taker] + 1;
            do
            {
                ++p;
                ++r;
                segment.mEnd = p;
            } while (p < length && r < readLength &&
                     Agrees(bases[static_cast<size_t>(r)], mBases[p]));
            mBaseSegments.push_back(std::move(segment));
            appended = true;
            nextRead = taker + 1;
            if (p < length)
            {
                covering.MoveTo(p);
            }
        }
        if (!appended)
        {
            if (!covered)
            {
                ++uncovered;
                if (uncovered <= 9)
                {
                    examples.push_back(p);
                }
            }
            ++p;
        }
    }
    mNumBaseSeqs = static_cast<int>(mBaseSegments.size());

    if (uncovered > 0)
    {
        std::cerr << "\n"
                  << mName << "\tSyntheticBS WARNING: Unable to find read for " << uncovered
                  << " consensus positions.\n"
                  << "For example: \n";
        for (int column : examples)
        {
            std::cout << "\tconsensus " << column << "\n";
        }
        std::cout.flush();
        std::cerr << "mReads.size=" << mReads.mSeqs.size() << "\n"
                  << "mAlignStart.size=" << mAlignStart.size() << "\n";
    }
}
