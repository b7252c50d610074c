// The count table of velmor-oligotally: canonical words with 16-bit saturating counts.
#pragma once

#include <stdint.h>

// Processor clock (clock(), microseconds) read right after the arguments are scanned.
extern int32_t begin;

// Anonymous memory of at least `bytes`, aligned to 2 MiB and advised for huge pages, zeroed on
// first touch; nullptr when it cannot be mapped. It stays mapped for the life of the process.
void* mapTable(uint64_t bytes);

// Comparison of two ints for qsort: the first minus the second. Nothing in the program sorts.
int intComp(const void* first, const void* second);

// One word on its way into the table: its hash and start slot already computed, so that the
// slot can be prefetched while earlier words are still being placed.
struct OligoPending
{
    uint64_t word;
    uint32_t hash;
    uint32_t start;
};

// The slice test, word % slices == slice, or true for every word when slices is 0, with no
// division and no branch. For slice < slices = 2^t * odd, the remainder is slice when the word is
// at least slice and word - slice is a multiple of slices: its product with the inverse of the
// odd part modulo 2^64, turned right by t bits, is then at most (2^64 - 1) / slices, and only
// then. Without slices the inverse is 0, so every product is 0.
struct OligoSlice
{
    uint64_t floor;   // slice, or 0 without slices
    uint64_t inverse; // of the odd part of slices, modulo 2^64
    uint64_t limit;   // (2^64 - 1) / slices
    uint32_t twos;    // the factors 2 in slices
    bool live;        // false when slice is at or above a non-zero slices: nothing is counted

    static OligoSlice of(uint16_t slices, uint16_t slice);

    bool holds(uint64_t word) const
    {
        uint64_t x = (word - floor) * inverse;
        x = (x >> twos) | (x << ((64 - twos) & 63));
        return (word >= floor) & (x <= limit) & live;
    }
};

// A fixed open-addressing table of 2-bit-encoded words. `counts` 0 marks an empty slot; `keys`
// is read only where the count is not 0. The table never grows; a word whose probe cycle is
// full ends the process with status 1.
class OligoHash
{
  public:
    uint64_t mers;
    uint32_t distinct;
    uint32_t reads;
    uint32_t slicemers;
    uint64_t* keys;
    uint16_t* counts;
    uint32_t size;
    uint32_t hist[65536];
    uint16_t slices;
    uint16_t slice;
    uint16_t k;
    uint16_t shift;
    uint16_t mincount;
    uint16_t steps[13];
    uint16_t nsteps;

    // Fills the fields from the command-line values and maps the two arrays (counts zero,
    // keys untouched). `size` must exceed largestStep(slices). Returns false when the arrays
    // cannot be allocated; nothing else fails.
    bool init(uint16_t wordLength, uint32_t slots, uint16_t sliceCount, uint16_t sliceKept,
              uint16_t leastReported);

    // The largest probe step that a table with this number of slices uses.
    static uint16_t largestStep(uint16_t sliceCount);

    // Counts one canonical word.
    void addcount(uint64_t word)
    {
        ++mers;
        if (!inSlice(word))
        {
            return;
        }
        ++slicemers;
        OligoPending pending;
        locate(word, pending);
        place(pending);
    }

    // The slice test of addcount: true for every word when slices is 0.
    bool inSlice(uint64_t word) const { return sliceRule.holds(word); }

    // The same test as a value, for a caller's loop to keep in registers.
    OligoSlice sliceTest() const { return sliceRule; }

    // The first half of addcount's insertion, for a word in the slice: its hash and start slot,
    // whose lines it prefetches. Counts nothing.
    void locate(uint64_t word, OligoPending& pending) const
    {
        uint32_t h = static_cast<uint32_t>(word) ^ static_cast<uint32_t>(word >> 32);
        pending.word = word;
        pending.hash = h;
        pending.start = fastMod(h, sizeFactor, size);
        __builtin_prefetch(&counts[pending.start], 1);
        __builtin_prefetch(&keys[pending.start], 1);
    }

    // The hash of a word, its start slot and its probe step.
    static uint32_t hashOf(uint64_t word)
    {
        return static_cast<uint32_t>(word) ^ static_cast<uint32_t>(word >> 32);
    }
    uint32_t startOf(uint32_t hash) const { return fastMod(hash, sizeFactor, size); }
    uint32_t stepOf(uint32_t hash) const { return steps[fastMod(hash, stepsFactor, nsteps)]; }

    // The second half: probes from the start slot and inserts or counts the word. Words must be
    // placed in the order in which addcount would have met them.
    void place(const OligoPending& pending)
    {
        uint32_t e = pending.start;
        uint16_t count = counts[e];
        if (count == 0)
        {
            insert(e, pending.word);
            return;
        }
        if (keys[e] != pending.word)
        {
            // The step is needed only once the start slot holds another word.
            uint32_t step = steps[fastMod(pending.hash, stepsFactor, nsteps)];
            for (;;)
            {
                // size is below 2^31 and exceeds every step: no wrap, one subtraction.
                e += step;
                if (e >= size)
                {
                    e -= size;
                }
                if (e == pending.start)
                {
                    full(pending.word, pending.start);
                }
                count = counts[e];
                if (count == 0)
                {
                    insert(e, pending.word);
                    return;
                }
                if (keys[e] == pending.word)
                {
                    break;
                }
            }
        }
        if (count != 65535)
        {
            counts[e] = static_cast<uint16_t>(count + 1);
        }
    }

    // Writes the totals, the words counted at least `mincount` times (slot order) and the
    // histogram of counts over all slots to standard output. Returns false when standard
    // output could not be written.
    bool dump();

    // Renders the low 2k bits of the word as k lower-case letters, first base first, into one
    // static buffer shared by every call; returns that buffer.
    char* bases(uint64_t word);

  private:
    // Exact a % d for 32-bit a and d > 0, from factor = 2^64 / d rounded up (wraps to 0 for 1).
    static uint32_t fastMod(uint32_t a, uint64_t factor, uint32_t d)
    {
        __extension__ typedef unsigned __int128 Wide;
        uint64_t low = factor * a;
        return static_cast<uint32_t>((static_cast<Wide>(low) * d) >> 64);
    }

    void insert(uint32_t e, uint64_t word)
    {
        ++distinct;
        counts[e] = 1;
        keys[e] = word;
    }

    [[noreturn]] void full(uint64_t word, uint32_t start);

    uint64_t sizeFactor;
    uint64_t stepsFactor;
    OligoSlice sliceRule;
};
