/// \file ZEQKelNodeAllocator.h
/// The non-copyable base, the allocator base, the random seeds and the string pair.
#ifndef ZEQKEL_NODEALLOCATOR_H
#define ZEQKEL_NODEALLOCATOR_H

#include "ZEQKelRoot.h"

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
    /// The source file that requests for this allocator name.
    const ZEQKelSourceFile& GetSourceFile() const;
};

/// State of the 16-bit multiply-with-carry generator (the integer sort's pivots):
/// one step is s = 18000 * (s mod 65536) + (s div 65536), its number s mod 65536.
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
