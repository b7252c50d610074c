// Exact-match seed search: every word of k characters of the sources indexed by its places,
// queries cut into words at a fixed stride and looked up.
#include "overlap/HashSampleSearchEngine.h"

#include <ctype.h>
#include <string.h>

#include <algorithm>
#include <iostream>

namespace {

// A character as a signed byte, widened to 32 bits unsigned.
uint32_t Byte(char c)
{
    // Characters from 0x80 up are sign-extended, so a byte of -56 adds 0xFFFFFFC8 to the hash,
    // while ASCII bases keep their codes ('A' adds 65).
    return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
}

// Polynomial hash in base 5, wrapping modulo 2^32: "AC" gives 65, then 65*5+67 = 392. The empty
// word hashes to 0. The rolling updates in IndexWindows and Add rely on exactly this form.
uint32_t WordHash(const char* word, int length)
{
    uint32_t h = 0;
    for (int i = 0; i < length; ++i)
    {
        h = h * 5u + Byte(word[i]);
    }
    return h;
}

// Spreads the word hash over the slots: 5 h + c leaves its low bits nearly alike for C and G.
size_t SlotOf(uint32_t hash)
{
    // Only the low bits of the result pick a slot (it is masked with mMask), so the shifts and
    // multiplies fold the high bits of the hash down into them.
    uint32_t h = hash;
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return h;
}

bool IsNOrX(char c)
{
    // The cast keeps toupper's argument in the unsigned char range, since negative values other
    // than EOF are undefined for it.
    const int upper = toupper(static_cast<unsigned char>(c));
    return upper == 'N' || upper == 'X';
}

// Ends a chain of extra places, and marks a record with no extra places in mMoreHead and
// mMoreTail.
constexpr uint32_t kNoPlace = 0xFFFFFFFFu;

} // namespace

bool cmpBySourceLocation(const SampleSearchResult& a, const SampleSearchResult& b)
{
    return a.mSourceLoc < b.mSourceLoc;
}

bool cmpBySourceIdx(const SampleSearchResult& a, const SampleSearchResult& b)
{
    return a.mSourceIdx < b.mSourceIdx;
}

void SampleSearchResultVec::SortBySourceLoc()
{
    // Stable sorts keep the order of equal keys, so sorting by location and then by source leaves
    // each source's hits in location order.
    std::stable_sort(mResults.begin(), mResults.end(), cmpBySourceLocation);
}

void SampleSearchResultVec::SortBySourceIdx()
{
    std::stable_sort(mResults.begin(), mResults.end(), cmpBySourceIdx);
}

uint32_t BasicSequenceHashF::operator()(const Sequence& s) const
{
    return WordHash(s.mBases.data(), static_cast<int>(s.mBases.size()));
}

bool eqSeq::operator()(const Sequence& a, const Sequence& b) const
{
    return a.mBases == b.mBases;
}

// ---- records ----

uint32_t HashSampleSearchEngine::SampleInfoList::NewRecord(int number, uint64_t wordStart,
                                                           int wordLength, int location, int source)
{
    // Records are indexed densely, but their numbers come from the caller and may skip.
    const uint32_t record = static_cast<uint32_t>(mRecords.size());
    mRecords.push_back({wordStart, wordLength, location, source, 1, kNoPlace, kNoPlace});
    // A run covers consecutive records whose numbers also rise by one. With runs {0,0} and records
    // 1 and 2 numbered 1 and 2, no new run starts. A record 3 numbered 10 starts run {3,10}.
    if (mRuns.empty() ||
        number - mRuns.back().mFirstNumber !=
            static_cast<int64_t>(record) - static_cast<int64_t>(mRuns.back().mFirstRecord))
    {
        mRuns.push_back({record, number});
    }
    // mSize never shrinks; it is at least one past the highest number handed out.
    mSize = std::max(mSize, number + 1);
    return record;
}

void HashSampleSearchEngine::SampleInfoList::AddPlace(uint32_t record, int location, int source)
{
    // Extra places are appended at the tail, so they keep insertion order. mCount counts the first
    // place as well.
    const uint32_t place = static_cast<uint32_t>(mMore.size());
    mMore.push_back({location, source, kNoPlace});
    Record& r = mRecords[record];
    if (r.mMoreTail == kNoPlace)
    {
        r.mMoreHead = place;
    }
    else
    {
        mMore[r.mMoreTail].mNext = place;
    }
    r.mMoreTail = place;
    ++r.mCount;
}

int HashSampleSearchEngine::SampleInfoList::NumberOf(uint32_t record) const
{
    // Finds the last run starting at or before the record. The first record always opens a run, so
    // the decrement is valid for any stored record. With runs {0,0},{3,10}, record 4 gives 10 + 1
    // = 11.
    auto run = std::upper_bound(mRuns.begin(), mRuns.end(), record,
                                [](uint32_t r, const Run& x) { return r < x.mFirstRecord; });
    --run;
    return run->mFirstNumber + static_cast<int>(record - run->mFirstRecord);
}

SampleInfo HashSampleSearchEngine::SampleInfoList::Get(int number) const
{
    SampleInfo info;
    auto run = std::upper_bound(mRuns.begin(), mRuns.end(), number,
                                [](int n, const Run& x) { return n < x.mFirstNumber; });
    // The number precedes every run, so no record holds it.
    if (run == mRuns.begin())
    {
        return info;
    }
    // The next run's first record bounds this run. With runs {0,0},{3,10}, number 5 maps to record
    // 5 of run {0,0}, but 5 >= 3, so it falls in a gap and the empty info is returned.
    const uint32_t end =
        run == mRuns.end() ? static_cast<uint32_t>(mRecords.size()) : run->mFirstRecord;
    --run;
    const int64_t record = static_cast<int64_t>(run->mFirstRecord) + (number - run->mFirstNumber);
    if (record >= end)
    {
        return info;
    }
    const Record& r = mRecords[static_cast<size_t>(record)];
    info.mLocations.push_back(r.mFirstLocation);
    info.mSources.push_back(r.mFirstSource);
    for (uint32_t p = r.mMoreHead; p != kNoPlace; p = mMore[p].mNext)
    {
        info.mLocations.push_back(mMore[p].mLocation);
        info.mSources.push_back(mMore[p].mSource);
    }
    return info;
}

// ---- word map ----

void HashSampleSearchEngine::SampleWordMap::Reserve(size_t words)
{
    // At most 70% of the slots in use.
    size_t want = 16;
    // Picks the smallest power of two of at least 16 that keeps the load at or under 70%. For 100
    // words: 128*7 = 896 < 1000, so 256.
    while (want * 7 < words * 10)
    {
        want *= 2;
    }
    // The table never shrinks.
    if (want <= mSlots.size())
    {
        return;
    }
    PagedArray<Slot> grown;
    // A zeroed slot has mRecordPlusOne 0, which marks it as empty.
    grown.resize_zeroed(want);
    const size_t mask = want - 1;
    for (size_t s = 0; s < mSlots.size(); ++s)
    {
        const Slot slot = mSlots[s];
        if (slot.mRecordPlusOne != 0)
        {
            // Rehashes every slot with linear probing. The mask works because the size is a power
            // of two.
            size_t i = SlotOf(slot.mHash) & mask;
            while (grown[i].mRecordPlusOne != 0)
            {
                i = (i + 1) & mask;
            }
            grown[i] = slot;
        }
    }
    mSlots.swap(grown);
    mMask = mask;
}

int64_t HashSampleSearchEngine::Find(const char* word, int length, uint32_t hash) const
{
    const SampleWordMap& map = mSampleHash;
    // With no words stored there is nothing to probe.
    if (map.mCount == 0)
    {
        return -1;
    }
    // The loop ends because the load stays at or under 70%, so an empty slot always stops the
    // probe.
    for (size_t i = SlotOf(hash) & map.mMask;; i = (i + 1) & map.mMask)
    {
        const SampleWordMap::Slot& slot = map.mSlots[i];
        if (slot.mRecordPlusOne == 0)
        {
            return -1;
        }
        if (slot.mHash == hash)
        {
            const uint32_t record = slot.mRecordPlusOne - 1;
            const SampleInfoList::Record& r = mSampleInfos.mRecords[record];
            // Matching hashes are confirmed by length and bytes. Every word of length 0 matches
            // one shared record. The result is a record index, not the record's number.
            if (r.mWordLength == length &&
                (length == 0 ||
                 memcmp(map.mWords.data() + r.mWordStart, word, static_cast<size_t>(length)) == 0))
            {
                return record;
            }
        }
    }
}

void HashSampleSearchEngine::Store(uint64_t wordStart, int length, uint32_t hash, int location,
                                   int source, int& nextNumber)
{
    SampleWordMap& map = mSampleHash;
    // The bytes are already in mWords, appended by KeepBases, so the word is addressed by its
    // offset.
    const int64_t found = Find(map.mWords.data() + wordStart, length, hash);
    if (found >= 0)
    {
        const uint32_t record = static_cast<uint32_t>(found);
        // A repeated word gains places until it has mMaxLocations in all; after that, further
        // places are only counted as dropped.
        if (mSampleInfos.mRecords[record].mCount < static_cast<uint32_t>(mMaxLocations))
        {
            mSampleInfos.AddPlace(record, location, source);
        }
        else
        {
            ++mNumDropped;
        }
        return;
    }
    // Growth doubles the table: with 256 slots, 256*7/10+1 = 180 words asks for 512 slots.
    if ((map.mCount + 1) * 10 > map.mSlots.size() * 7)
    {
        map.Reserve(std::max<size_t>(map.mSlots.size(), 16) * 7 / 10 + 1);
    }
    // Only a new word uses up a number; repeats leave nextNumber unchanged.
    const uint32_t record = mSampleInfos.NewRecord(nextNumber, wordStart, length, location, source);
    ++nextNumber;
    size_t i = SlotOf(hash) & map.mMask;
    while (map.mSlots[i].mRecordPlusOne != 0)
    {
        i = (i + 1) & map.mMask;
    }
    // The record is stored plus one, so that 0 stays free to mark an empty slot.
    map.mSlots[i] = {record + 1, hash};
    ++map.mCount;
}

uint64_t HashSampleSearchEngine::KeepBases(const Sequence& s)
{
    SampleWordMap& map = mSampleHash;
    // Words are kept as offsets into this growing buffer, so a later append that moves it leaves
    // them valid.
    const uint64_t start = map.mWords.size();
    map.mWords.append(s.mBases.data(), s.mBases.size());
    // Reserves room for one more word per base before any Store runs, so the slots do not move
    // while a sequence is indexed.
    map.Reserve(map.mCount + s.mBases.size() + 1);
    mSampleInfos.mRecords.reserve(mSampleInfos.mRecords.size() + s.mBases.size() + 1);
    return start;
}

// ---- indexing ----

void HashSampleSearchEngine::IndexWindows(const Sequence& s, int source, int& nextNumber)
{
    const int k = mSampleSize;
    const int length = static_cast<int>(s.mBases.size());
    // A sequence shorter than k adds neither bases nor words.
    if (k > length)
    {
        return;
    }
    const uint64_t kept = KeepBases(s);
    const char* bases = s.mBases.data();
    // 5^(k-1): the weight of the character that leaves the window.
    uint32_t outWeight = 1;
    for (int i = 1; i < k; ++i)
    {
        outWeight *= 5u;
    }
    // Every window that holds an N or X is stored as this empty word, so all such windows share
    // one record.
    const uint32_t emptyHash = WordHash(nullptr, 0);
    uint32_t h = 0;
    int nx = 0;
    // Primes the hash with the first k-1 characters. Each window then adds its last character and,
    // once stored, subtracts its first times 5^(k-1).
    for (int i = 0; i < k - 1; ++i)
    {
        h = h * 5u + Byte(bases[i]);
        nx += IsNOrX(bases[i]);
    }
    for (int i = 0; i + k <= length; ++i)
    {
        const char in = bases[i + k - 1];
        h = h * 5u + Byte(in);
        nx += IsNOrX(in);
        if (nx == 0)
        {
            Store(kept + static_cast<uint64_t>(i), k, h, i, source, nextNumber);
        }
        else
        {
            Store(kept, 0, emptyHash, i, source, nextNumber);
        }
        // For k = 3 on "ACGT": the first window hashes to 392*5+71 = 2031, the hash of "ACG".
        // Subtracting 65*25 leaves 406, the hash of "CG", ready for the next character.
        h -= Byte(bases[i]) * outWeight;
        nx -= IsNOrX(bases[i]);
    }
}

void HashSampleSearchEngine::Create(const Sequence& s)
{
    mNumQuerySamples = 0;
    // A negative hint reserves nothing beyond the minimum table.
    mSampleHash.Reserve(static_cast<size_t>(std::max(mHashSizeHint, 0)));
    if (mSampleSize < 1)
    {
        std::cerr << "WARNING: mSampleSize=" << mSampleSize << " is below 1: no windows indexed."
                  << std::endl;
        return;
    }
    // Numbers continue from the list's current size, so an engine can be created from several
    // calls in turn.
    int next = mSampleInfos.size();
    IndexWindows(s, 0, next);
}

void HashSampleSearchEngine::Create(const SequenceVector& seqs, int first, int last)
{
    mSampleHash.Reserve(static_cast<size_t>(std::max(mHashSizeHint, 0)));
    mNumQuerySamples = 0;
    if (mSampleSize < 1)
    {
        std::cerr << "WARNING: mSampleSize=" << mSampleSize << " is below 1: no windows indexed."
                  << std::endl;
        return;
    }
    int next = mSampleInfos.size();
    // The list's size grows by one per base of every sequence, although the new words take their
    // numbers from next, which was read before.
    mSampleInfos.mSize += std::max(seqs.TotalBases(), 0);
    first = std::max(first, 0);
    // The range is clipped to the vector; if first exceeds last, nothing is indexed.
    last = std::min(last, static_cast<int>(seqs.mSeqs.size()) - 1);
    for (int source = first; source <= last; ++source)
    {
        IndexWindows(seqs.mSeqs[static_cast<size_t>(source)], source, next);
    }
}

void HashSampleSearchEngine::Add(const Sequence& s, int sourceIdx)
{
    mNumQuerySamples = 0;
    const int k = mSampleSize;
    if (k < 1)
    {
        std::cerr << "WARNING: mSampleSize=" << k << " is below 1: no windows indexed."
                  << std::endl;
        return;
    }
    const int length = static_cast<int>(s.mBases.size());
    int next = mSampleInfos.size();
    // One number per character, and one for the empty word of an empty sequence.
    mSampleInfos.mSize += std::max(length, 1);
    const uint64_t kept = KeepBases(s);
    const char* bases = s.mBases.data();
    // A sequence shorter than k is stored whole as a single word. An empty sequence gives the
    // empty word, hash 0.
    if (length < k)
    {
        Store(kept, length, WordHash(bases, length), 0, sourceIdx, next);
        if (k % 100000 == 0)
        {
            std::cout << k << " bp in hash.\n";
        }
        return;
    }
    uint32_t outWeight = 1;
    for (int i = 1; i < k; ++i)
    {
        outWeight *= 5u;
    }
    // Every window's hash first, so that the slots (and the records behind them) of the
    // windows a little ahead can be fetched while this one is stored. KeepBases made room for
    // all the words of s, so the slots stay where they are meanwhile.
    const int windows = length - k + 1;
    // This member vector is reused, so each call does not allocate again. Unlike IndexWindows,
    // windows holding N or X are stored as their own words here.
    std::vector<uint32_t>& hashes = mWindowHashes;
    hashes.resize(static_cast<size_t>(windows));
    // Matches the priming loop of IndexWindows.
    uint32_t h = WordHash(bases, k - 1);
    for (int start = 0; start < windows; ++start)
    {
        h = h * 5u + Byte(bases[start + k - 1]);
        hashes[static_cast<size_t>(start)] = h;
        h -= Byte(bases[start]) * outWeight;
    }
    const SampleWordMap& map = mSampleHash;
    constexpr int kSlotsAhead = 16;
    constexpr int kRecordsAhead = 6;
    for (int start = 0; start < windows; ++start)
    {
        if (start + kSlotsAhead < windows)
        {
            __builtin_prefetch(
                &map.mSlots[SlotOf(hashes[static_cast<size_t>(start + kSlotsAhead)]) & map.mMask]);
        }
        if (start + kRecordsAhead < windows)
        {
            const uint32_t ahead = hashes[static_cast<size_t>(start + kRecordsAhead)];
            // Only the home slot is checked, so a word moved along by probing is not prefetched.
            // The prefetch is only a hint and changes no result.
            const SampleWordMap::Slot& slot = map.mSlots[SlotOf(ahead) & map.mMask];
            if (slot.mRecordPlusOne != 0 && slot.mHash == ahead)
            {
                __builtin_prefetch(&mSampleInfos.mRecords[slot.mRecordPlusOne - 1]);
            }
        }
        Store(kept + static_cast<uint64_t>(start), k, hashes[static_cast<size_t>(start)], start,
              sourceIdx, next);
        const int end = start + k - 1;
        if ((end + 1) % 100000 == 0)
        {
            std::cout << end + 1 << " bp in hash.\n";
        }
    }
}

// ---- searching ----

int HashSampleSearchEngine::SamplingStep(bool cutsWords) const
{
    // Returning 0 tells callers to take no samples.
    if (mSamplesPerKb < 1 || mSamplesPerKb > 1000)
    {
        std::cerr << "WARNING: mSamplesPerKb=" << mSamplesPerKb
                  << " is outside 1 to 1000: no samples taken." << std::endl;
        return 0;
    }
    if (cutsWords && mSampleSize < 1)
    {
        std::cerr << "WARNING: mSampleSize=" << mSampleSize << " is below 1: no samples taken."
                  << std::endl;
        return 0;
    }
    // The step is rounded down: 3 per kb gives 333, and 1000 per kb gives 1.
    return static_cast<int>(1000.0 / mSamplesPerKb);
}

void HashSampleSearchEngine::SampleQuery(const Sequence& q, SequenceVector& samples) const
{
    const int step = SamplingStep(true);
    if (step == 0)
    {
        return;
    }
    const int length = static_cast<int>(q.mBases.size());
    // Samples start at 0, step, ..., (n-1)*step. With length 1000, step 333 and k 400, only places
    // 0 and 333 fit.
    const int n = length / step;
    for (int i = 0; i < n; ++i)
    {
        const int p = i * step;
        // In 64 bits: a word near the largest size would wrap past the end.
        if (static_cast<int64_t>(p) + mSampleSize <= length)
        {
            Sequence sample;
            sample.mBases.assign(q.mBases.begin() + p, q.mBases.begin() + p + mSampleSize);
            samples.mSeqs.push_back(std::move(sample));
        }
    }
}

void HashSampleSearchEngine::AppendPlaces(uint32_t record, int queryIdx, int sampleIdx,
                                          int queryLoc, SampleSearchResultVec& results) const
{
    const SampleInfoList::Record& r = mSampleInfos.mRecords[record];
    results.mResults.push_back({r.mFirstSource, queryIdx, sampleIdx, queryLoc, r.mFirstLocation});
    for (uint32_t p = r.mMoreHead; p != kNoPlace; p = mSampleInfos.mMore[p].mNext)
    {
        const SampleInfoList::Place& place = mSampleInfos.mMore[p];
        results.mResults.push_back({place.mSource, queryIdx, sampleIdx, queryLoc, place.mLocation});
    }
}

int HashSampleSearchEngine::SearchBases(const char* bases, int length, int queryIdx, int step,
                                        SampleSearchResultVec& results) const
{
    const int k = mSampleSize;
    // taken counts only the samples looked up, not those that were found.
    const int n = length / step;
    int taken = 0;
    for (int i = 0; i < n; ++i)
    {
        const int p = i * step;
        if (static_cast<int64_t>(p) + k > length)
        {
            // Samples past this one start later still.
            break;
        }
        ++taken;
        const int64_t record = Find(bases + p, k, WordHash(bases + p, k));
        if (record >= 0)
        {
            AppendPlaces(static_cast<uint32_t>(record), queryIdx, i, p, results);
        }
    }
    return taken;
}

int HashSampleSearchEngine::SearchQueries(const Sequence* queries, size_t count, bool reverse,
                                          SampleSearchResultVec& results)
{
    const int step = SamplingStep(true);
    if (step == 0)
    {
        return 0;
    }
    int total = 0;
    // One buffer holds each query's reverse complement. Places found in a reversed query are
    // positions in that complement.
    Sequence rc;
    for (size_t q = 0; q < count; ++q)
    {
        const Sequence* query = &queries[q];
        if (reverse)
        {
            rc.mBases = query->mBases;
            rc.ReverseComplement();
            query = &rc;
        }
        const int taken = SearchBases(query->mBases.data(), static_cast<int>(query->mBases.size()),
                                      static_cast<int>(q), step, results);
        // Searches add to mNumQuerySamples; only Create and Add reset it.
        mNumQuerySamples += taken;
        total += taken;
    }
    return total;
}

int HashSampleSearchEngine::Search(const Sequence& q, SampleSearchResultVec& results)
{
    return SearchQueries(&q, 1, false, results);
}

int HashSampleSearchEngine::SearchRev(const Sequence& q, SampleSearchResultVec& results)
{
    return SearchQueries(&q, 1, true, results);
}

int HashSampleSearchEngine::Search(const SequenceVector& queries, SampleSearchResultVec& results)
{
    return SearchQueries(queries.mSeqs.data(), queries.mSeqs.size(), false, results);
}

int HashSampleSearchEngine::SearchRev(const SequenceVector& queries, SampleSearchResultVec& results)
{
    return SearchQueries(queries.mSeqs.data(), queries.mSeqs.size(), true, results);
}

void HashSampleSearchEngine::SearchSingle(const Sequence& word,
                                          SampleSearchResultVec& results) const
{
    // The whole word is looked up, whatever its length; each hit is tagged query 0, sample 0,
    // place 0.
    const int length = static_cast<int>(word.mBases.size());
    const int64_t record = Find(word.mBases.data(), length, WordHash(word.mBases.data(), length));
    if (record >= 0)
    {
        AppendPlaces(static_cast<uint32_t>(record), 0, 0, 0, results);
    }
}

int HashSampleSearchEngine::SearchWithSamples(const SequenceVector& samples,
                                              SampleSearchResultVec& results)
{
    const int step = SamplingStep(false);
    if (step == 0)
    {
        mNumQuerySamples = 0;
        return 0;
    }
    const int n = static_cast<int>(samples.mSeqs.size());
    // Unlike the other searches, this one replaces the count rather than adding to it.
    mNumQuerySamples = n;
    for (int i = 0; i < n; ++i)
    {
        const Sequence& sample = samples.mSeqs[static_cast<size_t>(i)];
        const int length = static_cast<int>(sample.mBases.size());
        const int64_t record =
            Find(sample.mBases.data(), length, WordHash(sample.mBases.data(), length));
        if (record >= 0)
        {
            // The sample's place, i steps in, is a 32-bit value that wraps past the int range.
            const int place = static_cast<int>(static_cast<uint32_t>(int64_t{i} * step));
            AppendPlaces(static_cast<uint32_t>(record), 0, i, place, results);
        }
    }
    return n;
}

int HashSampleSearchEngine::RecordOf(const Sequence& word) const
{
    const int length = static_cast<int>(word.mBases.size());
    const int64_t record = Find(word.mBases.data(), length, WordHash(word.mBases.data(), length));
    // Returns the record's number, not its index, or -1 when the word is absent.
    return record < 0 ? -1 : mSampleInfos.NumberOf(static_cast<uint32_t>(record));
}
