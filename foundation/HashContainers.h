// Chained hash containers with a fixed, reproducible order, and the named sets and maps on them.
#pragma once

#include <stdint.h>
#include <stdlib.h>

#include <cstddef>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

// String hash: h = 5 * h + c over every character (embedded NULs too), c taken as a signed byte,
// arithmetic wrapping at 32 bits. Takes std::string, string views and literals alike, so the
// string tables can be searched with a view into a line buffer without building a std::string.
struct BasicStringHashF
{
    using lookup_type = std::string_view;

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

// An entry of a chain. With a stored hash, the hash sits in the value's tail padding where
// there is some (a string-to-int entry takes 48 bytes).
template <class Value, bool StoreHash> struct Node;

template <class Value> struct Node<Value, true>
{
    template <class... Args>
    explicit Node(uint32_t h, Args&&... args) : value(std::forward<Args>(args)...), hash(h)
    {}
    uint32_t Hash() const noexcept { return hash; }

    Node* next = nullptr;
    [[no_unique_address]] Value value;
    uint32_t hash;
};

template <class Value> struct Node<Value, false>
{
    template <class... Args>
    explicit Node(uint32_t, Args&&... args) : value(std::forward<Args>(args)...)
    {}

    Node* next = nullptr;
    Value value;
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
// across growth but then walks the new order.
template <class Value, class Key, class KeyOf, class Hash, class Eq, bool Multi> class HashTable
{
    static constexpr bool kStoreHash = !HashIsCheap<Hash>::value;
    static constexpr bool kIsSet = std::is_same_v<Value, Key>;
    static constexpr bool kIsMap = !kIsSet && !Multi;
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

    // A table of B = 193 buckets.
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
            for (size_t b = 0; b < mBucketCount; ++b)
            {
                mBuckets[b] = nullptr;
            }
            mSize = 0;
        }
        ReleasePool();
    }

    // The first entry with the key in chain order, or end(). Never grows.
    iterator find(lookup_type key) { return iterator(FindNode(key, HashOf(key)), this); }
    const_iterator find(lookup_type key) const
    {
        return const_iterator(FindNode(key, HashOf(key)), this);
    }
    bool contains(lookup_type key) const { return FindNode(key, HashOf(key)) != nullptr; }
    // The number of entries with the key (0 or 1 outside multimaps).
    size_type count(lookup_type key) const
    {
        const uint32_t h = HashOf(key);
        Node* n = FindNode(key, h);
        size_type c = 0;
        for (; n && Matches(n, key, h); n = n->next)
        {
            ++c;
            if (!Multi)
            {
                break;
            }
        }
        return c;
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
        while (*link != target)
        {
            link = &(*link)->next;
        }
        *link = target->next;
        Node* next = target->next ? target->next : FirstFrom(b + 1);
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
    static constexpr uint32_t kMaxChunkNodes = 1u << 15;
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
    template <class K> Node* FindNode(const K& key, uint32_t h) const
    {
        if (mSize == 0)
        {
            return nullptr;
        }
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
        const uint32_t h = HashOf(key);
        Node* first = FindNode(key, h);
        if (!first)
        {
            return {nullptr, nullptr};
        }
        Node* last = first;
        while (Multi && last->next && Matches(last->next, key, h))
        {
            last = last->next;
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
            for (size_t b = 0; b < mBucketCount; ++b)
            {
                Node* n = mBuckets[b];
                while (n)
                {
                    Node* next = n->next;
                    Node*& head = fresh[hashdetail::Remainder(NodeHash(n), newMagic, newCount)];
                    n->next = head;
                    head = n;
                    n = next;
                }
            }
            free(mBuckets);
            mBuckets = fresh;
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
        return static_cast<Node**>(p);
    }

    template <class K, class Build>
    std::pair<iterator, bool> InsertUnique(const K& key, Build&& build)
    {
        const uint32_t h = HashOf(key);
        GrowForInsertion();
        Node** head = &mBuckets[BucketOf(h)];
        for (Node* n = *head; n; n = n->next)
        {
            if (Matches(n, key, h))
            {
                return {iterator(n, this), false};
            }
        }
        Node* n = build(h);
        n->next = *head;
        *head = n;
        ++mSize;
        return {iterator(n, this), true};
    }
    std::pair<iterator, bool> InsertUniqueNode(Node* fresh)
    {
        const auto& key = KeyOf()(fresh->value);
        const uint32_t h = HashOf(key);
        SetNodeHash(fresh, h);
        GrowForInsertion();
        Node** head = &mBuckets[BucketOf(h)];
        for (Node* n = *head; n; n = n->next)
        {
            if (Matches(n, key, h))
            {
                DestroyNode(fresh);
                return {iterator(n, this), false};
            }
        }
        fresh->next = *head;
        *head = fresh;
        ++mSize;
        return {iterator(fresh, this), true};
    }
    iterator InsertEqual(Node* fresh)
    {
        const auto& key = KeyOf()(fresh->value);
        const uint32_t h = HashOf(key);
        SetNodeHash(fresh, h);
        GrowForInsertion();
        Node** head = &mBuckets[BucketOf(h)];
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
        if (!mBuckets)
        {
            mBuckets = NewBuckets(mBucketCount);
        }
        AddChunk(other.mSize);
        for (size_t b = 0; b < mBucketCount; ++b)
        {
            Node** tail = &mBuckets[b];
            for (const Node* n = other.mBuckets[b]; n; n = n->next)
            {
                Node* copy = NewNode(other.NodeHash(n), n->value);
                *tail = copy;
                tail = &copy->next;
                ++mSize;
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
        mChunks = ::new (mem) Chunk{mChunks};
        mPoolPos = mem + kChunkHeader;
        mPoolEnd = mPoolPos + nodes * sizeof(Node);
        if (mNextChunkNodes < kMaxChunkNodes)
        {
            mNextChunkNodes *= 2;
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
