// The read-name map of one "_idx" index: record name -> position of its line in the index table.
#include "Name2IdxMap.h"

#include <string.h>

#include <algorithm>

namespace {

constexpr uint64_t kMultiplier = 0x9E3779B97F4A7C15ULL;

// Shifts the high bits down between multiplications so that they also reach the low bits, which
// Fold and the slot mask depend on.
uint64_t Mix(uint64_t h)
{
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// The smallest power of two that keeps count entries at most 70% of the slots.
size_t SlotsFor(size_t count)
{
    // Starts at 1024 slots. Example: count 1000 gives 7168 < 10000, so the count doubles to 2048,
    // and 14336 >= 10000 stops the loop.
    size_t slots = 1024;
    while (slots * 7 < count * 10)
    {
        slots *= 2;
    }
    return slots;
}

} // namespace

uint64_t Name2IdxMap::Hash(std::string_view name)
{
    const char* p = name.data();
    size_t left = name.size();
    // The seed holds the length, so "ab" and "ab" followed by a zero byte differ even though their
    // zero-padded words match.
    uint64_t h = kMultiplier * (left + 1);
    while (left >= 8)
    {
        uint64_t word;
        // memcpy reads the 8 bytes without needing an aligned address.
        memcpy(&word, p, 8);
        h = (h ^ word) * kMultiplier;
        h ^= h >> 29;
        p += 8;
        left -= 8;
    }
    if (left > 0)
    {
        // The tail is zero-padded to a whole word.
        uint64_t word = 0;
        memcpy(&word, p, left);
        h = (h ^ word) * kMultiplier;
    }
    return Mix(h);
}

void Name2IdxMap::Reserve(size_t names, size_t nameBytes)
{
    // The table only grows here; Grow re-places the names already held.
    if (SlotsFor(names) > mSlots.size())
    {
        Grow(SlotsFor(names));
    }
    // The +1 is for the unused byte that Insert puts at offset 0.
    mArena.reserve(nameBytes + 1);
}

void Name2IdxMap::Set(std::string_view name, uint64_t hash, int32_t k)
{
    Enter(name, hash, k, true);
}

void Name2IdxMap::Want(std::string_view name, uint64_t hash)
{
    Enter(name, hash, -1, false);
}

void Name2IdxMap::Enter(std::string_view name, uint64_t hash, int32_t k, bool replace)
{
    // Growing before each entry keeps the load at or under 70%, which leaves empty slots so
    // SlotOf's endless probe ends. This also happens when the name is already present.
    if (mSlots.empty() || (mSize + 1) * 10 > mSlots.size() * 7)
    {
        Grow(SlotsFor(mSize + 1));
    }
    const uint32_t folded = Fold(hash);
    Slot& slot = SlotOf(name, folded);
    if (slot.mName == 0)
    {
        Insert(slot, name, folded, k);
    }
    else if (replace)
    {
        slot.mValue = k;
    }
}

int32_t* Name2IdxMap::Position(std::string_view name, uint64_t hash)
{
    // After Release there are no slots to index.
    if (mSize == 0)
    {
        return nullptr;
    }
    Slot& slot = SlotOf(name, Fold(hash));
    return slot.mName == 0 ? nullptr : &slot.mValue;
}

Name2IdxMap::Slot& Name2IdxMap::SlotOf(std::string_view name, uint32_t folded)
{
    // Linear probing wraps around through the mask, which requires the slot count to be a power of
    // two.
    for (uint32_t i = folded & mMask;; i = (i + 1) & mMask)
    {
        Slot& slot = mSlots[i];
        // The folded hash is compared first, so name bytes are read only when it matches.
        if (slot.mName == 0 || (slot.mHash == folded && SameName(slot, name)))
        {
            return slot;
        }
    }
}

void Name2IdxMap::Insert(Slot& slot, std::string_view name, uint32_t folded, int32_t k)
{
    if (mArena.empty())
    {
        // With offset 0 taken, every entry's mName is nonzero, even for an empty name, so 0 can
        // mark an empty slot.
        mArena.push_back('\0');
    }
    // The low kLengthBits bits hold the length; a longer name would spill into the offset.
    slot.mName = static_cast<uint64_t>(mArena.size()) << kLengthBits | name.size();
    slot.mHash = folded;
    slot.mValue = k;
    mArena.insert(mArena.end(), name.begin(), name.end());
    ++mSize;
}

int32_t Name2IdxMap::Find(std::string_view name, uint64_t hash) const
{
    if (mSize == 0)
    {
        return -1;
    }
    const uint32_t folded = Fold(hash);
    for (uint32_t i = folded & mMask;; i = (i + 1) & mMask)
    {
        const Slot& slot = mSlots[i];
        if (slot.mName == 0)
        {
            return -1;
        }
        if (slot.mHash == folded && SameName(slot, name))
        {
            return slot.mValue;
        }
    }
}

void Name2IdxMap::Clear()
{
    // The slot count and mMask stay, so later entries need no Grow until the load is reached
    // again.
    std::fill(mSlots.begin(), mSlots.end(), Slot{0, 0, 0});
    mSize = 0;
    mArena.clear();
}

void Name2IdxMap::Release()
{
    // Swapping with empty temporaries frees their storage, which clear() would keep.
    decltype(mSlots)().swap(mSlots);
    decltype(mArena)().swap(mArena);
    mMask = 0;
    mSize = 0;
}

bool Name2IdxMap::SameName(const Slot& slot, std::string_view name) const
{
    const size_t length = slot.mName & ((uint64_t{1} << kLengthBits) - 1);
    const size_t offset = slot.mName >> kLengthBits;
    // memcmp is skipped for empty names, whose data pointer may be null.
    return length == name.size() &&
           (length == 0 || memcmp(mArena.data() + offset, name.data(), length) == 0);
}

void Name2IdxMap::Grow(size_t slots)
{
    std::vector<Slot, HugePageAllocator<Slot>> old(slots, Slot{0, 0, 0});
    old.swap(mSlots);
    mMask = static_cast<uint32_t>(slots - 1);
    for (const Slot& slot : old)
    {
        if (slot.mName != 0)
        {
            // Stored names are distinct, so each is placed at the first empty slot from its kept
            // folded hash, with no name comparison or rehash.
            uint32_t i = slot.mHash & mMask;
            while (mSlots[i].mName != 0)
            {
                i = (i + 1) & mMask;
            }
            mSlots[i] = slot;
        }
    }
}
