// Chained hash containers with a fixed, reproducible order, and the named sets and maps on them.
#pragma once

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace hashdetail {
struct IndexStringHash;
}

// String hash: h = 5 * h + c over every character (embedded NULs too), c taken as a signed byte,
// arithmetic wrapping at 32 bits. Takes std::string, string views and literals alike, so the
// string tables can be searched with a view into a line buffer without building a std::string.

struct BasicStringHashF
{
    using lookup_type = std::string_view;
    // Large tables keep a lookup index on this stronger hash; the order does not depend on it.
    using index_hash = hashdetail::IndexStringHash;

    uint32_t operator()(std::string_view s) const noexcept
    {
        const char* p = s.data();
        const size_t n = s.size();
        uint32_t h = 0;
        size_t i = 0;
        // Four characters per step: h*625 + c0*125 + c1*25 + c2*5 + c3 is exactly four single
        // steps in 32-bit arithmetic, with a shorter dependency chain.
        for (; i + 4 <= n; i += 4)
        {
            h = h * 625u + Byte(p[i]) * 125u + Byte(p[i + 1]) * 25u + Byte(p[i + 2]) * 5u +
                Byte(p[i + 3]);
        }
        for (; i < n; ++i)
        {
            h = h * 5u + Byte(p[i]);
        }
        return h;
    }

  private:
    // A character as a signed byte (-128 to 127), widened to 32 bits unsigned.
    static uint32_t Byte(char c) noexcept
    {
        return static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
};

// String equality: same length and same bytes. Used by every string-keyed table.
struct eqStr
{
    bool operator()(std::string_view a, std::string_view b) const noexcept { return a == b; }
};

// Integer hash: the key's own 32 bits read as unsigned (-1 hashes to 4294967295).
struct IntHashF
{
    uint32_t operator()(int32_t key) const noexcept { return static_cast<uint32_t>(key); }
};

// Tells a table that its hash costs less than storing it: such tables keep no hash in their
// entries and recompute it on growth and iteration. Specialise for other cheap hashes.
template <class Hash> struct HashIsCheap : std::false_type
{};
template <> struct HashIsCheap<IntHashF> : std::true_type
{};

namespace hashdetail {

// The smallest bucket count of the fixed prime list that is at least n; the largest prime of
// the list when none is.
uint32_t BucketCountFor(size_t n) noexcept;

// Asks the kernel to back the whole pages of a large fresh block with transparent huge pages,
// so that its first touches fault 2 MB at a time instead of 4 KB (a fault costs about as much as
// clearing the page it brings). Advice only: nothing else about the block changes.
void AdviseHugePages(void* block, size_t bytes) noexcept;

// hash mod divisor without a division: magic is ceil(2^64 / divisor), and the high half of
// (magic * hash mod 2^64) * divisor is the exact remainder for every 32-bit hash and divisor.
inline uint64_t RemainderMagic(uint32_t divisor) noexcept
{
    return UINT64_C(0xFFFFFFFFFFFFFFFF) / divisor + 1;
}
inline uint32_t Remainder(uint32_t hash, uint64_t magic, uint32_t divisor) noexcept
{
    __extension__ typedef unsigned __int128 Wide;
    const uint64_t low = magic * hash;
    return static_cast<uint32_t>((static_cast<Wide>(low) * divisor) >> 64);
}

struct NoHashField
{};
struct NoIndexState
{};

// An entry of a chain: the value and, where wanted, its 32-bit hash, placed in the value's
// tail padding where there is some (a string-to-int entry takes 48 bytes).
template <class Value, bool StoreHash> struct Node
{
    template <class... Args>
    explicit Node(uint32_t h, Args&&... args) : value(std::forward<Args>(args)...)
    {
        if constexpr (StoreHash)
        {
            hash = h;
        }
    }

    Node* next = nullptr;
    [[no_unique_address]] Value value;
    [[no_unique_address]] std::conditional_t<StoreHash, uint32_t, NoHashField> hash;
};

// A strong 64-bit hash of a string, for the lookup index of the string tables: their own hash
// gives many similar names (read names that differ in a few digits) the same value.
struct IndexStringHash
{
    uint64_t operator()(std::string_view s) const noexcept
    {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(s.data());
        size_t n = s.size();
        uint64_t h = 0x9E3779B97F4A7C15ull ^ n;
        for (; n >= 8; n -= 8, p += 8)
        {
            uint64_t w;
            memcpy(&w, p, 8);
            h = Fold(w ^ 0xA0761D6478BD642Full, h ^ 0xE7037ED1A0B428DBull);
        }
        if (n > 0)
        {
            uint64_t w = 0;
            memcpy(&w, p, n);
            h = Fold(w ^ 0x8EBC6AF09C88C6E3ull, h ^ 0x589965CC75374CC3ull);
        }
        return Fold(h, 0x1D8E4E27C47D124Full);
    }

  private:
    static uint64_t Fold(uint64_t a, uint64_t b) noexcept
    {
        __extension__ typedef unsigned __int128 Wide;
        const Wide product = static_cast<Wide>(a) * b;
        return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
    }
};

template <class Hash> struct IndexHashOf
{
    using type = void;
};
template <class Hash>
requires requires
{
    typename Hash::index_hash;
}
struct IndexHashOf<Hash>
{
    using type = typename Hash::index_hash;
};

struct KeyOfSelf
{
    template <class V> const V& operator()(const V& v) const noexcept { return v; }
};

struct KeyOfFirst
{
    template <class P> const typename P::first_type& operator()(const P& p) const noexcept
    {
        return p.first;
    }
};

// Sets have no mapped values; this stands in so that the map-only members stay well-formed.
struct NoMapped
{};
template <class Value> struct MappedOf
{
    using type = NoMapped;
};
template <class K, class T> struct MappedOf<std::pair<const K, T>>
{
    using type = T;
};

template <class Hash, class Key> struct LookupOf
{
    using type = const Key&;
};
template <class Hash, class Key>
requires requires
{
    typename Hash::lookup_type;
}
struct LookupOf<Hash, Key>
{
    using type = typename Hash::lookup_type;
};

} // namespace hashdetail

// A chained hash table whose order is fully determined by its history:
// - the bucket of a key is hash(key) mod B, B taken from a fixed list of primes (193 at first);
// - before every insertion, and before every index-operator access even of a present key, the
//   table grows when N + 1 > B, to the smallest listed prime >= N + 1, moving the entries old
//   bucket by old bucket, each from the front of its old chain to the front of its new chain;
// - a new key goes to the front of its chain; in a multimap an entry whose key is present goes
//   right after the first entry with that key;
// - iteration runs bucket 0 to B - 1, each chain front to back;
// - lookups, erase and clear never grow; B never shrinks (clear keeps it);
// - copies keep B and every chain's order.
// Entries live in a pool owned by the table and never move: references and pointers to keys and
// values stay valid until their entry is erased, also across growth. An iterator stays usable
// across growth (it then walks the new order) but not across swap or move of its table.
// Tables with string keys keep, from 1543 buckets on, a lookup index on a second, strong hash:
// read names that differ in a few digits often share the table's own hash, so their chains grow
// long; the index finds a key (a multimap's first entry of the key) without walking them. It
// never affects any order.
template <class Value, class Key, class KeyOf, class Hash, class Eq, bool Multi> class HashTable
{
    static constexpr bool kStoreHash = !HashIsCheap<Hash>::value;
    static constexpr bool kIsSet = std::is_same_v<Value, Key>;
    static constexpr bool kIsMap = !kIsSet && !Multi;
    using IndexHash = typename hashdetail::IndexHashOf<Hash>::type;
    static constexpr bool kIndexed = !std::is_void_v<IndexHash>;
    using Node = hashdetail::Node<Value, kStoreHash>;

  public:
    using key_type = Key;
    using value_type = Value;
    using mapped_type = typename hashdetail::MappedOf<Value>::type;
    using hasher = Hash;
    using key_equal = Eq;
    using size_type = size_t;
    using difference_type = ptrdiff_t;
    using reference = Value&;
    using const_reference = const Value&;
    // What lookups take: a std::string_view for the string tables, the key itself otherwise.
    using lookup_type = typename hashdetail::LookupOf<Hash, Key>::type;

    template <bool Const> class Iter
    {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = Value;
        using difference_type = ptrdiff_t;
        using reference = std::conditional_t<Const, const Value&, Value&>;
        using pointer = std::conditional_t<Const, const Value*, Value*>;

        Iter() = default;
        template <bool OtherConst>
        requires(Const && !OtherConst) Iter(const Iter<OtherConst>& other)
            : mNode(other.mNode), mTable(other.mTable)
        {}

        reference operator*() const { return mNode->value; }
        pointer operator->() const { return &mNode->value; }
        Iter& operator++()
        {
            mNode = mTable->NextNode(mNode);
            return *this;
        }
        Iter operator++(int)
        {
            Iter old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const Iter& a, const Iter& b) { return a.mNode == b.mNode; }

      private:
        friend class HashTable;
        friend class Iter<!Const>;
        Iter(Node* node, const HashTable* table) : mNode(node), mTable(table) {}

        Node* mNode = nullptr;
        const HashTable* mTable = nullptr;
    };

    // Set entries are keys and cannot be changed in place.
    using iterator = Iter<kIsSet>;
    using const_iterator = Iter<true>;

    // A table of B = 193 buckets: the first listed prime of at least the 100 buckets asked for.
    HashTable() noexcept : mBucketCount(193), mMagic(hashdetail::RemainderMagic(193)) {}
    // A table whose bucket count is the first listed prime that is at least n.
    explicit HashTable(size_type n) noexcept
        : mBucketCount(hashdetail::BucketCountFor(n)),
          mMagic(hashdetail::RemainderMagic(mBucketCount))
    {}
    HashTable(const HashTable& other)
        : mBucketCount(other.mBucketCount), mMagic(other.mMagic), mHash(other.mHash), mEq(other.mEq)
    {
        CopyChains(other);
    }
    HashTable(HashTable&& other) noexcept : HashTable() { swap(other); }
    // The copy takes the source's bucket count, also when it is smaller than the current one.
    HashTable& operator=(const HashTable& other)
    {
        if (this != &other)
        {
            clear();
            if (mBuckets && mBucketCount != other.mBucketCount)
            {
                free(mBuckets);
                mBuckets = nullptr;
                if constexpr (kIndexed)
                {
                    free(mIdx.slots);
                    mIdx.slots = nullptr;
                }
            }
            mBucketCount = other.mBucketCount;
            mMagic = other.mMagic;
            mHash = other.mHash;
            mEq = other.mEq;
            CopyChains(other);
        }
        return *this;
    }
    HashTable& operator=(HashTable&& other) noexcept
    {
        if (this != &other)
        {
            HashTable old(std::move(other));
            swap(old);
        }
        return *this;
    }
    ~HashTable()
    {
        DestroyEntries();
        ReleasePool();
        free(mBuckets);
        if constexpr (kIndexed)
        {
            free(mIdx.slots);
        }
    }

    void swap(HashTable& other) noexcept
    {
        std::swap(mBuckets, other.mBuckets);
        std::swap(mBucketCount, other.mBucketCount);
        std::swap(mMagic, other.mMagic);
        std::swap(mSize, other.mSize);
        std::swap(mHash, other.mHash);
        std::swap(mEq, other.mEq);
        std::swap(mChunks, other.mChunks);
        std::swap(mPoolPos, other.mPoolPos);
        std::swap(mPoolEnd, other.mPoolEnd);
        std::swap(mFreeSlots, other.mFreeSlots);
        std::swap(mNextChunkNodes, other.mNextChunkNodes);
        std::swap(mIdx, other.mIdx);
    }
    friend void swap(HashTable& a, HashTable& b) noexcept { a.swap(b); }

    iterator begin() noexcept { return iterator(FirstFrom(0), this); }
    const_iterator begin() const noexcept { return const_iterator(FirstFrom(0), this); }
    const_iterator cbegin() const noexcept { return begin(); }
    iterator end() noexcept { return iterator(nullptr, this); }
    const_iterator end() const noexcept { return const_iterator(nullptr, this); }
    const_iterator cend() const noexcept { return end(); }

    size_type size() const noexcept { return mSize; }
    bool empty() const noexcept { return mSize == 0; }
    size_type bucket_count() const noexcept { return mBucketCount; }
    hasher hash_function() const { return mHash; }
    key_equal key_eq() const { return mEq; }

    // Request for room: grows as before an insertion into a table holding n - 1 entries, so
    // nothing happens unless n > bucket_count().
    void resize(size_type n)
    {
        if (n > mBucketCount)
        {
            Rehash(hashdetail::BucketCountFor(n));
        }
    }

    // Removes every entry; the bucket count stays.
    void clear() noexcept
    {
        DestroyEntries();
        if (mSize != 0)
        {
            memset(static_cast<void*>(mBuckets), 0, mBucketCount * sizeof(Node*));
            if constexpr (kIndexed)
            {
                if (mIdx.slots)
                {
                    memset(static_cast<void*>(mIdx.slots), 0, mIdx.cap * sizeof(uint64_t));
                }
            }
            mSize = 0;
        }
        ReleasePool();
    }

    // The first entry with the key in chain order, or end(). Never grows.
    iterator find(lookup_type key) { return iterator(FindNode(key), this); }
    const_iterator find(lookup_type key) const { return const_iterator(FindNode(key), this); }
    bool contains(lookup_type key) const { return FindNode(key) != nullptr; }
    // The number of entries with the key (0 or 1 outside multimaps).
    size_type count(lookup_type key) const
    {
        if constexpr (Multi)
        {
            const uint32_t h = HashOf(key);
            size_type c = 0;
            for (Node* n = FindNode(key); n && Matches(n, key, h); n = n->next)
            {
                ++c;
            }
            return c;
        }
        else
        {
            return FindNode(key) ? 1 : 0;
        }
    }
    // The run of adjacent entries with the key, in chain order.
    std::pair<iterator, iterator> equal_range(lookup_type key)
    {
        auto [first, last] = Range(key);
        return {iterator(first, this), iterator(last, this)};
    }
    std::pair<const_iterator, const_iterator> equal_range(lookup_type key) const
    {
        auto [first, last] = Range(key);
        return {const_iterator(first, this), const_iterator(last, this)};
    }

    // Sets: adds a missing key at the front of its chain. The result tells whether it was added.
    std::pair<iterator, bool> insert(lookup_type key) requires kIsSet
    {
        return InsertUnique(key, [&](uint32_t h) { return NewNode(h, key); });
    }
    template <class K>
    requires(kIsSet&& std::is_same_v<K, Key>) std::pair<iterator, bool> insert(K&& key)
    {
        return InsertUnique(key, [&](uint32_t h) { return NewNode(h, std::move(key)); });
    }

    // Maps: the value of the key, added with a value-initialised value (0, "") when missing.
    mapped_type& operator[](lookup_type key) requires kIsMap
    {
        return InsertUnique(key,
                            [&](uint32_t h) {
                                return NewNode(h, std::piecewise_construct,
                                               std::forward_as_tuple(key), std::tuple<>());
                            })
            .first->second;
    }
    template <class K>
    requires(kIsMap&& std::is_same_v<K, Key>) mapped_type& operator[](K&& key)
    {
        return InsertUnique(key,
                            [&](uint32_t h) {
                                return NewNode(h, std::piecewise_construct,
                                               std::forward_as_tuple(std::move(key)),
                                               std::tuple<>());
                            })
            .first->second;
    }
    // Maps: adds the key with a value built from args when missing; a present key keeps its value.
    template <class... Args>
    requires kIsMap std::pair<iterator, bool> try_emplace(lookup_type key, Args&&... args)
    {
        return InsertUnique(key, [&](uint32_t h) {
            return NewNode(h, std::piecewise_construct, std::forward_as_tuple(key),
                           std::forward_as_tuple(std::forward<Args>(args)...));
        });
    }
    template <class K, class... Args>
    requires(kIsMap&& std::is_same_v<K, Key>) std::pair<iterator, bool> try_emplace(K&& key,
                                                                                    Args&&... args)
    {
        return InsertUnique(key, [&](uint32_t h) {
            return NewNode(h, std::piecewise_construct, std::forward_as_tuple(std::move(key)),
                           std::forward_as_tuple(std::forward<Args>(args)...));
        });
    }
    // Maps: adds the pair when its key is missing; a present key keeps its value.
    std::pair<iterator, bool> insert(const value_type& v) requires kIsMap
    {
        return InsertUnique(KeyOf()(v), [&](uint32_t h) { return NewNode(h, v); });
    }
    std::pair<iterator, bool> insert(value_type&& v) requires kIsMap
    {
        return InsertUnique(KeyOf()(v), [&](uint32_t h) { return NewNode(h, std::move(v)); });
    }

    // Multimaps: the new entry goes right after the first entry with an equal key, or at the
    // front of its chain when there is none.
    iterator insert(const value_type& v) requires Multi { return InsertEqual(NewNode(0, v)); }
    iterator insert(value_type&& v) requires Multi { return InsertEqual(NewNode(0, std::move(v))); }
    iterator insert(lookup_type key, const mapped_type& value) requires Multi
    {
        return InsertEqual(NewNode(0, std::piecewise_construct, std::forward_as_tuple(key),
                                   std::forward_as_tuple(value)));
    }

    // Builds the entry first, then inserts it as insert() would.
    template <class... Args> auto emplace(Args&&... args)
    {
        Node* n = NewNode(0, std::forward<Args>(args)...);
        if constexpr (Multi)
        {
            return InsertEqual(n);
        }
        else
        {
            return InsertUniqueNode(n);
        }
    }

    template <std::input_iterator It> void insert(It first, It last)
    {
        for (; first != last; ++first)
        {
            emplace(*first);
        }
    }
    // With a position, as std::inserter calls it; the position is ignored (the rules place
    // every entry).
    iterator insert(const_iterator, const value_type& v)
    {
        if constexpr (Multi)
        {
            return emplace(v);
        }
        else
        {
            return emplace(v).first;
        }
    }

    // Removes every entry with the key; the others keep their order. Returns how many went.
    size_type erase(lookup_type key)
    {
        if (mSize == 0)
        {
            return 0;
        }
        const uint32_t h = HashOf(key);
        for (Node** link = &mBuckets[BucketOf(h)]; *link; link = &(*link)->next)
        {
            if (Matches(*link, key, h))
            {
                // Unlink the whole run before destroying anything: key may be one of them.
                Node* first = *link;
                Node* last = first;
                size_type c = 1;
                while (Multi && last->next && Matches(last->next, key, h))
                {
                    last = last->next;
                    ++c;
                }
                *link = last->next;
                last->next = nullptr;
                UnlinkFromIndex(first); // the index holds the first entry of a run only
                while (first)
                {
                    Node* next = first->next;
                    DestroyNode(first);
                    first = next;
                }
                mSize -= c;
                return c;
            }
        }
        return 0;
    }
    // Removes one entry and returns the iterator to the entry after it.
    iterator erase(const_iterator pos)
    {
        Node* target = pos.mNode;
        const size_t b = BucketOf(NodeHash(target));
        Node** link = &mBuckets[b];
        Node* prev = nullptr;
        while (*link != target)
        {
            prev = *link;
            link = &prev->next;
        }
        *link = target->next;
        Node* next = target->next ? target->next : FirstFrom(b + 1);
        if constexpr (Multi && kIndexed)
        {
            // Only the first entry of a run is indexed; when it goes, the second takes its place.
            if (mIdx.slots && (!prev || !SameKey(prev, target)))
            {
                if (target->next && SameKey(target, target->next))
                {
                    IndexRetarget(target, target->next);
                }
                else
                {
                    IndexRemove(target);
                }
            }
        }
        else
        {
            UnlinkFromIndex(target);
        }
        DestroyNode(target);
        --mSize;
        return iterator(next, this);
    }
    iterator erase(const_iterator first, const_iterator last)
    {
        while (first != last)
        {
            first = erase(first);
        }
        return iterator(last.mNode, this);
    }

  private:
    struct Chunk
    {
        Chunk* prev;
    };
    struct FreeSlot
    {
        FreeSlot* next;
    };
    static constexpr size_t kChunkHeader =
        (sizeof(Chunk) + alignof(Node) - 1) / alignof(Node) * alignof(Node);
    static constexpr uint32_t kFirstChunkNodes = 8;
    // Entries that own heap memory (string keys and values) come in small chunks, so that the
    // allocator puts each chunk's strings right after it: a lookup then finds an entry and its
    // key's bytes close together. Plain entries come in chunks that keep doubling up to about
    // 8 MB, which huge pages can back.
    static constexpr uint32_t kMaxChunkNodes =
        std::is_trivially_destructible_v<Value> ? uint32_t((size_t{8} << 20) / sizeof(Node)) : 16;
    static_assert(alignof(Node) <= __STDCPP_DEFAULT_NEW_ALIGNMENT__);

    template <class K> uint32_t HashOf(const K& key) const
    {
        return static_cast<uint32_t>(mHash(key));
    }
    uint32_t NodeHash(const Node* n) const
    {
        if constexpr (kStoreHash)
        {
            return n->hash;
        }
        else
        {
            return HashOf(KeyOf()(n->value));
        }
    }
    size_t BucketOf(uint32_t h) const noexcept
    {
        return hashdetail::Remainder(h, mMagic, mBucketCount);
    }
    bool SameKey(const Node* a, const Node* b) const
    {
        return Matches(b, KeyOf()(a->value), NodeHash(a));
    }
    template <class K> bool Matches(const Node* n, const K& key, uint32_t h) const
    {
        if constexpr (kStoreHash)
        {
            if (n->hash != h)
            {
                return false;
            }
        }
        return mEq(KeyOf()(n->value), key);
    }
    template <class K> Node* FindNode(const K& key) const
    {
        if (mSize == 0)
        {
            return nullptr;
        }
        if constexpr (kIndexed)
        {
            if (mIdx.slots)
            {
                return IndexFind(key, IndexHash()(key));
            }
        }
        const uint32_t h = HashOf(key);
        for (Node* n = mBuckets[BucketOf(h)]; n; n = n->next)
        {
            if (Matches(n, key, h))
            {
                return n;
            }
        }
        return nullptr;
    }
    template <class K> std::pair<Node*, Node*> Range(const K& key) const
    {
        Node* first = FindNode(key);
        if (!first)
        {
            return {nullptr, nullptr};
        }
        Node* last = first;
        if constexpr (Multi)
        {
            const uint32_t h = HashOf(key);
            while (last->next && Matches(last->next, key, h))
            {
                last = last->next;
            }
        }
        return {first, NextNode(last)};
    }
    Node* FirstFrom(size_t b) const noexcept
    {
        if (mSize == 0)
        {
            return nullptr;
        }
        for (; b < mBucketCount; ++b)
        {
            if (mBuckets[b])
            {
                return mBuckets[b];
            }
        }
        return nullptr;
    }
    Node* NextNode(const Node* n) const
    {
        return n->next ? n->next : FirstFrom(BucketOf(NodeHash(n)) + 1);
    }

    // The growth check that precedes every insertion; also makes sure the buckets exist.
    void GrowForInsertion()
    {
        if (mSize + 1 > mBucketCount)
        {
            Rehash(hashdetail::BucketCountFor(mSize + 1));
        }
        if (!mBuckets)
        {
            mBuckets = NewBuckets(mBucketCount);
            if constexpr (kIndexed)
            {
                if (WantIndex(mBucketCount))
                {
                    mIdx.cap = IndexCapacity(mBucketCount);
                    mIdx.slots = NewIndexSlots(mIdx.cap);
                }
            }
        }
    }
    void Rehash(uint32_t newCount)
    {
        if (newCount <= mBucketCount)
        {
            return;
        }
        const uint64_t newMagic = hashdetail::RemainderMagic(newCount);
        if (mBuckets)
        {
            Node** fresh = NewBuckets(newCount);
            // The lookup index is rebuilt in the same pass, while each entry is at hand.
            [[maybe_unused]] uint64_t* slots = nullptr;
            [[maybe_unused]] uint64_t cap = 0;
            if constexpr (kIndexed)
            {
                if (WantIndex(newCount))
                {
                    cap = IndexCapacity(newCount);
                    slots = NewIndexSlots(cap);
                }
            }
            for (size_t b = 0; b < mBucketCount; ++b)
            {
                Node* n = mBuckets[b];
                while (n)
                {
                    Node* next = n->next;
                    Node*& head = fresh[hashdetail::Remainder(NodeHash(n), newMagic, newCount)];
                    n->next = head;
                    head = n;
                    if constexpr (kIndexed)
                    {
                        // A multimap's run comes out reversed: its last entry becomes its first.
                        if (slots && (!Multi || !next || !SameKey(n, next)))
                        {
                            if (!IndexPlace(slots, cap, n, EntryIndexHash(n)))
                            {
                                free(slots);
                                slots = nullptr;
                                mIdx.off = true;
                            }
                        }
                    }
                    n = next;
                }
            }
            free(mBuckets);
            mBuckets = fresh;
            if constexpr (kIndexed)
            {
                free(mIdx.slots);
                mIdx.slots = slots;
                mIdx.cap = cap;
            }
        }
        mBucketCount = newCount;
        mMagic = newMagic;
    }
    static Node** NewBuckets(size_t n)
    {
        void* p = calloc(n, sizeof(Node*));
        if (!p)
        {
            throw std::bad_alloc();
        }
        hashdetail::AdviseHugePages(p, n * sizeof(Node*));
        return static_cast<Node**>(p);
    }

    // The lookup index of the large string tables: open addressing with linear probing over
    // the entries' strong hash, each slot an entry's address with 16 hash bits above it. It
    // only speeds up finding a key; the chains alone decide every order. It is kept for bucket
    // counts from 1543 on (the small tables walk their chains), with 1.25 slots per bucket.
    static constexpr uint32_t kIndexMinBuckets = 1543;
    static constexpr uint64_t kSlotAddressMask = (uint64_t(1) << 48) - 1;
    struct IndexState
    {
        uint64_t* slots = nullptr;
        uint64_t cap = 0;
        bool off = false; // set when an address does not fit a slot: the chains serve alone
    };
    bool WantIndex(uint32_t buckets) const noexcept
    {
        return !mIdx.off && buckets >= kIndexMinBuckets && IndexCapacity(buckets) <= UINT32_MAX;
    }
    static uint64_t IndexCapacity(uint64_t buckets) noexcept { return buckets + buckets / 4; }
    static uint64_t* NewIndexSlots(uint64_t cap)
    {
        void* p = calloc(cap, sizeof(uint64_t));
        if (!p)
        {
            throw std::bad_alloc();
        }
        return static_cast<uint64_t*>(p);
    }
    static size_t IndexHome(uint64_t ih, uint64_t cap) noexcept
    {
        return static_cast<size_t>(((ih >> 32) * cap) >> 32);
    }
    static uint64_t IndexTag(uint64_t ih) noexcept { return (ih & 0xFFFF) << 48; }
    static Node* SlotNode(uint64_t slot) noexcept
    {
        return reinterpret_cast<Node*>(static_cast<uintptr_t>(slot & kSlotAddressMask));
    }
    // Puts an entry known to be absent into the first free slot from its home; false when its
    // address needs more than 48 bits.
    static bool IndexPlace(uint64_t* slots, uint64_t cap, Node* n, uint64_t ih) noexcept
    {
        const uint64_t address = reinterpret_cast<uintptr_t>(n);
        if (address & ~kSlotAddressMask)
        {
            return false;
        }
        size_t i = IndexHome(ih, cap);
        while (slots[i])
        {
            if (++i == cap)
            {
                i = 0;
            }
        }
        slots[i] = address | IndexTag(ih);
        return true;
    }
    void IndexAdd(Node* n, uint64_t ih) noexcept
    {
        if (!IndexPlace(mIdx.slots, mIdx.cap, n, ih))
        {
            free(mIdx.slots);
            mIdx.slots = nullptr;
            mIdx.off = true;
        }
    }
    template <class K> Node* IndexFind(const K& key, uint64_t ih) const
    {
        const uint64_t tag = IndexTag(ih);
        size_t i = IndexHome(ih, mIdx.cap);
        for (uint64_t slot; (slot = mIdx.slots[i]) != 0;)
        {
            if ((slot & ~kSlotAddressMask) == tag)
            {
                Node* n = SlotNode(slot);
                if (mEq(KeyOf()(n->value), key))
                {
                    return n;
                }
            }
            if (++i == mIdx.cap)
            {
                i = 0;
            }
        }
        return nullptr;
    }
    // Takes an entry out of the index, moving later entries of its probe run back so that no
    // lookup meets a hole before reaching them.
    void IndexRemove(const Node* n) noexcept
    {
        const uint64_t cap = mIdx.cap;
        uint64_t* slots = mIdx.slots;
        size_t i = IndexHome(EntryIndexHash(n), cap);
        while (SlotNode(slots[i]) != n)
        {
            i = i + 1 == cap ? 0 : i + 1;
        }
        for (size_t j = i;;)
        {
            j = j + 1 == cap ? 0 : j + 1;
            const uint64_t slot = slots[j];
            if (!slot)
            {
                break;
            }
            const size_t home = IndexHome(EntryIndexHash(SlotNode(slot)), cap);
            // The entry at j may fill the hole at i unless its home lies cyclically in (i, j].
            const bool stays = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!stays)
            {
                slots[i] = slot;
                i = j;
            }
        }
        slots[i] = 0;
    }

    // Points the index slot of one entry at another entry with the same key.
    void IndexRetarget(const Node* from, Node* to) noexcept
    {
        const uint64_t address = reinterpret_cast<uintptr_t>(to);
        size_t i = IndexHome(EntryIndexHash(from), mIdx.cap);
        while (SlotNode(mIdx.slots[i]) != from)
        {
            i = i + 1 == mIdx.cap ? 0 : i + 1;
        }
        if (address & ~kSlotAddressMask)
        {
            free(mIdx.slots);
            mIdx.slots = nullptr;
            mIdx.off = true;
            return;
        }
        mIdx.slots[i] = (mIdx.slots[i] & ~kSlotAddressMask) | address;
    }

    // The index hash is not kept in the entries (it would cost them 8 bytes); growth and
    // erasing compute it again from the key, which lies next to its entry.
    uint64_t EntryIndexHash(const Node* n) const noexcept { return IndexHash()(KeyOf()(n->value)); }

    void LinkFront(Node* n, uint32_t h) noexcept
    {
        Node** head = &mBuckets[BucketOf(h)];
        n->next = *head;
        *head = n;
        ++mSize;
    }
    void UnlinkFromIndex([[maybe_unused]] const Node* n) noexcept
    {
        if constexpr (kIndexed)
        {
            if (mIdx.slots)
            {
                IndexRemove(n);
            }
        }
    }

    template <class K, class Build>
    std::pair<iterator, bool> InsertUnique(const K& key, Build&& build)
    {
        const uint32_t h = HashOf(key);
        GrowForInsertion();
        if constexpr (kIndexed)
        {
            if (mIdx.slots)
            {
                const uint64_t ih = IndexHash()(key);
                if (Node* n = IndexFind(key, ih))
                {
                    return {iterator(n, this), false};
                }
                Node* n = build(h);
                LinkFront(n, h);
                IndexAdd(n, ih);
                return {iterator(n, this), true};
            }
        }
        for (Node* n = mBuckets[BucketOf(h)]; n; n = n->next)
        {
            if (Matches(n, key, h))
            {
                return {iterator(n, this), false};
            }
        }
        Node* n = build(h);
        LinkFront(n, h);
        return {iterator(n, this), true};
    }
    std::pair<iterator, bool> InsertUniqueNode(Node* fresh)
    {
        const auto& key = KeyOf()(fresh->value);
        const uint32_t h = HashOf(key);
        SetNodeHash(fresh, h);
        GrowForInsertion();
        Node* present = nullptr;
        if constexpr (kIndexed)
        {
            if (mIdx.slots)
            {
                const uint64_t ih = IndexHash()(key);
                present = IndexFind(key, ih);
                if (!present)
                {
                    LinkFront(fresh, h);
                    IndexAdd(fresh, ih);
                    return {iterator(fresh, this), true};
                }
            }
        }
        if (!present)
        {
            for (Node* n = mBuckets[BucketOf(h)]; n; n = n->next)
            {
                if (Matches(n, key, h))
                {
                    present = n;
                    break;
                }
            }
        }
        if (present)
        {
            DestroyNode(fresh);
            return {iterator(present, this), false};
        }
        LinkFront(fresh, h);
        return {iterator(fresh, this), true};
    }
    iterator InsertEqual(Node* fresh)
    {
        const auto& key = KeyOf()(fresh->value);
        const uint32_t h = HashOf(key);
        SetNodeHash(fresh, h);
        GrowForInsertion();
        Node** head = &mBuckets[BucketOf(h)];
        if constexpr (kIndexed)
        {
            if (mIdx.slots)
            {
                const uint64_t ih = IndexHash()(key);
                if (Node* first = IndexFind(key, ih))
                {
                    fresh->next = first->next;
                    first->next = fresh;
                    ++mSize;
                }
                else
                {
                    LinkFront(fresh, h);
                    IndexAdd(fresh, ih);
                }
                return iterator(fresh, this);
            }
        }
        Node** link = head;
        for (Node* n = *head; n; n = n->next)
        {
            if (Matches(n, key, h))
            {
                link = &n->next;
                break;
            }
        }
        fresh->next = *link;
        *link = fresh;
        ++mSize;
        return iterator(fresh, this);
    }
    static void SetNodeHash([[maybe_unused]] Node* n, [[maybe_unused]] uint32_t h) noexcept
    {
        if constexpr (kStoreHash)
        {
            n->hash = h;
        }
    }

    // Copies other's chains in order into this empty table (whose bucket count is other's).
    void CopyChains(const HashTable& other)
    {
        if (other.mSize == 0)
        {
            return;
        }
        GrowForInsertion(); // makes the buckets (and index); never grows, as N is still 0
        if constexpr (std::is_trivially_destructible_v<Value>)
        {
            AddChunk(other.mSize);
        }
        for (size_t b = 0; b < mBucketCount; ++b)
        {
            Node** tail = &mBuckets[b];
            Node* prev = nullptr;
            for (const Node* n = other.mBuckets[b]; n; n = n->next)
            {
                Node* copy = NewNode(other.NodeHash(n), n->value);
                *tail = copy;
                tail = &copy->next;
                ++mSize;
                if constexpr (kIndexed)
                {
                    if (mIdx.slots && (!Multi || !prev || !SameKey(prev, copy)))
                    {
                        IndexAdd(copy, EntryIndexHash(copy));
                    }
                }
                prev = copy;
            }
        }
    }

    template <class... Args> Node* NewNode(uint32_t h, Args&&... args)
    {
        void* slot = AllocSlot();
        try
        {
            return ::new (slot) Node(h, std::forward<Args>(args)...);
        }
        catch (...)
        {
            FreeSlotOf(slot);
            throw;
        }
    }
    void DestroyNode(Node* n) noexcept
    {
        n->~Node();
        FreeSlotOf(n);
    }
    void DestroyEntries() noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<Value>)
        {
            if (mSize != 0)
            {
                for (size_t b = 0; b < mBucketCount; ++b)
                {
                    for (Node* n = mBuckets[b]; n;)
                    {
                        Node* next = n->next;
                        n->~Node();
                        n = next;
                    }
                }
            }
        }
    }

    // Entry storage: chunks of slots taken in order, erased slots reused first.
    void* AllocSlot()
    {
        if (mFreeSlots)
        {
            FreeSlot* s = mFreeSlots;
            mFreeSlots = s->next;
            return s;
        }
        if (mPoolPos == mPoolEnd)
        {
            AddChunk(mNextChunkNodes);
        }
        void* slot = mPoolPos;
        mPoolPos += sizeof(Node);
        return slot;
    }
    void FreeSlotOf(void* slot) noexcept { mFreeSlots = ::new (slot) FreeSlot{mFreeSlots}; }
    void AddChunk(size_t nodes)
    {
        char* mem = static_cast<char*>(::operator new(kChunkHeader + nodes * sizeof(Node)));
        hashdetail::AdviseHugePages(mem, kChunkHeader + nodes * sizeof(Node));
        mChunks = ::new (mem) Chunk{mChunks};
        mPoolPos = mem + kChunkHeader;
        mPoolEnd = mPoolPos + nodes * sizeof(Node);
        if (mNextChunkNodes < kMaxChunkNodes)
        {
            mNextChunkNodes =
                mNextChunkNodes * 2 < kMaxChunkNodes ? mNextChunkNodes * 2 : kMaxChunkNodes;
        }
    }
    void ReleasePool() noexcept
    {
        while (mChunks)
        {
            Chunk* prev = mChunks->prev;
            ::operator delete(static_cast<void*>(mChunks));
            mChunks = prev;
        }
        mPoolPos = nullptr;
        mPoolEnd = nullptr;
        mFreeSlots = nullptr;
        mNextChunkNodes = kFirstChunkNodes;
    }

    Node** mBuckets = nullptr; // made at the first insertion
    uint32_t mBucketCount;
    uint64_t mMagic;
    size_t mSize = 0;
    [[no_unique_address]] Hash mHash;
    [[no_unique_address]] Eq mEq;
    Chunk* mChunks = nullptr;
    char* mPoolPos = nullptr;
    char* mPoolEnd = nullptr;
    FreeSlot* mFreeSlots = nullptr;
    uint32_t mNextChunkNodes = kFirstChunkNodes;
    [[no_unique_address]] std::conditional_t<kIndexed, IndexState, hashdetail::NoIndexState> mIdx;
};

// Sets, maps and multimaps of the design above, for any key with a 32-bit hash.
template <class Key, class Hash, class Eq = std::equal_to<Key>>
using HashSet = HashTable<Key, Key, hashdetail::KeyOfSelf, Hash, Eq, false>;
template <class Key, class T, class Hash, class Eq = std::equal_to<Key>>
using HashMap = HashTable<std::pair<const Key, T>, Key, hashdetail::KeyOfFirst, Hash, Eq, false>;
template <class Key, class T, class Hash, class Eq = std::equal_to<Key>>
using HashMultiMap =
    HashTable<std::pair<const Key, T>, Key, hashdetail::KeyOfFirst, Hash, Eq, true>;

class StringSet : public HashSet<std::string, BasicStringHashF, eqStr>
{};
class IntSet : public HashSet<int32_t, IntHashF>
{};
class Int2IntMap : public HashMap<int32_t, int32_t, IntHashF>
{};
class String2IntMap : public HashMap<std::string, int32_t, BasicStringHashF, eqStr>
{};
class String2IntMultiMap : public HashMultiMap<std::string, int32_t, BasicStringHashF, eqStr>
{};
class String2StringMap : public HashMap<std::string, std::string, BasicStringHashF, eqStr>
{};
class Int2IntMultiMap : public HashMultiMap<int32_t, int32_t, IntHashF>
{};
class Int2StringMap : public HashMap<int32_t, std::string, IntHashF>
{};
