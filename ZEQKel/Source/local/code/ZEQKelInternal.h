// Internals shared by the library's source files and reached by its test
// suite. Nothing here is exported from the shared library.
#ifndef ZEQKEL_INTERNAL_H
#define ZEQKEL_INTERNAL_H

#include <atomic>
#include <climits>
#include <cstddef>

namespace detail
{

// Byte counts. Every size handed to ZEQKelMalloc_F is an unsigned int: a byte
// count computed from an element count must be checked before it is used, or
// a wrapped count would allocate a block shorter than the one written.
// `count * elementSize + extra` into `bytes`; false when it does not fit.
inline bool ByteCount(std::size_t count, std::size_t elementSize, std::size_t extra,
                      unsigned int& bytes) noexcept
{
    if (elementSize != 0 && count > (UINT_MAX - extra) / elementSize)
        return false;
    if (extra > UINT_MAX)
        return false;
    bytes = static_cast<unsigned int>(count * elementSize + extra);
    return true;
}

// The C heap, for the few parts of the library that take memory outside the
// tracked pair (the message display's own copies, for example). These count
// and fail like the pair under the test seam below.
void* CHeapMalloc(std::size_t size) noexcept;
void* CHeapCalloc(std::size_t count, std::size_t size) noexcept;
void* CHeapRealloc(void* p, std::size_t size) noexcept;
void CHeapFree(void* p) noexcept;

// Test seam for the allocation paths. Once switched on, every request through
// ZEQKelMalloc_F, ZEQKelRoot's operators and the CHeap functions above is
// counted; when armed, the n-th request from the arming fails as if the heap
// were exhausted.
//
// The shared library never switches it on: there, each request reads `on`
// and nothing else, so threads that allocate for unrelated objects neither
// race nor contend on a shared counter. Programs linked with the library's
// objects (the test suite, the fuzz targets) switch it on before any static
// object of the library is built. The fields are atomics, updated with
// relaxed order: they are tallies, and nothing else is published through them.
struct AllocationSeam
{
    std::atomic<bool> on{false};                  // counting and failure injection
    std::atomic<long> failAt{0};                  // 0: disarmed; n: the n-th request from now fails
    std::atomic<unsigned long long> requests{0};  // requests seen since the seam was switched on
    std::atomic<unsigned long long> failures{0};  // requests failed by the seam
    std::atomic<long long> live{0};               // blocks handed out and not yet given back
    std::atomic<unsigned long long> keptFreed{0}; // kept small blocks freed at a thread's end
};
extern AllocationSeam gAllocationSeam;

// True when the seam fails the current request (counts the request when on).
bool AllocationShouldFail() noexcept;

} // namespace detail

#endif
