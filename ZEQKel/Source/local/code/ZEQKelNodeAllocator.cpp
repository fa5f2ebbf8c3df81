// The small shared pieces: the non-copyable base, the allocator base's
// source file, the random seeds, the node pool that the hashed containers
// take their nodes from (slabs from the allocation pair, growing from small to
// a ceiling, erased nodes reused), and the string pair.

#include "ZEQKelNodeAllocator.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <cstddef>
#include <utility>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelNodeAllocator.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelNonCopyable, ZEQKelRoot)

namespace detail
{

unsigned int privateRandomSeed16 = 0x1F123BB5u;
unsigned int privateRandomSeed32 = 0x06000017u;

const ZEQKelSourceFile& ZEQKelMallocAllocatorBase::GetSourceFile() const
{
    return cThisFile;
}

// ---- node pool ----------------------------------------------------------
//
// A slab is one block from the allocation pair: a header of one aligned
// word that links it to the older slabs, then its slots. Slabs start small,
// so that a container of a few nodes takes little, and double up to a
// ceiling of bytes, so that a big one asks the heap rarely and never wastes
// more than one slab's tail.

namespace
{

constexpr std::size_t cSlabHeader = alignof(std::max_align_t);
constexpr unsigned int cFirstSlabSlots = 8;
constexpr std::size_t cSlabCeiling = 256 * 1024;

std::size_t RoundedSlotSize(std::size_t size) noexcept
{
    const std::size_t word = alignof(void*);
    const std::size_t atLeast = size < sizeof(void*) ? sizeof(void*) : size;
    return (atLeast + word - 1) / word * word;
}

} // namespace

ZEQKelNodePool::ZEQKelNodePool(std::size_t slotSize) noexcept
    : mFree(nullptr), mUnused(nullptr), mUnusedEnd(nullptr), mSlabs(nullptr),
      mSlotSize(RoundedSlotSize(slotSize)), mSlabSlots(cFirstSlabSlots)
{
}

ZEQKelNodePool::~ZEQKelNodePool()
{
    Release();
}

void* ZEQKelNodePool::TakeFromNewSlab() noexcept
{
    unsigned int bytes = 0;
    if (!ByteCount(mSlabSlots, mSlotSize, cSlabHeader, bytes))
        return nullptr;
    char* slab = static_cast<char*>(ZEQKelMalloc_F(bytes, 0, nullptr));
    if (!slab)
        return nullptr;
    *reinterpret_cast<void**>(slab) = mSlabs;
    mSlabs = slab;
    mUnused = slab + cSlabHeader + mSlotSize;
    mUnusedEnd = slab + cSlabHeader + static_cast<std::size_t>(mSlabSlots) * mSlotSize;
    if (static_cast<std::size_t>(mSlabSlots) * 2 * mSlotSize <= cSlabCeiling)
        mSlabSlots *= 2;
    return slab + cSlabHeader;
}

void ZEQKelNodePool::Release() noexcept
{
    while (mSlabs)
    {
        void* slab = mSlabs;
        mSlabs = *static_cast<void**>(slab);
        ZEQKelFree_F(&slab, 0, nullptr);
    }
    mFree = nullptr;
    mUnused = mUnusedEnd = nullptr;
    mSlabSlots = cFirstSlabSlots;
}

void ZEQKelNodePool::Swap(ZEQKelNodePool& other) noexcept
{
    std::swap(mFree, other.mFree);
    std::swap(mUnused, other.mUnused);
    std::swap(mUnusedEnd, other.mUnusedEnd);
    std::swap(mSlabs, other.mSlabs);
    std::swap(mSlotSize, other.mSlotSize);
    std::swap(mSlabSlots, other.mSlabSlots);
}

} // namespace detail

void ZEQKelRandom16Seed(unsigned int seed)
{
    if (seed != 0)
        detail::privateRandomSeed16 = seed;
}

void ZEQKelRandom32Seed(unsigned int seed)
{
    if (seed != 0)
        detail::privateRandomSeed32 = seed;
}

// ---- string pair ----------------------------------------------------------

ZEQKelStringPair::ZEQKelStringPair() = default;

ZEQKelStringPair::ZEQKelStringPair(const ZEQKelString& a, const ZEQKelString& b)
    : first(a), second(b)
{
}

ZEQKelStringPair::ZEQKelStringPair(const ZEQKelStringPair& other) = default;

ZEQKelStringPair& ZEQKelStringPair::operator=(const ZEQKelStringPair& other)
{
    first = other.first;
    second = other.second;
    return *this;
}

ZEQKelStringPair::~ZEQKelStringPair() = default;

int operator==(const ZEQKelStringPair& a, const ZEQKelStringPair& b)
{
    return a.first == b.first && a.second == b.second;
}
