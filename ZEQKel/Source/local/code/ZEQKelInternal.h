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

// Small blocks: string blocks of at most kSmallBlockBytes bytes are taken and
// given back here. Each thread keeps a few given-back blocks and hands them
// out again before it asks the C heap, which makes a short string's life (a
// number's text, a name) about as cheap as a text kept in place. Requests are
// counted and failed by the seam above exactly as the CHeap functions count
// them, and a kept block is not live. Every block handed out has room for
// kSmallBlockBytes bytes, so any block of at least that size may be given back.
//
// A thread's kept blocks are a small stack in its own storage: no lock, no
// atomic. The storage is static thread-local storage (initial-exec), so that
// reaching it costs no call; it is zero at thread start and needs no
// constructor or destructor. It is kept small (136 bytes), as a library
// loaded with dlopen takes it from the little static room the loader keeps. What a thread keeps
// goes back to the C heap when the thread ends and, for the thread that ends the process or unloads
// the library, when the library's static objects are destroyed; a thread that has given its blocks
// back keeps none from then on. Under AddressSanitizer nothing is kept, so that a block used after
// it was freed is still caught.
// The size is what the C heap's smallest chunk holds, so that making a
// shorter block this large costs no memory: 24 bytes on 64-bit, 12 on 32-bit.
constexpr std::size_t kSmallBlockBytes = sizeof(void*) == 8 ? 24 : 12;
constexpr unsigned int kKeptBlocks = 16;

#if defined(__SANITIZE_ADDRESS__)
#define ZEQKEL_KEEP_SMALL_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQKEL_KEEP_SMALL_BLOCKS 0
#endif
#endif
#ifndef ZEQKEL_KEEP_SMALL_BLOCKS
#define ZEQKEL_KEEP_SMALL_BLOCKS 1
#endif

struct KeptBlocks
{
    enum State : unsigned char
    {
        cNotSetUp = 0, // nothing kept yet: the thread's end hook is not set
        cKeeping,
        cClosed // given back at thread or library end: keep no more
    };
    void* blocks[kKeptBlocks];
    unsigned int count;
    State state;
};
extern __thread KeptBlocks tKeptBlocks __attribute__((tls_model("initial-exec")));

// The paths with the seam's counting, the C heap and the thread's end hook.
void* TakeSmallBlockFromHeap() noexcept;
void GiveSmallBlockSlowly(void* block) noexcept;

// A block of kSmallBlockBytes, or null when none can be had.
inline void* TakeSmallBlock() noexcept
{
#if ZEQKEL_KEEP_SMALL_BLOCKS
    KeptBlocks& kept = tKeptBlocks;
    if (kept.count > 0 && !gAllocationSeam.on.load(std::memory_order_relaxed))
        return kept.blocks[--kept.count];
#endif
    return TakeSmallBlockFromHeap();
}

// Gives back a block of at least kSmallBlockBytes (not null).
inline void GiveSmallBlock(void* block) noexcept
{
#if ZEQKEL_KEEP_SMALL_BLOCKS
    KeptBlocks& kept = tKeptBlocks;
    if (kept.state == KeptBlocks::cKeeping && kept.count < kKeptBlocks &&
        !gAllocationSeam.on.load(std::memory_order_relaxed))
    {
        kept.blocks[kept.count++] = block;
        return;
    }
#endif
    GiveSmallBlockSlowly(block);
}

// The blocks the calling thread keeps (for the test suite).
unsigned int SmallBlocksKept() noexcept;

} // namespace detail

#endif
