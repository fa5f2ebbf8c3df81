// The small blocks a thread keeps for reuse. Not exported.
//
// String blocks of at most cSmallBlockBytes bytes are taken and given back
// here. Each thread keeps up to cKeptBlocks given-back blocks and hands them
// out again before it asks the C heap, which makes a short string's life (a
// number's text, a name) about as cheap as a text kept in place. The seam of
// ZEQKelInternal.h counts and fails the requests exactly as it does the C
// heap's, and a kept block is not live.
//
// A thread's kept blocks are a small stack in its own storage: no lock, no
// atomic. The storage is static thread-local storage (initial-exec), so that
// reaching it costs no call; it is zero at thread start and needs no
// constructor or destructor. It is kept small (136 bytes on 64-bit), as a
// library loaded with dlopen takes it from the little static room the loader
// keeps. Under AddressSanitizer nothing is kept.
//
// Only blocks made small are given back here: the string never shortens a
// long text's block in place to a short text (it moves the text into a small
// block), so a block's stored length tells whether it is a small one.
//
// A thread's states:
//
//     cNotSetUp --- first block given back, end hook set ---> cKeeping
//         |                                                       |
//         | end hook cannot be set          thread ends, or this  |
//         v                                 thread runs the       |
//     cClosed <-------- blocks freed ------ library's end --------+
//
// cNotSetUp keeps nothing yet; cKeeping pushes given-back blocks up to the
// bound and pops them for new ones; cClosed takes nothing and gives every
// block straight back to the C heap (destructors that run after the thread's
// end hook free strings too). The end hook is a thread-specific key whose
// destructor frees the thread's blocks. At exit, and when the library is
// unloaded, the thread that runs its static destructors frees its own
// blocks and deletes the key, so no thread's end runs into the library's
// code any more. A thread that is still alive at unload cannot be reached
// from there without a lock on its stack: its kept blocks, at most
// cKeptBlocks of cSmallBlockBytes, stay allocated for the rest of the
// process. A library loaded again starts every thread at cNotSetUp, as the
// loader zeroes its thread storage.
#ifndef ZEQKEL_KEPTBLOCKSINTERNAL_H
#define ZEQKEL_KEPTBLOCKSINTERNAL_H

#include "ZEQKelInternal.h"

#include <cstddef>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace detail
{

// What the C heap's smallest chunk holds, so that making a shorter block this
// large costs no memory: 24 bytes on 64-bit, 12 on 32-bit.
constexpr std::size_t cSmallBlockBytes = sizeof(void*) == 8 ? 24 : 12;
constexpr unsigned int cKeptBlocks = 16;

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
        cNotSetUp = 0,
        cKeeping,
        cClosed
    };
    void* blocks[cKeptBlocks];
    unsigned int count;
    State state;
};
static_assert(sizeof(KeptBlocks) == cKeptBlocks * sizeof(void*) + 2 * sizeof(unsigned int),
              "a thread's kept blocks fit the loader's static thread storage");

extern __thread KeptBlocks tKeptBlocks __attribute__((tls_model("initial-exec")));

// The one pop: a kept block of the calling thread, or null.
inline void* PopKeptBlock() noexcept
{
    KeptBlocks& kept = tKeptBlocks;
    return kept.count > 0 ? kept.blocks[--kept.count] : nullptr;
}

// The paths with the seam's counting, the C heap and the thread's end hook.
void* TakeSmallBlockSlowly() noexcept;
void GiveSmallBlockSlowly(void* block) noexcept;

// A block of cSmallBlockBytes, or null when none can be had.
inline void* TakeSmallBlock() noexcept
{
#if ZEQKEL_KEEP_SMALL_BLOCKS
    if (!gAllocationSeam.on.load(std::memory_order_relaxed))
        if (void* block = PopKeptBlock())
            return block;
#endif
    return TakeSmallBlockSlowly();
}

// Gives back a block whose real size is cSmallBlockBytes (not null).
inline void GiveSmallBlock(void* block) noexcept
{
#if ZEQKEL_KEEP_SMALL_BLOCKS
    KeptBlocks& kept = tKeptBlocks;
    if (kept.state == KeptBlocks::cKeeping && kept.count < cKeptBlocks &&
        !gAllocationSeam.on.load(std::memory_order_relaxed))
    {
        kept.blocks[kept.count++] = block;
        return;
    }
#endif
    GiveSmallBlockSlowly(block);
}

// The bytes the C heap really gave for a block taken from it, at least those
// asked for; where the C heap cannot tell, 0.
inline std::size_t RealBlockSize(void* block) noexcept
{
#if defined(__GLIBC__)
    return malloc_usable_size(block);
#else
    (void)block;
    return 0;
#endif
}

// The blocks the calling thread keeps, and its state (for the test suite).
unsigned int SmallBlocksKept() noexcept;
KeptBlocks::State SmallBlocksState() noexcept;

} // namespace detail

#endif
