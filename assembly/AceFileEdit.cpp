// Contig editing: moving reads between contigs, merging, appending reads, copying and reversing
// contigs; removing reads, low-coverage tails, trailing pad columns and whole contigs.
#include "assembly/AceFile.h"
#include "assembly/AceFileCoverage.h"
#include "assembly/AceFileEditing.h"

#include <algorithm>
#include <cstdint>
#include <iostream>

namespace {

// Sizes dest to n + 1 entries (cutting a longer list, new entries none) and sets entry n to the
// source's entry i, or to none where the source list has no entry i.
template <class T>
void PutEntry(std::vector<T>& dest, const std::vector<T>& source, int i, int n, const T& none = T())
{
    const bool present = i >= 0 && static_cast<size_t>(i) < source.size();
    T value = present ? source[i] : none;
    dest.resize(static_cast<size_t>(n) + 1, none);
    dest[n] = std::move(value);
}

// The reads of the four append forms. Returns false, with the message, when the offsets do not
// match the reads (or, with qualities, the quality lists do not).
bool AppendReads(Contig& contig, SequenceVector& reads, SequenceQualityVector* qualities,
                 std::vector<int>& offsets, std::vector<char>* directions, int startShift)
{
    const size_t k = reads.mSeqs.size();
    const bool refused = qualities == nullptr
                             ? offsets.size() != k || k == 0
                             : offsets.size() != k || qualities->mQuals.size() != k;
    if (refused)
    {
        std::cerr << "AddReads ERROR: offset.size=" << offsets.size() << " Reads.size=" << k
                  << "\n";
        return false;
    }
    const size_t n = contig.mReads.mSeqs.size();
    contig.mReads.mSeqs.resize(n + k);
    // Reads before these that have no start keep none.
    contig.mAlignStart.resize(n + k, kNoAlignStart);
    contig.mAlignDir.resize(n + k);
    if (qualities != nullptr)
    {
        contig.mReadQualities.mQuals.resize(n + k);
    }
    for (size_t j = 0; j < k; ++j)
    {
        contig.mReads.mSeqs[n + j] = reads.mSeqs[j];
        contig.mAlignStart[n + j] = WrapToInt(int64_t{offsets[j]} + startShift);
        // A missing direction takes the letter of the forms without directions.
        const bool hasDirection = directions != nullptr && j < directions->size();
        contig.mAlignDir[n + j] = hasDirection ? (*directions)[j] : 'U';
        if (qualities != nullptr)
        {
            contig.mReadQualities.mQuals[n + j] = qualities->mQuals[j];
        }
    }
    contig.mNumReads = static_cast<int>(n + k);
    return true;
}

} // namespace

int LastReadColumn(const Contig& contig)
{
    int last = 0;
    const size_t reads = std::min(contig.mReads.mSeqs.size(), contig.mAlignStart.size());
    for (size_t i = 0; i < reads; ++i)
    {
        if (!HasAlignStart(contig, i))
        {
            continue;
        }
        const int64_t length = static_cast<int64_t>(contig.mReads.mSeqs[i].mBases.size());
        last = std::max(last, WrapToInt(length + contig.mAlignStart[i] - 2));
    }
    return last;
}

void CompactReads(Contig& contig, const std::vector<char>& drop)
{
    const size_t reads = std::min(contig.mReads.mSeqs.size(), drop.size());
    auto compact = [&](auto& list) {
        const size_t limit = std::min(list.size(), reads);
        size_t kept = 0;
        for (size_t i = 0; i < list.size(); ++i)
        {
            if (i < limit && drop[i])
            {
                continue;
            }
            if (kept != i)
            {
                list[kept] = std::move(list[i]);
            }
            ++kept;
        }
        list.resize(kept);
    };
    compact(contig.mReads.mSeqs);
    compact(contig.mReadQualities.mQuals);
    compact(contig.mAlignStart);
    compact(contig.mAlignDir);
    compact(contig.mReadTrimStart);
    compact(contig.mReadTrimEnd);
    compact(contig.mQALines);
}

void RemoveReadsInTurn(Contig& contig, const std::vector<std::string>& names,
                       std::vector<std::string>* removed)
{
    // The maps may be stale before the first removal that succeeds, and RemoveRead acts on them
    // as they stand; after it they are current until the batch below is applied.
    bool current = false;
    std::vector<char> drop;
    int pending = 0;
    StringSet batch;
    auto apply = [&]() {
        if (pending == 0)
        {
            return;
        }
        CompactReads(contig, drop);
        contig.mBaseSegments.clear();
        contig.RebuildTemplateInfo();
        contig.mNumReads -= pending;
        pending = 0;
        batch.clear();
    };
    for (const std::string& name : names)
    {
        if (!current)
        {
            const size_t before = contig.mReads.mSeqs.size();
            contig.RemoveRead(name);
            current = contig.mReads.mSeqs.size() < before;
            drop.assign(contig.mReads.mSeqs.size(), 0);
        }
        else
        {
            // A name met again in this run names the read its first removal left in the
            // index, which only a rebuild shows.
            if (batch.contains(name))
            {
                apply();
                drop.assign(contig.mReads.mSeqs.size(), 0);
            }
            const String2IntMap::iterator found = contig.mReadIdxMap.find(name);
            if (found == contig.mReadIdxMap.end())
            {
                std::cerr << "Can't remove " << name << " Not in index.\n";
            }
            else
            {
                drop[found->second] = 1;
                ++pending;
                batch.insert(name);
            }
        }
        if (removed != nullptr)
        {
            removed->push_back(name);
        }
    }
    apply();
}

GoodMates::GoodMates(Contig& contig) : mContig(contig)
{
    StringSet seen;
    for (const TemplateInfo& record : contig.mTemplates)
    {
        if (seen.insert(record.mName).second && record.mIsPaired && record.mIsGood)
        {
            mGood.insert(record.mName);
        }
    }
}

bool GoodMates::Has(const std::string& readName) const
{
    const String2StringMap::const_iterator found = mContig.mReadTemplateMap.find(readName);
    return found != mContig.mReadTemplateMap.end() && mGood.contains(found->second);
}

void Contig::CopyRead(Contig& destination, std::string readName)
{
    const String2IntMap::iterator found = mReadIdxMap.find(readName);
    if (found == mReadIdxMap.end())
    {
        std::cout << "Can't move " << readName << " Doesn't exist.\n";
        return;
    }
    const int i = found->second;
    const int n = static_cast<int>(destination.mReads.mSeqs.size());
    destination.mReadIdxMap[readName] = n;
    PutEntry(destination.mReads.mSeqs, mReads.mSeqs, i, n);
    PutEntry(destination.mReadQualities.mQuals, mReadQualities.mQuals, i, n);
    // A read without a start keeps none in the destination, as do the destination's own reads
    // that had no start entry.
    if (!HasAlignStart(*this, static_cast<size_t>(i)))
    {
        std::cerr << "WARNING: read " << readName << " has no start; copied without one\n";
    }
    PutEntry(destination.mAlignStart, mAlignStart, i, n, kNoAlignStart);
    PutEntry(destination.mAlignDir, mAlignDir, i, n);
    PutEntry(destination.mQALines, mQALines, i, n);
    PutEntry(destination.mReadTrimStart, mReadTrimStart, i, n);
    PutEntry(destination.mReadTrimEnd, mReadTrimEnd, i, n);
    destination.mBaseSegments.assign(1, BaseSegment{0, 0, readName});
    // The index operator gives a read without a template the empty name, in this contig too;
    // the pieces of a split therefore list such reads under the template "".
    const std::string templateName = mReadTemplateMap[readName];
    destination.mReadTemplateMap[readName] = templateName;
    destination.mTemplateReadMap.insert(templateName, n);
    destination.mClipStart = 0;
    destination.mClipEnd = 0;
}

void Contig::MergeContigRight(Contig& other, int offset)
{
    if (&other == this)
    {
        return;
    }
    for (size_t j = 0; j < other.mReads.mSeqs.size(); ++j)
    {
        if (HasAlignStart(other, j))
        {
            other.mAlignStart[j] = WrapToInt(int64_t{other.mAlignStart[j]} + offset);
        }
        other.CopyRead(*this, other.mReads.mSeqs[j].mName);
    }
    const int last = LastReadColumn(*this);
    mBases.resize(static_cast<size_t>(last) + 1, '\0');
    mQuality.mValues.resize(static_cast<size_t>(last) + 1, 0);
    ComputeConsensus(offset, last);
    mNumPaddedBases = static_cast<int>(mBases.size());
    mNumReads = static_cast<int>(mReads.mSeqs.size());
    ComputeSyntheticBS();
    mNumBaseSeqs = static_cast<int>(mBaseSegments.size());
}

void Contig::AddReads(SequenceVector& reads, SequenceQualityVector& qualities,
                      std::vector<int>& offsets)
{
    // These offsets count columns from 0.
    if (AppendReads(*this, reads, &qualities, offsets, nullptr, 1))
    {
        ComputeSyntheticBS();
        mNumBaseSeqs = static_cast<int>(mBaseSegments.size());
    }
}

void Contig::AddReads(SequenceVector& reads, std::vector<int>& offsets)
{
    if (AppendReads(*this, reads, nullptr, offsets, nullptr, 0))
    {
        ComputeSyntheticBS();
        mNumBaseSeqs = static_cast<int>(mBaseSegments.size());
    }
}

void Contig::AddReadsNoBS(SequenceVector& reads, std::vector<int>& offsets,
                          std::vector<char>& directions)
{
    if (AppendReads(*this, reads, nullptr, offsets, &directions, 0))
    {
        mNumBaseSeqs = static_cast<int>(mBaseSegments.size());
    }
}

void Contig::AddReadsNoBS(SequenceVector& reads, std::vector<int>& offsets)
{
    if (AppendReads(*this, reads, nullptr, offsets, nullptr, 0))
    {
        mNumBaseSeqs = static_cast<int>(mBaseSegments.size());
    }
}

void Contig::CopyContig(Contig& destination)
{
    std::cout << "copy consensus...\t" << std::flush;
    destination.mBases = mBases;
    destination.mName = mName;
    destination.mDescription = mDescription;
    std::cout << "quality..\t" << std::flush;
    destination.mQuality.mValues = mQuality.mValues;
    std::cout << "data struc...\t" << std::flush;
    destination.mNumPaddedBases = mNumPaddedBases;
    destination.mNumReads = mNumReads;
    destination.mNumBaseSeqs = mNumBaseSeqs;
    destination.mTemplateReadMap = mTemplateReadMap;
    destination.mReadTemplateMap = mReadTemplateMap;
    destination.mReadDirectionMap = mReadDirectionMap;
    destination.mReadIdxMap = mReadIdxMap;
    std::cout << "reads...\t" << std::flush;
    destination.mReads.mSeqs = mReads.mSeqs;
    destination.mReadQualities.mQuals = mReadQualities.mQuals;
    destination.mTemplates = mTemplates;
    destination.mReadFlags = mReadFlags;
    destination.mAlignStart = mAlignStart;
    destination.mAlignDir = mAlignDir;
    destination.mReadTrimStart = mReadTrimStart;
    destination.mReadTrimEnd = mReadTrimEnd;
    destination.mBaseSegments = mBaseSegments;
    destination.mQALines = mQALines;
    destination.mClipStart = mClipStart;
    destination.mClipEnd = mClipEnd;
    destination.mBACStart = mBACStart;
    destination.mBACEnd = mBACEnd;
    destination.mBACTrimStart = mBACTrimStart;
    destination.mBACTrimEnd = mBACTrimEnd;
}

void Contig::CopyConsensus(int position, Contig& source, int first, int last)
{
    // The new length is a 32-bit count: a sum past the int range wraps, and a negative one
    // leaves no column.
    const int size = std::max(WrapToInt(int64_t{position} + (int64_t{last} - first) + 1), 0);
    // Only the columns that land inside the new consensus are copied, whatever the range asks
    // for: column at takes the source's column first + (at - position).
    const int64_t from = std::max<int64_t>(position, 0);
    const int64_t to = std::min<int64_t>(int64_t{position} + (int64_t{last} - first), size - 1);
    // The stretch is taken before this consensus changes, so the source may be this contig.
    // Columns outside the source's consensus stay NUL; a column past the end of its quality
    // (trailing pads carry none) gets 0.
    std::vector<char> bases;
    std::vector<int> values;
    for (int64_t at = from; at <= to; ++at)
    {
        const int64_t k = first + (at - position);
        const bool inBases = k >= 0 && static_cast<uint64_t>(k) < source.mBases.size();
        const bool inValues = k >= 0 && static_cast<uint64_t>(k) < source.mQuality.mValues.size();
        bases.push_back(inBases ? source.mBases[static_cast<size_t>(k)] : '\0');
        values.push_back(inValues ? source.mQuality.mValues[static_cast<size_t>(k)] : 0);
    }
    mBases.resize(static_cast<size_t>(size), '\0');
    mQuality.mValues.resize(static_cast<size_t>(size), 0);
    for (size_t j = 0; j < bases.size(); ++j)
    {
        mBases[static_cast<size_t>(from) + j] = bases[j];
        mQuality.mValues[static_cast<size_t>(from) + j] = values[j];
    }
}

void Contig::ReverseComplementContig()
{
    // Trailing pads may carry no quality value; 0 keeps the values on their columns.
    if (mQuality.mValues.size() < mBases.size())
    {
        mQuality.mValues.resize(mBases.size(), 0);
    }
    Sequence::ReverseComplement();
    mQuality.Reverse();
    const int length = static_cast<int>(mBases.size());
    const size_t reads = mReads.mSeqs.size();
    const size_t qualities = mReadQualities.mQuals.size();
    for (size_t i = 0; i < reads; ++i)
    {
        Sequence& read = mReads.mSeqs[i];
        read.ReverseComplement();
        if (i < qualities)
        {
            if (!mReadQualities.mQuals[i].mValues.empty())
            {
                mReadQualities.mQuals[i].Reverse();
            }
            else
            {
                std::cerr << "WARNING: " << read.mName << " has no quality in RCContig().\n";
            }
        }
        else
        {
            std::cerr << "WARNING: There are " << qualities << " read qualities and " << reads
                      << " reads.\n";
        }
        // A read without a start is not placed, so it keeps no start and its letter.
        if (!HasAlignStart(*this, i))
        {
            continue;
        }
        mAlignStart[i] = WrapToInt(int64_t{length} - mAlignStart[i] -
                                   static_cast<int64_t>(read.mBases.size()) + 2);
        if (i < mAlignDir.size())
        {
            mAlignDir[i] = mAlignDir[i] == 'C' ? 'U' : 'C';
        }
    }
    ComputeSyntheticBS();
}

void Contig::RemoveRead(std::string readName)
{
    const String2IntMap::iterator found = mReadIdxMap.find(readName);
    if (found == mReadIdxMap.end())
    {
        std::cerr << "Can't remove " << readName << " Not in index.\n";
        return;
    }
    const int i = found->second;
    const size_t reads = mReads.mSeqs.size();
    if (i < 0 || static_cast<size_t>(i) >= reads)
    {
        std::cerr << "ERROR: Remove rIdx =" << i << " mReads.size=" << reads << "\n";
        return;
    }
    std::vector<char> drop(reads, 0);
    drop[i] = 1;
    CompactReads(*this, drop);
    mBaseSegments.clear();
    RebuildTemplateInfo();
    mNumReads -= 1;
}

void Contig::RemoveTails(int left, int right, std::vector<std::string>& removed)
{
    GoodMates goodMates(*this);
    std::vector<std::string> tails;
    StringSet collected;
    const size_t reads = std::min(mReads.mSeqs.size(), mAlignStart.size());
    for (size_t i = 0; i < reads; ++i)
    {
        // A read without a start lies in no tail.
        if (!HasAlignStart(*this, i))
        {
            continue;
        }
        const Sequence& read = mReads.mSeqs[i];
        const int64_t start = mAlignStart[i];
        const bool leftTail = left - start + 1 >= 1;
        const bool rightTail = right - start + 1 < static_cast<int64_t>(read.mBases.size());
        if ((leftTail || rightTail) && !goodMates.Has(read.mName) &&
            collected.insert(read.mName).second)
        {
            tails.push_back(read.mName);
        }
    }
    RemoveReadsInTurn(*this, tails, &removed);
    ComputeConsensus(right, static_cast<int>(mBases.size()) - 1);
    TrimPadTail();
}

void Contig::TrimPadTail()
{
    if (mBases.empty() || mBases.back() != '*')
    {
        return;
    }
    size_t length = mBases.size();
    while (length > 0 && mBases[length - 1] == '*')
    {
        --length;
    }
    mBases.resize(length);
    // A list that ended before the pads grows with 0 up to the new length.
    mQuality.mValues.resize(length, 0);
    mNumPaddedBases = static_cast<int>(length);
}

void AceFile::RemoveContig(int contigIndex)
{
    if (contigIndex < 0 || static_cast<size_t>(contigIndex) >= mContigs.size())
    {
        return;
    }
    const int reads = static_cast<int>(mContigs[contigIndex].mReads.mSeqs.size());
    mContigs.erase(mContigs.begin() + contigIndex);
    if (static_cast<size_t>(contigIndex) < mContigQualities.mQuals.size())
    {
        mContigQualities.mQuals.erase(mContigQualities.mQuals.begin() + contigIndex);
    }
    mNumReads -= reads;
    mNumContigs -= 1;
}

void AceFile::PrefixContigs(std::string prefix)
{
    for (Contig& contig : mContigs)
    {
        contig.mName = prefix + contig.mName;
    }
}

void AceFile::CleanInitFromContigs()
{
    BuildReadHash();
    ComputeAllContigStats();
}
