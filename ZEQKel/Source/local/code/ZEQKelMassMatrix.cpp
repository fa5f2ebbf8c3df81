// Per-node mass and inertia store.
//
// Three flat arrays from the tracked allocation pair: 3 doubles of mass per
// node, 6 doubles of inertia per node (the upper triangle of the symmetric
// tensor, row by row) and, optionally, one int per node for the caller's
// numbering. A fixed table maps (row, column) to the upper-triangle position,
// so (1, 0) and (0, 1) are the same stored value. The accessors that only
// move values are inline in the header; the sums are here, built without
// floating-point contraction like the rest of the engineering values.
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

void ZEQKelMassMatrix::AddMassValue(unsigned int node, unsigned int index, double value)
{
    if (node < mNumNodes && index < cMassPerNode)
        mMass[cMassPerNode * node + index] += value;
}

void ZEQKelMassMatrix::AddInertiaValue(unsigned int node, unsigned int row, unsigned int column,
                                       double value)
{
    if (node < mNumNodes && row < 3 && column < 3)
        mInertia[InertiaPosition(node, row, column)] += value;
}

void ZEQKelMassMatrix::AddInertia(unsigned int node, const ZEQKel3DMatrix& tensor)
{
    if (node >= mNumNodes)
        return;
    double* t = mInertia + cInertiaPerNode * node;
    t[0] += tensor[0].X();
    t[1] += tensor[0].Y();
    t[2] += tensor[0].Z();
    t[3] += tensor[1].Y();
    t[4] += tensor[1].Z();
    t[5] += tensor[2].Z();
}

