#include "ZEQKelNodeAllocator.h"

#include "ZEQKelTrace.h"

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
