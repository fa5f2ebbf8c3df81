// The allocation pair: zero-filled blocks from the C heap behind
// ZEQKelMalloc_F and ZEQKelFree_F, the failure seam through which the tests
// fail chosen requests (off, it costs one relaxed load), and the slow paths of
// the small blocks each thread keeps for reuse, with the hook that gives them
// back when the thread ends or the library is unloaded.

#include "ZEQKelFunctions.h"

#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <cstdlib>

#include <pthread.h>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelFunctions.cpp");

namespace detail
{

AllocationSeam gAllocationSeam;

namespace
{

constexpr std::memory_order cTally = std::memory_order_relaxed;

bool SeamIsOn() noexcept
{
    return gAllocationSeam.on.load(cTally);
}

// The armed seam's count-down: the request that takes failAt from 1 to 0
// fails. A compare-exchange keeps the count exact when threads race on it.
bool ArmedRequestFails() noexcept
{
    long left = gAllocationSeam.failAt.load(cTally);
    while (left > 0 && !gAllocationSeam.failAt.compare_exchange_weak(left, left - 1, cTally))
    {
    }
    if (left != 1)
        return false;
    gAllocationSeam.failures.fetch_add(1, cTally);
    return true;
}

void* Counted(void* block) noexcept
{
    if (block && SeamIsOn())
        gAllocationSeam.live.fetch_add(1, cTally);
    return block;
}

} // namespace

bool AllocationShouldFail() noexcept
{
    if (!SeamIsOn())
        return false;
    gAllocationSeam.requests.fetch_add(1, cTally);
    if (gAllocationSeam.failAt.load(cTally) <= 0)
        return false;
    return ArmedRequestFails();
}

void* CHeapMalloc(std::size_t size) noexcept
{
    return AllocationShouldFail() ? nullptr : Counted(std::malloc(size));
}

void* CHeapCalloc(std::size_t count, std::size_t size) noexcept
{
    return AllocationShouldFail() ? nullptr : Counted(std::calloc(count, size));
}

void* CHeapRealloc(void* p, std::size_t size) noexcept
{
    if (!p)
        return CHeapMalloc(size);
    if (AllocationShouldFail())
        return nullptr;
    return std::realloc(p, size);
}

void CHeapFree(void* p) noexcept
{
    if (!p)
        return;
    if (SeamIsOn())
        gAllocationSeam.live.fetch_sub(1, cTally);
    std::free(p);
}

// ---- small blocks ----
// The slow paths of TakeSmallBlock and GiveSmallBlock: the seam's counting,
// the C heap, and the hook that gives a thread's blocks back when it ends (a
// thread-specific key's destructor, set the first time the thread keeps a
// block).
__thread KeptBlocks tKeptBlocks __attribute__((tls_model("initial-exec")));

namespace
{

#if ZEQKEL_KEEP_SMALL_BLOCKS
void GiveBackKept(KeptBlocks& kept) noexcept
{
    if (SeamIsOn())
        gAllocationSeam.keptFreed.fetch_add(kept.count, cTally);
    while (kept.count > 0)
        std::free(kept.blocks[--kept.count]);
    kept.state = KeptBlocks::cClosed;
}

void GiveBackAtThreadEnd(void*) noexcept
{
    GiveBackKept(tKeptBlocks);
}

// The key whose destructor gives a thread's blocks back when the thread ends.
struct ThreadEndHook
{
    pthread_key_t key;
    bool made;

    ThreadEndHook() noexcept : key(), made(pthread_key_create(&key, GiveBackAtThreadEnd) == 0) {}
    // At exit or unload: this thread's blocks go back, and no thread's end
    // may run into the library's code any more.
    ~ThreadEndHook()
    {
        GiveBackKept(tKeptBlocks);
        if (made)
            pthread_key_delete(key);
        made = false;
    }
    ThreadEndHook(const ThreadEndHook&) = delete;
    ThreadEndHook& operator=(const ThreadEndHook&) = delete;
};

// Made on first use, so that strings freed while the library's static objects
// are being built find it too.
ThreadEndHook& TheThreadEndHook() noexcept
{
    static ThreadEndHook hook;
    return hook;
}

// The first block a thread keeps sets its end hook; a thread whose hook
// cannot be set keeps nothing.
bool StartKeeping(KeptBlocks& kept) noexcept
{
    ThreadEndHook& hook = TheThreadEndHook();
    const bool hooked = hook.made && pthread_setspecific(hook.key, &kept) == 0;
    kept.state = hooked ? KeptBlocks::cKeeping : KeptBlocks::cClosed;
    return hooked;
}
#endif

} // namespace

void* TakeSmallBlockFromHeap() noexcept
{
    if (AllocationShouldFail())
        return nullptr;
#if ZEQKEL_KEEP_SMALL_BLOCKS
    KeptBlocks& kept = tKeptBlocks;
    if (kept.count > 0)
        return Counted(kept.blocks[--kept.count]);
#endif
    return Counted(std::malloc(kSmallBlockBytes));
}

void GiveSmallBlockSlowly(void* block) noexcept
{
    if (SeamIsOn())
        gAllocationSeam.live.fetch_sub(1, cTally);
#if ZEQKEL_KEEP_SMALL_BLOCKS
    KeptBlocks& kept = tKeptBlocks;
    if (kept.count < kKeptBlocks && (kept.state == KeptBlocks::cKeeping ||
                                     (kept.state == KeptBlocks::cNotSetUp && StartKeeping(kept))))
    {
        kept.blocks[kept.count++] = block;
        return;
    }
#endif
    std::free(block);
}

unsigned int SmallBlocksKept() noexcept
{
    return tKeptBlocks.count;
}

} // namespace detail

void* ZEQKelMalloc_F(unsigned int size, int, const ZEQKelSourceFile*)
{
    return detail::CHeapCalloc(1, size);
}

void ZEQKelFree_F(void** p, int, const ZEQKelSourceFile*)
{
    if (!p || !*p)
        return;
    detail::CHeapFree(*p);
    *p = nullptr;
}

void ZEQKelPrintMemory(unsigned int) {}

extern "C" int _init_lib_const()
{
    return 22;
}
