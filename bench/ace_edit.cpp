// The timed contig edits of the assembly benchmarks, on the deepest contig (most reads) of an
// ACE file:
//
//   ace_edit <all.ace> [tail-reads]
//
// - "tails": RemoveTails with the left and right positions chosen so that about tail-reads
//   reads (default 200) lie in the two tails, against the same removal done the plain way, one
//   RemoveRead per tail read (each erasing from the per-read lists and rebuilding the maps);
//   both results are compared member by member;
// - "bigtails": RemoveTails with a tenth of the contig's reads in its tails (no plain run: it
//   would take hours);
// - "split": SplitContig at a 1000-column window in the middle of the deepest contig;
// - "multisplit": MultiSplitContig with two windows (the second carried over to a piece) on the
//   deepest contig inside the whole assembly, with the read index and statistics rebuilt after
//   each window.
// Read qualities are not loaded: every read gets the value 30 at each base, so the votes are real.
// Times go to standard output as "name=seconds" words, with counts that the script checks.
#include "assembly/AceFile.h"

#include <stdio.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Silences the library's progress and warnings while it lives.
class Quiet
{
  public:
    Quiet() : mOut(std::cout.rdbuf(mSink.rdbuf())), mErr(std::cerr.rdbuf(mSink.rdbuf())) {}
    ~Quiet()
    {
        std::cout.rdbuf(mOut);
        std::cerr.rdbuf(mErr);
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

  private:
    std::ostringstream mSink;
    std::streambuf* mOut;
    std::streambuf* mErr;
};

// The plain removal: every tail read, checked against the template cache, removed with its own
// RemoveRead; then the same re-vote and pad trim.
void RemoveTailsOneByOne(Contig& c, int left, int right, std::vector<std::string>& removed)
{
    std::vector<std::string> names;
    StringSet seen;
    for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
    {
        const Sequence& read = c.mReads.mSeqs[i];
        const int start = c.mAlignStart[i];
        const bool tail =
            left - start + 1 >= 1 || right - start + 1 < static_cast<int>(read.mBases.size());
        if (tail && !c.HasGoodMateInContig(read.mName) && seen.insert(read.mName).second)
        {
            names.push_back(read.mName);
        }
    }
    for (const std::string& name : names)
    {
        c.RemoveRead(name);
        removed.push_back(name);
    }
    c.ComputeConsensus(right, static_cast<int>(c.mBases.size()) - 1);
    c.TrimPadTail();
}

// Left and right positions with about reads/2 reads starting at or before left and about
// reads/2 ending at or after right.
void TailPositions(const Contig& c, size_t reads, int& left, int& right)
{
    std::vector<int> starts;
    std::vector<int> ends;
    for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
    {
        starts.push_back(c.mAlignStart[i]);
        ends.push_back(c.mAlignStart[i] + static_cast<int>(c.mReads.mSeqs[i].mBases.size()) - 2);
    }
    std::sort(starts.begin(), starts.end());
    std::sort(ends.begin(), ends.end());
    const size_t half = std::min(reads / 2, starts.size() - 1);
    left = starts[half];
    right = ends[ends.size() - 1 - half];
}

bool Same(const Contig& a, const Contig& b)
{
    if (a.mBases != b.mBases || a.mQuality.mValues != b.mQuality.mValues ||
        a.mAlignStart != b.mAlignStart || a.mAlignDir != b.mAlignDir || a.mQALines != b.mQALines ||
        a.mReadTrimStart != b.mReadTrimStart || a.mReads.mSeqs.size() != b.mReads.mSeqs.size() ||
        a.mNumReads != b.mNumReads || a.mReadIdxMap.size() != b.mReadIdxMap.size() ||
        a.mTemplateReadMap.size() != b.mTemplateReadMap.size())
    {
        return false;
    }
    for (size_t i = 0; i < a.mReads.mSeqs.size(); ++i)
    {
        if (a.mReads.mSeqs[i].mName != b.mReads.mSeqs[i].mName)
        {
            return false;
        }
    }
    auto ai = a.mReadIdxMap.begin();
    for (auto bi = b.mReadIdxMap.begin(); bi != b.mReadIdxMap.end(); ++ai, ++bi)
    {
        if (ai->first != bi->first || ai->second != bi->second)
        {
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3)
    {
        fprintf(stderr, "usage: ace_edit <all.ace> [tail-reads]\n");
        return 1;
    }
    const size_t tailReads = argc == 3 ? static_cast<size_t>(std::stoul(argv[2])) : 200;
    AceFile ace;
    auto clock = std::chrono::steady_clock::now();
    {
        std::ifstream in(argv[1]);
        if (!in.good())
        {
            fprintf(stderr, "ace_edit: cannot open %s\n", argv[1]);
            return 1;
        }
        Quiet quiet;
        ace.Read(in);
        ace.BuildReadHash();
    }
    const double readTime = Seconds(clock);
    if (ace.mContigs.empty())
    {
        fprintf(stderr, "ace_edit: no contigs in %s\n", argv[1]);
        return 1;
    }
    for (Contig& c : ace.mContigs)
    {
        c.mReadQualities.mQuals.resize(c.mReads.mSeqs.size());
        for (size_t i = 0; i < c.mReads.mSeqs.size(); ++i)
        {
            c.mReadQualities.mQuals[i].mValues.assign(c.mReads.mSeqs[i].mBases.size(), 30);
        }
    }
    size_t deepest = 0;
    for (size_t c = 1; c < ace.mContigs.size(); ++c)
    {
        if (ace.mContigs[c].mReads.mSeqs.size() > ace.mContigs[deepest].mReads.mSeqs.size())
        {
            deepest = c;
        }
    }
    const Contig& deep = ace.mContigs[deepest];
    printf("read=%.3f deep_reads=%zu deep_length=%zu\n", readTime, deep.mReads.mSeqs.size(),
           deep.mBases.size());

    int left = 0;
    int right = 0;
    TailPositions(deep, tailReads, left, right);
    Contig bulk = deep;
    Contig plain = deep;
    std::vector<std::string> bulkRemoved;
    std::vector<std::string> plainRemoved;
    {
        Quiet quiet;
        clock = std::chrono::steady_clock::now();
        bulk.RemoveTails(left, right, bulkRemoved);
    }
    const double bulkTime = Seconds(clock);
    {
        Quiet quiet;
        clock = std::chrono::steady_clock::now();
        RemoveTailsOneByOne(plain, left, right, plainRemoved);
    }
    const double plainTime = Seconds(clock);
    const bool same = bulkRemoved == plainRemoved && Same(bulk, plain);
    printf("tails=%.3f tails_plain=%.3f tails_removed=%zu tails_same=%d\n", bulkTime, plainTime,
           bulkRemoved.size(), same ? 1 : 0);

    TailPositions(deep, deep.mReads.mSeqs.size() / 10, left, right);
    Contig big = deep;
    std::vector<std::string> bigRemoved;
    {
        Quiet quiet;
        clock = std::chrono::steady_clock::now();
        big.RemoveTails(left, right, bigRemoved);
    }
    printf("bigtails=%.3f bigtails_removed=%zu\n", Seconds(clock), bigRemoved.size());

    Contig whole = deep;
    Contig middle;
    Contig rightPiece;
    const int a = static_cast<int>(deep.mBases.size() / 2);
    {
        Quiet quiet;
        clock = std::chrono::steady_clock::now();
        whole.SplitContig(a, a + 999, middle, rightPiece);
    }
    printf("split=%.3f split_reads=%zu,%zu,%zu\n", Seconds(clock), whole.mReads.mSeqs.size(),
           middle.mReads.mSeqs.size(), rightPiece.mReads.mSeqs.size());

    std::vector<int> starts = {a / 2, a + a / 2};
    std::vector<int> ends = {a / 2 + 999, a + a / 2 + 999};
    {
        Quiet quiet;
        clock = std::chrono::steady_clock::now();
        ace.MultiSplitContig(0, static_cast<int>(deepest), starts, ends);
    }
    printf("multisplit=%.3f multisplit_contigs=%zu\n", Seconds(clock), ace.mContigs.size());
    return same ? 0 : 1;
}
