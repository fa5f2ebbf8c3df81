// The string cache's text index: a flat hash table beside the cache's tree.
// Not exported.
//
// Design. The index keeps, for each cached entry it records, the entry's
// address, its own hash of the text and the text's length, so that a text
// already cached costs three memory visits (the slot, the entry, its
// characters) instead of a node and a block at every level of the tree's
// descent. It is open addressing with linear probing over a power-of-two
// number of 16-byte slots, at most three quarters of them used, so that a
// probe always ends at a free slot; zero slots are free ones.
//
// The index is a helper of the tree, never an owner: it may lack entries
// (when it could not grow; a lack only costs the descent), and nothing is
// ever taken out singly: the cache forgets all records and records the kept
// entries afresh whenever it drops entries. An index left with no record
// shortens its table in place to the smallest one, which needs no new
// memory; one that only shrinks moves into a smaller table, and keeps its
// larger one when the smaller cannot be had.
//
// IndexHash is the index's own hash: nobody else sees it, so it only has to
// be quick on short texts and spread them over the slots.
#ifndef ZEQKEL_STRINGINDEXINTERNAL_H
#define ZEQKEL_STRINGINDEXINTERNAL_H

#include <cstddef>

class ZEQKelString;

namespace detail
{

// Eight bytes at a time; the last word overlaps the one before it (the
// length, mixed in first, tells such texts apart). Reads exactly the
// `length` characters at text.
unsigned int IndexHash(const char* text, std::size_t length) noexcept;

class TextIndex
{
public:
    TextIndex() noexcept;
    ~TextIndex();
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // The recorded entry equal to the text of `length` characters, or null.
    const ZEQKelString* Find(const char* text, unsigned int length,
                             unsigned int hash) const noexcept;
    // Records an entry not recorded yet. A full index grows first when
    // `mayGrow` allows it; one that cannot grow leaves the entry out.
    void Record(const ZEQKelString& entry, unsigned int hash, bool mayGrow) noexcept;
    // Forgets every entry and keeps the slots.
    void Clear() noexcept;
    // Shortens the table in place to cMinCapacity slots when nothing is
    // recorded; otherwise moves to the smallest table the records fill at
    // most half, when that is smaller and can be had.
    void Fit() noexcept;

    // The entries recorded, those it takes before growing, and its slots.
    unsigned int Count() const noexcept { return mCount; }
    unsigned int Room() const noexcept
    {
        const unsigned int most = mCapacity / 4 * 3;
        return mCount < most ? most - mCount : 0;
    }
    unsigned int Capacity() const noexcept { return mCapacity; }

    // 16 bytes on 64-bit: the hash and the length settle nearly every probe
    // that does not match without a visit to the entry.
    struct Slot
    {
        const ZEQKelString* entry; // null: a free slot
        unsigned int hash;
        unsigned int length;
    };

    static constexpr unsigned int cMinCapacity = 64;

private:
    bool Grow() noexcept;
    void Place(const Slot& slot) noexcept;
    bool Rehash(std::size_t capacity) noexcept;
    void ShrinkInPlace() noexcept;
    void Release() noexcept;

    Slot* mSlots;
    unsigned int mCapacity; // a power of two, or 0 without a table
    unsigned int mCount;
};

static_assert(sizeof(TextIndex::Slot) == sizeof(void*) + 2 * sizeof(unsigned int),
              "an index slot is an address and two words");
static_assert(sizeof(void*) != 8 || sizeof(TextIndex::Slot) == 16,
              "an index slot is 16 bytes on 64-bit");

} // namespace detail

#endif
