// Batched insertion into the count table of velmor-oligotally: the words of a batch are sorted
// by table region and each region is worked through while its slots stay in cache, with a
// result identical to counting the words one by one in input order.
#pragma once

#include "OligoHash.h"

#include <stdint.h>
#include <string.h>

// Writes one progress line to standard error and flushes it.
void writeProgress(uint32_t reads, uint64_t mers, uint32_t slicemers, uint32_t distinct);

// Words held for the table, the progress lines due between them, and the work space that
// places them. Words whose probe sequences never meet do not affect each other, so a batch is
// placed region by region: words that start in a region go in input order, and a probe that
// runs past the region's end is carried into the next region, merged there by input position.
// Probes that wrap past the table's end land in region 0, already done: region 0 is then done
// again from a copy taken before the batch, with the wrapped words merged in, and must carry
// exactly the same words into region 1. When it does not (or a work list overflows), the
// batch is undone from a journal and placed word by word in order, which also makes a full
// probe cycle end the run at the very word where one-by-one counting ends it.
class OligoBatch
{
  public:
    struct Tuning
    {
        uint32_t words;       // words held at most; 0: chosen from the table's size
        uint32_t regionShift; // regions of 2^regionShift slots, at least 6; 0: chosen
    };

    OligoBatch();
    ~OligoBatch();
    OligoBatch(const OligoBatch&) = delete;
    OligoBatch& operator=(const OligoBatch&) = delete;

    // Chooses the batch for the table and allocates it; false when the memory is not there
    // (the caller then counts word by word).
    bool init(OligoHash& table, Tuning tuning);

    // Holds one word of the slice (the caller keeps mers and slicemers); places the batch
    // when it is full.
    void push(uint64_t word)
    {
        uint32_t start = mTable->startOf(OligoHash::hashOf(word));
        ++mRegionFill[start >> mRegionShift];
        mWords[mHeld++] = word;
        if (mHeld == mCapacity)
        {
            flush();
        }
    }

    // A progress line is due after the words held so far, showing these counters and the
    // distinct words of that moment.
    void mark(uint32_t reads, uint64_t mers, uint32_t slicemers);

    // Places every held word and writes the progress lines that were due.
    void flush();

  private:
    // A word of the batch sorted by region, with its index in the batch.
    struct __attribute__((packed)) Sorted
    {
        uint64_t word;
        uint32_t pos;
    };
    struct Entry
    {
        uint64_t word;
        uint32_t pos;  // index in the batch, the input order
        uint32_t slot; // where the probe goes on: the start slot, or where it entered
    };
    struct Mark
    {
        uint32_t pos;
        uint32_t reads;
        uint64_t mers;
        uint32_t slicemers;
    };
    // A growing list of entries of fixed capacity; overflow sends the batch word by word.
    struct List
    {
        Entry* at = nullptr;
        uint32_t used = 0;
        uint32_t capacity = 0;
        bool push(const Entry& entry)
        {
            if (used == capacity)
            {
                return false;
            }
            at[used++] = entry;
            return true;
        }
    };

    // Where a probe that leaves a region goes on.
    struct Bounds
    {
        uint32_t high;    // the region's end
        bool nextIsFirst; // the next region is the first of the pass
        bool firstIsZero; // the pass starts at region 0
    };

    bool placeRegions();
    uint32_t regionEnd(uint32_t region) const;
    Bounds boundsOf(uint32_t region) const;
    // Where the sorted entries of a region start (once sorted).
    uint32_t regionBegin(uint32_t region) const
    {
        return region == 0 ? 0 : mRegionFill[region - 1];
    }
    // The pass over the regions goes round the table from mFirst.
    uint32_t ringRegion(uint32_t i) const
    {
        uint32_t r = mFirst + i;
        return r >= mRegions ? r - mRegions : r;
    }
    void chooseFirst();
    void saveFirst();
    void restoreFirst();
    bool redoFirstRegion();
    // Places the entries of [first, last), merged with the carried ones by position, within
    // the region; passes probes beyond it on to `out`, and those that enter the first region
    // of the pass to mWrapped. False when a list overflows or `wrapsFail` and a probe enters
    // the first region.
    bool placeRegion(const Sorted* first, const Sorted* last, const List& in, List& out,
                     Bounds bounds, bool journal, bool wrapsFail, uint32_t* inserted);
    // Lines of the next region fetched while this one is placed: its keys, then its counts.
    void streamNextRegion(uint32_t next, uint32_t words);
    void streamSome()
    {
        for (uint32_t i = 0; i < mStreamPerWord && mStreamAt != mStreamEnd; ++i)
        {
            __builtin_prefetch(mStreamAt, 1, 2);
            mStreamAt += 64;
            if (mStreamAt == mStreamKeysEnd)
            {
                mStreamAt = mStreamCounts;
            }
        }
    }
    char* journalAt(uint32_t i) { return reinterpret_cast<char*>(mWords) + uint64_t{i} * 4; }
    void writeJournal(uint32_t entry) { memcpy(journalAt(mJournalUsed++), &entry, sizeof entry); }
    void undo();
    void placeInOrder();
    void writeMarks();
    uint32_t segmentOf(uint32_t pos) const;

    OligoHash* mTable;
    uint32_t mCapacity;
    uint32_t mRegionShift;
    uint32_t mRegions;
    uint32_t mHeld;
    // The words in input order; once they are sorted, the journal of the batch: per count
    // changed, its slot with the top bit for an insertion, 4 bytes each.
    uint64_t* mWords;
    Sorted* mSorted;
    uint32_t* mRegionFill; // mRegions + 1 counters
    uint32_t mFirst;       // the region where the pass starts
    uint32_t mJournalUsed;
    uint64_t* mSavedKeys; // the first region before the batch
    uint16_t* mSavedCounts;
    List mCarryIn;
    List mCarryOut;
    List mFirstCarries; // what the first region passed on to the next
    List mWrapped;
    static constexpr uint32_t kMarkCapacity = 1024;
    Mark mMarks[kMarkCapacity];
    uint32_t mMarksUsed;
    // Insertions per stretch between two marks: the first region's apart, as it may be done
    // again.
    uint32_t mInserted[kMarkCapacity + 1];
    uint32_t mFirstInserted[kMarkCapacity + 1];
    uint32_t mDistinctBefore;
    const char* mStreamAt;
    const char* mStreamKeysEnd;
    const char* mStreamCounts;
    const char* mStreamEnd;
    uint32_t mStreamPerWord;
};
