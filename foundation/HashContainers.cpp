// The bucket-count list of the hash containers.
#include "foundation/HashContainers.h"

#include <sys/mman.h>

namespace {

// Every bucket count a table can have, in increasing order.
const uint32_t gBucketCounts[] = {
    53u,        97u,        193u,       389u,       769u,        1543u,       3079u,
    6151u,      12289u,     24593u,     49157u,     98317u,      196613u,     393241u,
    786433u,    1572869u,   3145739u,   6291469u,   12582917u,   25165843u,   50331653u,
    100663319u, 201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

} // namespace

namespace hashdetail {

uint32_t BucketCountFor(size_t n) noexcept
{
    for (uint32_t count : gBucketCounts)
    {
        if (count >= n)
        {
            return count;
        }
    }
    return gBucketCounts[sizeof(gBucketCounts) / sizeof(gBucketCounts[0]) - 1];
}

void AdviseHugePages(void* block, size_t bytes) noexcept
{
    // Below a few huge pages the advice buys nothing: small blocks share pages with others.
    constexpr size_t kWorthIt = size_t{4} << 20;
    constexpr uintptr_t kPage = 4096;
    if (bytes < kWorthIt)
    {
        return;
    }
    const uintptr_t first = (reinterpret_cast<uintptr_t>(block) + kPage - 1) & ~(kPage - 1);
    const uintptr_t last = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kPage - 1);
    madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

} // namespace hashdetail
