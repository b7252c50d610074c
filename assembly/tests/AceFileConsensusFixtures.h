// Contigs built in memory for the consensus, profile and output tests.
#pragma once

#include "assembly/AceFile.h"

#include <random>
#include <string>
#include <vector>

// In a namespace of their own: the other assembly fixtures have helpers of the same names.
namespace consensusfix {

inline std::string Text(const std::vector<char>& chars)
{
    return std::string(chars.begin(), chars.end());
}

// prefix followed by the number (built in two steps: GCC 12 misreports "literal" + string).
inline std::string Numbered(const std::string& prefix, int n)
{
    std::string name = prefix;
    name += std::to_string(n);
    return name;
}

inline Contig MakeContig(const std::string& name, const std::string& consensus)
{
    Contig c;
    c.mName = name;
    c.mBases.assign(consensus.begin(), consensus.end());
    return c;
}

// Appends a read with its start, direction and quality values to every per-read list except the
// clips and QA lines.
inline void AddRead(Contig& c, const std::string& name, const std::string& bases, int start,
                    const std::vector<int>& quality, char dir = 'U')
{
    Sequence read;
    read.mName = name;
    read.mBases.assign(bases.begin(), bases.end());
    c.mReads.mSeqs.push_back(read);
    SequenceQuality q;
    q.mValues = quality;
    c.mReadQualities.mQuals.push_back(q);
    c.mAlignStart.push_back(start);
    c.mAlignDir.push_back(dir);
}

// The same with one quality value for every character.
inline void AddRead(Contig& c, const std::string& name, const std::string& bases, int start,
                    int quality = 30, char dir = 'U')
{
    AddRead(c, name, bases, start, std::vector<int>(bases.size(), quality), dir);
}

// A random contig for comparing fast column sweeps with the per-column rules: starts left of
// and beyond the consensus, empty reads, mixed case, pads and other characters, and per-read
// lists out of step (reads without a start, without a quality list or with a short one).
inline Contig RandomContig(std::mt19937& rng, int maxLength = 80, int maxReads = 25)
{
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const std::string kChars = "AAACCCGGGTTTacgt**NnXx-R";
    Contig c;
    c.mName = Numbered("Contig", pick(1, 99));
    const int length = pick(0, maxLength);
    for (int p = 0; p < length; ++p)
    {
        c.mBases.push_back(kChars[pick(0, static_cast<int>(kChars.size()) - 1)]);
    }
    const int reads = pick(0, maxReads);
    for (int i = 0; i < reads; ++i)
    {
        Sequence read;
        read.mName = Numbered("r", i);
        const int readLength = pick(0, 30);
        for (int k = 0; k < readLength; ++k)
        {
            read.mBases.push_back(kChars[pick(0, static_cast<int>(kChars.size()) - 1)]);
        }
        c.mReads.mSeqs.push_back(read);
        c.mAlignStart.push_back(pick(-10, length + 5));
        c.mAlignDir.push_back(pick(0, 1) ? 'U' : 'C');
        SequenceQuality q;
        const int values = pick(0, 5) == 0 ? pick(0, readLength) : readLength;
        for (int k = 0; k < values; ++k)
        {
            q.mValues.push_back(pick(0, 12) == 0 ? pick(-5, 100) : pick(0, 45));
        }
        c.mReadQualities.mQuals.push_back(q);
    }
    // Reads copy the consensus where they lie over it, with a few changes.
    for (int i = 0; i < reads; ++i)
    {
        std::vector<char>& bases = c.mReads.mSeqs[i].mBases;
        for (int r = 0; r < static_cast<int>(bases.size()); ++r)
        {
            const int p = r + c.mAlignStart[i] - 1;
            if (p >= 0 && p < length && pick(0, 4) != 0)
            {
                bases[r] = c.mBases[p];
            }
        }
    }
    // Out-of-step lists: fewer starts, fewer quality lists, a short consensus quality.
    if (reads > 0 && pick(0, 3) == 0)
    {
        c.mAlignStart.resize(pick(0, reads));
    }
    if (reads > 0 && pick(0, 3) == 0)
    {
        c.mReadQualities.mQuals.resize(pick(0, reads));
    }
    const int qualities = pick(0, 2) == 0 ? pick(0, length) : length;
    for (int p = 0; p < qualities; ++p)
    {
        c.mQuality.mValues.push_back(pick(0, 60));
    }
    return c;
}

} // namespace consensusfix
