// Views into the process-wide string cache for the test suite. Not exported.
#ifndef ZEQKEL_STRINGCACHEINTERNAL_H
#define ZEQKEL_STRINGCACHEINTERNAL_H

namespace detail
{

// The number of cached texts.
unsigned int StringCacheSize();
// 1 when the cache's tree satisfies every invariant, in byte-wise order.
int StringCacheIsValid();

// The cache's text index: the entries it records (it may lack some), the new
// records it takes before it has to grow, and its slots (0: no table).
unsigned int StringCacheIndexed();
unsigned int StringCacheIndexRoom();
unsigned int StringCacheIndexCapacity();
// 1 when every record belongs to a cached entry and is found under that
// entry's text, and no entry is recorded twice.
int StringCacheIndexIsValid();

// States broken on purpose, so that the test suite can see the checks above
// fail; cRepair mends each of them.
enum class CacheBreakage
{
    cStrayRecord,    // the index records a string the tree lacks
    cDoubledRecord,  // the index records the first non-empty text twice
    cSwappedEntries, // the first two entries exchange texts: out of order
    cRepair
};
void StringCacheBreak(CacheBreakage breakage);

} // namespace detail

#endif
