#include "ZEQKelFunctions.h"

#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <cstdlib>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelFunctions.cpp");

namespace detail
{

AllocationSeam gAllocationSeam;

bool AllocationShouldFail() noexcept
{
    ++gAllocationSeam.requests;
    if (gAllocationSeam.failAt <= 0)
        return false;
    if (--gAllocationSeam.failAt != 0)
        return false;
    ++gAllocationSeam.failures;
    return true;
}

static void* Counted(void* block) noexcept
{
    if (block)
        ++gAllocationSeam.live;
    return block;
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
    --gAllocationSeam.live;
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
