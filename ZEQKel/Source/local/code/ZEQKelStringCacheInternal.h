// Views into the process-wide string cache for the test suite. Not exported.
#ifndef ZEQKEL_STRINGCACHEINTERNAL_H
#define ZEQKEL_STRINGCACHEINTERNAL_H

namespace detail
{

// The number of cached texts.
unsigned int StringCacheSize();
// 1 when the cache's tree satisfies every invariant, in byte-wise order.
int StringCacheIsValid();

} // namespace detail

#endif
