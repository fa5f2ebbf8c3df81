// The string cache's text index; its design is in ZEQKelStringIndexInternal.h.
#include "ZEQKelStringIndexInternal.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelString.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace detail
{

namespace
{

// One step of IndexHash: the word multiplied in, the high half folded down
// so that the low bits, which pick the slot, depend on every bit.
std::uint64_t MixWord(std::uint64_t h, std::uint64_t word) noexcept
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

} // namespace

unsigned int IndexHash(const char* text, std::size_t length) noexcept
{
    std::uint64_t h = (length + 1) * 0xC2B2AE3D27D4EB4Full;
    std::uint64_t word = 0;
    if (length >= 8)
    {
        for (std::size_t i = 0; i + 8 < length; i += 8)
        {
            std::memcpy(&word, text + i, 8);
            h = MixWord(h, word);
        }
        std::memcpy(&word, text + length - 8, 8);
    }
    else if (length >= 4)
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, text, 4);
        std::memcpy(&high, text + length - 4, 4);
        word = (static_cast<std::uint64_t>(high) << 32) | low;
    }
    else if (length > 0)
    {
        const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
        word = (static_cast<std::uint64_t>(bytes[0]) << 16) |
               (static_cast<std::uint64_t>(bytes[length / 2]) << 8) | bytes[length - 1];
    }
    h = MixWord(h, word) * 0xFF51AFD7ED558CCDull;
    return static_cast<unsigned int>(h ^ (h >> 29));
}

TextIndex::TextIndex() noexcept : mSlots(nullptr), mCapacity(0), mCount(0)
{
    Rehash(cMinCapacity);
}

TextIndex::~TextIndex()
{
    Release();
}

const ZEQKelString* TextIndex::Find(const char* text, unsigned int length,
                                    unsigned int hash) const noexcept
{
    if (mCapacity == 0)
        return nullptr;
    const unsigned int mask = mCapacity - 1;
    for (unsigned int i = hash & mask;; i = (i + 1) & mask)
    {
        const Slot& slot = mSlots[i];
        if (!slot.entry)
            return nullptr;
        if (slot.hash == hash && slot.length == length &&
            std::memcmp(slot.entry->c_str(), text, length) == 0)
            return slot.entry;
    }
}

void TextIndex::Record(const ZEQKelString& entry, unsigned int hash, bool mayGrow) noexcept
{
    if (Room() == 0 && !(mayGrow && Grow()))
        return;
    Place(Slot{&entry, hash, entry.length()});
    ++mCount;
}

void TextIndex::Clear() noexcept
{
    if (mSlots)
        std::memset(static_cast<void*>(mSlots), 0, sizeof(Slot) * mCapacity);
    mCount = 0;
}

void TextIndex::Fit() noexcept
{
    if (mCount == 0)
    {
        ShrinkInPlace();
        return;
    }
    std::size_t wanted = cMinCapacity;
    while (wanted < 2 * std::size_t{mCount})
        wanted *= 2;
    if (wanted < mCapacity)
        Rehash(wanted);
}

// Doubles the slots; false when they cannot be had.
bool TextIndex::Grow() noexcept
{
    return Rehash(mCapacity == 0 ? cMinCapacity : 2 * std::size_t{mCapacity});
}

// Puts a slot into the first free place of its probe sequence.
void TextIndex::Place(const Slot& slot) noexcept
{
    const unsigned int mask = mCapacity - 1;
    unsigned int i = slot.hash & mask;
    while (mSlots[i].entry)
        i = (i + 1) & mask;
    mSlots[i] = slot;
}

// Moves the records into a table of `capacity` slots; false, keeping the
// table as it is, when that cannot be had.
bool TextIndex::Rehash(std::size_t capacity) noexcept
{
    unsigned int bytes = 0;
    if (!ByteCount(capacity, sizeof(Slot), 0, bytes))
        return false;
    Slot* const slots = static_cast<Slot*>(ZEQKelMalloc_F(bytes, 0, nullptr));
    if (!slots)
        return false;
    Slot* const old = mSlots;
    const unsigned int oldCapacity = mCapacity;
    mSlots = slots;
    mCapacity = static_cast<unsigned int>(capacity);
    for (unsigned int i = 0; i < oldCapacity; ++i)
        if (old[i].entry)
            Place(old[i]);
    void* oldSlots = old;
    ZEQKelFree_F(&oldSlots, 0, nullptr);
    return true;
}

// An empty table of cMinCapacity slots from the first slots of this one: the
// C heap shortens the block where it lies and takes the rest back, so this
// needs no new memory and works when none is to be had.
void TextIndex::ShrinkInPlace() noexcept
{
    if (mCapacity <= cMinCapacity)
        return;
    void* const kept = std::realloc(mSlots, sizeof(Slot) * cMinCapacity);
    if (!kept)
        return; // the larger table stays, empty and sound
    mSlots = static_cast<Slot*>(kept);
    mCapacity = cMinCapacity;
}

// Gives the table back: no slots, no records.
void TextIndex::Release() noexcept
{
    void* slots = mSlots;
    ZEQKelFree_F(&slots, 0, nullptr);
    mSlots = nullptr;
    mCapacity = 0;
    mCount = 0;
}

} // namespace detail
