// Fuzz target: velmor-oligotally's input loop, taken whole from the program's own source so that
// the program stays exactly as it is. The input is its standard input; the first byte chooses
// the word length (one of 16 from 1 to 32), the second the slices. Each input is counted word by
// word and in batches, and both tables must hold what a plain reading of the byte rules counts in a
// map, slot for slot the same.
#include "fuzz/FuzzSupport.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include <map>
#include <memory>
#include <string>

int oligotally_main(int argc, char** argv);
#define main oligotally_main
#include "tools/oligotally/main.cpp"
#undef main

namespace {

// Above every probe step in use, and above the words of the longest input taken: never full.
constexpr uint32_t kSlots = 4099;
constexpr size_t kLongestInput = 4000;

struct Slices
{
    uint16_t slices;
    uint16_t slice;
};
// No slicing, a slice of 3 and one of 13, and a slice at or above the slices (counts nothing).
constexpr Slices kSlices[] = {{0, 0}, {3, 2}, {13, 5}, {2, 2}};
constexpr int kSliceChoices = sizeof kSlices / sizeof kSlices[0];
// Each table and its batch take a few huge pages: the word lengths are a choice of 16, the edges
// of the 2-bit words and of their 32-bit halves among them.
constexpr int kLengths[] = {1, 2, 3, 4, 5, 7, 8, 11, 13, 15, 16, 17, 21, 25, 31, 32};
constexpr int kLengthChoices = sizeof kLengths / sizeof kLengths[0];

struct Counter
{
    OligoHash table;
    OligoBatch batch;
};

// The tables stay mapped for the life of the process; one per choice, made when first needed.
Counter* CounterFor(int length, int choice)
{
    static std::unique_ptr<Counter> counters[kLengthChoices][kSliceChoices];
    std::unique_ptr<Counter>& counter = counters[length][choice];
    const int k = kLengths[length];
    if (!counter)
    {
        counter = std::make_unique<Counter>();
        const Slices& s = kSlices[choice];
        if (!counter->table.init(static_cast<uint16_t>(k), kSlots, s.slices, s.slice, 0) ||
            !counter->batch.init(counter->table, OligoBatch::Tuning{37, 6}))
        {
            fuzz::Fail("cannot set up a count table");
        }
    }
    return counter.get();
}

void Clear(OligoHash& table)
{
    memset(table.counts, 0, uint64_t{table.size} * sizeof(uint16_t));
    table.mers = 0;
    table.distinct = 0;
    table.reads = 0;
    table.slicemers = 0;
}

struct Reference
{
    std::map<uint64_t, uint32_t> counts;
    uint64_t mers = 0;
    uint32_t slicemers = 0;
    uint32_t reads = 0;
};

// The byte rules as they read: headers skipped to their newline, spaces, tabs, carriage returns,
// newlines and pads skipped, bases extend both words, anything else resets them.
Reference Count(const std::string& text, int k, const Slices& s)
{
    Reference ref;
    const uint64_t mask = k == 32 ? ~uint64_t{0} : (uint64_t{1} << (2 * k)) - 1;
    bool inSequence = true;
    uint64_t forward = 0;
    uint64_t reverse = 0;
    int bases = 0;
    for (const char c : text)
    {
        if (!inSequence)
        {
            if (c == '\n')
            {
                inSequence = true;
                bases = 0;
            }
            continue;
        }
        const char* const codes = "ACGTacgt";
        const char* found = c == '\0' ? nullptr : strchr(codes, c);
        if (c == '\t' || c == '\n' || c == '\r' || c == ' ' || c == '*')
        {
            continue;
        }
        if (c == '>')
        {
            inSequence = false;
            ++ref.reads;
            continue;
        }
        if (found == nullptr)
        {
            forward = 0;
            reverse = 0;
            bases = 0;
            continue;
        }
        const uint64_t code = static_cast<uint64_t>(found - codes) % 4;
        forward = ((forward << 2) | code) & mask;
        reverse = (reverse >> 2) | ((3 - code) << (2 * k - 2));
        if (++bases < k)
        {
            continue;
        }
        const uint64_t word = forward < reverse ? forward : reverse;
        ++ref.mers;
        if (s.slices == 0 || word % s.slices == s.slice)
        {
            ++ref.slicemers;
            ++ref.counts[word];
        }
    }
    return ref;
}

bool Holds(const OligoHash& table, const Reference& ref)
{
    if (table.mers != ref.mers || table.slicemers != ref.slicemers || table.reads != ref.reads ||
        table.distinct != ref.counts.size())
    {
        return false;
    }
    uint32_t used = 0;
    for (uint32_t e = 0; e < table.size; ++e)
    {
        if (table.counts[e] == 0)
        {
            continue;
        }
        ++used;
        const auto found = ref.counts.find(table.keys[e]);
        if (found == ref.counts.end() || found->second != table.counts[e])
        {
            return false;
        }
    }
    return used == ref.counts.size();
}

// Standard input for the loop: a file in memory, read from its start.
void SetInput(const std::string& text)
{
    static const fuzz::MemoryFile input;
    input.Set(text);
    const int fd = open(input.Name().c_str(), O_RDONLY);
    if (fd < 0 || dup2(fd, 0) < 0 || close(fd) != 0)
    {
        fuzz::Fail("cannot make the input standard input");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2 || size - 2 > kLongestInput)
    {
        return -1;
    }
    const int length = data[0] % kLengthChoices;
    const int choice = data[1] % kSliceChoices;
    const std::string text = fuzz::Text(data + 2, size - 2);
    const Reference ref = Count(text, kLengths[length], kSlices[choice]);
    Counter* counter = CounterFor(length, choice);
    OligoHash& table = counter->table;

    Clear(table);
    SetInput(text);
    if (!readWords(table, nullptr) || !Holds(table, ref))
    {
        fuzz::Fail("word by word, the table does not hold the words of the input");
    }
    const std::string keys(reinterpret_cast<const char*>(table.keys), kSlots * sizeof(uint64_t));
    const std::string counts(reinterpret_cast<const char*>(table.counts),
                             kSlots * sizeof(uint16_t));

    Clear(table);
    SetInput(text);
    if (!readWords(table, &counter->batch) || !Holds(table, ref) ||
        memcmp(table.counts, counts.data(), counts.size()) != 0)
    {
        fuzz::Fail("in batches, the table differs from word-by-word counting");
    }
    for (uint32_t e = 0; e < kSlots; ++e)
    {
        if (table.counts[e] != 0 &&
            memcmp(&table.keys[e], keys.data() + e * sizeof(uint64_t), sizeof(uint64_t)) != 0)
        {
            fuzz::Fail("in batches, a word sits in another slot");
        }
    }
    return 0;
}
