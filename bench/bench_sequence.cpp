// Times the sequence model's linear operations on one long padded contig and its qualities.
#include "foundation/Sequence.h"

#include <stdio.h>
#include <stdlib.h>

#include <chrono>
#include <fstream>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;

// Wall-clock seconds elapsed since the given steady-clock point, as a double.
double Seconds(Clock::time_point since)
{
    return std::chrono::duration<double>(Clock::now() - since).count();
}

void Report(const char* what, double seconds, double items)
{
    // The rate is items per second in millions: for example, 20,000,000 columns in 0.5 s prints
    // 40.0 M/s.
    printf("%-28s %8.3f s %10.1f M/s\n", what, seconds, items / seconds / 1e6);
}

} // namespace

int main(int argc, char** argv)
{
    const int length = argc > 1 ? atoi(argv[1]) : 20000000;
    std::mt19937 generator(12345);
    // The string has 17 letters: four rounds of ACGT and one pad '*'. Taking modulo 17 picks
    // indices 0 to 16, so the terminating zero is never drawn and about 1 column in 17 is a pad.
    const char letters[] = "ACGTACGTACGTACGT*";
    Sequence contig;
    contig.mBases.resize(static_cast<size_t>(length));
    for (char& c : contig.mBases)
    {
        c = letters[generator() % 17];
    }
    SequenceQuality quality;
    quality.mValues.resize(static_cast<size_t>(length));
    for (int& v : quality.mValues)
    {
        // Qualities are drawn from 0 to 59.
        v = static_cast<int>(generator() % 60);
    }
    printf("contig of %d columns\n", length);

    auto start = Clock::now();
    // Both maps are built and timed together here, apart from the per-column conversions timed
    // below.
    contig.ComputePadded2Depadded();
    contig.ComputeDepadded2Padded();
    Report("both maps", Seconds(start), length);

    start = Clock::now();
    long long sum = 0;
    for (int i = 0; i < length; i++)
    {
        // The sum is printed with the checks at the end, so the conversions feed the output.
        sum += contig.Padded2Depadded(i) + contig.Depadded2Padded(i);
    }
    Report("2 conversions per column", Seconds(start), length);

    start = Clock::now();
    // The contig stays reversed, so the GC statistics, the tag search and the pieces below all run
    // on the reverse complement.
    contig.ReverseComplement();
    Report("ReverseComplement", Seconds(start), length);

    start = Clock::now();
    int bases = 0;
    int gc = 0;
    int cpg = 0;
    contig.ComputeGCStats(bases, gc, cpg);
    Report("ComputeGCStats", Seconds(start), length);

    // The tag is 30 lowercase 'a' and a 'g', while the contig holds only uppercase bases and '*';
    // this timing is labelled as a miss.
    Sequence tag;
    tag.mBases.assign(30, 'a');
    tag.mBases.push_back('g');
    bool reversed = false;
    start = Clock::now();
    const int found = contig.FindEndOf(tag, reversed);
    Report("FindEndOf (miss)", Seconds(start), length);

    // To a file stream, as callers write quality files; a string stream would time its growth.
    std::ofstream out("/dev/null");
    start = Clock::now();
    quality.Print(out);
    const bool written = out.good();
    Report("SequenceQuality::Print", Seconds(start), length);

    SequenceVector pieces;
    start = Clock::now();
    // Windows of 1000 columns (i to i+999 inclusive) start every 500 columns, so neighbours
    // overlap by half. For 20,000,000 columns, i runs from 0 to 19,999,000, which gives 39,999
    // pieces.
    for (int i = 0; i + 1000 <= length; i += 500)
    {
        pieces.AddSubSequence(contig, i, i + 999);
    }
    Report("AddSubSequence of 1 kb", Seconds(start), static_cast<double>(pieces.mSeqs.size()));
    printf("(checks: %lld %d %d %d %d %d)\n", sum, gc, cpg, found, written ? 1 : 0, pieces.N50());
    return 0;
}
