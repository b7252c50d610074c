// Times the overlapper on a FASTA file of reads: indexing alone, or indexing and every read
// compared against all of them.
//
//   overlap_bench index <reads.fa>
//   overlap_bench ava <reads.fa> <pairs out> [band half-width, default 10] [anchors out]
//
// Writes its figures as name=value pairs on standard error; "ava" writes the overlapper's own
// lines to standard output and one line "source target orientation" per edge to the pairs file.
// With an anchors file, after the timed comparison it also scores every read's anchors again
// the way the overlapper does, one line "source query orientation n score cutoff" per source
// and strand, so that a missed overlap shows whether it had no shared word or scored too low.
#include "foundation/Sequence.h"
#include "overlap/OverlapGraph.h"
#include "overlap/SeqOverlapper.h"

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>

namespace {

SequenceVector ReadFasta(const std::string& name)
{
    SequenceVector reads;
    std::ifstream in(name);
    std::string line;
    while (std::getline(in, line))
    {
        if (!line.empty() && line[0] == '>')
        {
            reads.mSeqs.emplace_back();
            reads.mSeqs.back().mName = line.substr(1, line.find_first_of(" \t") - 1);
        }
        else if (!reads.mSeqs.empty())
        {
            reads.mSeqs.back().mBases.insert(reads.mSeqs.back().mBases.end(), line.begin(),
                                             line.end());
        }
    }
    return reads;
}

// Each anchor of each read as SeqOverlapper::Compare scores it: per strand, the first hit of
// each source after sorting by source and place, its diagonal as far as both sequences reach,
// aligned with the overlapper's band half-width and judged against the same cutoff.
// Returns the number of lines written.
size_t WriteAnchors(SeqOverlapper& overlapper, const SequenceVector& reads, const std::string& name)
{
    std::ofstream out(name);
    size_t lines = 0;
    BandedAligner aligner(overlapper.mBandWidth);
    for (const Sequence& read : reads.mSeqs)
    {
        Sequence reversed;
        reversed.mBases = read.mBases;
        reversed.ReverseComplement();
        for (int orientation = 1; orientation >= 0; --orientation)
        {
            const Sequence& query = orientation == 1 ? read : reversed;
            SampleSearchResultVec results;
            // SearchRev reverse-complements the read itself and counts places on that copy.
            if (orientation == 1)
            {
                overlapper.mHashEngine.Search(read, results);
            }
            else
            {
                overlapper.mHashEngine.SearchRev(read, results);
            }
            results.SortBySourceLoc();
            results.SortBySourceIdx();
            const std::vector<SampleSearchResult>& hits = results.mResults;
            for (size_t first = 0; first < hits.size(); ++first)
            {
                if (first > 0 && hits[first].mSourceIdx == hits[first - 1].mSourceIdx)
                {
                    continue;
                }
                const SampleSearchResult& anchor = hits[first];
                const Sequence& source =
                    overlapper.mSources.mSeqs[static_cast<size_t>(anchor.mSourceIdx)];
                const int queryLength = static_cast<int>(query.mBases.size());
                const int sourceLength = static_cast<int>(source.mBases.size());
                const int d = anchor.mSourceLoc - anchor.mQueryLoc;
                const int queryStart = std::max(0, -d);
                const int queryEnd = std::min(queryLength - 1, sourceLength - 1 - d);
                const int n = queryEnd - queryStart + 1;
                const int score = aligner.ComputeScore(query, queryStart, queryEnd, source,
                                                       queryStart + d, queryEnd + d);
                const int cutoff = static_cast<int>(n * (1 - 2 * overlapper.mPctError / 100));
                out << source.mName << " " << read.mName << " " << orientation << " " << n << " "
                    << score << " " << cutoff << "\n";
                ++lines;
            }
        }
    }
    return lines;
}

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode != "index" || argc != 3) && (mode != "ava" || argc < 4 || argc > 6))
    {
        std::cerr << "usage: overlap_bench index <reads.fa>\n"
                     "       overlap_bench ava <reads.fa> <pairs out> [band] [anchors out]\n";
        return 1;
    }
    std::ios::sync_with_stdio(false);
    SequenceVector reads = ReadFasta(argv[2]);
    SeqOverlapper overlapper;
    if (argc >= 5)
    {
        overlapper.mBandWidth = atoi(argv[4]);
    }
    const auto start = std::chrono::steady_clock::now();
    for (const Sequence& r : reads.mSeqs)
    {
        overlapper.AddSource(r);
    }
    const double indexSeconds = Seconds(start);
    std::cerr << "reads=" << reads.mSeqs.size() << " bases=" << reads.TotalBases()
              << " words=" << overlapper.mHashEngine.mSampleHash.size()
              << " index_s=" << indexSeconds;
    if (mode == "index")
    {
        std::cerr << "\n";
        return 0;
    }
    OverlapGraph graph;
    const auto compareStart = std::chrono::steady_clock::now();
    for (const Sequence& r : reads.mSeqs)
    {
        overlapper.Compare(r, graph);
    }
    std::cout.flush();
    const double compareSeconds = Seconds(compareStart);
    std::ofstream pairs(argv[3]);
    size_t edges = 0;
    for (const auto& [name, node] : graph.mNodeIdxMap)
    {
        for (const OverlapEdge& e : graph.mNodes[static_cast<size_t>(node)].mEdges)
        {
            pairs << name << " " << e.mTarget << " " << e.mOrientation << "\n";
            ++edges;
        }
    }
    std::cerr << " compare_s=" << compareSeconds << " edges=" << edges;
    if (argc == 6)
    {
        std::cerr << " anchors=" << WriteAnchors(overlapper, reads, argv[5])
                  << " pct_error=" << overlapper.mPctError;
    }
    std::cerr << "\n";
    return 0;
}
