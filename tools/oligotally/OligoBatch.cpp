// Batched insertion into the count table of velmor-oligotally.
#include "OligoBatch.h"

#include <inttypes.h>
#include <stddef.h>
#include <stdio.h>
#include <string.h>
#include <time.h>

namespace {

constexpr uint32_t kInsertion = 0x80000000u;

// Words whose slots are fetched ahead while earlier words are placed.
constexpr uint32_t kAhead = 16;

} // namespace

void writeProgress(uint32_t reads, uint64_t mers, uint32_t slicemers, uint32_t distinct)
{
    uint32_t percent = 0;
    if (slicemers != 0)
    {
        percent = static_cast<uint32_t>(uint64_t{distinct} * 100 / slicemers);
    }
    fprintf(stderr,
            "\r%" PRIu32 " reads, %" PRIu64 " mers, %" PRIu32 " mers in slice, %" PRIu32
            " distinct in hash (%" PRId32 " percent), %" PRId64 " seconds.",
            reads, mers, slicemers, distinct, static_cast<int32_t>(percent),
            (static_cast<int64_t>(clock()) - begin) / 1000000);
    fflush(stderr);
}

OligoBatch::OligoBatch()
    : mTable(nullptr), mCapacity(0), mRegionShift(0), mRegions(0), mHeld(0), mWords(nullptr),
      mSorted(nullptr), mRegionFill(nullptr), mFirst(0), mJournalUsed(0), mSavedKeys(nullptr),
      mSavedCounts(nullptr), mMarks(), mMarksUsed(0), mInserted(), mFirstInserted(),
      mDistinctBefore(0), mStreamAt(nullptr), mStreamKeysEnd(nullptr), mStreamCounts(nullptr),
      mStreamEnd(nullptr), mStreamPerWord(0)
{}

// The arrays are mapped for the life of the process, as the table is.
OligoBatch::~OligoBatch() = default;

bool OligoBatch::init(OligoHash& table, Tuning tuning)
{
    mTable = &table;
    if (tuning.regionShift == 0)
    {
        // Regions of 32K slots, or larger ones for large tables, so that the batch is sorted
        // into about a thousand regions at most.
        mRegionShift = 15;
        while (mRegionShift < 17 && (table.size >> mRegionShift) > 1024)
        {
            ++mRegionShift;
        }
    }
    else
    {
        mRegionShift = tuning.regionShift < 6 ? 6 : tuning.regionShift;
    }
    mRegions = ((table.size - 1) >> mRegionShift) + 1;
    uint32_t zeroSlots = table.size < (1u << mRegionShift) ? table.size : 1u << mRegionShift;
    // A few carries per region boundary and batch are the rule; the lists leave room for many.
    uint32_t listCapacity = table.size / 512;
    listCapacity = listCapacity < 1024 ? 1024 : listCapacity > 65536 ? 65536 : listCapacity;
    // The work space, one mapping, takes at most a quarter of the table's 10 bytes a slot:
    // the lists, the copy of a region, the region counters and the rounding of the mapping to
    // huge pages, then 20 bytes a word (the word, later its journal entry, and its sorted
    // entry). That is about an eighth of the slots: most slots of a region then see a word of
    // the batch.
    const uint64_t slotBytes = sizeof(uint64_t) + sizeof(uint16_t);
    const uint64_t kAlign = 64;
    uint64_t fixed = 4 * uint64_t{listCapacity} * sizeof(Entry) + uint64_t{zeroSlots} * slotBytes +
                     (uint64_t{mRegions} + 1) * sizeof(uint32_t) + 6 * kAlign + (2u << 20);
    uint64_t budget = uint64_t{table.size} * slotBytes / 4;
    uint64_t words = budget > fixed ? (budget - fixed) / (sizeof(uint64_t) + sizeof(Sorted)) : 0;
    if (words < table.size / 16)
    {
        // Only tables far below the batched sizes, in tests, come here.
        words = table.size / 16;
    }
    if (tuning.words != 0)
    {
        words = tuning.words;
    }
    mCapacity = words == 0 ? 1 : words > (1u << 30) ? 1u << 30 : static_cast<uint32_t>(words);
    const uint64_t bytes[6] = {
        uint64_t{mCapacity} * sizeof(uint64_t),      uint64_t{mCapacity} * sizeof(Sorted),
        (uint64_t{mRegions} + 1) * sizeof(uint32_t), uint64_t{zeroSlots} * sizeof(uint64_t),
        uint64_t{zeroSlots} * sizeof(uint16_t),      4 * uint64_t{listCapacity} * sizeof(Entry)};
    uint64_t offsets[6];
    uint64_t total = 0;
    for (int i = 0; i < 6; ++i)
    {
        offsets[i] = total;
        total += (bytes[i] + kAlign - 1) & ~(kAlign - 1);
    }
    char* space = static_cast<char*>(mapTable(total));
    if (space == nullptr)
    {
        return false;
    }
    mWords = reinterpret_cast<uint64_t*>(space + offsets[0]);
    mSorted = reinterpret_cast<Sorted*>(space + offsets[1]);
    mRegionFill = reinterpret_cast<uint32_t*>(space + offsets[2]);
    mSavedKeys = reinterpret_cast<uint64_t*>(space + offsets[3]);
    mSavedCounts = reinterpret_cast<uint16_t*>(space + offsets[4]);
    Entry* lists = reinterpret_cast<Entry*>(space + offsets[5]);
    List* all[4] = {&mCarryIn, &mCarryOut, &mFirstCarries, &mWrapped};
    for (int i = 0; i < 4; ++i)
    {
        all[i]->at = lists + i * uint64_t{listCapacity};
        all[i]->used = 0;
        all[i]->capacity = listCapacity;
    }
    return true;
}

void OligoBatch::mark(uint32_t reads, uint64_t mers, uint32_t slicemers)
{
    if (mMarksUsed == kMarkCapacity)
    {
        flush();
    }
    mMarks[mMarksUsed++] = Mark{mHeld, reads, mers, slicemers};
}

uint32_t OligoBatch::segmentOf(uint32_t pos) const
{
    // The number of marks at or before pos: the words before a mark are placed before its
    // line is due.
    uint32_t low = 0;
    uint32_t high = mMarksUsed;
    while (low < high)
    {
        uint32_t middle = (low + high) / 2;
        if (mMarks[middle].pos <= pos)
        {
            low = middle + 1;
        }
        else
        {
            high = middle;
        }
    }
    return low;
}

void OligoBatch::flush()
{
    if (mHeld == 0 && mMarksUsed == 0)
    {
        return;
    }
    OligoHash& table = *mTable;
    mDistinctBefore = table.distinct;
    memset(mInserted, 0, sizeof(uint32_t) * (mMarksUsed + 1));
    memset(mFirstInserted, 0, sizeof(uint32_t) * (mMarksUsed + 1));

    // A stable counting sort by region; afterwards mRegionFill[r] is where region r ends.
    uint32_t sum = 0;
    for (uint32_t r = 0; r < mRegions; ++r)
    {
        uint32_t count = mRegionFill[r];
        mRegionFill[r] = sum;
        sum += count;
    }
    for (uint32_t i = 0; i < mHeld; ++i)
    {
        uint64_t word = mWords[i];
        uint32_t start = table.startOf(OligoHash::hashOf(word));
        mSorted[mRegionFill[start >> mRegionShift]++] = Sorted{word, i};
    }

    if (placeRegions())
    {
        writeMarks();
    }
    else
    {
        undo();
        placeInOrder();
    }
    memset(mRegionFill, 0, sizeof(uint32_t) * (uint64_t{mRegions} + 1));
    mHeld = 0;
    mMarksUsed = 0;
}

bool OligoBatch::placeRegions()
{
    mJournalUsed = 0;
    mWrapped.used = 0;
    mCarryIn.used = 0;
    mFirstCarries.used = 0;
    chooseFirst();
    saveFirst();

    for (uint32_t i = 0; i < mRegions; ++i)
    {
        uint32_t r = ringRegion(i);
        const Sorted* first = mSorted + regionBegin(r);
        const Sorted* last = mSorted + mRegionFill[r];
        mCarryOut.used = 0;
        if (i + 1 < mRegions)
        {
            streamNextRegion(ringRegion(i + 1),
                             static_cast<uint32_t>(last - first) + mCarryIn.used);
        }
        else
        {
            mStreamAt = mStreamEnd = nullptr;
        }
        if (!placeRegion(first, last, mCarryIn, mCarryOut, boundsOf(r), r != mFirst, false,
                         r == mFirst ? mFirstInserted : mInserted))
        {
            return false;
        }
        if (r == mFirst)
        {
            memcpy(mFirstCarries.at, mCarryOut.at, sizeof(Entry) * mCarryOut.used);
            mFirstCarries.used = mCarryOut.used;
        }
        List swap = mCarryIn;
        mCarryIn = mCarryOut;
        mCarryOut = swap;
    }
    return mWrapped.used == 0 || redoFirstRegion();
}

uint32_t OligoBatch::regionEnd(uint32_t region) const
{
    return region + 1 == mRegions ? mTable->size : (region + 1) << mRegionShift;
}

OligoBatch::Bounds OligoBatch::boundsOf(uint32_t region) const
{
    return Bounds{regionEnd(region), (region + 1 == mRegions ? 0 : region + 1) == mFirst,
                  mFirst == 0};
}

void OligoBatch::chooseFirst()
{
    // Where few words of the batch start, few probes cross into the region, so that its
    // second pass is rarely needed and more rarely changes anything: not region 0, where the
    // words of runs of A start. A last region no larger than a step could be jumped over:
    // the pass then starts at region 0.
    mFirst = 0;
    uint32_t lastSlots = mTable->size - ((mRegions - 1) << mRegionShift);
    if (mRegions == 1 || lastSlots <= OligoHash::largestStep(mTable->slices))
    {
        return;
    }
    uint64_t least = UINT64_MAX;
    uint32_t before = mRegionFill[mRegions - 1] - regionBegin(mRegions - 1);
    for (uint32_t r = 0; r < mRegions; ++r)
    {
        uint32_t here = mRegionFill[r] - regionBegin(r);
        if (uint64_t{before} + here < least)
        {
            least = uint64_t{before} + here;
            mFirst = r;
        }
        before = here;
    }
}

void OligoBatch::saveFirst()
{
    uint32_t low = mFirst << mRegionShift;
    uint32_t slots = regionEnd(mFirst) - low;
    memcpy(mSavedKeys, mTable->keys + low, sizeof(uint64_t) * slots);
    memcpy(mSavedCounts, mTable->counts + low, sizeof(uint16_t) * slots);
}

void OligoBatch::restoreFirst()
{
    uint32_t low = mFirst << mRegionShift;
    uint32_t slots = regionEnd(mFirst) - low;
    memcpy(mTable->keys + low, mSavedKeys, sizeof(uint64_t) * slots);
    memcpy(mTable->counts + low, mSavedCounts, sizeof(uint16_t) * slots);
}

bool OligoBatch::redoFirstRegion()
{
    OligoHash& table = *mTable;
    // Wrapped words, in input order (they arrive in the order of the regions they left).
    Entry* wrapped = mWrapped.at;
    for (uint32_t i = 1; i < mWrapped.used; ++i)
    {
        Entry entry = wrapped[i];
        uint32_t j = i;
        for (; j > 0 && wrapped[j - 1].pos > entry.pos; --j)
        {
            wrapped[j] = wrapped[j - 1];
        }
        wrapped[j] = entry;
    }
    restoreFirst();
    for (uint32_t s = 0; s <= mMarksUsed; ++s)
    {
        table.distinct -= mFirstInserted[s];
        mFirstInserted[s] = 0;
    }
    List wrappedIn = mWrapped;
    mStreamAt = mStreamEnd = nullptr;
    mCarryOut.used = 0;
    if (!placeRegion(mSorted + regionBegin(mFirst), mSorted + mRegionFill[mFirst], wrappedIn,
                     mCarryOut, boundsOf(mFirst), false, true, mFirstInserted))
    {
        return false;
    }
    if (mCarryOut.used != mFirstCarries.used)
    {
        return false;
    }
    for (uint32_t i = 0; i < mCarryOut.used; ++i)
    {
        if (mCarryOut.at[i].pos != mFirstCarries.at[i].pos ||
            mCarryOut.at[i].slot != mFirstCarries.at[i].slot)
        {
            return false;
        }
    }
    return true;
}

void OligoBatch::streamNextRegion(uint32_t next, uint32_t words)
{
    mStreamAt = mStreamEnd = nullptr;
    const OligoHash& table = *mTable;
    uint32_t low = next << mRegionShift;
    uint32_t high = regionEnd(next);
    // Whole lines inside the arrays: the keys' region starts on a line, the counts' may not.
    const char* keys = reinterpret_cast<const char*>(table.keys + low);
    const char* keysEnd = keys + ((uint64_t{high - low} * sizeof(uint64_t)) & ~uint64_t{63});
    uintptr_t counts = reinterpret_cast<uintptr_t>(table.counts + low) & ~uintptr_t{63};
    uintptr_t countsEnd = reinterpret_cast<uintptr_t>(table.counts + high) & ~uintptr_t{63};
    if (keysEnd == keys || countsEnd <= counts)
    {
        return;
    }
    mStreamAt = keys;
    mStreamKeysEnd = keysEnd;
    mStreamCounts = reinterpret_cast<const char*>(counts);
    mStreamEnd = reinterpret_cast<const char*>(countsEnd);
    uint64_t lines = (uint64_t(keysEnd - keys) + (countsEnd - counts)) / 64;
    mStreamPerWord = static_cast<uint32_t>(lines / (words + 1) + 1);
}

bool OligoBatch::placeRegion(const Sorted* first, const Sorted* last, const List& in, List& out,
                             Bounds bounds, bool journal, bool wrapsFail, uint32_t* inserted)
{
    const uint32_t high = bounds.high;
    OligoHash& table = *mTable;
    uint64_t* keys = table.keys;
    uint16_t* counts = table.counts;
    const uint32_t size = table.size;
    const Entry* carried = in.at;
    const Entry* carriedEnd = in.at + in.used;
    for (const Sorted* ahead = first; ahead != last && ahead != first + kAhead; ++ahead)
    {
        uint32_t slot = table.startOf(OligoHash::hashOf(ahead->word));
        __builtin_prefetch(&counts[slot], 1);
        __builtin_prefetch(&keys[slot], 1);
    }
    uint32_t distinct = table.distinct;
    while (first != last || carried != carriedEnd)
    {
        uint64_t word;
        uint32_t pos;
        uint32_t e;
        if (carried != carriedEnd && (first == last || carried->pos < first->pos))
        {
            word = carried->word;
            pos = carried->pos;
            e = carried->slot;
            ++carried;
        }
        else
        {
            word = first->word;
            pos = first->pos;
            e = table.startOf(OligoHash::hashOf(word));
            ++first;
            if (last - first >= static_cast<ptrdiff_t>(kAhead))
            {
                uint32_t slot = table.startOf(OligoHash::hashOf(first[kAhead - 1].word));
                __builtin_prefetch(&counts[slot], 1);
                __builtin_prefetch(&keys[slot], 1);
            }
        }
        streamSome();
        uint32_t step = 0;
        for (;;)
        {
            uint16_t count = counts[e];
            if (count == 0)
            {
                counts[e] = 1;
                keys[e] = word;
                ++distinct;
                ++inserted[mMarksUsed == 0 ? 0 : segmentOf(pos)];
                if (journal)
                {
                    writeJournal(e | kInsertion);
                }
                break;
            }
            if (keys[e] == word)
            {
                if (count != 65535)
                {
                    counts[e] = static_cast<uint16_t>(count + 1);
                    if (journal)
                    {
                        writeJournal(e);
                    }
                }
                break;
            }
            if (step == 0)
            {
                step = table.stepOf(OligoHash::hashOf(word));
            }
            e += step;
            if (e >= high)
            {
                // Past the end of the table the probe goes on in region 0, otherwise in the
                // next region.
                bool intoFirst = bounds.nextIsFirst;
                if (e >= size)
                {
                    e -= size;
                    intoFirst = bounds.firstIsZero;
                }
                Entry carry = {word, pos, e};
                if (intoFirst ? wrapsFail || !mWrapped.push(carry) : !out.push(carry))
                {
                    table.distinct = distinct;
                    return false;
                }
                break;
            }
        }
    }
    table.distinct = distinct;
    return true;
}

void OligoBatch::undo()
{
    OligoHash& table = *mTable;
    for (uint32_t i = mJournalUsed; i != 0; --i)
    {
        uint32_t entry;
        memcpy(&entry, journalAt(i - 1), sizeof entry);
        uint32_t e = entry & ~kInsertion;
        if (entry & kInsertion)
        {
            table.counts[e] = 0;
        }
        else
        {
            --table.counts[e];
        }
    }
    mJournalUsed = 0;
    restoreFirst();
    table.distinct = mDistinctBefore;
}

void OligoBatch::placeInOrder()
{
    OligoHash& table = *mTable;
    // The words in input order again, over the journal.
    for (uint32_t i = 0; i < mHeld; ++i)
    {
        mWords[mSorted[i].pos] = mSorted[i].word;
    }
    OligoPending ring[kAhead];
    for (uint32_t i = 0; i < mHeld && i < kAhead; ++i)
    {
        table.locate(mWords[i], ring[i]);
    }
    uint32_t m = 0;
    for (uint32_t i = 0; i < mHeld; ++i)
    {
        for (; m < mMarksUsed && mMarks[m].pos == i; ++m)
        {
            writeProgress(mMarks[m].reads, mMarks[m].mers, mMarks[m].slicemers, table.distinct);
        }
        table.place(ring[i % kAhead]);
        if (i + kAhead < mHeld)
        {
            table.locate(mWords[i + kAhead], ring[i % kAhead]);
        }
    }
    for (; m < mMarksUsed; ++m)
    {
        writeProgress(mMarks[m].reads, mMarks[m].mers, mMarks[m].slicemers, table.distinct);
    }
}

void OligoBatch::writeMarks()
{
    uint32_t distinct = mDistinctBefore;
    for (uint32_t m = 0; m < mMarksUsed; ++m)
    {
        distinct += mInserted[m] + mFirstInserted[m];
        writeProgress(mMarks[m].reads, mMarks[m].mers, mMarks[m].slicemers, distinct);
    }
}
