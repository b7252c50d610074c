// Times the overlapper on a FASTA file of reads: indexing alone, or indexing and every read
// compared against all of them.
//
//   overlap_bench index <reads.fa>
//   overlap_bench ava <reads.fa> <pairs out> [band half-width, default 10]
//
// Writes its figures as name=value pairs on standard error; "ava" writes the overlapper's own
// lines to standard output and one line "source target orientation" per edge to the pairs file.
#include "foundation/Sequence.h"
#include "overlap/OverlapGraph.h"
#include "overlap/SeqOverlapper.h"

#include <stdlib.h>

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

double Seconds(std::chrono::steady_clock::time_point since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if ((mode != "index" || argc != 3) && (mode != "ava" || (argc != 4 && argc != 5)))
    {
        std::cerr << "usage: overlap_bench index <reads.fa>\n"
                     "       overlap_bench ava <reads.fa> <pairs out> [band]\n";
        return 1;
    }
    std::ios::sync_with_stdio(false);
    SequenceVector reads = ReadFasta(argv[2]);
    SeqOverlapper overlapper;
    if (argc == 5)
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
    std::cerr << " compare_s=" << compareSeconds << " edges=" << edges << "\n";
    return 0;
}
