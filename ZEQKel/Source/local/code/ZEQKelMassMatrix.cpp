// Per-node mass and inertia store.
//
// Three flat arrays from the tracked allocation pair: 3 doubles of mass per
// node, 6 doubles of inertia per node (the upper triangle of the symmetric
// tensor, row by row) and, optionally, one int per node for the caller's
// numbering. A fixed table maps (row, column) to the upper-triangle position,
// so (1, 0) and (0, 1) are the same stored value.
//
// The byte counts are computed from a caller's count and passed to the pair
// as unsigned int; a count whose arrays do not fit, or that the heap cannot
// serve, leaves a matrix of 0 nodes rather than arrays shorter than the
// accessors' range tests assume.
#include "ZEQKelMassMatrix.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelMassMatrix.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelMassMatrix, ZEQKelNonCopyable)

namespace
{

constexpr unsigned int cMassPerNode = 3;
constexpr unsigned int cInertiaPerNode = 6;

// Position of inertia element (row, column) among a node's six values.
constexpr unsigned int cInertiaSlot[9] = {0, 1, 2, 1, 3, 4, 2, 4, 5};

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
    for (unsigned int i = 0; i < count * cMassPerNode; ++i)
        mMass[i] = 0.0;
    for (unsigned int i = 0; i < count * cInertiaPerNode; ++i)
        mInertia[i] = 0.0;
    return true;
}

void ZEQKelMassMatrix::GiveArraysBack()
{
    GiveArrayBack(mInertia);
    GiveArrayBack(mMass);
    GiveArrayBack(mUserNumbers);
}

void ZEQKelMassMatrix::SetMassValue(unsigned int node, unsigned int index, double value)
{
    if (node < mNumNodes && index < cMassPerNode)
        mMass[cMassPerNode * node + index] = value;
}

double ZEQKelMassMatrix::GetMassValue(unsigned int node, unsigned int index) const
{
    if (node < mNumNodes && index < cMassPerNode)
        return mMass[cMassPerNode * node + index];
    return 0.0;
}

void ZEQKelMassMatrix::SetInertiaValue(unsigned int node, unsigned int row, unsigned int column,
                                       double value)
{
    if (node < mNumNodes && row < 3 && column < 3)
        mInertia[cInertiaPerNode * node + cInertiaSlot[3 * row + column]] = value;
}

double ZEQKelMassMatrix::GetInertiaValue(unsigned int node, unsigned int row,
                                         unsigned int column) const
{
    if (node < mNumNodes && row < 3 && column < 3)
        return mInertia[cInertiaPerNode * node + cInertiaSlot[3 * row + column]];
    return 0.0;
}

int ZEQKelMassMatrix::GetUserNumber(unsigned int node) const
{
    if (mUserNumbers != nullptr && node < mNumNodes)
        return mUserNumbers[node];
    return 0;
}
