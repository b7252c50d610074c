// Floors for the k-mer benchmark.
//   oligotally_floor read < input        reads standard input in 1 MiB blocks, nothing else
//   oligotally_floor words K < input     reads it and makes every canonical word of K bases, as the
//                                        counter does, with no table
//   oligotally_floor update SLOTS WORDS  WORDS independent random updates of one 8-byte key
//                                        and one 2-byte count into two arrays of SLOTS slots,
//                                        mapped as the counter maps its table
//   oligotally_floor prime N             the smallest prime at least N
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void* mapTable(uint64_t bytes)
{
    const uint64_t huge = 2u << 20;
    uint64_t rounded = (bytes + huge - 1) & ~(huge - 1);
    void* raw =
        mmap(nullptr, rounded + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
    {
        perror("mmap");
        exit(1);
    }
    uintptr_t aligned = (reinterpret_cast<uintptr_t>(raw) + huge - 1) & ~(huge - 1);
    madvise(reinterpret_cast<void*>(aligned), rounded, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
}

bool isPrime(uint64_t n)
{
    if (n < 2)
    {
        return false;
    }
    for (uint64_t d = 2; d * d <= n; ++d)
    {
        if (n % d == 0)
        {
            return false;
        }
    }
    return true;
}

// The counter's reader without its table: classes per byte, headers skipped to their newline,
// both strands extended per base; the words are summed so that none is optimised away.
int words(unsigned k)
{
    if (k < 1 || k > 32)
    {
        fputs("oligotally_floor words: K is 1 to 32\n", stderr);
        return 1;
    }
    enum : uint8_t
    {
        kSkip = 4,
        kHeader = 5,
        kReset = 6
    };
    uint8_t classes[256];
    memset(classes, kReset, sizeof classes);
    classes[static_cast<unsigned char>('\t')] = kSkip;
    classes[static_cast<unsigned char>('\n')] = kSkip;
    classes[static_cast<unsigned char>(' ')] = kSkip;
    classes[static_cast<unsigned char>('*')] = kSkip;
    classes[static_cast<unsigned char>('>')] = kHeader;
    const char* letters = "ACGTacgt";
    for (int i = 0; i < 8; ++i)
    {
        classes[static_cast<unsigned char>(letters[i])] = static_cast<uint8_t>(i & 3);
    }
    const uint64_t mask = k == 32 ? ~uint64_t{0} : (uint64_t{1} << (2 * k)) - 1;
    const unsigned top = 2 * k - 2;
    static unsigned char block[4 << 20];
    bool inSequence = true;
    uint64_t forward = 0;
    uint64_t reverse = 0;
    uint32_t missing = k;
    uint64_t count = 0;
    uint64_t sum = 0;
    ssize_t got;
    while ((got = read(0, block, sizeof block)) > 0)
    {
        const unsigned char* p = block;
        const unsigned char* end = block + got;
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
            uint8_t code = classes[*p++];
            if (code < 4)
            {
                forward = ((forward << 2) | code) & mask;
                reverse = (reverse >> 2) | (uint64_t{3u - code} << top);
                if (missing > 1)
                {
                    --missing;
                    continue;
                }
                sum += forward < reverse ? forward : reverse;
                ++count;
            }
            else if (code == kHeader)
            {
                inSequence = false;
            }
            else if (code == kReset)
            {
                forward = 0;
                reverse = 0;
                missing = k;
            }
        }
    }
    printf("%llu words, sum %llu\n", static_cast<unsigned long long>(count),
           static_cast<unsigned long long>(sum));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 2 && strcmp(argv[1], "read") == 0)
    {
        static char block[1 << 20];
        uint64_t total = 0;
        ssize_t got;
        while ((got = read(0, block, sizeof block)) > 0)
        {
            total += static_cast<uint64_t>(got);
        }
        printf("%llu bytes\n", static_cast<unsigned long long>(total));
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "words") == 0)
    {
        return words(static_cast<unsigned>(atoi(argv[2])));
    }
    if (argc == 4 && strcmp(argv[1], "update") == 0)
    {
        uint64_t slots = strtoull(argv[2], nullptr, 10);
        uint64_t words = strtoull(argv[3], nullptr, 10);
        uint64_t* keys = static_cast<uint64_t*>(mapTable(slots * 8));
        uint16_t* counts = static_cast<uint16_t*>(mapTable(slots * 2));
        uint64_t state = 12345;
        for (uint64_t i = 0; i < words; ++i)
        {
            state = state * 6364136223846793005ull + 1442695040888963407ull;
            uint64_t slot = ((state >> 32) * slots) >> 32;
            keys[slot] = state;
            ++counts[slot];
        }
        uint64_t sum = 0;
        for (uint64_t i = 0; i < slots; i += 4096)
        {
            sum += counts[i];
        }
        printf("%llu\n", static_cast<unsigned long long>(sum));
        return 0;
    }
    if (argc == 3 && strcmp(argv[1], "prime") == 0)
    {
        uint64_t n = strtoull(argv[2], nullptr, 10);
        while (!isPrime(n))
        {
            ++n;
        }
        printf("%llu\n", static_cast<unsigned long long>(n));
        return 0;
    }
    fputs("usage: oligotally_floor read | words K | update SLOTS WORDS | prime N\n", stderr);
    return 1;
}
