// An allocator for the tool's big arrays (index table, name map): large blocks are mapped with
// transparent huge pages, so that random access over hundreds of megabytes does not miss the TLB
// on every touch.
#pragma once

#include <sys/mman.h>

#include <cstddef>
#include <memory>
#include <new>

template <class T> class HugePageAllocator
{
  public:
    using value_type = T;

    HugePageAllocator() = default;
    template <class U> HugePageAllocator(const HugePageAllocator<U>&) noexcept {}

    T* allocate(size_t n)
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kLarge)
        {
            return std::allocator<T>().allocate(n);
        }
        void* p = mmap(nullptr, Rounded(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                       -1, 0);
        if (p == MAP_FAILED)
        {
            throw std::bad_alloc();
        }
        madvise(p, Rounded(bytes), MADV_HUGEPAGE);
        return static_cast<T*>(p);
    }

    void deallocate(T* p, size_t n) noexcept
    {
        const size_t bytes = n * sizeof(T);
        if (bytes < kLarge)
        {
            std::allocator<T>().deallocate(p, n);
        }
        else
        {
            munmap(p, Rounded(bytes));
        }
    }

    template <class U> bool operator==(const HugePageAllocator<U>&) const noexcept { return true; }

  private:
    static constexpr size_t kHugePage = size_t{2} << 20;
    static constexpr size_t kLarge = size_t{4} << 20;
    static size_t Rounded(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }
};
