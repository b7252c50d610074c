// Seeded simulator of long reads for the overlap benchmark: a random genome with repeat families,
// reads of 2-10 kb from both strands with 2-10% errors, and the true overlaps beside them.
//
//   overlap_sim <out prefix> <reads> <genome size> <seed> [<least %> <most %>]
//
// Each read's error rate is drawn evenly from least to most percent (default 2 to 10). Writes
// <prefix>.fa (one line per read, named r<i>) and <prefix>.truth: one line per pair of reads
// whose genome stretches share 100 bases or more, "rA rB <shared bases> <strands>", the strands
// "+" when both reads come from the same strand and "-" when they come from opposite ones.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

const char kBases[] = "ACGT";

char Complement(char c)
{
    switch (c)
    {
    case 'A':
        return 'T';
    case 'C':
        return 'G';
    case 'G':
        return 'C';
    default:
        return 'A';
    }
}

// Copies of repeat families (1-4 kb, 1-3% diverged) laid over about 8% of the genome.
std::string Genome(std::mt19937_64& rng, int64_t size)
{
    std::string g(static_cast<size_t>(size), 'A');
    for (char& c : g)
    {
        c = kBases[rng() % 4];
    }
    const int64_t repeatBases = size / 12;
    int64_t laid = 0;
    while (laid < repeatBases)
    {
        const int64_t length = 1000 + static_cast<int64_t>(rng() % 3000);
        std::string family(static_cast<size_t>(length), 'A');
        for (char& c : family)
        {
            c = kBases[rng() % 4];
        }
        const int copies = 3 + static_cast<int>(rng() % 6);
        const double divergence = 0.01 + 0.02 * static_cast<double>(rng() % 1000) / 1000.0;
        for (int copy = 0; copy < copies && length < size; ++copy)
        {
            const int64_t at = static_cast<int64_t>(rng() % static_cast<uint64_t>(size - length));
            for (int64_t i = 0; i < length; ++i)
            {
                const bool change = static_cast<double>(rng() % 1000000) / 1e6 < divergence;
                g[static_cast<size_t>(at + i)] =
                    change ? kBases[rng() % 4] : family[static_cast<size_t>(i)];
            }
            laid += length;
        }
    }
    return g;
}

struct Read
{
    int64_t start;
    int64_t end; // past the last base
    bool reversed;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 5 && argc != 7)
    {
        std::cerr << "usage: overlap_sim <out prefix> <reads> <genome size> <seed> "
                     "[<least %> <most %>]\n";
        return 1;
    }
    const double leastError = argc == 7 ? atof(argv[5]) / 100 : 0.02;
    const double mostError = argc == 7 ? atof(argv[6]) / 100 : 0.10;
    const std::string prefix = argv[1];
    const int numReads = atoi(argv[2]);
    const int64_t genomeSize = atoll(argv[3]);
    std::mt19937_64 rng(static_cast<uint64_t>(atoll(argv[4])));
    const std::string genome = Genome(rng, genomeSize);

    std::ofstream fa(prefix + ".fa");
    std::vector<Read> reads;
    std::string read;
    for (int r = 0; r < numReads; ++r)
    {
        const int64_t length =
            std::min<int64_t>(2000 + static_cast<int64_t>(rng() % 8001), genomeSize);
        const int64_t start =
            static_cast<int64_t>(rng() % static_cast<uint64_t>(genomeSize - length + 1));
        std::string piece = genome.substr(static_cast<size_t>(start), static_cast<size_t>(length));
        const bool reversed = rng() % 2;
        reads.push_back({start, start + length, reversed});
        if (reversed)
        {
            std::reverse(piece.begin(), piece.end());
            for (char& c : piece)
            {
                c = Complement(c);
            }
        }
        // Errors: 40% substitutions, 30% insertions, 30% deletions.
        const double errorRate =
            leastError + (mostError - leastError) * static_cast<double>(rng() % 1000) / 1000.0;
        read.clear();
        for (char c : piece)
        {
            if (static_cast<double>(rng() % 1000000) / 1e6 >= errorRate)
            {
                read += c;
                continue;
            }
            const unsigned kind = rng() % 10;
            if (kind < 4)
            {
                read += kBases[(std::string(kBases).find(c) + 1 + rng() % 3) % 4];
            }
            else if (kind < 7)
            {
                read += c;
                read += kBases[rng() % 4];
            }
        }
        fa << ">r" << r << "\n" << read << "\n";
    }

    // Pairs by a sweep over the reads ordered by start.
    std::vector<int> order(reads.size());
    for (size_t i = 0; i < order.size(); ++i)
    {
        order[i] = static_cast<int>(i);
    }
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        return reads[static_cast<size_t>(a)].start < reads[static_cast<size_t>(b)].start;
    });
    std::ofstream truth(prefix + ".truth");
    for (size_t i = 0; i < order.size(); ++i)
    {
        const Read& a = reads[static_cast<size_t>(order[i])];
        for (size_t j = i + 1; j < order.size(); ++j)
        {
            const Read& b = reads[static_cast<size_t>(order[j])];
            if (b.start >= a.end)
            {
                break;
            }
            const int64_t shared = std::min(a.end, b.end) - b.start;
            if (shared >= 100)
            {
                truth << "r" << order[i] << " r" << order[j] << " " << shared << " "
                      << (a.reversed == b.reversed ? "+" : "-") << "\n";
            }
        }
    }
    return 0;
}
