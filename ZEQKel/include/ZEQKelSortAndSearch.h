/// \file ZEQKelSortAndSearch.h
/// Sorting and searching arrays: comparison functions in the C library's
/// convention, the library's own integer sort, binary search, sorts that remove
/// duplicates, and a helper that finds every element equal to a key in a sorted
/// array of any element type.
#ifndef ZEQKEL_SORTANDSEARCH_H
#define ZEQKEL_SORTANDSEARCH_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"

// ---- comparison functions -------------------------------------------------
// All four follow qsort's convention: negative, zero or positive as the
// element at a sorts before, with or after the element at b.

/// -1, 0 or 1 for the ints at a and b, ascending (no subtraction, so no overflow).
ZEQKEL_EXPORT int ZEQKelCmpIntAscend(const void* a, const void* b);
/// -1, 0 or 1 for the ints at a and b, descending.
ZEQKEL_EXPORT int ZEQKelCmpIntDescend(const void* a, const void* b);
/// The single-precision difference a - b, returned as its 32-bit pattern read
/// as a signed int: its sign is the difference's sign bit (so -0 - +0 is
/// negative), and it is 0 only for a difference of +0.
ZEQKEL_EXPORT int ZEQKelCmpFloatAscend(const void* a, const void* b);
/// The same for the difference b - a.
ZEQKEL_EXPORT int ZEQKelCmpFloatDescend(const void* a, const void* b);

// ---- integer sort and search ----------------------------------------------

/// Sorts the n ints ascending in place, without allocating. A randomised
/// quicksort: every range of more than 10 elements draws exactly one number
/// from the 16-bit generator (detail::privateRandomSeed16) for its pivot,
/// which it takes from anywhere in the range's interior, so ordered input
/// costs n log n at any size; ranges of 10 or fewer draw nothing. Nothing
/// happens for a null array or n <= 0.
ZEQKEL_EXPORT void ZEQKelSortInt(int* array, int n);

/// An element equal to key in the ascending array (which one of several equal
/// elements is bsearch's choice), or null; null for a null array or n <= 0.
ZEQKEL_EXPORT int* ZEQKelSearchInt(int key, const int* array, int n);

/// Sorts the array and copies its distinct values, ascending, to the front;
/// returns their number (0 for a null array or n <= 0). The positions behind
/// the front keep what the sort left there.
ZEQKEL_EXPORT int ZEQKelSortIntWithoutDuplicates(int* array, int n);

/// Sorts the n elements of `size` bytes with qsort and `compare`, then moves
/// one element of each group of equal elements (the group's last) to the front
/// in sorted order and returns their number. Elements are exchanged, never
/// overwritten: the array stays a permutation of itself, the other members of
/// the groups behind the front. Returns 0 and leaves the array untouched when
/// base or compare is null, n or size is 0, or the scratch element cannot be
/// allocated.
ZEQKEL_EXPORT unsigned int ZEQKelSortWithoutDuplicates(void* base, unsigned int n,
                                                       unsigned int size,
                                                       int (*compare)(const void*, const void*));

// ---- search helper --------------------------------------------------------

// The layout is fixed and has no virtual destructor: an object is deleted
// as its own class, never through a pointer to ZEQKelRoot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// Attaches to a caller's array of any element type (not owned; it must stay
/// alive and in order while searches run), sorts it, and finds the first and
/// then each following element equal to a key:
///
///     ZEQKelSortAndSearchHelp help(nodes, count, sizeof(int), ZEQKelCmpIntAscend);
///     for (void* e = help.SearchFirst(&key); e; e = help.SearchNext())
///         ...
class ZEQKEL_EXPORT ZEQKelSortAndSearchHelp : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelSortAndSearchHelp)
public:
    /// A comparison in qsort's convention.
    using CompareFunction = int (*)(const void*, const void*);

    /// Keeps size and compare, then Assign(items, n, 1), which sorts the array.
    ZEQKelSortAndSearchHelp(void* items, unsigned int n, unsigned int size,
                            CompareFunction compare);
    /// Leaves the caller's array alone.
    ~ZEQKelSortAndSearchHelp();

    /// Attaches another array of the same element type, sorting it with qsort
    /// when `sort` is nonzero. The cursor is left as it was.
    void Assign(void* items, unsigned int n, int sort);

    /// An element equal to key (bsearch's choice), or null.
    void* Search(const void* key) const;
    /// The first element equal to key, or null; it becomes the cursor.
    void* SearchFirst(const void* key);
    /// The element after the cursor when it equals the cursor's element, else
    /// null; it becomes the cursor. After null it keeps returning null.
    void* SearchNext();

    /// The attached array's first element (null when none is attached).
    const void* begin() const { return mItems; }
    /// One past the attached array's last element (null when none is attached).
    const void* end() const;
    /// The number of elements of the attached array.
    unsigned int size() const { return mItemCount; }

private:
    // True when the element at p lies inside the attached array.
    bool Contains(const void* p) const;

    void* mItems;
    unsigned int mItemCount;
    unsigned int mItemSize;
    CompareFunction mCompare;
    void* mCursor;
};
#pragma GCC diagnostic pop

#endif
