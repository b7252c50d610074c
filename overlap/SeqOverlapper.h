// End-to-end overlaps of a query with indexed sources, scored by a banded global alignment and
// entered into an OverlapGraph.
#pragma once

#include "foundation/Sequence.h"
#include "overlap/HashSampleSearchEngine.h"
#include "overlap/OverlapGraph.h"

#include <vector>

// Banded global alignment with linear gaps: match +1, mismatch -1, gap -2. Row j (0 to 2W) of
// the table is the diagonal j - W; cell i of it scores the first i characters of a's stretch
// against the first i + j - W characters of b from bStart. Row 0 is never computed: it keeps
// its starting cells (0, and -2W at cell W) and feeds row 1, so no score falls much below -2W.
class BandedAligner
{
  public:
    explicit BandedAligner(int bandWidth) : mBandWidth(bandWidth) {}

    // Sizes mTable to 2W + 1 rows of 2n + 1 cells, all 0, then sets the boundary cells: cell 0
    // of rows W to 2W is (j - W) * mGapScore, cell j of row W - j is j * mGapScore (skipped
    // where it lies past the end of its row).
    void InitTable(int n);

    // The score of a[aStart..aEnd] against the same number of characters of b from bStart, on
    // the table's main diagonal; cells whose b position lies outside b keep 0, and bEnd takes no
    // part. Characters match when they are the same byte. The stretch of a is cut to a; an empty
    // or inverted one, and a band width below 1, score 0. A band wider than the stretch is cut
    // to it, which changes no score, so any width up to INT_MAX may stand for "no band". Keeps
    // two band columns (O(W) memory, reused by the next call) in place of mTable, with the same
    // results.
    int ComputeScore(const Sequence& a, int aStart, int aEnd, const Sequence& b, int bStart,
                     int bEnd);

    int mBandWidth;
    int mGapScore = -2;
    int mMatchScore = 1;
    int mMismatchScore = -1;
    int mNegInf = -999999;
    std::vector<std::vector<int>> mTable;

  private:
    std::vector<int> mColumns;
};

// Finds overlaps of queries with the sources added to it. Edges go from the source's name to the
// query's name with (overlap length, score, a-hang, b-hang, orientation 1 forward, 0 reverse).
class SeqOverlapper
{
  public:
    // Adds s's characters from .. to - 1 (clamped to s), every '*' left out, with s's name and
    // description, as the next source. When s's whole length (unsigned) is below mMinSize,
    // writes "<name> size < <mMinSize> not added to hash." and adds nothing.
    void AddSource(const Sequence& s, int from, int to);
    // Adds a copy of s as the next source; too short a sequence is skipped without a word.
    void AddSource(const Sequence& s);

    // Searches query on both strands. Writes a line "Q\tS\t<sample>\t<query pos>\t<source pos>"
    // per forward hit, ordered by source, place in the source and order of finding; then
    // evaluates the forward hits, then the reverse ones. A query shorter than mMinSize
    // (unsigned) gives "<name> size < <mMinSize> skipping." and nothing else.
    void Compare(const Sequence& query, OverlapGraph& graph);

    // For each run of results of one source, aligns the rectangle of the run's first hit (the
    // diagonal through it, as far as both sequences reach); a first hit whose diagonal misses
    // both sequences leaves its run out, silently, on either strand. A positive score is written as
    // "Q<-->S\t\t" (flushed) and "qStart,qEnd/sStart,sEnd\t\tscore = X cutoff = Y"; a score of
    // 300 or more enters the edge, new or better than the stored one. Each run ends with
    // "Num edges=<edges new in this call so far>".
    void EvaluateFwdHits(const SampleSearchResultVec& results, const Sequence& query,
                         OverlapGraph& graph);
    // The same on the reverse complement of query (query itself is left as it is), silently:
    // a score of at least the cutoff, n * (1 - 2 * mPctError / 100) in float and truncated,
    // enters the edge with orientation 0, new or better than the stored one.
    void EvaluateRevHits(const SampleSearchResultVec& results, const Sequence& query,
                         OverlapGraph& graph);

    HashSampleSearchEngine mHashEngine;
    // The index the next source receives: always the number of sources.
    int mNumSources = 0;
    // Starting values: no least size, 2% error, band half-width 10.
    int mMinSize = 0;
    float mPctError = 2.0f;
    int mBandWidth = 10;
    SequenceVector mSources;

  private:
    // The rectangle of the anchor and its score; false when the source index names no source or
    // the rectangle is empty.
    struct Overlap;
    bool Align(const SampleSearchResult& anchor, const Sequence& query, Overlap& out);
    // Enters the overlap as the edge source -> query when the pair is new (then true) or its
    // stored score is lower.
    bool EnterEdge(OverlapGraph& graph, const std::string& source, const std::string& query,
                   const Overlap& o, int orientation);

    // One aligner whose band columns serve every group.
    BandedAligner mAligner{10};
    std::string mLineBuffer;
};
