// Contigs built in memory for the quality, clip, statistics and coverage tests, and seeded random
// contigs whose per-read lists may be out of step with their reads.
#pragma once

#include "assembly/AceFile.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace qualityfix {

inline std::vector<char> Chars(const std::string& text)
{
    return std::vector<char>(text.begin(), text.end());
}

inline std::string Text(const std::vector<char>& chars)
{
    return std::string(chars.begin(), chars.end());
}

inline Contig MakeContig(const std::string& name, const std::string& consensus)
{
    Contig contig;
    contig.mName = name;
    contig.mBases = Chars(consensus);
    contig.mNumPaddedBases = static_cast<int>(consensus.size());
    return contig;
}

// Appends a read with its AF entry (start is the 1-based consensus column of its first
// character) and its clip.
inline void AddRead(Contig& contig, const std::string& name, const std::string& bases, int start,
                    char dir = 'U', int clipStart = -1, int clipEnd = -1)
{
    Sequence read;
    read.mName = name;
    read.mBases = Chars(bases);
    contig.mReads.mSeqs.push_back(read);
    contig.mAlignStart.push_back(start);
    contig.mAlignDir.push_back(dir);
    contig.mReadTrimStart.push_back(clipStart);
    contig.mReadTrimEnd.push_back(clipEnd);
    contig.mNumReads = static_cast<int>(contig.mReads.mSeqs.size());
}

inline void SetReadQuality(Contig& contig, std::size_t read, const std::vector<int>& values)
{
    if (contig.mReadQualities.mQuals.size() <= read)
    {
        contig.mReadQualities.mQuals.resize(read + 1);
    }
    contig.mReadQualities.mQuals[read].mValues = values;
}

// A random contig from a seeded generator: short consensus and reads with pads, 'X' masks and
// mixed case, starts hanging off both ends, clips of every shape ((-1, -1), inverted, (k, -1)),
// quality lists shorter, longer or as long as their reads, and, when outOfStep, per-read lists
// (AF entries, clips, quality lists) that stop before the reads do.
inline Contig RandomContig(std::mt19937& rng, bool outOfStep)
{
    auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<std::uint32_t>(n)); };
    const std::string alphabet = "ACGTacgt*XxN";
    auto randomText = [&](int length) {
        std::string text;
        for (int k = 0; k < length; ++k)
        {
            text += alphabet[static_cast<std::size_t>(below(static_cast<int>(alphabet.size())))];
        }
        return text;
    };
    const int length = below(5) == 0 ? 0 : below(60) + 1;
    Contig contig = MakeContig("Contig" + std::to_string(below(1000)), randomText(length));
    const int reads = below(14);
    for (int i = 0; i < reads; ++i)
    {
        const int readLength = below(8) == 0 ? below(2) : below(25);
        std::string name = below(3) == 0 ? "gnl|ti|" + std::to_string(below(100000))
                                         : "read" + std::to_string(i) + (below(2) ? "x" : "");
        int clipStart = -1;
        int clipEnd = -1;
        switch (below(5))
        {
        case 0:
            break;
        case 1:
            clipStart = below(readLength + 3) - 1;
            clipEnd = -1;
            break;
        case 2:
            clipStart = below(readLength + 2);
            clipEnd = below(readLength + 2) - 1;
            break;
        default:
            clipStart = below(readLength / 2 + 1);
            clipEnd = clipStart + below(readLength + 1) - 1;
            break;
        }
        AddRead(contig, name, randomText(readLength), below(length + 30) - 14, below(2) ? 'C' : 'U',
                clipStart, clipEnd);
        std::vector<int> values;
        const int count = below(4) == 0 ? below(readLength + 5) : readLength;
        for (int k = 0; k < count; ++k)
        {
            values.push_back(below(45));
        }
        SetReadQuality(contig, static_cast<std::size_t>(i), values);
    }
    if (outOfStep && reads > 0)
    {
        contig.mAlignStart.resize(static_cast<std::size_t>(below(reads + 1)));
        contig.mAlignDir.resize(static_cast<std::size_t>(below(reads + 1)));
        contig.mReadTrimStart.resize(static_cast<std::size_t>(below(reads + 1)));
        contig.mReadTrimEnd.resize(static_cast<std::size_t>(below(reads + 1)));
        contig.mReadQualities.mQuals.resize(static_cast<std::size_t>(below(reads + 1)));
    }
    return contig;
}

} // namespace qualityfix
