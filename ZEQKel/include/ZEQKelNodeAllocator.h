/// \file ZEQKelNodeAllocator.h
/// The non-copyable base, the allocator base, the random seeds and the string pair.
#ifndef ZEQKEL_NODEALLOCATOR_H
#define ZEQKEL_NODEALLOCATOR_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"
#include "ZEQKelTrace.h"

#include <cstddef>

class ZEQKelSourceFile;

/// Base of objects that may be neither copied nor assigned.
class ZEQKEL_EXPORT ZEQKelNonCopyable : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelNonCopyable)
public:
    /// Not copyable.
    ZEQKelNonCopyable(const ZEQKelNonCopyable&) = delete;
    /// Not assignable.
    ZEQKelNonCopyable& operator=(const ZEQKelNonCopyable&) = delete;

protected:
    /// For derived classes only.
    ZEQKelNonCopyable() = default;
    /// Not virtual, as the layout fixes; protected, so none is deleted as such.
    ~ZEQKelNonCopyable() = default;
};

namespace detail
{

/// Base of allocators that take their memory through ZEQKelMalloc_F and
/// ZEQKelFree_F; names the source file to give in requests made for them.
class ZEQKEL_EXPORT ZEQKelMallocAllocatorBase
{
public:
    /// The source-file object of the node allocator source file.
    const ZEQKelSourceFile& GetSourceFile() const;
};

/// A pool of equal-sized slots for the nodes of one container, taken from
/// the tracked allocation pair in slabs of growing size.
///
/// A slot taken is given back with Give, which makes it the next one taken;
/// slabs go back to the heap only with Release (or the pool's destruction),
/// when nothing lives in them any more. Taking a slot costs a pointer swap
/// nearly always; only a new slab asks the heap. A pool belongs to one
/// container and so to one thread at a time.
class ZEQKEL_EXPORT ZEQKelNodePool
{
public:
    /// An empty pool of slots of `slotSize` bytes (at least a pointer's), each
    /// aligned for any type of ordinary alignment whose size is a multiple of
    /// its alignment. Takes no memory yet.
    explicit ZEQKelNodePool(std::size_t slotSize) noexcept;
    /// Gives every slab back (see Release).
    ~ZEQKelNodePool();
    ZEQKelNodePool(const ZEQKelNodePool&) = delete;
    ZEQKelNodePool& operator=(const ZEQKelNodePool&) = delete;

    /// An unused slot, or null when a new slab was needed and could not be had.
    void* Take() noexcept
    {
        if (void* slot = mFree)
        {
            mFree = *static_cast<void**>(slot);
            return slot;
        }
        if (mUnused != mUnusedEnd)
        {
            void* slot = mUnused;
            mUnused += mSlotSize;
            return slot;
        }
        return TakeFromNewSlab();
    }
    /// Returns a slot taken from this pool; whatever lived in it is gone.
    void Give(void* slot) noexcept
    {
        *static_cast<void**>(slot) = mFree;
        mFree = slot;
    }
    /// Gives every slab back to the heap; the slots taken are no more. Only
    /// for a pool whose slots hold no live object.
    void Release() noexcept;
    /// Exchanges the slabs and slots of two pools of the same slot size.
    void Swap(ZEQKelNodePool& other) noexcept;

private:
    // Takes a new slab and its first slot; null when the slab cannot be had.
    void* TakeFromNewSlab() noexcept;

    void* mFree;       // the free slots, linked through their first word
    char* mUnused;     // the first never-used slot of the newest slab
    char* mUnusedEnd;  // the end of the newest slab
    void* mSlabs;      // the slabs, newest first, linked through their header
    std::size_t mSlotSize;
    unsigned int mSlabSlots; // the slot count of the next slab
};

/// State of the 16-bit multiply-with-carry generator (the integer sort's
/// pivots): one step is s = 18000 * (s mod 65536) + (s div 65536), its number
/// s mod 65536.
ZEQKEL_EXPORT extern unsigned int privateRandomSeed16;
/// Seed of the 32-bit generator; exported for callers, unused by the library.
ZEQKEL_EXPORT extern unsigned int privateRandomSeed32;

} // namespace detail

/// Sets the 16-bit generator's state; 0 would stop the generator and is ignored.
ZEQKEL_EXPORT void ZEQKelRandom16Seed(unsigned int seed);
/// Sets the 32-bit generator's seed; 0 is ignored.
ZEQKEL_EXPORT void ZEQKelRandom32Seed(unsigned int seed);

// ---- string pair ----------------------------------------------------------
// Included here, after the base classes above, so that headers which
// ZEQKelString.h draws in may use them.
#include "ZEQKelString.h"

/// A plain record of two strings (name and value, and the like); copies share
/// the strings' blocks.
class ZEQKEL_EXPORT ZEQKelStringPair
{
public:
    /// Two empty strings.
    ZEQKelStringPair();
    /// Copies of `a` and `b` (sharing their blocks).
    ZEQKelStringPair(const ZEQKelString& a, const ZEQKelString& b);
    /// Shares both strings of `other`.
    ZEQKelStringPair(const ZEQKelStringPair& other);
    /// Shares both strings of `other`; returns this pair.
    ZEQKelStringPair& operator=(const ZEQKelStringPair& other);
    /// Releases both strings.
    ~ZEQKelStringPair();

    ZEQKelString first;  ///< The first string (a name, say).
    ZEQKelString second; ///< The second string (its value).
};

/// 1 when both strings are equal byte for byte; second is compared only when
/// first is equal.
ZEQKEL_EXPORT int operator==(const ZEQKelStringPair& a, const ZEQKelStringPair& b);

#endif
