// The C heap's bytes in use as glibc counts them (chunks in use and mapped
// blocks), for the suite and for child programs that link nothing of it;
// -1 where the C library cannot tell.
#ifndef ZEQKEL_HEAP_COUNT_H
#define ZEQKEL_HEAP_COUNT_H

#include <cstdlib> // defines __GLIBC__ on glibc

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace zeqkel_test
{

inline long long GlibcHeapBytesInUse()
{
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
    const struct mallinfo2 info = mallinfo2();
    return static_cast<long long>(info.uordblks + info.hblkhd);
#else
    return -1;
#endif
}

} // namespace zeqkel_test

#endif
