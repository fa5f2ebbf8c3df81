// The small blocks a thread keeps for reuse: the slow paths of taking and
// giving back, with the seam's counting, the C heap and the thread's end
// hook. The states and what happens at a thread's end, at exit and at unload
// are drawn in ZEQKelKeptBlocksInternal.h.
#include "ZEQKelKeptBlocksInternal.h"

#include <cstdlib>

#include <pthread.h>

namespace detail
{

__thread KeptBlocks tKeptBlocks __attribute__((tls_model("initial-exec")));

namespace
{

constexpr std::memory_order cTally = std::memory_order_relaxed;

bool SeamIsOn() noexcept
{
    return gAllocationSeam.on.load(cTally);
}

#if ZEQKEL_KEEP_SMALL_BLOCKS
// Frees the blocks and closes: cKeeping (or cNotSetUp) -> cClosed.
void GiveBackKept(KeptBlocks& kept) noexcept
{
    if (SeamIsOn())
        gAllocationSeam.keptFreed.fetch_add(kept.count, cTally);
    while (void* block = PopKeptBlock())
        std::free(block);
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

// cNotSetUp -> cKeeping when the end hook can be set, else -> cClosed.
bool StartKeeping(KeptBlocks& kept) noexcept
{
    ThreadEndHook& hook = TheThreadEndHook();
    const bool hooked = hook.made && pthread_setspecific(hook.key, &kept) == 0;
    kept.state = hooked ? KeptBlocks::cKeeping : KeptBlocks::cClosed;
    return hooked;
}
#endif

} // namespace

void* TakeSmallBlockSlowly() noexcept
{
    if (AllocationShouldFail())
        return nullptr;
    void* block = nullptr;
#if ZEQKEL_KEEP_SMALL_BLOCKS
    block = PopKeptBlock();
#endif
    if (!block)
        block = std::malloc(cSmallBlockBytes);
    if (block && SeamIsOn())
        gAllocationSeam.live.fetch_add(1, cTally);
    return block;
}

void GiveSmallBlockSlowly(void* block) noexcept
{
    if (SeamIsOn())
        gAllocationSeam.live.fetch_sub(1, cTally);
#if ZEQKEL_KEEP_SMALL_BLOCKS
    KeptBlocks& kept = tKeptBlocks;
    if (kept.count < cKeptBlocks && (kept.state == KeptBlocks::cKeeping ||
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

KeptBlocks::State SmallBlocksState() noexcept
{
    return tKeptBlocks.state;
}

} // namespace detail
