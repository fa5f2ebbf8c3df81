// The library's memory functions and the allocation seam of the test suite.
//
// Every request of the library for memory outside the string blocks comes
// through the C-heap functions here, which the seam counts and, when armed,
// fails. The seam's tallies are relaxed atomics: threads that allocate for
// unrelated objects do not race, and nothing is published through them.
#include "ZEQKelFunctions.h"

#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <cstdlib>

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
