// Internals of the integer sort reached by the test suite. Nothing here is
// exported from the shared library.
#ifndef ZEQKEL_SORTANDSEARCH_INTERNAL_H
#define ZEQKEL_SORTANDSEARCH_INTERNAL_H

namespace detail
{

// Test seam: when set, ZEQKelSortInt calls it after each partition with the
// range it partitioned and the middle it found (all elements equal to the
// pivot, in their final places). The tests follow the sort's partitions with
// it; the library never sets it.
using SortIntPartitionHook = void (*)(const int* first, const int* last, const int* middleBegin,
                                      const int* middleEnd);
extern SortIntPartitionHook gSortIntPartitionHook;

} // namespace detail

#endif
