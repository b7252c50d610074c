// A growable array of plain records in memory mapped from the system, for the large indexes.
#pragma once

#include <string.h>
#include <sys/mman.h>

#include <cstddef>
#include <exception>
#include <type_traits>
#include <utility>

// Like a vector of trivially copyable records, but growing moves its pages instead of copying
// the records, and large arrays ask for huge pages: filling an index of hundreds of megabytes
// then costs little more than touching its memory once. New memory reads as zero bytes.
template <class T> class PagedArray
{
    static_assert(std::is_trivially_copyable_v<T>);

  public:
    PagedArray() = default;
    PagedArray(const PagedArray& other) { *this = other; }
    PagedArray(PagedArray&& other) noexcept { swap(other); }
    PagedArray& operator=(const PagedArray& other)
    {
        if (this != &other)
        {
            clear();
            reserve(other.mSize);
            if (other.mSize > 0)
            {
                memcpy(static_cast<void*>(mData), other.mData, other.mSize * sizeof(T));
            }
            mSize = other.mSize;
        }
        return *this;
    }
    PagedArray& operator=(PagedArray&& other) noexcept
    {
        PagedArray old(std::move(other));
        swap(old);
        return *this;
    }
    ~PagedArray() { Release(); }

    void swap(PagedArray& other) noexcept
    {
        std::swap(mData, other.mData);
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
        std::swap(mBytes, other.mBytes);
    }

    size_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    T* data() { return mData; }
    const T* data() const { return mData; }
    T& operator[](size_t i) { return mData[i]; }
    const T& operator[](size_t i) const { return mData[i]; }
    T& back() { return mData[mSize - 1]; }

    void push_back(const T& value)
    {
        if (mSize == mCapacity)
        {
            reserve(mSize + 1);
        }
        mData[mSize++] = value;
    }
    void append(const T* first, size_t n)
    {
        reserve(mSize + n);
        if (n > 0)
        {
            memcpy(static_cast<void*>(mData + mSize), first, n * sizeof(T));
        }
        mSize += n;
    }
    // Grows the size to n records (the new ones zero, as new memory is).
    void resize_zeroed(size_t n)
    {
        reserve(n);
        if (n > mSize)
        {
            memset(static_cast<void*>(mData + mSize), 0, (n - mSize) * sizeof(T));
        }
        mSize = n;
    }
    void clear() { Release(); }

    // Room for at least n records, growing by half or more so that appends stay cheap.
    void reserve(size_t n)
    {
        if (n <= mCapacity)
        {
            return;
        }
        size_t want = mCapacity + mCapacity / 2;
        if (want < n)
        {
            want = n;
        }
        size_t bytes = RoundUp(want * sizeof(T));
        void* p;
        if (mData == nullptr)
        {
            p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        }
        else
        {
            p = mremap(mData, mBytes, bytes, MREMAP_MAYMOVE);
        }
        if (p == MAP_FAILED)
        {
            // Out of memory: the same end as a failed allocation anywhere else.
            std::terminate();
        }
        if (bytes >= kHugePage)
        {
            madvise(p, bytes, MADV_HUGEPAGE);
        }
        mData = static_cast<T*>(p);
        mBytes = bytes;
        mCapacity = bytes / sizeof(T);
    }

  private:
    static constexpr size_t kPage = 4096;
    static constexpr size_t kHugePage = size_t{2} << 20;

    static size_t RoundUp(size_t bytes)
    {
        const size_t unit = bytes >= kHugePage ? kHugePage : kPage;
        return (bytes + unit - 1) / unit * unit;
    }
    void Release()
    {
        if (mData)
        {
            munmap(mData, mBytes);
        }
        mData = nullptr;
        mSize = 0;
        mCapacity = 0;
        mBytes = 0;
    }

    T* mData = nullptr;
    size_t mSize = 0;
    size_t mCapacity = 0;
    size_t mBytes = 0;
};
