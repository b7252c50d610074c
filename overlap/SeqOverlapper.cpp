// End-to-end overlaps of a query with indexed sources, scored by a banded global alignment and
// entered into an OverlapGraph.
#include "overlap/SeqOverlapper.h"

#include "foundation/CLibraryAdditions.h"

#include <immintrin.h>
#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <iostream>

namespace {

// Truncates toward zero like the platform's conversion: a value outside the int range, or not a
// number, gives INT32_MIN.
int32_t TruncateToInt(float value)
{
    if (!(value > -2147483649.0f && value < 2147483648.0f))
    {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

// cells[j] = max(cells[jLow - 1 .. j]) for j = jLow .. jHigh.
void RunningMaximumPlain(int* cells, int64_t jLow, int64_t jHigh)
{
    int best = cells[jLow - 1];
    for (int64_t j = jLow; j <= jHigh; ++j)
    {
        best = std::max(best, cells[j]);
        cells[j] = best;
    }
}

// The same four cells at a time: within a group by two shifted maxima, across groups by
// carrying the group's last value.
__attribute__((target("sse4.1"))) void RunningMaximumSse41(int* cells, int64_t jLow, int64_t jHigh)
{
    const __m128i lowest = _mm_set1_epi32(INT32_MIN);
    __m128i carry = _mm_set1_epi32(cells[jLow - 1]);
    int64_t j = jLow;
    for (; j + 3 <= jHigh; j += 4)
    {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + j));
        v = _mm_max_epi32(v, _mm_alignr_epi8(v, lowest, 12));
        v = _mm_max_epi32(v, _mm_alignr_epi8(v, lowest, 8));
        v = _mm_max_epi32(v, carry);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cells + j), v);
        carry = _mm_shuffle_epi32(v, 0xFF);
    }
    if (j <= jHigh)
    {
        cells[j - 1] = _mm_cvtsi128_si32(carry);
        RunningMaximumPlain(cells, j, jHigh);
    }
}

using RunningMaximumF = void (*)(int*, int64_t, int64_t);
// Chosen on first use, so that loading the library runs nothing.
RunningMaximumF ChooseRunningMaximum()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse4.1") ? RunningMaximumSse41 : RunningMaximumPlain;
}

// A 64-bit value kept in a 32-bit field: its low 32 bits, what 32-bit arithmetic wraps to.
int32_t WrapToInt(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Calls f with the first result of each run of results of one source.
template <class F> void ForEachAnchor(const std::vector<SampleSearchResult>& results, F f)
{
    for (size_t first = 0; first < results.size();)
    {
        size_t next = first + 1;
        while (next < results.size() && results[next].mSourceIdx == results[first].mSourceIdx)
        {
            ++next;
        }
        f(results[first]);
        first = next;
    }
}

} // namespace

// ---- aligner ----

void BandedAligner::InitTable(int n)
{
    const int w = mBandWidth;
    // The counts 2W + 1 and 2n + 1 are 32-bit values: past the int range they wrap, and a
    // negative count gives nothing.
    const size_t rows = static_cast<size_t>(std::max(WrapToInt(2 * int64_t{w} + 1), 0));
    const size_t cells = static_cast<size_t>(std::max(WrapToInt(2 * int64_t{n} + 1), 0));
    mTable.assign(rows, std::vector<int>(cells, 0));
    for (int64_t j = w; j <= 2 * int64_t{w} && static_cast<uint64_t>(j) < rows; ++j)
    {
        if (cells > 0)
        {
            mTable[static_cast<size_t>(j)][0] = static_cast<int>((j - w) * mGapScore);
        }
    }
    for (int j = 0; j <= w; ++j)
    {
        // A band wider than twice the stretch has boundary cells past the end of their row;
        // no cell that is computed reads them.
        if (static_cast<size_t>(j) < cells && static_cast<size_t>(w - j) < rows)
        {
            mTable[static_cast<size_t>(w - j)][static_cast<size_t>(j)] = j * mGapScore;
        }
    }
}

int BandedAligner::ComputeScore(const Sequence& a, int aStart, int aEnd, const Sequence& b,
                                int bStart, int /*bEnd*/)
{
    aStart = std::max(aStart, 0);
    aEnd = std::min<int64_t>(aEnd, static_cast<int64_t>(a.mBases.size()) - 1);
    if (aEnd < aStart || mBandWidth < 1)
    {
        return 0;
    }
    const int n = aEnd - aStart + 1;
    // A band wider than the stretch scores as one exactly as wide: no cell on a diagonal past
    // +-n reaches cell (W, n), and the row below column i's first computed one is the boundary
    // row W - i either way. So a caller's INT_MAX for "no band" costs 2n + 1 rows, not 2^32;
    // rows are counted in 64 bits, since 2n + 1 passes the int range for the longest stretches.
    const int64_t w = std::min(mBandWidth, n);
    const int64_t rows = 2 * w + 1;
    const int gap = mGapScore;
    // The columns hold every cell less j * gap: then the "left" move (cell j - 1 + gap) becomes
    // plain cell j - 1, and a column's left moves are a running maximum down the column. Two
    // columns, each with one more cell past row 2W that makes "up" there exactly mNegInf.
    mColumns.assign(2 * static_cast<size_t>(rows + 1), 0);
    int* prev = mColumns.data();
    int* cur = prev + rows + 1;
    for (int64_t j = 0; j < rows; ++j)
    {
        prev[j] = static_cast<int>((j >= w ? (j - w) * gap : 0) - j * gap);
    }
    prev[rows] = static_cast<int>(mNegInf - 2 * w * gap - 2 * gap);
    cur[rows] = prev[rows];

    // Cell (j, i) covers k = i + j - W characters of b, at b[bStart + k - 1]; it is computed
    // only while that position lies in b, and otherwise keeps 0.
    const int64_t bLength = static_cast<int64_t>(b.mBases.size());
    const int64_t kLow = std::max<int64_t>(1, 1 - static_cast<int64_t>(bStart));
    const int64_t kHigh = bLength - bStart;
    const char* aBases = a.mBases.data() + aStart;
    const char* bBases = b.mBases.data();
    const int mismatch = mMismatchScore;
    const int delta = mMatchScore - mMismatchScore;
    const int upGap = 2 * gap;
    static const RunningMaximumF runningMaximum = ChooseRunningMaximum();
    int64_t j0 = w;
    for (int i = 1; i <= n; ++i)
    {
        int* __restrict now = cur;
        const int* __restrict before = prev;
        // The row below the first computed one holds its starting value: the boundary cell
        // i * gap while it is on the band's lower edge, then row 0's 0 (-2W at cell W).
        now[j0 - 1] = static_cast<int>(((j0 - 1 == w - i) ? int64_t{i} * gap : 0) - (j0 - 1) * gap);
        const int64_t base = static_cast<int64_t>(i) - w;
        const int64_t jLow = std::clamp<int64_t>(kLow - base, j0, rows);
        const int64_t jHigh = std::clamp<int64_t>(kHigh - base, jLow - 1, rows - 1);
        for (int64_t j = j0; j < jLow; ++j)
        {
            now[j] = static_cast<int>(-j * gap);
        }
        const char c = aBases[i - 1];
        // b's character of row j is bBases[offset + j].
        const int64_t offset = static_cast<int64_t>(bStart) + base - 1;
        // The diagonal and "up" moves read the previous column only.
        for (int64_t j = jLow; j <= jHigh; ++j)
        {
            const int same = c == bBases[offset + j];
            const int diagonal = before[j] + mismatch + same * delta;
            const int up = before[j + 1] + upGap;
            now[j] = diagonal > up ? diagonal : up;
        }
        runningMaximum(now, jLow, jHigh);
        for (int64_t j = jHigh + 1; j < rows; ++j)
        {
            now[j] = static_cast<int>(-j * gap);
        }
        std::swap(prev, cur);
        j0 = std::max<int64_t>(j0 - 1, 1);
    }
    return static_cast<int>(prev[w] + w * gap);
}

// ---- overlapper ----

struct SeqOverlapper::Overlap
{
    int mQueryStart;
    int mQueryEnd;
    int mSourceStart;
    int mSourceEnd;
    int mLength;
    int mAHang;
    int mBHang;
    int mScore;
    int mCutoff;
};

void SeqOverlapper::AddSource(const Sequence& s, int from, int to)
{
    const int length = static_cast<int>(s.mBases.size());
    if (static_cast<uint32_t>(length) < static_cast<uint32_t>(mMinSize))
    {
        std::cout << s.mName << " size < " << mMinSize << " not added to hash.\n";
        return;
    }
    from = std::clamp(from, 0, length);
    to = std::clamp(to, from, length);
    Sequence source;
    source.mName = s.mName;
    source.mDescription = s.mDescription;
    source.mBases.reserve(static_cast<size_t>(to - from));
    for (int i = from; i < to; ++i)
    {
        if (s.mBases[static_cast<size_t>(i)] != '*')
        {
            source.mBases.push_back(s.mBases[static_cast<size_t>(i)]);
        }
    }
    mHashEngine.Add(source, mNumSources);
    mSources.mSeqs.push_back(std::move(source));
    ++mNumSources;
}

void SeqOverlapper::AddSource(const Sequence& s)
{
    if (static_cast<uint32_t>(s.mBases.size()) < static_cast<uint32_t>(mMinSize))
    {
        return;
    }
    mHashEngine.Add(s, mNumSources);
    mSources.mSeqs.push_back(s);
    ++mNumSources;
}

void SeqOverlapper::Compare(const Sequence& query, OverlapGraph& graph)
{
    if (static_cast<uint32_t>(query.mBases.size()) < static_cast<uint32_t>(mMinSize))
    {
        std::cout << query.mName << " size < " << mMinSize << " skipping.\n";
        return;
    }
    SampleSearchResultVec forward;
    SampleSearchResultVec reverse;
    mHashEngine.Search(query, forward);
    mHashEngine.SearchRev(query, reverse);
    forward.SortBySourceLoc();
    forward.SortBySourceIdx();

    // One line per forward hit, gathered and written at once.
    std::string& lines = mLineBuffer;
    lines.clear();
    for (const SampleSearchResult& r : forward.mResults)
    {
        lines += query.mName;
        lines += '\t';
        if (r.mSourceIdx >= 0 && static_cast<size_t>(r.mSourceIdx) < mSources.mSeqs.size())
        {
            lines += mSources.mSeqs[static_cast<size_t>(r.mSourceIdx)].mName;
        }
        lines += '\t';
        AppendInt(lines, r.mSampleIdx);
        lines += '\t';
        AppendInt(lines, r.mQueryLoc);
        lines += '\t';
        AppendInt(lines, r.mSourceLoc);
        lines += '\n';
    }
    std::cout.write(lines.data(), static_cast<std::streamsize>(lines.size()));

    reverse.SortBySourceLoc();
    reverse.SortBySourceIdx();
    EvaluateFwdHits(forward, query, graph);
    EvaluateRevHits(reverse, query, graph);
}

bool SeqOverlapper::Align(const SampleSearchResult& anchor, const Sequence& query, Overlap& o)
{
    if (anchor.mSourceIdx < 0 || static_cast<size_t>(anchor.mSourceIdx) >= mSources.mSeqs.size())
    {
        return false;
    }
    const Sequence& source = mSources.mSeqs[static_cast<size_t>(anchor.mSourceIdx)];
    const int64_t queryLength = static_cast<int64_t>(query.mBases.size());
    const int64_t sourceLength = static_cast<int64_t>(source.mBases.size());
    // In 64 bits: a caller's locations may lie anywhere in the int range. The rectangle's values
    // are kept as 32-bit numbers, wrapped where they leave the range.
    const int64_t d = int64_t{anchor.mSourceLoc} - anchor.mQueryLoc;
    const int64_t queryStart = std::max<int64_t>(0, -d);
    const int64_t queryEnd = std::min(queryLength - 1, sourceLength - 1 - d);
    // An anchor whose diagonal misses both sequences has an empty rectangle: nothing to score,
    // and below 50% error its cutoff is at most 0, which a reverse score of 0 would reach with
    // an edge of length 0 or less.
    if (queryStart > queryEnd)
    {
        return false;
    }
    const int64_t sourceStart = queryStart + d;
    const int64_t sourceEnd = queryEnd + d;
    o.mQueryStart = WrapToInt(queryStart);
    o.mQueryEnd = WrapToInt(queryEnd);
    o.mSourceStart = WrapToInt(sourceStart);
    o.mSourceEnd = WrapToInt(sourceEnd);
    o.mLength = WrapToInt(queryEnd - queryStart + 1);
    o.mAHang = WrapToInt(queryStart - sourceStart);
    o.mBHang = WrapToInt((queryLength - 1 - queryEnd) - (sourceLength - 1 - sourceEnd));
    mAligner.mBandWidth = mBandWidth;
    o.mScore = mAligner.ComputeScore(query, o.mQueryStart, o.mQueryEnd, source, o.mSourceStart,
                                     o.mSourceEnd);
    o.mCutoff = TruncateToInt(o.mLength * (1 - 2 * mPctError / 100));
    return true;
}

bool SeqOverlapper::EnterEdge(OverlapGraph& graph, const std::string& source,
                              const std::string& query, const Overlap& o, int orientation)
{
    // A new pair is entered at once; a known one only with a better score.
    if (!graph.EdgeExists(source, query))
    {
        graph.AddEdge(source, query, o.mLength, o.mScore, o.mAHang, o.mBHang, orientation);
        return true;
    }
    if (graph.GetScore(source, query) < o.mScore)
    {
        graph.AddEdge(source, query, o.mLength, o.mScore, o.mAHang, o.mBHang, orientation);
    }
    return false;
}

void SeqOverlapper::EvaluateFwdHits(const SampleSearchResultVec& results, const Sequence& query,
                                    OverlapGraph& graph)
{
    int newEdges = 0;
    ForEachAnchor(results.mResults, [&](const SampleSearchResult& anchor) {
        Overlap o;
        if (!Align(anchor, query, o))
        {
            return;
        }
        const std::string& sourceName =
            mSources.mSeqs[static_cast<size_t>(anchor.mSourceIdx)].mName;
        if (o.mScore > 0)
        {
            std::cout << query.mName << "<-->" << sourceName << "\t\t" << std::flush;
            std::cout << o.mQueryStart << "," << o.mQueryEnd << "/" << o.mSourceStart << ","
                      << o.mSourceEnd << "\t"
                      << "\tscore = " << o.mScore << " cutoff = " << o.mCutoff << "\n";
        }
        // Forward overlaps need 300 whatever the cutoff.
        if (o.mScore > 299 && EnterEdge(graph, sourceName, query.mName, o, 1))
        {
            ++newEdges;
        }
        std::cout << "Num edges=" << newEdges << "\n";
    });
}

void SeqOverlapper::EvaluateRevHits(const SampleSearchResultVec& results, const Sequence& query,
                                    OverlapGraph& graph)
{
    if (results.mResults.empty())
    {
        return;
    }
    Sequence reversed;
    reversed.mBases = query.mBases;
    reversed.ReverseComplement();
    ForEachAnchor(results.mResults, [&](const SampleSearchResult& anchor) {
        Overlap o;
        if (Align(anchor, reversed, o) && o.mScore >= o.mCutoff)
        {
            EnterEdge(graph, mSources.mSeqs[static_cast<size_t>(anchor.mSourceIdx)].mName,
                      query.mName, o, 0);
        }
    });
}
