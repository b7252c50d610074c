// velmor-oligotally: counts the canonical k-mers of FASTA text on standard input.
#include "OligoBatch.h"
#include "OligoHash.h"

#include <errno.h>
#include <inttypes.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

namespace {

const char* const kUsage = "Usage: velmor-oligotally k size slices slice mincount\n";

// Byte classes of the sequence state; 0 to 3 are the base codes.
enum : uint8_t
{
    kSkip = 4,
    kHeader = 5,
    kReset = 6,
};

struct ClassTable
{
    uint8_t of[256];
    ClassTable()
    {
        memset(of, kReset, sizeof of);
        of[static_cast<unsigned char>('\t')] = kSkip;
        of[static_cast<unsigned char>('\n')] = kSkip;
        // The carriage return of a CR LF line end: a word goes on across it as across the
        // newline, so that such a file counts as its LF twin.
        of[static_cast<unsigned char>('\r')] = kSkip;
        of[static_cast<unsigned char>(' ')] = kSkip;
        of[static_cast<unsigned char>('*')] = kSkip;
        of[static_cast<unsigned char>('>')] = kHeader;
        const char* letters = "ACGT";
        for (uint8_t code = 0; code < 4; ++code)
        {
            of[static_cast<unsigned char>(letters[code])] = code;
            of[static_cast<unsigned char>(letters[code] + ('a' - 'A'))] = code;
        }
    }
};

// Refuses the command line: the usage line, then the reason, on standard error; status 1.
[[noreturn]] void refuse(const char* reason)
{
    fputs(kUsage, stderr);
    fprintf(stderr, "velmor-oligotally: %s\n", reason);
    exit(1);
}

// Standard input is read in blocks of this size into the one block below.
constexpr size_t kBlock = 4u << 20;
unsigned char gBlock[kBlock];

// The head of standard input, read before anything is printed and left at the start of gBlock
// for the reading loop to count first.
struct InputHead
{
    size_t held; // bytes read
    bool ended;  // the end of input came after them
    int error;   // errno of the read that failed after them; 0: none failed
};
InputHead gHead = {0, false, 0};

// A leading byte pattern of a stream that is not FASTA text: each byte lies between its low and
// high bound.
struct Magic
{
    const char* low;
    const char* high;
    size_t length;
    const char* reason;
};

// Both byte orders of UTF-16 are refused alike.
const char kUtf16Reason[] =
    "standard input is UTF-16 text (it starts with a byte-order mark); feed "
    "it as UTF-8: iconv -f UTF-16 -t UTF-8 reads.fa | velmor-oligotally k "
    "size slices slice mincount";

// Said when the whole pattern is at the head of standard input. Only the first bytes are judged:
// text before the first '>' is a record like any other, so each pattern is one that FASTA text
// does not start with.
const Magic kMagics[] = {
    {"\x1f\x8b", "\x1f\x8b", 2,
     "standard input is gzip-compressed; feed it decompressed: zcat reads.fa.gz | "
     "velmor-oligotally k size slices slice mincount"},
    // "BZh" and the block size digit.
    {"BZh1", "BZh9", 4,
     "standard input is bzip2-compressed; feed it decompressed: bzcat reads.fa.bz2 | "
     "velmor-oligotally k size slices slice mincount"},
    {"\xfd\x37\x7a\x58\x5a\x00", "\xfd\x37\x7a\x58\x5a\x00", 6,
     "standard input is xz-compressed; feed it decompressed: xzcat reads.fa.xz | "
     "velmor-oligotally k size slices slice mincount"},
    {"\x28\xb5\x2f\xfd", "\x28\xb5\x2f\xfd", 4,
     "standard input is zstd-compressed; feed it decompressed: zstdcat reads.fa.zst | "
     "velmor-oligotally k size slices slice mincount"},
    // The byte-order mark, little- and big-endian.
    {"\xff\xfe", "\xff\xfe", 2, kUtf16Reason},
    {"\xfe\xff", "\xfe\xff", 2, kUtf16Reason},
};

// Whether the first count bytes of gBlock agree with the pattern's first count bytes.
bool agrees(const Magic& magic, size_t count)
{
    for (size_t i = 0; i < count; ++i)
    {
        if (gBlock[i] < static_cast<unsigned char>(magic.low[i]) ||
            gBlock[i] > static_cast<unsigned char>(magic.high[i]))
        {
            return false;
        }
    }
    return true;
}

// Whether the bytes held so far could still grow into one of the patterns.
bool headUndecided()
{
    for (const Magic& magic : kMagics)
    {
        if (gHead.held < magic.length && agrees(magic, gHead.held))
        {
            return true;
        }
    }
    return false;
}

// Reads standard input until gBlock holds what decides whether it starts with one of the
// patterns, the input ends or a read fails: one byte for FASTA text, up to the longest pattern.
// A pipe or a terminal can hand over one byte a read, so a short read is read on from; nothing
// is sought back, the bytes stay in gBlock for readInput.
void readHead()
{
    while (gHead.held == 0 || headUndecided())
    {
        ssize_t got = read(0, gBlock + gHead.held, kBlock - gHead.held);
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            gHead.error = errno;
            return;
        }
        if (got == 0)
        {
            gHead.ended = true;
            return;
        }
        gHead.held += static_cast<size_t>(got);
    }
}

// read(2) of standard input into gBlock, with the bytes readHead left there first: their count,
// then what read gives, or the end of input or the failure that readHead met. Kept out of line
// and shaped as the read it stands for: inlined, its tests took registers from the word loop,
// which then ran slower.
[[gnu::noinline]] ssize_t readInput()
{
    if (gHead.held != 0)
    {
        ssize_t got = static_cast<ssize_t>(gHead.held);
        gHead.held = 0;
        return got;
    }
    if (gHead.error != 0)
    {
        errno = gHead.error;
        return -1;
    }
    if (gHead.ended)
    {
        return 0;
    }
    return read(0, gBlock, kBlock);
}

// Refuses the inputs that would otherwise give a wrong report with status 0: a compressed
// stream or UTF-16 text (no word in either) and FASTQ (its quality letters would count as bases).
// One line on standard error saying how to feed it, status 1, before anything is written to
// standard output.
void refuseForeignInput()
{
    const char* reason = nullptr;
    for (const Magic& magic : kMagics)
    {
        if (gHead.held >= magic.length && agrees(magic, magic.length))
        {
            reason = magic.reason;
            break;
        }
    }
    if (reason == nullptr && gHead.held >= 1 && gBlock[0] == '@')
    {
        reason = "standard input is FASTQ (it starts with '@'); feed it as FASTA: awk 'NR % 4 == "
                 "1 { print \">\" substr($0, 2) } NR % 4 == 2' reads.fq | velmor-oligotally k "
                 "size slices slice mincount";
    }
    if (reason != nullptr)
    {
        fprintf(stderr, "velmor-oligotally: %s\n", reason);
        exit(1);
    }
}

// The number at the head of text as the system library's formatted scan reads it: leading white
// space, an optional sign, decimal digits, the rest ignored. A value far beyond 32 bits stays
// far beyond them (its magnitude stops growing past 2^40), so that the caller can refuse it
// instead of cutting it. Returns false when no digit follows.
bool scanNumber(const char* text, int64_t& value)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
    {
        ++p;
    }
    bool negative = *p == '-';
    if (*p == '-' || *p == '+')
    {
        ++p;
    }
    if (*p < '0' || *p > '9')
    {
        return false;
    }
    int64_t magnitude = 0;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        if (magnitude <= INT64_C(1) << 40)
        {
            magnitude = magnitude * 10 + (*p - '0');
        }
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

struct Arguments
{
    int16_t k;
    int32_t size;
    int16_t slices;
    int16_t slice;
    int16_t mincount;
};

Arguments scanArguments(int argc, char** argv)
{
    if (argc < 6)
    {
        refuse("five arguments are required");
    }
    // A sixth is most likely the FASTA file, which would be left unread while standard input is
    // counted; judged before the numbers, since the file may come first.
    if (argc > 6)
    {
        refuse("too many arguments; the reads come on standard input: velmor-oligotally k size "
               "slices slice mincount < reads.fa");
    }
    static const char* const names[5] = {"word length", "table size", "slices", "slice",
                                         "mincount"};
    char reason[160];
    int64_t full[5];
    for (int i = 0; i < 5; ++i)
    {
        if (!scanNumber(argv[i + 1], full[i]))
        {
            snprintf(reason, sizeof reason, "the %s '%.80s' holds no number", names[i],
                     argv[i + 1]);
            refuse(reason);
        }
    }
    if (full[0] < 1 || full[0] > 32)
    {
        snprintf(reason, sizeof reason, "word length %" PRId64 " is outside 1 to 32", full[0]);
        refuse(reason);
    }
    if (full[1] < 0)
    {
        snprintf(reason, sizeof reason, "table size %" PRId64 " is negative", full[1]);
        refuse(reason);
    }
    if (full[1] > INT32_MAX)
    {
        snprintf(reason, sizeof reason, "table size %.80s is above %" PRId32, argv[2], INT32_MAX);
        refuse(reason);
    }
    // The three 16-bit fields take what a 16-bit number holds, signed or unsigned: -1 stands for
    // 65535, as in the table. Anything else would be cut to its low 16 bits.
    for (int i = 2; i < 5; ++i)
    {
        if (full[i] < INT16_MIN || full[i] > UINT16_MAX)
        {
            snprintf(reason, sizeof reason, "%s %.80s is outside %d to %d", names[i], argv[i + 1],
                     INT16_MIN, UINT16_MAX);
            refuse(reason);
        }
    }
    Arguments args;
    // "%hd" keeps the 16 bits of the scanned number.
    args.k = static_cast<int16_t>(full[0]);
    args.size = static_cast<int32_t>(full[1]);
    args.slices = static_cast<int16_t>(static_cast<uint16_t>(full[2]));
    args.slice = static_cast<int16_t>(static_cast<uint16_t>(full[3]));
    args.mincount = static_cast<int16_t>(static_cast<uint16_t>(full[4]));
    uint16_t largest = OligoHash::largestStep(static_cast<uint16_t>(args.slices));
    if (args.size <= largest)
    {
        snprintf(reason, sizeof reason,
                 "table size %" PRId32 " does not exceed the largest probe step %u", args.size,
                 largest);
        refuse(reason);
    }
    return args;
}

void progressLine(const OligoHash& table)
{
    writeProgress(table.reads, table.mers, table.slicemers, table.distinct);
}

// Tables from this many slots on are filled in batches; smaller ones stay in cache anyway.
constexpr uint32_t kBatchSlots = 1u << 22;

// The batch settings; a build for tests may take them from the environment, as
// "least-slots words region-shift", to reach every boundary case with small inputs.
OligoBatch::Tuning batchTuning(uint32_t& leastSlots)
{
    OligoBatch::Tuning tuning = {0, 0};
    leastSlots = kBatchSlots;
#ifdef OLIGOTALLY_TUNING
    if (const char* text = getenv("OLIGOTALLY_BATCH"))
    {
        unsigned least = 0;
        unsigned words = 0;
        unsigned shift = 0;
        if (sscanf(text, "%u %u %u", &least, &words, &shift) == 3)
        {
            leastSlots = least;
            tuning.words = words;
            tuning.regionShift = shift;
        }
    }
#endif
    return tuning;
}

// Reads standard input to its end (readInput) and hands every canonical word to the table. Words of
// the slice are gathered in short lists, then located (start slot computed and prefetched) and
// placed a fixed number of words later, strictly in the order met, so the table ends exactly as
// word-by-word counting leaves it; every word is placed before a progress line and before the end.
// With a batch, the words go to it instead and the progress lines are written when their batch is
// placed. Returns false on a read error, errno telling which.
bool readWords(OligoHash& table, OligoBatch* batch)
{
    constexpr uint32_t kDepth = 32;
    static const ClassTable classes;
    OligoPending ring[kDepth];
    uint32_t next = 0;
    uint32_t fill = 0;
    // Counted here and handed to the table with every drain: kept in registers (mers is passed
    // to drain, not captured), since the table's stores to keys could otherwise alias its
    // 64-bit mers.
    uint64_t mers = 0;
    uint32_t slicemers = 0;
    // Words are first gathered into a short list, every word stored and only those of the slice
    // kept, so that the slice test takes no branch; the list is handed on in order.
    constexpr uint32_t kGather = 2048;
    uint64_t gathered[kGather];
    uint32_t held = 0;
    auto handOn = [&](uint32_t count) {
        slicemers += count;
        if (batch != nullptr)
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                batch->push(gathered[i]);
            }
        }
        else
        {
            for (uint32_t i = 0; i < count; ++i)
            {
                OligoPending& slot = ring[next];
                if (fill == kDepth)
                {
                    table.place(slot);
                }
                else
                {
                    ++fill;
                }
                table.locate(gathered[i], slot);
                next = (next + 1) & (kDepth - 1);
            }
        }
    };
    // Hands on the gathered words, counts the words met, then places every word still in the
    // ring.
    auto drain = [&](uint32_t count, uint64_t met) {
        handOn(count);
        table.mers += met;
        table.slicemers += slicemers;
        slicemers = 0;
        for (uint32_t i = (next - fill) & (kDepth - 1); fill != 0; i = (i + 1) & (kDepth - 1))
        {
            table.place(ring[i]);
            --fill;
        }
    };

    const OligoSlice inSlice = table.sliceTest();
    const uint64_t mask = table.shift == 0 ? ~uint64_t{0} : (uint64_t{1} << (64 - table.shift)) - 1;
    // What a base adds to the reverse complement: its complement at the top of the word.
    const unsigned top = 2u * table.k - 2;
    const uint64_t complements[4] = {uint64_t{3} << top, uint64_t{2} << top, uint64_t{1} << top, 0};
    const uint32_t k = table.k;
    bool inSequence = true;
    uint64_t forward = 0;
    uint64_t reverse = 0;
    // Bases still missing before the next word; it stays at 1 where the original's base count
    // went on growing (and could overflow).
    uint32_t missing = k;
    for (;;)
    {
        ssize_t got = readInput();
        if (got < 0)
        {
            if (errno == EINTR)
            {
                continue;
            }
            return false;
        }
        if (got == 0)
        {
            break;
        }
        const unsigned char* p = gBlock;
        const unsigned char* end = gBlock + got;
        while (p != end)
        {
            if (!inSequence)
            {
                const void* newline = memchr(p, '\n', static_cast<size_t>(end - p));
                if (newline == nullptr)
                {
                    break;
                }
                p = static_cast<const unsigned char*>(newline) + 1;
                inSequence = true;
                missing = k;
                continue;
            }
            uint8_t code = classes.of[*p++];
            if (code < 4)
            {
                forward = ((forward << 2) | code) & mask;
                reverse = (reverse >> 2) | complements[code];
                if (missing > 1)
                {
                    --missing;
                    continue;
                }
                uint64_t word = forward < reverse ? forward : reverse;
                ++mers;
                gathered[held] = word;
                held += inSlice.holds(word);
                if (held == kGather)
                {
                    handOn(held);
                    held = 0;
                }
            }
            else if (code == kHeader)
            {
                inSequence = false;
                ++table.reads;
                if ((table.reads & 0xFFFF) == 0)
                {
                    drain(held, mers);
                    held = 0;
                    mers = 0;
                    if (batch != nullptr)
                    {
                        batch->mark(table.reads, table.mers, table.slicemers);
                    }
                    else
                    {
                        progressLine(table);
                    }
                }
            }
            else if (code == kReset)
            {
                forward = 0;
                reverse = 0;
                missing = k;
            }
        }
    }
    drain(held, mers);
    if (batch != nullptr)
    {
        batch->flush();
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Arguments args = scanArguments(argc, argv);
    begin = static_cast<int32_t>(clock());
    readHead();
    refuseForeignInput();
    printf("Arguments processed: Oligo len: %d, Hash size: %" PRId32
           ", Hash slices: %d, Hash slice: %d\tMin count reported: %d\n",
           args.k, args.size, args.slices, args.slice, args.mincount);
    fflush(stdout);

    // About 256 KiB with its histogram: static rather than on the stack.
    static OligoHash table;
    if (!table.init(static_cast<uint16_t>(args.k), static_cast<uint32_t>(args.size),
                    static_cast<uint16_t>(args.slices), static_cast<uint16_t>(args.slice),
                    static_cast<uint16_t>(args.mincount)))
    {
        fprintf(stderr, "velmor-oligotally: cannot allocate a table of %" PRId32 " slots\n",
                args.size);
        return 1;
    }
    uint32_t leastSlots = 0;
    OligoBatch::Tuning tuning = batchTuning(leastSlots);
    // Static for the same reason as the table; without its memory the words go one by one.
    static OligoBatch batch;
    bool batched = table.size >= leastSlots && batch.init(table, tuning);
    if (!readWords(table, batched ? &batch : nullptr))
    {
        fprintf(stderr, "\nvelmor-oligotally: cannot read standard input: %s\n", strerror(errno));
        return 1;
    }
    ++table.reads;
    fputs("\n", stderr);
    if (!table.dump())
    {
        fprintf(stderr, "velmor-oligotally: cannot write standard output: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}
