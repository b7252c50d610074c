// Tests of the hash containers: hashes, bucket counts, and the exact order of every table.
#include "foundation/HashContainers.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// The contents of a table in iteration order.
template <class Table> std::vector<typename Table::key_type> Keys(const Table& t)
{
    std::vector<typename Table::key_type> out;
    for (const auto& e : t)
    {
        // A set's elements are its keys, so the element itself is taken; a map's entries are
        // pairs, so only the key is taken.
        if constexpr (std::is_same_v<typename Table::key_type, typename Table::value_type>)
        {
            out.push_back(e);
        }
        else
        {
            out.push_back(e.first);
        }
    }
    return out;
}

// Pairs each key with its value converted to int, in iteration order, so a whole table can be
// compared with OrderModel::Order in one step.
template <class Table> std::vector<std::pair<typename Table::key_type, int>> Entries(const Table& t)
{
    std::vector<std::pair<typename Table::key_type, int>> out;
    for (const auto& e : t)
    {
        out.emplace_back(e.first, e.second);
    }
    return out;
}

// Collects the values that equal_range yields for one key, in table order; for a multimap this is
// the order of its run, and it is empty for a missing key.
template <class Table> std::vector<int> Values(const Table& t, typename Table::lookup_type key)
{
    std::vector<int> out;
    auto [first, last] = t.equal_range(key);
    for (auto it = first; it != last; ++it)
    {
        out.push_back(it->second);
    }
    return out;
}

// The ordering rules written out plainly, one vector per chain: the oracle for whole orders.
template <class Key, class Hash> class OrderModel
{
  public:
    using Entry = std::pair<Key, int>;

    // Does nothing while need fits the current chain count. Otherwise it takes the first listed
    // prime that is at least need, and keeps the last prime when need exceeds them all. Old chains
    // are walked front to back, and each entry goes to the front of its new chain, so entries that
    // meet in one new chain come out in reverse order. Example: with 193 chains holding 193
    // entries, Grow(194) picks 389.
    void Grow(size_t need)
    {
        static const uint32_t kPrimes[] = {
            53u,        97u,        193u,       389u,       769u,        1543u,       3079u,
            6151u,      12289u,     24593u,     49157u,     98317u,      196613u,     393241u,
            786433u,    1572869u,   3145739u,   6291469u,   12582917u,   25165843u,   50331653u,
            100663319u, 201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};
        if (need <= mChains.size())
        {
            return;
        }
        // The largest prime is the fallback, so a need above it still yields that many chains, as
        // BucketCountFor does in the bucket-count test.
        size_t count = kPrimes[27];
        for (uint32_t p : kPrimes)
        {
            if (p >= need)
            {
                count = p;
                break;
            }
        }
        std::vector<std::vector<Entry>> fresh(count);
        for (const auto& chain : mChains)
        {
            for (const Entry& e : chain)
            {
                // Uses the same hash-modulo rule as Chain, but with the new count, since mChains
                // still holds the old chains at this point.
                auto& target = fresh[Hash()(e.first) % count];
                target.insert(target.begin(), e);
            }
        }
        // Swapping replaces the chains in one step; the old ones are freed when fresh goes out of
        // scope.
        mChains.swap(fresh);
    }
    // Set insertion, index operator and map insertion: growth check, then front if missing.
    void InsertUnique(const Key& k, int v)
    {
        // The growth check comes before the lookup, so an access to a key already present also
        // grows a full model, as the tables do.
        Grow(mSize + 1);
        auto& chain = Chain(k);
        for (const Entry& e : chain)
        {
            if (e.first == k)
            {
                return;
            }
        }
        // A new key goes to the front of its chain, so within one bucket the newest key is
        // iterated first.
        chain.insert(chain.begin(), Entry(k, v));
        ++mSize;
    }
    // Models assignment through the index operator. A present key keeps its place and only its
    // value changes; a new key goes in at the front with the value.
    void Set(const Key& k, int v)
    {
        InsertUnique(k, v);
        for (Entry& e : Chain(k))
        {
            if (e.first == k)
            {
                e.second = v;
            }
        }
    }
    // Grows first, then puts a new key at the front of its chain. A repeated key goes right after
    // the first entry of its run, so the run reads first, newest, ..., second-oldest. Example:
    // values 1, 2, 3 give [1], [1,2], [1,3,2]. Runs stay contiguous because entries are only ever
    // placed next to their first entry, and Grow moves a run's entries one after another.
    void InsertMulti(const Key& k, int v)
    {
        Grow(mSize + 1);
        auto& chain = Chain(k);
        auto it =
            std::find_if(chain.begin(), chain.end(), [&](const Entry& e) { return e.first == k; });
        chain.insert(it == chain.end() ? chain.begin() : it + 1, Entry(k, v));
        ++mSize;
    }
    void Erase(const Key& k)
    {
        auto& chain = Chain(k);
        const size_t before = chain.size();
        std::erase_if(chain, [&](const Entry& e) { return e.first == k; });
        // The count actually removed is subtracted, so erasing a missing key leaves mSize
        // unchanged.
        mSize -= before - chain.size();
    }
    // Erases the entry that stands skip places after the first entry with the key.
    void EraseFirst(const Key& k, size_t skip = 0)
    {
        auto& chain = Chain(k);
        auto it =
            std::find_if(chain.begin(), chain.end(), [&](const Entry& e) { return e.first == k; });
        if (it != chain.end())
        {
            // The caller must make sure the entry skip places on exists and has the same key; the
            // tests pass 1 only after checking that a second entry exists.
            chain.erase(it + static_cast<std::ptrdiff_t>(skip));
            --mSize;
        }
    }
    // Empties every chain but keeps their number, as a table's clear keeps its bucket count.
    void Clear()
    {
        for (auto& chain : mChains)
        {
            chain.clear();
        }
        mSize = 0;
    }
    // Chains in index order, each from front to back: the iteration order the tables are expected
    // to have.
    std::vector<Entry> Order() const
    {
        std::vector<Entry> out;
        for (const auto& chain : mChains)
        {
            out.insert(out.end(), chain.begin(), chain.end());
        }
        return out;
    }
    std::vector<Key> KeyOrder() const
    {
        std::vector<Key> out;
        for (const Entry& e : Order())
        {
            out.push_back(e.first);
        }
        return out;
    }
    size_t BucketCount() const { return mChains.size(); }

  private:
    // mChains is never empty, since it starts with 193 chains and Grow only adds more, so the
    // modulo is defined.
    std::vector<Entry>& Chain(const Key& k) { return mChains[Hash()(k) % mChains.size()]; }

    // 193 chains match the default bucket count that the tables are checked to start with.
    std::vector<std::vector<Entry>> mChains = std::vector<std::vector<Entry>>(193);
    size_t mSize = 0;
};

// Each step multiplies by 5 and adds the byte read as signed, wrapping modulo 2^32. Example: "AB"
// gives 5 * 65 + 66 = 391, and "C8" gives 5 * 67 + 56 = 391.
uint32_t ReferenceStringHash(const std::string& s)
{
    uint32_t h = 0;
    for (char c : s)
    {
        h = 5 * h + static_cast<uint32_t>(static_cast<signed char>(c));
    }
    return h;
}

// The keys "r0", "r1", ..., many of them sharing buckets.
std::vector<std::string> NameKeys(int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
    {
        // Appended rather than "r" + ...: GCC 12 warns falsely (-Wrestrict) on that form.
        out.push_back(std::string(1, 'r').append(std::to_string(i)));
    }
    return out;
}

// A table holding the given keys, each added once (with a default value).
template <class Table, class Key> Table Filled(const std::vector<Key>& keys)
{
    // Each insertion is checked for growth, so the bucket count reached depends only on how many
    // keys there are: 193 keys stay at 193 buckets, and 400 reach 769.
    Table t;
    for (const Key& k : keys)
    {
        if constexpr (std::is_same_v<typename Table::key_type, typename Table::value_type>)
        {
            t.insert(k);
        }
        else
        {
            // mapped_type() is 0 for int and "" for strings; that is why the models of filled
            // tables use value 0.
            t.emplace(k, typename Table::mapped_type());
        }
    }
    return t;
}

using StringModel = OrderModel<std::string, BasicStringHashF>;

// Adds an entry to the model of a string map (as the index operator does) or multimap.
template <class Table> void AddToModel(StringModel& model, const std::string& key, int value)
{
    // A multimap keeps every value in a run; the map's index operator overwrites the value, which
    // Set models.
    if constexpr (std::is_same_v<Table, String2IntMultiMap>)
    {
        model.InsertMulti(key, value);
    }
    else
    {
        model.Set(key, value);
    }
}

// Adds an entry to a string map (through the index operator) or multimap, and to its model.
template <class Table> void Add(Table& t, StringModel& model, const std::string& key, int value)
{
    if constexpr (std::is_same_v<Table, String2IntMultiMap>)
    {
        t.insert({key, value});
    }
    else
    {
        // Assignment through the index operator, so a present key also triggers the growth check,
        // as Set does in the model.
        t[key] = value;
    }
    AddToModel<Table>(model, key, value);
}

// Everything a caller sees of a string table, against its model: bucket count, whole order, and
// for every key the entry find() reaches (a multimap's first one), count and equal_range.
template <class Table>
void ExpectLikeModel(const Table& t, const StringModel& model, const std::vector<std::string>& keys)
{
    // ASSERT failures return only from this helper, so the caller goes on and SCOPED_TRACE tells
    // which step failed.
    ASSERT_EQ(t.bucket_count(), model.BucketCount());
    const auto order = model.Order();
    ASSERT_EQ(Entries(t), order);
    // Values are grouped per key in model order. Runs are contiguous, so each list is exactly what
    // equal_range should yield, and its front is the entry find should reach.
    std::map<std::string, std::vector<int>> values;
    for (const auto& [key, value] : order)
    {
        values[key].push_back(value);
    }
    for (const std::string& key : keys)
    {
        // Indexing the local map gives a missing key an empty list, which stands for a key the
        // table must not contain.
        const std::vector<int>& expected = values[key];
        ASSERT_EQ(Values(t, key), expected) << key;
        ASSERT_EQ(t.count(key), expected.size()) << key;
        const auto it = t.find(key);
        ASSERT_EQ(it == t.end(), expected.empty()) << key;
        if (it != t.end())
        {
            ASSERT_EQ(it->second, expected.front()) << key;
        }
    }
}

std::vector<std::string> PrefixedKeys(const char* prefix, int n)
{
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i)
    {
        out.push_back(std::string(prefix).append(std::to_string(i)));
    }
    return out;
}

// The lookup index of the large string tables, on from 1543 buckets, must not change anything a
// caller sees. One script for a map and a multimap, each step checked against the model.
template <class Table> void RunAcrossTheLookupIndex()
{
    // kMulti decides how keys repeat: the multimap gets duplicate entries where the map gets
    // overwritten values.
    constexpr bool kMulti = std::is_same_v<Table, String2IntMultiMap>;
    // Many of these share the table's own hash ("SRR1.12" and "SRR1.07").
    const std::vector<std::string> names = PrefixedKeys("SRR1.", 2000);

    // 769 entries in 769 buckets (in the multimap the first 169 keys twice), then one more access
    // of a present key: 1543 buckets, and the index is built from the chains.
    Table t;
    StringModel model;
    for (size_t i = 0; i < 769; ++i)
    {
        // In the multimap, steps 600 to 768 add names[0] to names[168] a second time; the map gets
        // 769 distinct names. Either way there are 769 entries.
        Add(t, model, names[kMulti && i >= 600 ? i - 600 : i], static_cast<int>(i));
    }
    // The 769th entry needs only 769 buckets, so no growth happens yet.
    ASSERT_EQ(t.bucket_count(), 769u);
    // With 769 entries the growth check needs 770 buckets, so this access grows to 1543 even
    // though names[5] is present.
    Add(t, model, names[5], -5);
    ASSERT_EQ(t.bucket_count(), 1543u);
    {
        SCOPED_TRACE("crossing to 1543 buckets");
        ExpectLikeModel(t, model, names);
    }
    // The map overwrites these 300 values with 1000; the multimap adds another entry to each run.
    for (size_t i = 0; i < 300; ++i)
    {
        Add(t, model, names[i], 1000);
    }

    // Erasing first entries, second entries and whole keys, then adding to some keys again.
    for (size_t i = 0; i < 800; ++i)
    {
        // Cases by i modulo 4: 0 erases the entry find reaches, 1 erases the second entry of a
        // run, 2 erases the whole key, 3 leaves the key alone. In the map, runs have one entry, so
        // case 1 never erases anything.
        if (i % 4 == 0)
        {
            if (auto it = t.find(names[i]); it != t.end())
            {
                t.erase(it);
                model.EraseFirst(names[i]);
            }
        }
        else if (i % 4 == 1)
        {
            // The pre-increment moves first onto the run's second entry; the erase happens only if
            // that entry exists.
            if (auto [first, last] = t.equal_range(names[i]); first != last && ++first != last)
            {
                t.erase(first);
                model.EraseFirst(names[i], 1);
            }
        }
        else if (i % 4 == 2)
        {
            t.erase(names[i]);
            model.Erase(names[i]);
        }
    }
    // Every eighth name is one of case 0's, which lost its first entry; it is added again with
    // 2000.
    for (size_t i = 0; i < 800; i += 8)
    {
        Add(t, model, names[i], 2000);
    }
    {
        SCOPED_TRACE("erasing and adding again");
        ExpectLikeModel(t, model, names);
    }

    // Copies into a fresh table, a table of fewer buckets and one of as many, then changed.
    {
        SCOPED_TRACE("copies");
        const Table copy(t);
        ExpectLikeModel(copy, model, names);
        // 400 keys need more than 389 buckets, so the target holds 769; assignment must take the
        // source's 1543 and its order.
        Table fewer = Filled<Table>(PrefixedKeys("x", 400));
        ASSERT_EQ(fewer.bucket_count(), 769u);
        fewer = t;
        ExpectLikeModel(fewer, model, names);
        // 800 keys grow to 1543, the same count as the source, so this assignment does not change
        // the bucket count.
        Table asMany = Filled<Table>(PrefixedKeys("y", 800));
        ASSERT_EQ(asMany.bucket_count(), 1543u);
        asMany = t;
        // The copy gets its own model copy, so changes to asMany are checked apart from t and its
        // model.
        StringModel asManyModel = model;
        for (size_t i = 0; i < 2000; i += 3)
        {
            Add(asMany, asManyModel, names[i], 3000);
        }
        ExpectLikeModel(asMany, asManyModel, names);
        StringModel fewerModel = model;
        // i runs over even numbers only, so i % 4 is 0 or 2: half the touched keys are emptied and
        // added again, the other half lose their first entry.
        for (size_t i = 0; i < 2000; i += 2)
        {
            // Both copies get the same edits, one after assignment from a smaller table and one
            // after assignment from a table of equal size.
            for (auto [copied, copiedModel] :
                 {std::pair(&fewer, &fewerModel), {&asMany, &asManyModel}})
            {
                // Every fourth key loses all its entries, one by one from the first, and is
                // added again; the others lose their first entry.
                for (auto it = copied->find(names[i]); it != copied->end();
                     it = i % 4 == 0 ? copied->find(names[i]) : copied->end())
                {
                    copied->erase(it);
                    copiedModel->EraseFirst(names[i]);
                }
                if (i % 4 == 0)
                {
                    Add(*copied, *copiedModel, names[i], 7000);
                }
            }
        }
        ExpectLikeModel(fewer, fewerModel, names);
        ExpectLikeModel(asMany, asManyModel, names);
        // The edits to the copies must not reach t: copies and assignments are deep.
        ExpectLikeModel(t, model, names);
    }

    // A small table assigned over a large one has its 389 buckets and no index; growing past 769
    // switches the index on again. Swapping and moving hand the chains over with the index.
    const std::vector<std::string> z = PrefixedKeys("z", 300);
    // 300 keys grow past 193 to 389 buckets, below the 1543 at which the index is used.
    const Table smallSource = Filled<Table>(z);
    StringModel smallModel;
    for (const std::string& k : z)
    {
        // The model is built in Filled's order with Filled's default value 0.
        AddToModel<Table>(smallModel, k, 0);
    }
    // small starts as a copy of the large table, so the assignment below must drop its 1543
    // buckets for the source's 389.
    Table small(t);
    small = smallSource;
    {
        SCOPED_TRACE("small over large");
        ExpectLikeModel(small, smallModel, z);
        for (size_t i = 0; i < 1200; ++i)
        {
            // 300 + 1200 entries pass 769, so small grows again to 1543.
            Add(small, smallModel, names[i], static_cast<int>(i));
        }
        ASSERT_EQ(small.bucket_count(), 1543u);
        ExpectLikeModel(small, smallModel, names);
    }
    {
        SCOPED_TRACE("swap and move");
        Table plain = smallSource;
        StringModel plainModel;
        for (const std::string& k : z)
        {
            AddToModel<Table>(plainModel, k, 0);
        }
        // Unqualified swap is found by argument-dependent lookup; after it, each table must answer
        // like the other's model.
        swap(t, plain);
        ExpectLikeModel(t, plainModel, z);
        ExpectLikeModel(plain, model, names);
        // Each swapped table is changed before swapping back, so the index must still match the
        // chains it moved with.
        Add(plain, model, names[1], 4000);
        Add(t, plainModel, names[1], 4000);
        swap(t, plain);
        ExpectLikeModel(t, model, names);
        ExpectLikeModel(plain, plainModel, names);
        Table moved(std::move(t));
        ExpectLikeModel(moved, model, names);
        // A moved-from table is left empty with the default 193 buckets, and lookups on it still
        // work.
        EXPECT_TRUE(t.empty());
        EXPECT_EQ(t.bucket_count(), 193u);
        EXPECT_EQ(t.find(names[1]), t.end());
        t = std::move(moved);
        ExpectLikeModel(t, model, names);
    }

    // Cleared and refilled, and erased down to a few entries: 1543 buckets and the index stay.
    {
        SCOPED_TRACE("clear and erase");
        // Clearing keeps 1543 buckets, and the model's Clear keeps its chain count to match.
        t.clear();
        model.Clear();
        EXPECT_EQ(t.find(names[1]), t.end());
        // names[i / 2] repeats each low name: the map overwrites it with 6000, the multimap
        // lengthens its run.
        for (size_t i = 0; i < 400; ++i)
        {
            Add(t, model, names[i], 5000);
            Add(t, model, names[i / 2], 6000);
        }
        ExpectLikeModel(t, model, names);
        // Erasing everything past names[2] leaves a few entries in 1543 buckets; lookups of all
        // 2000 names must still miss correctly.
        for (size_t i = 3; i < 2000; ++i)
        {
            t.erase(names[i]);
            model.Erase(names[i]);
        }
        ExpectLikeModel(t, model, names);
    }

    // Room asked for ahead: an empty table of 1543 buckets, then a larger one with its entries.
    {
        SCOPED_TRACE("room ahead");
        Table r;
        StringModel roomModel;
        // An empty table asked for room for 1000 entries takes 1543 buckets before it holds any
        // entry; the model's Grow picks the same prime.
        r.resize(1000);
        roomModel.Grow(1000);
        for (size_t i = 0; i < 500; ++i)
        {
            // names[i * 3] reaches names[1497]; with names[i] added too, many keys are touched
            // twice, which overwrites map values or lengthens multimap runs.
            Add(r, roomModel, names[i * 3], static_cast<int>(i));
            Add(r, roomModel, names[i], static_cast<int>(i));
        }
        ExpectLikeModel(r, roomModel, names);
        // Room for 3000 picks 3079 and rehashes the entries, reversing chains as the model's Grow
        // does.
        r.resize(3000);
        roomModel.Grow(3000);
        ExpectLikeModel(r, roomModel, names);
    }
}

} // namespace

TEST(HashContainers, StringHashTakesSignedBytesOverTheWholeLength)
{
    struct Row
    {
        std::string key;
        uint32_t hash;
    };
    // Rows worked by hand from the 5 * h + signed-byte rule; "AB" and "C8" both reach 391, which
    // later tests use to build chains.
    const Row rows[] = {
        {"", 0u},
        {"A", 65u},
        {"AB", 391u},
        {"C8", 391u},
        {"\xC8", 4294967240u}, // 200 counts as -56
        {std::string("a\0b", 3), 2523u},
        {std::string(16, 'z'), 2481082464u}, // wraps at 32 bits
        {"SRR1234567.123456", 1818818154u},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.key);
        EXPECT_EQ(BasicStringHashF()(row.key), row.hash);
        // The string_view overload must hash the same bytes to the same value.
        EXPECT_EQ(BasicStringHashF()(std::string_view(row.key)), row.hash);
    }

    // Every length and byte value, against the rule taken one character at a time.
    std::mt19937 rng(12345);
    // 64 random strings, one of each length from 0 to 63, cover high bytes (read as negative) and
    // long wrapping sums.
    for (size_t len = 0; len < 64; ++len)
    {
        std::string s;
        for (size_t i = 0; i < len; ++i)
        {
            s.push_back(static_cast<char>(rng() & 0xFF));
        }
        EXPECT_EQ(BasicStringHashF()(s), ReferenceStringHash(s)) << "length " << len;
    }
}

TEST(HashContainers, IntHashIsTheKeysBitsUnsigned)
{
    // The int's bits are reused as unsigned: -1 becomes 4294967295 and INT_MIN becomes 2147483648.
    EXPECT_EQ(IntHashF()(0), 0u);
    EXPECT_EQ(IntHashF()(193), 193u);
    EXPECT_EQ(IntHashF()(-1), 4294967295u);
    EXPECT_EQ(IntHashF()(INT_MIN), 2147483648u);
}

TEST(HashContainers, BucketCountsComeFromThePrimeList)
{
    struct Row
    {
        size_t n;
        uint32_t count;
    };
    // BucketCountFor takes the first listed prime that is at least n, and the largest prime when n
    // exceeds them all; 0 gives 53.
    const Row rows[] = {{0, 53},
                        {53, 53},
                        {54, 97},
                        {100, 193},
                        {193, 193},
                        {194, 389},
                        {12582917, 12582917},
                        {12582918, 25165843},
                        {4294967291u, 4294967291u},
                        {4294967292u, 4294967291u}};
    for (const Row& row : rows)
    {
        EXPECT_EQ(hashdetail::BucketCountFor(row.n), row.count) << row.n;
    }
    // Default-constructed tables start at 193 buckets, not at BucketCountFor(0); a requested size
    // of 1000 gives 1543.
    EXPECT_EQ(String2IntMap().bucket_count(), 193u);
    EXPECT_EQ(IntSet().bucket_count(), 193u);
    EXPECT_EQ((HashSet<int, IntHashF>(1000).bucket_count()), 1543u);
}

TEST(HashContainers, RemainderByMultiplicationIsExact)
{
    const uint32_t primes[] = {
        53u,        97u,        193u,       389u,       769u,        1543u,       3079u,
        6151u,      12289u,     24593u,     49157u,     98317u,      196613u,     393241u,
        786433u,    1572869u,   3145739u,   6291469u,   12582917u,   25165843u,   50331653u,
        100663319u, 201326611u, 402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};
    std::mt19937 rng(777);
    for (uint32_t d : primes)
    {
        // The multiplier is computed once per divisor and reused for every hash tested against it.
        const uint64_t magic = hashdetail::RemainderMagic(d);
        // Edge hashes: 0, values around d and 2d, the two largest 32-bit values, and the largest
        // multiple of d within 32 bits with the value just below it.
        std::vector<uint32_t> hashes = {0u,
                                        1u,
                                        d - 1,
                                        d,
                                        d + 1,
                                        2 * d - 1,
                                        4294967295u,
                                        4294967294u,
                                        4294967295u / d * d,
                                        4294967295u / d * d - 1};
        for (int i = 0; i < 20000; ++i)
        {
            hashes.push_back(static_cast<uint32_t>(rng()));
        }
        for (uint32_t h : hashes)
        {
            // ASSERT stops the test at the first wrong remainder instead of reporting thousands.
            ASSERT_EQ(hashdetail::Remainder(h, magic, d), h % d) << h << " mod " << d;
        }
    }
}

TEST(HashContainers, KeysOfOneBucketIterateNewestFirst)
{
    // "" is in bucket 0, "AB", "C8" and "G$" (hash 391) in bucket 5, "A" in bucket 65.
    String2IntMap map;
    for (const char* k : {"A", "AB", "", "C8", "G$"})
    {
        map[k] = 1;
    }
    // Bucket 0 comes first, then bucket 5 newest first (G$, C8, AB), then bucket 65.
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"", "G$", "C8", "AB", "A"}));

    StringSet set;
    for (const char* k : {"AB", "C8", "A", "C8"})
    {
        // The second "C8" is already present and is not added again, so C8 stays ahead of AB only
        // because it was added after it.
        set.insert(k);
    }
    EXPECT_EQ(Keys(set), (std::vector<std::string>{"C8", "AB", "A"}));
    EXPECT_FALSE(set.insert("AB").second);
    // The empty string is a valid new key, hashing to 0.
    EXPECT_TRUE(set.insert("").second);
    EXPECT_EQ(set.size(), 4u);

    // Ranges and std::inserter go through the same insertion.
    const std::vector<std::string> more = {"C8", "G$", "A"};
    StringSet ranged;
    // Range insertion and std::inserter insert one key at a time, so both give G$ before C8 in
    // bucket 5.
    ranged.insert(more.begin(), more.end());
    StringSet inserted;
    std::copy(more.begin(), more.end(), std::inserter(inserted, inserted.end()));
    EXPECT_EQ(Keys(ranged), (std::vector<std::string>{"G$", "C8", "A"}));
    EXPECT_EQ(Keys(inserted), Keys(ranged));
}

TEST(HashContainers, NegativeIntKeysUseTheirUnsignedValue)
{
    // -1 is 4294967295, bucket 107 of 193; INT_MIN is 2147483648, bucket 54.
    Int2IntMap map;
    for (int k : {108, -1, 106, 107, INT_MIN, 53, 55})
    {
        map[k] = k;
    }
    // Bucket order 53, 54, 55, 106, 107, 108; in bucket 107, key 107 was added after -1 and so
    // comes first.
    EXPECT_EQ(Keys(map), (std::vector<int>{53, INT_MIN, 55, 106, 107, -1, 108}));
    EXPECT_EQ(map.find(-1)->second, -1);

    IntSet set;
    set.insert(-1);
    set.insert(300); // bucket 107 as well
    EXPECT_EQ(Keys(set), (std::vector<int>{300, -1}));
}

TEST(HashContainers, GrowsAtTheAccessMadeWhileHolding193Entries)
{
    // Key 389 * i lies in bucket 3 * i mod 193: one key per bucket. At 389 buckets every key
    // lies in bucket 0, so growth leaves them in the reverse of the old iteration order.
    Int2IntMap map;
    std::vector<int> expected(193);
    // 389 = 2 * 193 + 3, and 3 has an inverse modulo the prime 193, so i from 0 to 192 fills each
    // bucket exactly once.
    for (int i = 0; i < 193; ++i)
    {
        map[389 * i] = i;
        // Key 389 * i sits in bucket 3 * i mod 193, and with one key per bucket it takes that
        // position in iteration order.
        expected[(3 * i) % 193] = 389 * i;
    }
    EXPECT_EQ(map.bucket_count(), 193u);
    EXPECT_EQ(Keys(map), expected);

    // Lookups, iteration and erasing never grow.
    EXPECT_NE(map.find(389), map.end());
    EXPECT_EQ(map.count(5), 0u);
    EXPECT_TRUE(map.contains(0));
    EXPECT_EQ(map.erase(12345), 0u);
    EXPECT_EQ(map.bucket_count(), 193u);

    // 193 entries in 193 buckets: the access checks for 194 and grows, although key 0 is present
    // and size stays 193.
    EXPECT_EQ(map[0], 0); // present, still grows
    EXPECT_EQ(map.bucket_count(), 389u);
    EXPECT_EQ(map.size(), 193u);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(Keys(map), expected);
}

TEST(HashContainers, GrowthReversesEachChain)
{
    // 0, 75077 and 150154 share bucket 0 at 193 and at 389 buckets; 1..190 stay in place.
    IntSet set;
    // 75077 = 193 * 389, so all three keys sit in bucket 0 at both 193 and 389 buckets.
    for (int k : {0, 75077, 150154})
    {
        set.insert(k);
    }
    std::vector<int> before = {150154, 75077, 0};
    std::vector<int> after = {0, 75077, 150154};
    // Keys 1 to 190 are below 193, so each keeps its own bucket at both counts; with the three
    // above they make 193 entries.
    for (int k = 1; k <= 190; ++k)
    {
        set.insert(k);
        before.push_back(k);
        after.push_back(k);
    }
    EXPECT_EQ(Keys(set), before);
    // Inserting a present key at 193 entries grows the set, which reverses bucket 0's chain.
    EXPECT_FALSE(set.insert(5).second);
    EXPECT_EQ(set.bucket_count(), 389u);
    EXPECT_EQ(Keys(set), after);
}

TEST(HashContainers, StringSetGrowsWhenAPresentKeyIsInserted)
{
    StringSet set;
    OrderModel<std::string, BasicStringHashF> model;
    for (const std::string& k : NameKeys(193))
    {
        set.insert(k);
        model.InsertUnique(k, 0);
    }
    const std::vector<std::string> before = Keys(set);
    EXPECT_EQ(before, model.KeyOrder());
    EXPECT_EQ(set.bucket_count(), 193u);

    // "r7" is present, yet the insert grows the set; the model's InsertUnique grows the same way.
    EXPECT_FALSE(set.insert("r7").second);
    model.InsertUnique("r7", 0);
    EXPECT_EQ(set.bucket_count(), 389u);
    const std::vector<std::string> after = Keys(set);
    EXPECT_EQ(after, model.KeyOrder());
    // Growth changes the order but not the keys.
    EXPECT_NE(after, before);
    EXPECT_EQ(std::set<std::string>(after.begin(), after.end()),
              std::set<std::string>(before.begin(), before.end()));
}

// Every kind of insertion checks for growth first, also of a present key; nothing else grows.
// Each row fills a table to 193 entries, does one thing to it, and gives its bucket count and size.
TEST(HashContainers, OnlyInsertionsGrowAFullTable)
{
    const std::vector<std::string> names = NameKeys(193);
    std::vector<int> ints(193);
    std::iota(ints.begin(), ints.end(), 0);
    using Result = std::pair<size_t, size_t>;
    struct Row
    {
        const char* name;
        std::function<Result()> run;
        size_t buckets;
        size_t size;
    };
    const Row rows[] = {
        {"set insert of a present key",
         [&] {
             auto t = Filled<IntSet>(ints);
             EXPECT_FALSE(t.insert(5).second);
             return Result(t.bucket_count(), t.size());
         },
         389, 193},
        {"set emplace and range insert of present keys",
         [&] {
             auto t = Filled<StringSet>(names);
             // u is copied before t changes and keeps 193 buckets, so emplace and range insert are
             // each shown to grow on their own.
             auto u = t;
             t.emplace("r1");
             u.insert(names.begin(), names.begin() + 1);
             EXPECT_EQ(u.bucket_count(), 389u);
             return Result(t.bucket_count(), t.size());
         },
         389, 193},
        {"index operator read of a present key",
         [&] {
             auto t = Filled<Int2StringMap>(ints);
             // Reading a present key through the index operator still checks for growth and
             // returns the stored default value.
             EXPECT_EQ(t[7], "");
             return Result(t.bucket_count(), t.size());
         },
         389, 193},
        {"map insert of a present pair",
         [&] {
             auto t = Filled<String2IntMap>(names);
             EXPECT_FALSE(t.insert({"r1", 5}).second);
             // The present value 0 from Filled stays; only the bucket count changes.
             EXPECT_EQ(t.find("r1")->second, 0);
             return Result(t.bucket_count(), t.size());
         },
         389, 193},
        {"map try_emplace and emplace of a present key",
         [&] {
             auto t = Filled<String2IntMap>(names);
             auto u = t;
             EXPECT_FALSE(t.try_emplace("r1", 5).second);
             EXPECT_FALSE(u.emplace("r1", 5).second);
             EXPECT_EQ(u.bucket_count(), 389u);
             return Result(t.bucket_count(), t.size());
         },
         389, 193},
        {"map insert of a present pair through std::inserter",
         [&] {
             auto t = Filled<Int2IntMap>(ints);
             const std::vector<std::pair<const int, int>> one = {{7, 2}};
             // std::inserter calls insert with each pair, so the present key 7 grows the table
             // without changing size.
             std::copy(one.begin(), one.end(), std::inserter(t, t.end()));
             return Result(t.bucket_count(), t.size());
         },
         389, 193},
        {"multimap insert of a present key",
         [&] {
             auto t = Filled<String2IntMultiMap>(names);
             // A multimap insert of a present key adds an entry, so size reaches 194 as well as
             // growing.
             t.insert("r1", 2);
             return Result(t.bucket_count(), t.size());
         },
         389, 194},
        {"multimap emplace of a present key",
         [&] {
             auto t = Filled<Int2IntMultiMap>(ints);
             t.emplace(7, 2);
             return Result(t.bucket_count(), t.size());
         },
         389, 194},
        {"lookups, iteration and copies",
         [&] {
             const auto t = Filled<String2IntMultiMap>(names);
             EXPECT_NE(t.find("r1"), t.end());
             EXPECT_EQ(t.find("zz"), t.end());
             EXPECT_EQ(t.count("r1"), 1u);
             EXPECT_TRUE(t.contains("r2"));
             EXPECT_EQ(Values(t, "r3"), std::vector<int>{0});
             EXPECT_EQ(Entries(t).size(), 193u);
             // Copy construction and copy assignment both keep the source's 193 buckets.
             auto copy = t;
             copy = t;
             EXPECT_EQ(copy.bucket_count(), 193u);
             return Result(t.bucket_count(), t.size());
         },
         193, 193},
        {"erase of a missing key and clear",
         [&] {
             auto t = Filled<StringSet>(names);
             EXPECT_EQ(t.erase("zz"), 0u);
             auto u = t;
             // Clear keeps the bucket count of the cleared copy.
             u.clear();
             EXPECT_EQ(u.bucket_count(), 193u);
             return Result(t.bucket_count(), t.size());
         },
         193, 193},
        {"erase, then a new key: 193 entries fit 193 buckets",
         [&] {
             auto t = Filled<String2IntMap>(names);
             // With 192 entries left, the new key needs only 193 buckets, so no growth happens.
             t.erase(t.find("r5"));
             t["new"] = 1;
             return Result(t.bucket_count(), t.size());
         },
         193, 193},
        {"room for 193 entries",
         [&] {
             auto t = Filled<IntSet>(ints);
             // Room for 193 fits the current 193 buckets; 194 needs 389.
             t.resize(193);
             return Result(t.bucket_count(), t.size());
         },
         193, 193},
        {"room for 194 entries",
         [&] {
             auto t = Filled<IntSet>(ints);
             t.resize(194);
             return Result(t.bucket_count(), t.size());
         },
         389, 193},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.run(), Result(row.buckets, row.size));
    }
}

TEST(HashContainers, MultimapKeepsTheFirstValueFirst)
{
    String2IntMultiMap mm;
    mm.insert({"k", 1});
    // The two-argument insert and emplace each place the new value right after the first, so 3
    // lands before 2.
    mm.insert("k", 2);
    mm.emplace("k", 3);
    EXPECT_EQ(Values(mm, "k"), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(mm.count("k"), 3u);

    // A repeated key goes after its first entry, also behind other keys of its chain.
    String2IntMultiMap chain;
    // AB, C8 and G$ all hash to 391 and share one chain; C8 and G$ are new keys and go to the
    // front, while AB's repeats join its run.
    chain.insert({"AB", 1});
    chain.insert({"C8", 9});
    chain.insert({"AB", 2});
    chain.insert({"AB", 3});
    chain.insert({"G$", 7});
    EXPECT_EQ(Entries(chain), (std::vector<std::pair<std::string, int>>{
                                  {"G$", 7}, {"C8", 9}, {"AB", 1}, {"AB", 3}, {"AB", 2}}));
    EXPECT_EQ(Values(chain, "AB"), (std::vector<int>{1, 3, 2}));
    EXPECT_EQ(chain.count("C8"), 1u);
    EXPECT_EQ(chain.count("zz"), 0u);
    EXPECT_EQ(Values(chain, "zz"), std::vector<int>{});
}

TEST(HashContainers, MultimapGrowthReversesTheRun)
{
    // Three values of key 7 form a run; the 190 other keys bring size to 193, so the next insert
    // grows.
    Int2IntMultiMap mm;
    for (int v : {1, 2, 3})
    {
        mm.insert({7, v});
    }
    for (int k = 1000; k < 1190; ++k)
    {
        mm.insert({k, 0});
    }
    EXPECT_EQ(mm.size(), 193u);
    EXPECT_EQ(Values(mm, 7), (std::vector<int>{1, 3, 2}));
    mm.insert({7, 4}); // grows first: 2, 3, 1; then 4 after the first
    EXPECT_EQ(mm.bucket_count(), 389u);
    EXPECT_EQ(Values(mm, 7), (std::vector<int>{2, 4, 3, 1}));
}

TEST(HashContainers, IndexOperatorAddsAnEmptyValue)
{
    String2StringMap map;
    map["a"] = std::string("x");
    // Reading a missing key through the index operator adds it with an empty string; find and
    // count leave the table unchanged.
    EXPECT_EQ(map["missing"], "");
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find("other"), map.end());
    EXPECT_EQ(map.count("other"), 0u);
    EXPECT_EQ(map.size(), 2u);

    Int2IntMap ints;
    EXPECT_EQ(ints[-5], 0);
    // The added 0 can be incremented in place through the returned reference.
    ++ints[-5];
    EXPECT_EQ(ints[-5], 1);
    EXPECT_EQ(ints.size(), 1u);
}

TEST(HashContainers, MapInsertKeepsAPresentValue)
{
    String2IntMap map;
    EXPECT_TRUE(map.insert({"a", 1}).second);
    // insert with a present key returns the existing entry and leaves its value 1.
    auto [it, added] = map.insert({"a", 2});
    EXPECT_FALSE(added);
    EXPECT_EQ(it->second, 1);
    EXPECT_FALSE(map.try_emplace("a", 3).second);
    // "a" hashes to 97 and "b" to 98, so a comes before b in iteration.
    EXPECT_TRUE(map.try_emplace(std::string("b"), 4).second);
    EXPECT_EQ(Entries(map), (std::vector<std::pair<std::string, int>>{{"a", 1}, {"b", 4}}));
}

TEST(HashContainers, EraseKeepsTheOrderOfTheRest)
{
    String2IntMap map;
    // "E." also hashes to 5 * 69 + 46 = 391, so it joins bucket 5 at the front.
    for (const char* k : {"A", "AB", "", "C8", "G$", "E."})
    {
        map[k] = 1;
    }
    using V = std::vector<std::string>;
    EXPECT_EQ(Keys(map), (V{"", "E.", "G$", "C8", "AB", "A"}));
    EXPECT_EQ(map.erase("G$"), 1u); // inside a chain
    EXPECT_EQ(Keys(map), (V{"", "E.", "C8", "AB", "A"}));
    EXPECT_EQ(map.erase("E."), 1u); // front of a chain
    EXPECT_EQ(Keys(map), (V{"", "C8", "AB", "A"}));
    EXPECT_EQ(map.erase("missing"), 0u);

    // Erasing by iterator returns the next entry in iteration order, which may be in a later
    // bucket.
    auto next = map.erase(map.find("AB")); // back of a chain: next is in a later bucket
    EXPECT_EQ(next->first, "A");
    EXPECT_EQ(Keys(map), (V{"", "C8", "A"}));
    next = map.erase(map.begin());
    EXPECT_EQ(next->first, "C8");
    // Erasing the last entry in iteration order returns end.
    EXPECT_EQ(map.erase(map.find("A")), map.end());
    EXPECT_EQ(Keys(map), (V{"C8"}));
    // Erasing never shrinks the bucket count.
    EXPECT_EQ(map.bucket_count(), 193u);

    // Erasing while iterating visits every entry once.
    Int2IntMap ints;
    // 1000 keys grow the table through 389 and 769 to 1543 buckets.
    for (int k = 0; k < 1000; ++k)
    {
        ints[k * 7] = k;
    }
    std::vector<int> kept;
    // The expected result is the current order with even keys removed, so erasing must not reorder
    // the rest.
    for (int k : Keys(ints))
    {
        if (k % 2 != 0)
        {
            kept.push_back(k);
        }
    }
    for (auto it = ints.begin(); it != ints.end();)
    {
        // The iterator returned by erase is used instead of the erased one.
        it = it->first % 2 == 0 ? ints.erase(it) : std::next(it);
    }
    EXPECT_EQ(Keys(ints), kept);
    EXPECT_EQ(ints.bucket_count(), 1543u);
}

TEST(HashContainers, MultimapEraseTakesTheWholeRun)
{
    String2IntMultiMap mm;
    for (int v = 1; v <= 3; ++v)
    {
        mm.insert({"AB", v});
    }
    mm.insert({"C8", 9});
    // The key passed is the first entry's own key; it must survive the erasing of the run.
    EXPECT_EQ(mm.erase(mm.find("AB")->first), 3u);
    EXPECT_EQ(Entries(mm), (std::vector<std::pair<std::string, int>>{{"C8", 9}}));

    StringSet set;
    set.insert("x");
    set.insert("y");
    EXPECT_EQ(set.erase("x"), 1u);
    EXPECT_EQ(Keys(set), (std::vector<std::string>{"y"}));
}

TEST(HashContainers, ClearKeepsTheBucketCount)
{
    Int2IntMap map;
    // Keys 0 to 193 are 194 entries, one more than 193 buckets hold, so the table grows to 389.
    for (int k = 0; k <= 193; ++k)
    {
        map[k] = k;
    }
    EXPECT_EQ(map.bucket_count(), 389u);
    map.clear();
    EXPECT_EQ(map.size(), 0u);
    EXPECT_TRUE(map.empty());
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(map.bucket_count(), 389u);

    // 300 and 150: buckets 107 and 150 of 193, but 300 and 150 of 389.
    Int2IntMap fresh;
    for (int k : {300, 150})
    {
        map[k] = 1;
        fresh[k] = 1;
    }
    // The fresh table of 193 buckets puts 300 in bucket 107, ahead of 150; the cleared map keeps
    // 389 buckets, where 150 comes first.
    EXPECT_EQ(Keys(fresh), (std::vector<int>{300, 150}));
    EXPECT_EQ(Keys(map), (std::vector<int>{150, 300}));

    String2StringMap strings;
    for (const std::string& k : NameKeys(500))
    {
        strings[k] = k;
    }
    strings.clear();
    for (const std::string& k : NameKeys(500))
    {
        // After clear, the same keys are inserted again with new values into the kept buckets.
        strings[k] = std::string(k).append("!");
    }
    EXPECT_EQ(strings.size(), 500u);
    EXPECT_EQ(strings["r499"], "r499!");
}

namespace {

// Keeps the results of lookups alive.
size_t gSink = 0;

// Bytes the allocator has handed out and not yet taken back.
[[maybe_unused]] size_t HeapInUse()
{
    // glibc statistics: uordblks counts bytes in use from the main heap, and hblkhd counts bytes
    // in separately mapped blocks.
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Runs every operation that leaves a table empty on an empty table of each kind.
template <class Table> void EmptyTableWork(Table& table, typename Table::lookup_type key)
{
    // Copying, copy and move assignment, clear, resize within 193, erase, lookups, iteration and
    // swap are all run on empty tables.
    Table copy(table);
    Table assigned;
    assigned = copy;
    assigned = std::move(copy);
    table.clear();
    // 150 fits the default 193 buckets, so this resize does not grow the table.
    table.resize(150);
    table.erase(key);
    gSink += table.count(key) + table.contains(key) + (table.find(key) == table.end());
    gSink += std::distance(table.begin(), table.end()) + assigned.bucket_count();
    auto range = table.equal_range(key);
    gSink += range.first == range.second;
    swap(table, assigned);
}

} // namespace

TEST(HashContainers, EmptyTablesHoldNoBuckets)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer's allocator keeps no glibc statistics";
#else
    constexpr int kTables = 64;
    // The tables live in static raw storage built with placement new, so the tables themselves
    // take no heap; any change in heap use comes from their operations.
    alignas(String2IntMultiMap) static unsigned char multimaps[kTables][sizeof(String2IntMultiMap)];
    alignas(Int2IntMap) static unsigned char intmaps[kTables][sizeof(Int2IntMap)];
    alignas(StringSet) static unsigned char sets[kTables][sizeof(StringSet)];
    // Heap use is read before and after the empty-table work; equal readings mean none of that
    // work allocated.
    const size_t before = HeapInUse();
    for (int i = 0; i < kTables; ++i)
    {
        EmptyTableWork(*::new (multimaps[i]) String2IntMultiMap, "read");
        EmptyTableWork(*::new (intmaps[i]) Int2IntMap, 7);
        EmptyTableWork(*::new (sets[i]) StringSet, "read");
    }
    const size_t empty = HeapInUse();
    auto* map = reinterpret_cast<Int2IntMap*>(intmaps[0]);
    EXPECT_EQ(map->bucket_count(), 193u);
    (*map)[5] = 1;
    const size_t one = HeapInUse();
    // The bucket count and keys are read before the destructors run and are checked afterward.
    const uint32_t buckets = static_cast<uint32_t>(map->bucket_count());
    const std::vector<int> keys = Keys(*map);
    for (int i = 0; i < kTables; ++i)
    {
        // Placement-new objects are not destroyed automatically, so each table's destructor is
        // called here.
        reinterpret_cast<String2IntMultiMap*>(multimaps[i])->~String2IntMultiMap();
        reinterpret_cast<Int2IntMap*>(intmaps[i])->~Int2IntMap();
        reinterpret_cast<StringSet*>(sets[i])->~StringSet();
    }
    EXPECT_EQ(empty, before);
    EXPECT_GE(one, empty + 193 * sizeof(void*));
    EXPECT_EQ(buckets, 193u);
    EXPECT_EQ(keys, (std::vector<int>{5}));
#endif
}

TEST(HashContainers, CopiesKeepBucketCountAndOrder)
{
    String2IntMultiMap source;
    for (const std::string& k : NameKeys(250))
    {
        // Each name also adds its first two characters, such as "r1" for "r10", so short keys get
        // long runs; 500 entries grow the table to 769 buckets.
        source.insert({k, 1});
        source.insert({k.substr(0, 2), 2});
    }
    ASSERT_EQ(source.bucket_count(), 769u);
    const auto order = Entries(source);

    String2IntMultiMap copy(source);
    EXPECT_EQ(copy.bucket_count(), 769u);
    EXPECT_EQ(Entries(copy), order);
    copy.insert({"r1", 5});
    copy.find("r2")->second = 8;
    // Changes to the copy leave the source's entries and values as they were.
    EXPECT_EQ(Entries(source), order); // deep copy

    // Assignment takes the source's bucket count, smaller or larger.
    String2IntMultiMap larger;
    for (const std::string& k : NameKeys(2000))
    {
        larger.insert({k, 0});
    }
    // 2000 entries pass 1543, so the table holds 3079 buckets before the assignment takes the
    // source's 769.
    ASSERT_EQ(larger.bucket_count(), 3079u);
    larger = source;
    EXPECT_EQ(larger.bucket_count(), 769u);
    EXPECT_EQ(Entries(larger), order);
    String2IntMultiMap smaller;
    smaller.insert({"x", 1});
    smaller = source;
    EXPECT_EQ(smaller.bucket_count(), 769u);
    EXPECT_EQ(Entries(smaller), order);
    const String2IntMultiMap& alias = smaller;
    // Assigning a table to itself through a reference keeps its entries and order.
    smaller = alias;
    EXPECT_EQ(Entries(smaller), order);

    // An emptied table copies as empty with its bucket count.
    String2IntMultiMap emptied(source);
    emptied.clear();
    String2IntMultiMap emptyCopy(emptied);
    // A cleared table keeps 769 buckets, and a copy of it takes them as well.
    EXPECT_EQ(emptyCopy.bucket_count(), 769u);
    EXPECT_TRUE(emptyCopy.empty());

    // Moving hands the table over; the source is left empty and usable.
    String2IntMultiMap moved(std::move(copy));
    EXPECT_EQ(moved.bucket_count(), 769u);
    EXPECT_EQ(copy.size(), 0u);
    // The moved-from table takes new entries like a fresh one.
    copy.insert({"again", 1});
    EXPECT_EQ(copy.count("again"), 1u);
    swap(moved, larger);
    EXPECT_EQ(Entries(moved), order);
    // After the swap, larger holds the moved copy, which had one extra "r1" entry.
    EXPECT_EQ(larger.count("r1"), source.count("r1") + 1);
}

TEST(HashContainers, ResizeGrowsOnlyPastTheBucketCount)
{
    IntSet set;
    for (int k : {0, 75077, 150154, 7})
    {
        set.insert(k);
    }
    // Requests of 100 and 193 fit 193 buckets and change nothing; 194 grows and reverses bucket 0.
    set.resize(100);
    set.resize(193);
    EXPECT_EQ(set.bucket_count(), 193u);
    EXPECT_EQ(Keys(set), (std::vector<int>{150154, 75077, 0, 7}));
    set.resize(194);
    EXPECT_EQ(set.bucket_count(), 389u);
    EXPECT_EQ(Keys(set), (std::vector<int>{0, 75077, 150154, 7}));

    // An empty table takes the new count for its first entries.
    IntSet empty;
    empty.resize(1000);
    EXPECT_EQ(empty.bucket_count(), 1543u);
    // 1548 is in bucket 5 of 1543 and 4 in bucket 4, so 4 is iterated first.
    empty.insert(1543 + 5);
    empty.insert(4);
    EXPECT_EQ(Keys(empty), (std::vector<int>{4, 1548}));
}

TEST(HashContainers, EntriesStayInPlaceAcrossGrowth)
{
    String2IntMap map;
    // The pointers are taken while the map has 193 buckets; 5001 entries later the map has grown
    // several times, to 6151.
    int* value = &map["first"];
    const std::string* key = &map.find("first")->first;
    for (const std::string& k : NameKeys(5000))
    {
        map[k] = 1;
    }
    ASSERT_EQ(map.bucket_count(), 6151u);
    // Growth relinks entries without moving them, so the same address and key string remain.
    EXPECT_EQ(value, &map["first"]);
    EXPECT_EQ(*key, "first");

    // The right side's reference survives the growth that the left side's access causes.
    String2IntMap grow;
    for (const std::string& k : NameKeys(192))
    {
        grow[k] = 0;
    }
    // "src" is the 193rd entry, so an access on the next line grows the table to 389 buckets; the
    // value read must still arrive as 42.
    grow["src"] = 42;
    grow["dst"] = grow["src"];
    EXPECT_EQ(grow.bucket_count(), 389u);
    EXPECT_EQ(grow["dst"], 42);
}

TEST(HashContainers, StringTablesTakeViewsWithoutCopies)
{
    const char line[] = "xxSRR1234567.1 12 40";
    // Twelve characters from offset 2 make the view "SRR1234567.1", with no separate string built
    // for it.
    const std::string_view name(line + 2, 12);
    String2IntMap map;
    map[name] = 7;
    EXPECT_EQ(map.find(std::string("SRR1234567.1"))->second, 7);
    // The eleven-character prefix is a different key and is not found.
    EXPECT_EQ(map.count(std::string_view(line + 2, 11)), 0u);
    EXPECT_TRUE(map.contains(name));
    // try_emplace on a present key keeps 7, as map insertion does.
    EXPECT_EQ(map.try_emplace(name, 9).first->second, 7);
    EXPECT_EQ(map.erase(name), 1u);

    // Embedded NULs are part of the key.
    StringSet set;
    set.insert(std::string("a\0b", 3));
    EXPECT_EQ(set.count("a"), 0u);
    EXPECT_EQ(set.count(std::string_view("a\0b", 3)), 1u);
    // "a\0AB" and "a\0C8" share a hash and agree up to the NUL, yet are two keys.
    const std::string ab("a\0AB", 4);
    const std::string c8("a\0C8", 4);
    ASSERT_EQ(BasicStringHashF()(ab), BasicStringHashF()(c8));
    EXPECT_TRUE(eqStr()(ab, std::string("a\0AB", 4)));
    EXPECT_FALSE(eqStr()(ab, c8));
    // Equality covers the whole length: an embedded NUL and a longer key both make keys differ.
    EXPECT_FALSE(eqStr()("", std::string(1, '\0')));
    EXPECT_FALSE(eqStr()("ab", "abc"));
    EXPECT_TRUE(set.insert(ab).second);
    EXPECT_TRUE(set.insert(c8).second);
    EXPECT_FALSE(set.insert(c8).second);
    EXPECT_EQ(set.size(), 3u);

    // 40 characters are beyond any short-string buffer, so the data pointer shows whether the
    // key's buffer was moved into the entry.
    std::string moved(40, 'q');
    const char* data = moved.data();
    String2IntMap sink;
    sink[std::move(moved)] = 1;
    EXPECT_EQ(sink.begin()->first.data(), data); // the key's buffer was taken over
}

// Large string tables also keep a lookup index; finding, erasing and re-adding many names that
// share hashes ("SRR1.12" and "SRR1.07" both end in 5 * 1 + 2 = 5 * 0 + 7) must keep both the
// content and the order exact.
TEST(HashContainers, LargeStringTablesFindEveryName)
{
    const unsigned seed = 99;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    std::vector<std::string> names;
    // Names start at 1, so "SRR1.0" is never a key.
    for (int i = 1; i <= 20000; ++i)
    {
        names.push_back(std::string("SRR1.").append(std::to_string(i)));
    }
    String2IntMap map;
    StringSet set;
    OrderModel<std::string, BasicStringHashF> model;
    std::map<std::string, int> oracle;
    for (size_t i = 0; i < names.size(); ++i)
    {
        map[names[i]] = static_cast<int>(i);
        set.insert(names[i]);
        model.Set(names[i], static_cast<int>(i));
        oracle[names[i]] = static_cast<int>(i);
    }
    // 20000 entries pass 12289, so the map has 24593 buckets.
    ASSERT_EQ(map.bucket_count(), 24593u);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        for (const std::string& name : names)
        {
            // About a third of the names are touched in each round.
            if (rng() % 3 != 0)
            {
                continue;
            }
            if (rng() % 2 == 0)
            {
                // Half of the touched names are erased by key, comparing the returned count with
                // std::map; the other half are erased by iterator.
                EXPECT_EQ(map.erase(name), oracle.erase(name));
            }
            else if (auto it = map.find(name); it != map.end())
            {
                map.erase(it);
                oracle.erase(name);
            }
            // The model's Erase is a no-op for a name already gone, matching the map.
            model.Erase(name);
            // The set always holds every name, so erase returns 1, and the name goes back in at
            // the front of its chain.
            EXPECT_EQ(set.erase(name), 1u);
            set.insert(name);
        }
        for (const std::string& name : names)
        {
            auto it = map.find(name);
            auto expected = oracle.find(name);
            ASSERT_EQ(it == map.end(), expected == oracle.end()) << name;
            if (it != map.end())
            {
                ASSERT_EQ(it->second, expected->second) << name;
            }
            ASSERT_TRUE(set.contains(name)) << name;
        }
        EXPECT_EQ(Entries(map), model.Order());
        // Steps of 1 to 4 restore some names with -1; try_emplace leaves present names and their
        // places unchanged.
        for (size_t i = 0; i < names.size(); i += 1 + rng() % 4)
        {
            map.try_emplace(names[i], -1);
            model.InsertUnique(names[i], -1);
            oracle.try_emplace(names[i], -1);
        }
        EXPECT_EQ(map.size(), oracle.size());
        EXPECT_EQ(Entries(map), model.Order());
    }
    const String2IntMap copy(map);
    EXPECT_EQ(Entries(copy), model.Order());
    EXPECT_EQ(copy.find("SRR1.77")->second, oracle["SRR1.77"]);
    EXPECT_EQ(copy.count("SRR1.0"), 0u);
    String2IntMap assigned;
    assigned = copy;
    // The clear leaves assigned as it was, showing the copies are independent.
    map.clear();
    EXPECT_EQ(map.find("SRR1.77"), map.end());
    map["SRR1.77"] = 5;
    EXPECT_EQ(Keys(map), (std::vector<std::string>{"SRR1.77"}));
    EXPECT_EQ(assigned.size(), oracle.size());
    for (const auto& [name, value] : oracle)
    {
        ASSERT_EQ(assigned.find(name)->second, value) << name;
    }

    // A multimap of such names with several values each: its runs, their first entries (which
    // lookups find) and their reversal on growth.
    String2IntMultiMap multi;
    OrderModel<std::string, BasicStringHashF> multiModel;
    // Every name gets value 0, every second name 1, and every third name 2: 36667 entries, enough
    // for 49157 buckets.
    for (int v = 0; v < 3; ++v)
    {
        for (size_t i = 0; i < names.size(); i += 1 + v)
        {
            multi.insert({names[i], v});
            multiModel.InsertMulti(names[i], v);
        }
    }
    ASSERT_EQ(multi.bucket_count(), 49157u);
    EXPECT_EQ(Entries(multi), multiModel.Order());
    for (size_t i = 0; i < names.size(); ++i)
    {
        // Each name is visited once and always holds at least its value-0 entry, so find in case 0
        // never returns end.
        switch (rng() % 4)
        {
        case 0:
            multi.erase(multi.find(names[i])); // a run's first entry
            multiModel.EraseFirst(names[i]);
            break;
        case 1:
            if (auto [first, last] = multi.equal_range(names[i]); first != last && ++first != last)
            {
                multi.erase(first); // its second one
                multiModel.EraseFirst(names[i], 1);
            }
            break;
        case 2:
            multi.erase(names[i]);
            multiModel.Erase(names[i]);
            break;
        default:
            multi.insert({names[i], 7});
            multiModel.InsertMulti(names[i], 7);
            break;
        }
    }
    EXPECT_EQ(Entries(multi), multiModel.Order());
    for (const std::string& name : names)
    {
        auto [first, last] = multi.equal_range(name);
        // The length of each run must agree with count, and an empty range must agree with find
        // returning end.
        ASSERT_EQ(static_cast<size_t>(std::distance(first, last)), multi.count(name)) << name;
        ASSERT_EQ(first == last, multi.find(name) == multi.end()) << name;
    }
    const String2IntMultiMap multiCopy(multi);
    EXPECT_EQ(Entries(multiCopy), multiModel.Order());
    for (const std::string& name : names)
    {
        ASSERT_EQ(Values(multiCopy, name), Values(multi, name)) << name;
    }
}

TEST(HashContainers, LookupIndexChangesNoResult)
{
    {
        SCOPED_TRACE("String2IntMap");
        // The same script is run for the map and the multimap, because they differ in how repeated
        // keys are kept.
        RunAcrossTheLookupIndex<String2IntMap>();
    }
    {
        SCOPED_TRACE("String2IntMultiMap");
        RunAcrossTheLookupIndex<String2IntMultiMap>();
    }
}

// Random operations on several kinds of table, checked against the plain model for the whole
// order and the bucket count, and against std::map for the content.
TEST(HashContainers, RandomOperationsFollowTheModel)
{
    const unsigned seed = 20240601;
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 rng(seed);
    // A few letters, including a byte read as negative, and lengths 0 to 4 make many equal hashes
    // and include the empty key.
    const std::string letters = "AB8C\xC8z";
    auto randomKey = [&]() {
        std::string s;
        const size_t len = rng() % 5;
        for (size_t i = 0; i < len; ++i)
        {
            s.push_back(letters[rng() % letters.size()]);
        }
        return s;
    };

    String2IntMap map;
    String2IntMultiMap multi;
    Int2IntMap ints;
    OrderModel<std::string, BasicStringHashF> mapModel;
    OrderModel<std::string, BasicStringHashF> multiModel;
    OrderModel<int, IntHashF> intModel;
    std::map<std::string, int> mapOracle;
    std::map<std::string, int> multiOracle; // key -> number of entries

    for (int step = 0; step < 8000; ++step)
    {
        const std::string k = randomKey();
        // Int keys range from -2000 to 1999, so negative keys are common.
        const int ik = static_cast<int>(rng() % 4000) - 2000;
        const int v = static_cast<int>(rng() % 100);
        switch (rng() % 10)
        {
        case 0:
        case 1:
        case 2:
            // Cases 0 to 2 assign through the index operator in both the string map and the int
            // map.
            map[k] = v;
            mapModel.Set(k, v);
            mapOracle[k] = v;
            ints[ik] = v;
            intModel.Set(ik, v);
            break;
        case 3:
        case 4:
        case 5:
            multi.insert({k, v});
            multiModel.InsertMulti(k, v);
            ++multiOracle[k];
            break;
        case 6:
            EXPECT_EQ(map.erase(k), mapOracle.erase(k));
            mapModel.Erase(k);
            // The oracle is indexed before erase, so a missing key reads as 0 runs; the erase
            // right after removes that entry again.
            EXPECT_EQ(multi.erase(k), static_cast<size_t>(multiOracle[k]));
            multiOracle.erase(k);
            multiModel.Erase(k);
            ints.erase(ik);
            intModel.Erase(ik);
            break;
        case 7:
            if (auto it = multi.find(k); it != multi.end())
            {
                multi.erase(it);
                multiModel.EraseFirst(k);
                if (--multiOracle[k] == 0)
                {
                    multiOracle.erase(k);
                }
            }
            break;
        case 8:
            // Rare clears of the map; rare copies assigned back to the multimap, which must keep
            // its order and bucket count; otherwise room is asked for in the int map, growing it
            // only past its bucket count.
            if (rng() % 50 == 0)
            {
                map.clear();
                mapModel.Clear();
                mapOracle.clear();
            }
            else if (rng() % 40 == 0)
            {
                const String2IntMultiMap copy(multi);
                multi = copy;
            }
            else
            {
                const size_t room = rng() % 4000;
                ints.resize(room);
                intModel.Grow(room);
            }
            break;
        default:
            EXPECT_EQ(map.count(k), mapOracle.count(k));
            // count is checked first so that a missing key is not added to the oracle by its index
            // operator.
            EXPECT_EQ(multi.count(k), multiOracle.count(k) ? multiOracle[k] : 0u);
            break;
        }
        // The full comparison runs every 50 steps and at each of the last 99.
        if (step % 50 == 0 || step > 7900)
        {
            ASSERT_EQ(Entries(map), mapModel.Order()) << "step " << step;
            ASSERT_EQ(Entries(multi), multiModel.Order()) << "step " << step;
            ASSERT_EQ(Entries(ints), intModel.Order()) << "step " << step;
            ASSERT_EQ(map.bucket_count(), mapModel.BucketCount());
            ASSERT_EQ(multi.bucket_count(), multiModel.BucketCount());
            ASSERT_EQ(ints.bucket_count(), intModel.BucketCount());
            ASSERT_EQ(map.size(), mapOracle.size());
            for (const auto& [key, value] : mapOracle)
            {
                ASSERT_EQ(map.find(key)->second, value);
            }
        }
    }
    EXPECT_GE(multi.bucket_count(), 1543u); // several growths, the last ones with the index
}
