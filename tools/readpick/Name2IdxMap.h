// The read-name map of one "_idx" index: record name -> position of its line in the index table.
#pragma once

#include "HugePages.h"

#include <stdint.h>

#include <string_view>
#include <vector>

// Maps record names to index-table positions. Setting a name again replaces its position, so the
// last line of a name wins; lookups never add anything. Names may also be entered before the
// index is read, without a position, to keep only the lines of those names. Its order is never
// looked at, so instead of the library's chained tables (whose string hash gives read names such as
// SRR5524132.1234567 only about one bucket in forty) it is an open-addressing table over a 64-bit
// hash, with the names kept in one arena: one cache line touched per line of an index of millions
// of reads.
class Name2IdxMap
{
  public:
    // The hash that Set, Find and Prefetch take.
    static uint64_t Hash(std::string_view name);

    // Makes room for about names distinct names and nameBytes bytes of them.
    void Reserve(size_t names, size_t nameBytes);

    // name -> k, replacing an earlier position of the same name. hash is Hash(name).
    void Set(std::string_view name, uint64_t hash, int32_t k);
    void Set(std::string_view name, int32_t k) { Set(name, Hash(name), k); }

    // Adds name with no position (-1) unless it is there already: a name asked for, whose line
    // the index may or may not hold. hash is Hash(name).
    void Want(std::string_view name, uint64_t hash);

    // The position of name, to be read or replaced, or nullptr when the map lacks the name.
    // hash is Hash(name). Adds nothing.
    int32_t* Position(std::string_view name, uint64_t hash);

    // The position of name, or -1 when no line has that name. hash is Hash(name).
    int32_t Find(std::string_view name, uint64_t hash) const;
    int32_t Find(std::string_view name) const { return Find(name, Hash(name)); }

    // Asks the processor to fetch the slot where a lookup of hash starts.
    void Prefetch(uint64_t hash) const
    {
        if (!mSlots.empty())
        {
            __builtin_prefetch(&mSlots[Fold(hash) & mMask]);
        }
    }

    // After Prefetch(hash) has had time to fetch the slot: asks the processor to fetch the name
    // of the slot a lookup of hash will compare first, so that the comparison does not wait.
    void PrefetchName(uint64_t hash) const
    {
        if (mSize == 0)
        {
            return;
        }
        const uint32_t folded = Fold(hash);
        for (uint32_t i = folded & mMask; mSlots[i].mName != 0; i = (i + 1) & mMask)
        {
            if (mSlots[i].mHash == folded)
            {
                __builtin_prefetch(mArena.data() + (mSlots[i].mName >> kLengthBits));
                return;
            }
        }
    }

    // Number of distinct names.
    size_t Size() const { return mSize; }

    // Bytes taken by the names.
    size_t NameBytes() const { return mArena.size(); }

    // Forgets every name; the room stays.
    void Clear();

    // Forgets every name and gives the room back.
    void Release();

  private:
    struct Slot
    {
        uint64_t mName; // arena offset << kLengthBits | length; 0 for an empty slot
        uint32_t mHash; // Fold of the name's hash
        int32_t mValue; // the index-table position
    };
    static constexpr int kLengthBits = 20; // a name is shorter than a line (300000 bytes)

    // The 32 bits of the hash a slot keeps; they also choose the slot a probe starts from.
    static uint32_t Fold(uint64_t hash) { return static_cast<uint32_t>(hash ^ (hash >> 32)); }

    bool SameName(const Slot& slot, std::string_view name) const;
    // Adds name with position k, making room first; a name already there keeps its position
    // unless replace.
    void Enter(std::string_view name, uint64_t hash, int32_t k, bool replace);
    // The slot of name, or the empty slot where it would go.
    Slot& SlotOf(std::string_view name, uint32_t folded);
    void Insert(Slot& slot, std::string_view name, uint32_t folded, int32_t k);
    void Grow(size_t slots);

    std::vector<Slot, HugePageAllocator<Slot>> mSlots;
    uint32_t mMask = 0;
    size_t mSize = 0;
    std::vector<char, HugePageAllocator<char>>
        mArena; // every name once; offset 0 holds one unused byte
};
