// Cutting sequences into windows, tiles and samples, and making their sense variants.
#include "overlap/SeqSampler.h"

#include "foundation/RandomNumberGenerator.h"

#include <ctype.h>
#include <math.h>
#include <stdint.h>
#include <stdlib.h>

#include <algorithm>
#include <iostream>
#include <utility>

namespace {

// A 64-bit position kept in a 32-bit field: its low 32 bits, what 32-bit arithmetic wraps to.
int32_t WrapToInt(int64_t value)
{
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// Appends the piece [start, end] of s to out; a piece that comes out empty has no name and no
// description.
void AppendPiece(const Sequence& s, int start, int end, SequenceVector& out)
{
    Sequence piece;
    s.GetSubSequence(piece, start, end);
    out.mSeqs.push_back(std::move(piece));
}

bool IsNOrX(char c)
{
    const int upper = toupper(static_cast<unsigned char>(c));
    return upper == 'N' || upper == 'X';
}

enum class Sense
{
    ReverseComplement,
    Reverse,
    Complement
};

Sequence Variant(const Sequence& s, Sense sense)
{
    Sequence v = s;
    switch (sense)
    {
    case Sense::ReverseComplement:
        v.ReverseComplement();
        v.mName += "(-)";
        break;
    case Sense::Reverse:
        v.Reverse();
        v.mName += "(r)";
        break;
    case Sense::Complement:
        v.Complement();
        v.mName += "(c)";
        break;
    }
    return v;
}

// Appends the variants of every element present at the call; each element is copied before
// anything is appended, as appending may move the elements.
void AppendVariants(SequenceVector& seqs, std::initializer_list<Sense> senses)
{
    const size_t n = seqs.mSeqs.size();
    for (size_t i = 0; i < n; ++i)
    {
        const Sequence element = seqs.mSeqs[i];
        for (Sense sense : senses)
        {
            seqs.mSeqs.push_back(Variant(element, sense));
        }
    }
}

// Built aside and swapped in, so that src and dst may be one collection.
void ReplaceByVariants(const SequenceVector& src, SequenceVector& dst, Sense sense)
{
    std::vector<Sequence> variants;
    variants.reserve(src.mSeqs.size());
    for (const Sequence& s : src.mSeqs)
    {
        variants.push_back(Variant(s, sense));
    }
    dst.mSeqs.swap(variants);
}

// A draw truncated toward zero; a value that is not finite or lies outside the int range
// comes back as INT32_MIN, below every overlap floor.
int32_t TruncatedDraw(double value)
{
    if (!isfinite(value) || value <= -2147483649.0 || value >= 2147483648.0)
    {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}

} // namespace

bool SeqSampler::OnlyBases(const Sequence& s, int start, int length) const
{
    const int64_t size = static_cast<int64_t>(s.mBases.size());
    const int64_t first = std::max<int64_t>(start, 0);
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(start) + length, size);
    for (int64_t i = first; i < last; ++i)
    {
        if (IsNOrX(s.mBases[static_cast<size_t>(i)]))
        {
            return false;
        }
    }
    return true;
}

void SeqSampler::FastFragmentSeq(int k, const Sequence& s, SequenceVector& out)
{
    const int length = static_cast<int>(s.mBases.size());
    const int n = (k < 1 || k > length) ? 0 : length - k + 1;
    out.mSeqs.resize(static_cast<size_t>(n));
    if (n == 0)
    {
        return;
    }
    // N/X count of the current window, slid one position at a time.
    const char* bases = s.mBases.data();
    int nx = 0;
    for (int i = 0; i < k - 1; ++i)
    {
        nx += IsNOrX(bases[i]);
    }
    for (int i = 0; i < n; ++i)
    {
        nx += IsNOrX(bases[i + k - 1]);
        if (nx == 0)
        {
            out.mSeqs[static_cast<size_t>(i)].mBases.assign(bases + i, bases + i + k);
        }
        nx -= IsNOrX(bases[i]);
    }
}

void SeqSampler::FragmentSeq(int fragmentSize, int overlap, const Sequence& s, SequenceVector& out)
{
    std::vector<int> starts;
    std::vector<int> ends;
    FragmentSeq(fragmentSize, overlap, s, out, starts, ends);
}

void SeqSampler::FragmentSeq(int fragmentSize, int overlap, const Sequence& s, SequenceVector& out,
                             std::vector<int>& starts, std::vector<int>& ends)
{
    if (overlap >= fragmentSize)
    {
        return;
    }
    // The tile bounds are followed in 64 bits, so that the loop ends where the tiles leave the
    // sequence whatever the size and the overlap; each bound is recorded and cut as its 32-bit
    // value.
    const int64_t length = static_cast<int64_t>(s.mBases.size());
    int64_t start = 0;
    int64_t end = int64_t{fragmentSize} - 1;
    do
    {
        starts.push_back(WrapToInt(start));
        ends.push_back(WrapToInt(end));
        AppendPiece(s, WrapToInt(start), WrapToInt(end), out);
        start = end - overlap + 1;
        end = start + fragmentSize - 1;
    } while (end < length);
}

void SeqSampler::RndFragmentSeq(int fragmentSize, int meanOverlap, const Sequence& s,
                                SequenceVector& out, std::vector<int>& starts,
                                std::vector<int>& ends, std::vector<int>& overlaps)
{
    // Below 5 characters a tile may not move past the one before it.
    if (meanOverlap > fragmentSize || fragmentSize < 5)
    {
        return;
    }
    const int length = static_cast<int>(s.mBases.size());
    // In 64 bits, as in FragmentSeq; the bounds written and recorded are their 32-bit values.
    int64_t start = 0;
    int64_t end = fragmentSize;
    do
    {
        std::cout << "fStart=" << WrapToInt(start) << " fEnd=" << WrapToInt(end)
                  << " seqSize=" << length << std::flush;
        starts.push_back(WrapToInt(start));
        ends.push_back(WrapToInt(end));
        AppendPiece(s, WrapToInt(start), WrapToInt(end), out);
        int ov = TruncatedDraw(RNG.Gaussian(meanOverlap, 0.3 * meanOverlap));
        if (ov < 100)
        {
            ov = 100;
        }
        if (ov > 0.5 * fragmentSize)
        {
            ov = static_cast<int>(0.5 * fragmentSize);
        }
        overlaps.push_back(ov);
        std::cout << "overlap = " << ov << "\n";
        start = end - ov - 1;
        end = start + fragmentSize - 1;
    } while (end < length);
}

void SeqSampler::AddReverseComplements(SequenceVector& seqs)
{
    AppendVariants(seqs, {Sense::ReverseComplement});
}

void SeqSampler::AddAllSenses(SequenceVector& seqs)
{
    AppendVariants(seqs, {Sense::ReverseComplement, Sense::Reverse, Sense::Complement});
}

void SeqSampler::CreateReverse(const SequenceVector& src, SequenceVector& dst)
{
    ReplaceByVariants(src, dst, Sense::Reverse);
}

void SeqSampler::CreateReverseComplement(const SequenceVector& src, SequenceVector& dst)
{
    ReplaceByVariants(src, dst, Sense::ReverseComplement);
}

void SeqSampler::CreateComplement(const SequenceVector& src, SequenceVector& dst)
{
    ReplaceByVariants(src, dst, Sense::Complement);
}

void SeqSampler::SampleSeq(int numSamples, int sampleSize, const Sequence& s, SequenceVector& out)
{
    if (numSamples <= 0)
    {
        return;
    }
    const int step = static_cast<int>(s.mBases.size()) / numSamples;
    for (int i = 0; i < numSamples; ++i)
    {
        // The requested end is a 32-bit bound: a sample size near the top of the int range
        // wraps it, as it is handed on.
        const int64_t start = int64_t{i} * step;
        out.AddSubSequence(s, WrapToInt(start), WrapToInt(start + sampleSize - 1));
    }
}

void SeqSampler::GetRandomSample(int sampleSize, const Sequence& src, Sequence& result)
{
    const int length = static_cast<int>(src.mBases.size());
    // A 32-bit value: a sample size near the bottom of the int range wraps it below 0.
    const int maxStart = WrapToInt(int64_t{length} - sampleSize);
    if (maxStart < 0)
    {
        std::cout << "maxStart < 0!!!!!" << maxStart << "\n"
                  << "Source.size()=" << length << "\n"
                  << "sSize=" << sampleSize << "\n"
                  << std::flush;
        exit(1);
    }
    RandomNumberGenerator rng;
    int start = static_cast<int>(rng.Uniform(0, maxStart));
    int end = WrapToInt(int64_t{start} + sampleSize - 1);
    start = std::clamp(start, 0, maxStart);
    end = std::min(end, length - 1);
    src.GetSubSequence(result, start, end);
    if (result.mBases.empty())
    {
        std::cout << "1start=" << start << "\n"
                  << "1end=" << end << "\n"
                  << "maxStart=" << maxStart << "\n"
                  << "Source.size=" << length << "\n";
    }
}
