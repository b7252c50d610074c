// The count table of velmor-oligotally: set-up, the full-table exit and the report.
#include "OligoHash.h"

#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>

// Holds 0 until main stores the clock reading; secondsSinceBegin subtracts it.
int32_t begin = 0;

// Returns the difference of the two unsigned values taken as an int, so 5 and 3 give 2 and 3 and 5
// give -2.
int intComp(const void* first, const void* second)
{
    // Unsigned subtraction: the wrap of the 32-bit original without its undefined overflow.
    return static_cast<int>(*static_cast<const unsigned*>(first) -
                            *static_cast<const unsigned*>(second));
}

namespace {

const uint16_t staticprimes[13] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37, 41};

// Room for the longest word, 32 letters, and its terminating null.
char gBasesBuffer[33];

// Indexed by the 2-bit code of a base, so code 0 prints 'a' and code 3 prints 't'.
const char gLetters[4] = {'a', 'c', 'g', 't'};

uint64_t modFactor(uint32_t d)
{
    // The factor fastMod needs: 2^64 / d rounded up, e.g. d = 3 gives 6148914691236517206; d = 1
    // wraps to 0, which fastMod turns into remainder 0.
    return UINT64_MAX / d + 1;
}

int64_t secondsSinceBegin()
{
    // clock() counts microseconds here, so 2,500,000 past begin gives 2 seconds.
    return (static_cast<int64_t>(clock()) - begin) / 1000000;
}

// Output through one large buffer; write errors are remembered for the caller. The buffer is
// static storage, so a report can always be written, even when memory is exhausted.
class ReportWriter
{
  public:
    ReportWriter() : mUsed(0), mFailed(false) {}
    ~ReportWriter() { flush(); }
    ReportWriter(const ReportWriter&) = delete;
    ReportWriter& operator=(const ReportWriter&) = delete;

    // Room for at least `bytes` more characters.
    char* reserve(size_t bytes)
    {
        // Flushes first when the request would not fit; callers ask for at most 48 bytes, far
        // below the 1 MiB capacity.
        if (mUsed + bytes > kCapacity)
        {
            flush();
        }
        return mBuffer + mUsed;
    }
    void commit(size_t bytes) { mUsed += bytes; }
    bool failed() const { return mFailed; }

    void flush()
    {
        // A failed write is only remembered; the buffer is emptied anyway so later lines still go
        // out.
        if (mUsed != 0 && fwrite(mBuffer, 1, mUsed, stdout) != mUsed)
        {
            mFailed = true;
        }
        mUsed = 0;
    }

  private:
    static constexpr size_t kCapacity = 1u << 20;
    static char mBuffer[kCapacity];
    size_t mUsed;
    bool mFailed;
};

char ReportWriter::mBuffer[ReportWriter::kCapacity];

// Decimal digits of value at out, right-aligned in at least `width` columns; returns the length.
size_t putNumber(char* out, uint32_t value, size_t width)
{
    char digits[10];
    size_t n = 0;
    do
    {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    size_t length = 0;
    // Pads on the left, e.g. value 7 with width 4 gives "   7" and returns 4; width 0 adds no
    // padding.
    while (length + n < width)
    {
        out[length++] = ' ';
    }
    while (n != 0)
    {
        out[length++] = digits[--n];
    }
    return length;
}

} // namespace

// The table is touched at random, so fewer TLB misses and page faults matter more than the
// pages it leaves unused. None is touched here.
void* mapTable(uint64_t bytes)
{
    const uint64_t huge = 2u << 20;
    // Rounds up to a whole 2 MiB page; e.g. 3 MiB becomes 4 MiB, and 0 bytes stays 0 and is
    // refused below.
    uint64_t rounded = (bytes + huge - 1) & ~(huge - 1);
    if (rounded == 0 || rounded > SIZE_MAX - huge)
    {
        return nullptr;
    }
    // Maps one huge page more than needed so that a 2 MiB-aligned start of `rounded` bytes lies
    // inside the mapping.
    void* raw =
        mmap(nullptr, rounded + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
    {
        return nullptr;
    }
    uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    uintptr_t aligned = (start + huge - 1) & ~static_cast<uintptr_t>(huge - 1);
    // Trims the unaligned head and the unused tail; e.g. a 6 MiB mapping starting 1 MiB past a
    // boundary loses 1 MiB at each end.
    if (aligned > start)
    {
        munmap(raw, aligned - start);
    }
    uintptr_t tail = aligned + rounded;
    uintptr_t rawEnd = start + rounded + huge;
    if (rawEnd > tail)
    {
        munmap(reinterpret_cast<void*>(tail), rawEnd - tail);
    }
    void* table = reinterpret_cast<void*>(aligned);
    madvise(table, rounded, MADV_HUGEPAGE);
    return table;
}

OligoSlice OligoSlice::of(uint16_t slices, uint16_t slice)
{
    OligoSlice test = {0, 0, UINT64_MAX, 0, true};
    if (slices != 0)
    {
        // Splits slices into 2^twos * odd; e.g. 6 gives twos = 1 and odd = 3.
        uint64_t odd = slices;
        while ((odd & 1) == 0)
        {
            odd >>= 1;
            ++test.twos;
        }
        // Newton's steps from odd * odd = 1 modulo 8, each doubling the correct low bits.
        uint64_t inverse = odd;
        // Starting from 3 correct bits, five doublings give 96, covering all 64.
        for (int i = 0; i < 5; ++i)
        {
            inverse *= 2 - odd * inverse;
        }
        test.floor = slice;
        test.inverse = inverse;
        test.limit = UINT64_MAX / slices;
        test.live = slice < slices;
    }
    return test;
}

uint16_t OligoHash::largestStep(uint16_t sliceCount)
{
    // Same step choice as init: 11 primes when slices is 13, else 13, with the prime equal to
    // slices replaced by 1; e.g. slices 41 gives 37, slices 13 gives 31.
    uint16_t used = sliceCount == 13 ? 11 : 13;
    uint16_t largest = 0;
    for (uint16_t i = 0; i < used; ++i)
    {
        uint16_t step = staticprimes[i] == sliceCount ? 1 : staticprimes[i];
        if (step > largest)
        {
            largest = step;
        }
    }
    return largest;
}

bool OligoHash::init(uint16_t wordLength, uint32_t slots, uint16_t sliceCount, uint16_t sliceKept,
                     uint16_t leastReported)
{
    mers = 0;
    distinct = 0;
    reads = 0;
    slicemers = 0;
    size = slots;
    memset(hist, 0, sizeof hist);
    slices = sliceCount;
    slice = sliceKept;
    k = wordLength;
    // Two bits per base to spare in a 64-bit word, e.g. k = 21 gives 22.
    shift = static_cast<uint16_t>((32 - k) * 2);
    mincount = leastReported;
    nsteps = slices == 13 ? 11 : 13;
    for (uint16_t i = 0; i < 13; ++i)
    {
        // Entries at or past nsteps keep their primes, but stepOf only indexes below nsteps.
        steps[i] = i < nsteps && staticprimes[i] == slices ? 1 : staticprimes[i];
    }
    sizeFactor = modFactor(size);
    stepsFactor = modFactor(nsteps);
    sliceRule = OligoSlice::of(slices, slice);

    uint64_t keyBytes = uint64_t{size} * sizeof(uint64_t);
    uint64_t countBytes = uint64_t{size} * sizeof(uint16_t);
    // Fresh anonymous pages read as zero, so every count starts at 0 and every slot empty.
    keys = static_cast<uint64_t*>(mapTable(keyBytes));
    counts = static_cast<uint16_t*>(mapTable(countBytes));
    return keys != nullptr && counts != nullptr;
}

char* OligoHash::bases(uint64_t word)
{
    gBasesBuffer[k] = '\0';
    // Fills from the last letter back, taking the lowest two bits as the last base.
    for (int i = k - 1; i >= 0; --i)
    {
        gBasesBuffer[i] = gLetters[word & 3];
        word >>= 2;
    }
    return gBasesBuffer;
}

void OligoHash::full(uint64_t word, uint32_t start)
{
    fprintf(stderr, "\nFull hash on word %s, probe %" PRIu32 ", insertion %" PRIu32 "\n",
            bases(word), start, distinct);
    exit(1);
}

bool OligoHash::dump()
{
    printf("Total reads: %" PRIu32 "\tmers: %" PRIu64 "\tslicemers: %" PRIu32 "\tdistinct: %" PRIu32
           "\tseconds: %" PRId64 "\n",
           reads, mers, slicemers, distinct, secondsSinceBegin());
    bool ok = true;
    {
        ReportWriter out;
        // Three more histograms, one per lane, so that runs of equal counts (mostly empty
        // slots) do not wait on each other's increments.
        uint32_t* lanes = static_cast<uint32_t*>(calloc(3 * 65536, sizeof(uint32_t)));
        uint32_t e = 0;
        // Only without word lines: the four-way unrolled loop then counts slot e into hist and
        // slots e+1 to e+3 into the three lanes; the loop below takes the leftover slots, or every
        // slot when calloc failed.
        if (lanes != nullptr && mincount == 0)
        {
            for (; e + 4 <= size; e += 4)
            {
                ++hist[counts[e]];
                ++lanes[counts[e + 1]];
                ++lanes[65536 + counts[e + 2]];
                ++lanes[2 * 65536 + counts[e + 3]];
            }
        }
        for (; e < size; ++e)
        {
            uint16_t count = counts[e];
            ++hist[count];
            if (mincount != 0 && count >= mincount)
            {
                // At most 32 letters, a tab, five digits and a newline: 39 of the 48 bytes.
                char* line = out.reserve(48);
                uint64_t word = keys[e];
                for (int i = k - 1; i >= 0; --i)
                {
                    line[i] = gLetters[word & 3];
                    word >>= 2;
                }
                size_t length = k;
                line[length++] = '\t';
                length += putNumber(line + length, count, 4);
                line[length++] = '\n';
                out.commit(length);
            }
        }
        if (lanes != nullptr)
        {
            for (uint32_t c = 0; c < 3 * 65536; ++c)
            {
                // c & 65535 folds each lane back onto the count it stands for.
                hist[c & 65535] += lanes[c];
            }
            free(lanes);
        }
        memcpy(out.reserve(22), "Nmer abundance bins:\n", 21);
        out.commit(21);
        for (uint32_t c = 0; c < 65536; ++c)
        {
            if (hist[c] != 0)
            {
                char* line = out.reserve(24);
                size_t length = putNumber(line, c, 0);
                line[length++] = '\t';
                length += putNumber(line + length, hist[c], 0);
                line[length++] = '\n';
                out.commit(length);
                // Clears the histogram as it is written, leaving every entry 0 after the report.
                hist[c] = 0;
            }
        }
        out.flush();
        ok = !out.failed();
    }
    // The writer's own flush has already run; this also catches errors from the totals line
    // printed through stdio.
    return fflush(stdout) == 0 && !ferror(stdout) && ok;
}
