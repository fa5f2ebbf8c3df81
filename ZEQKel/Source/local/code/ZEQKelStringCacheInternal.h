// Views into the process-wide string cache for the test suite. Not exported.
#ifndef ZEQKEL_STRINGCACHEINTERNAL_H
#define ZEQKEL_STRINGCACHEINTERNAL_H

namespace detail
{

// The number of cached texts.
unsigned int StringCacheSize();
// 1 when the cache's tree satisfies every invariant, in byte-wise order.
int StringCacheIsValid();

// The cache's hash index: the entries it records (it may lack some), and the
// new records it takes before it has to grow.
unsigned int StringCacheIndexed();
unsigned int StringCacheIndexRoom();
// 1 when every record belongs to a cached entry and is found under that
// entry's text, and no entry is recorded twice.
int StringCacheIndexIsValid();

} // namespace detail

#endif
