// Per-node mass and inertia store.
//
// Three flat arrays from the tracked allocation pair: 3 doubles of mass per
// node, 6 doubles of inertia per node (the upper triangle of the symmetric
// tensor, row by row) and, optionally, one int per node for the caller's
// numbering. A fixed table maps (row, column) to the upper-triangle position,
// so (1, 0) and (0, 1) are the same stored value. The accessors are all
// inline in the header.
//
// The byte counts are computed from a caller's count and passed to the pair
// as unsigned int; a count whose arrays do not fit, or that the heap cannot
// serve, leaves a matrix of 0 nodes rather than arrays shorter than the
// accessors' range tests assume.
#include "ZEQKelMassMatrix.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"
#include "ZEQKelValuesInternal.h"

#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelMassMatrix.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelMassMatrix, ZEQKelNonCopyable)

namespace
{

// An array of `count` elements of `elementSize` bytes from the pair; null when
// its size does not fit the pair's unsigned int or the heap has none.
void* TakeArray(unsigned int count, std::size_t elementSize)
{
    unsigned int bytes = 0;
    if (!detail::ByteCount(count, elementSize, 0, bytes))
        return nullptr;
    return ZEQKelMalloc_F(bytes, 0, nullptr);
}

// Gives an array back to the pair and clears the member that held it.
template <typename T> void GiveArrayBack(T*& array)
{
    void* block = array;
    ZEQKelFree_F(&block, 0, nullptr);
    array = nullptr;
}

// The accessors were exported functions before they moved into the header,
// and programs built then still call them. Naming them here makes the library
// emit them, with the class's export.
[[maybe_unused]] __attribute__((used)) void (ZEQKelMassMatrix::*const cSetters[])(
    unsigned int, unsigned int, double) = {&ZEQKelMassMatrix::SetMassValue};
[[maybe_unused]] __attribute__((used)) double (ZEQKelMassMatrix::*const cGetters[])(
    unsigned int, unsigned int) const = {&ZEQKelMassMatrix::GetMassValue};
[[maybe_unused]] __attribute__((used)) void (ZEQKelMassMatrix::*const cInertiaSetters[])(
    unsigned int, unsigned int, unsigned int, double) = {&ZEQKelMassMatrix::SetInertiaValue};
[[maybe_unused]] __attribute__((used)) double (ZEQKelMassMatrix::*const cInertiaGetters[])(
    unsigned int, unsigned int, unsigned int) const = {&ZEQKelMassMatrix::GetInertiaValue};
[[maybe_unused]] __attribute__((used)) int (ZEQKelMassMatrix::*const cUserNumberGetters[])(
    unsigned int) const = {&ZEQKelMassMatrix::GetUserNumber};

} // namespace

ZEQKelMassMatrix::ZEQKelMassMatrix(unsigned int count, const int* userNumbers)
    : mNumNodes(0), mMass(nullptr), mInertia(nullptr), mUserNumbers(nullptr)
{
    if (TakeArrays(count, userNumbers))
        mNumNodes = count;
    else
        GiveArraysBack();
}

ZEQKelMassMatrix::~ZEQKelMassMatrix()
{
    GiveArraysBack();
}

bool ZEQKelMassMatrix::TakeArrays(unsigned int count, const int* userNumbers)
{
    if (count == 0)
        return true; // nothing to hold; every access is out of range
    // The pair's blocks come zero-filled: every value starts at 0.0 without
    // another pass over the arrays.
    mMass = static_cast<double*>(TakeArray(count, cMassPerNode * sizeof(double)));
    mInertia = static_cast<double*>(TakeArray(count, cInertiaPerNode * sizeof(double)));
    if (mMass == nullptr || mInertia == nullptr)
        return false;
    if (userNumbers != nullptr)
    {
        mUserNumbers = static_cast<int*>(TakeArray(count, sizeof(int)));
        if (mUserNumbers == nullptr)
            return false;
        std::memcpy(mUserNumbers, userNumbers, count * sizeof(int));
    }
    return true;
}

void ZEQKelMassMatrix::GiveArraysBack()
{
    GiveArrayBack(mInertia);
    GiveArrayBack(mMass);
    GiveArrayBack(mUserNumbers);
}
