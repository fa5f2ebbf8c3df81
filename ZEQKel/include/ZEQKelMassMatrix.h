/// \file ZEQKelMassMatrix.h
/// The per-node mass and inertia store.
#ifndef ZEQKEL_MASSMATRIX_H
#define ZEQKEL_MASSMATRIX_H

#include "ZEQKel3DMatrix.h"
#include "ZEQKel3DVector.h"
#include "ZEQKelExport.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRoot.h"

// The layout is fixed, with a public non-virtual destructor; the store is not
// meant to be deleted through a base pointer, so that warning does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// Mass properties of a fixed number of nodes: three mass values and the six
/// distinct elements of a symmetric 3 x 3 inertia tensor per node, plus the
/// caller's own number for each node when one was given.
///
/// Accessors test their positions: setters and accumulators ignore positions
/// outside the matrix, getters answer 0. All of them are inline. Each sum of
/// an accumulator is one IEEE double addition whatever the caller's compiler
/// flags: the caller's compiler can neither fuse it with the product that
/// made the addend, nor regroup it with other sums, nor keep it in extended
/// precision (see the exact inline arithmetic in ZEQKel3DVector.h, and its
/// one limit, a process running with flush-to-zero).
///
/// When the arrays for the requested count cannot be represented or obtained,
/// the matrix has 0 nodes and holds none of the arrays: every setter is then
/// ignored and every getter answers 0, so nothing is ever written past a short
/// array.
class ZEQKEL_EXPORT ZEQKelMassMatrix : public ZEQKelNonCopyable
{
    ZEQKEL_CLASS_PATTERN(ZEQKelMassMatrix)
public:
    /// A matrix for `count` nodes with every value 0.0; when `userNumbers` is
    /// not null, its first `count` ints are copied as the nodes' user numbers.
    ZEQKelMassMatrix(unsigned int count, const int* userNumbers);
    /// Gives the inertia, mass and user-number arrays back.
    ~ZEQKelMassMatrix();

    /// The number of nodes (0 when the arrays could not be obtained).
    unsigned int GetNumNodes() const { return mNumNodes; }

    /// Stores mass value `index` (0 to 2) of `node`; ignored outside.
    void SetMassValue(unsigned int node, unsigned int index, double value)
    {
        if (HoldsMass(node, index))
            mMass[cMassPerNode * node + index] = value;
    }
    /// Mass value `index` (0 to 2) of `node`; 0.0 outside.
    double GetMassValue(unsigned int node, unsigned int index) const
    {
        if (HoldsMass(node, index))
            return mMass[cMassPerNode * node + index];
        return 0.0;
    }
    /// Adds `value` to mass value `index` of `node`; ignored outside.
    void AddMassValue(unsigned int node, unsigned int index, double value)
    {
        if (HoldsMass(node, index))
            Accumulate(mMass[cMassPerNode * node + index], value);
    }

    /// Stores inertia element (row, column) of `node`, which is also element
    /// (column, row): the two are one stored value. Ignored outside.
    void SetInertiaValue(unsigned int node, unsigned int row, unsigned int column, double value)
    {
        if (HoldsInertia(node, row, column))
            mInertia[InertiaPosition(node, row, column)] = value;
    }
    /// Inertia element (row, column) of `node`; 0.0 outside.
    double GetInertiaValue(unsigned int node, unsigned int row, unsigned int column) const
    {
        if (HoldsInertia(node, row, column))
            return mInertia[InertiaPosition(node, row, column)];
        return 0.0;
    }
    /// Adds `value` to inertia element (row, column) of `node`, which is also
    /// element (column, row); ignored outside.
    void AddInertiaValue(unsigned int node, unsigned int row, unsigned int column, double value)
    {
        if (HoldsInertia(node, row, column))
            Accumulate(mInertia[InertiaPosition(node, row, column)], value);
    }

    /// The whole inertia tensor of `node`, symmetric; the zero matrix outside.
    ZEQKel3DMatrix GetInertia(unsigned int node) const
    {
        if (node >= mNumNodes)
            return ZEQKel3DMatrix::Zero();
        const double* t = mInertia + cInertiaPerNode * node;
        return ZEQKel3DMatrix(ZEQKel3DVector(t[0], t[1], t[2]), ZEQKel3DVector(t[1], t[3], t[4]),
                              ZEQKel3DVector(t[2], t[4], t[5]));
    }
    /// Stores the upper triangle of `tensor` (the elements with row <=
    /// column) as the inertia tensor of `node`; its lower triangle is not
    /// read. Ignored outside.
    void SetInertia(unsigned int node, const ZEQKel3DMatrix& tensor)
    {
        if (node >= mNumNodes)
            return;
        double* t = mInertia + cInertiaPerNode * node;
        t[0] = tensor[0].X();
        t[1] = tensor[0].Y();
        t[2] = tensor[0].Z();
        t[3] = tensor[1].Y();
        t[4] = tensor[1].Z();
        t[5] = tensor[2].Z();
    }
    /// Adds the upper triangle of `tensor` to the inertia tensor of `node`,
    /// element by element; the lower triangle is not read. Ignored outside.
    void AddInertia(unsigned int node, const ZEQKel3DMatrix& tensor)
    {
        if (node >= mNumNodes)
            return;
        double* t = mInertia + cInertiaPerNode * node;
        AccumulatePair(t, tensor[0].X(), tensor[0].Y());
        AccumulatePair(t + 2, tensor[0].Z(), tensor[1].Y());
        AccumulatePair(t + 4, tensor[1].Z(), tensor[2].Z());
    }

    /// The node's user number; 0 without user numbers or outside the matrix.
    int GetUserNumber(unsigned int node) const
    {
        if (mUserNumbers != nullptr && node < mNumNodes)
            return mUserNumbers[node];
        return 0;
    }

private:
    static constexpr unsigned int cMassPerNode = 3;

    // sum := sum + value, rounded once whatever the caller's flags. With GCC
    // the sum is fenced in its memory slot (detail::OpaqueInMemory), so that
    // the addition may read it straight from memory; Clang does better with
    // the register fences of any other sum.
    static void Accumulate(double& sum, double value)
    {
#if ZEQKEL_EXACT_INLINE_ARITHMETIC && !defined(__clang__)
        detail::OpaqueInMemory(sum);
        sum = sum + detail::Opaque(value);
        detail::OpaqueInMemory(sum);
#else
        sum = detail::ExactSum(sum, value);
#endif
    }

    // sum[0] += first and sum[1] += second in one packed addition where that
    // adds inline. The operands are fenced in registers: fenced in memory,
    // the tensor's elements would be read again for every node.
    static void AccumulatePair(double* sum, double first, double second)
    {
        detail::ExactSums(sum[0], sum[1], sum[0], sum[1], first, second);
    }
    static constexpr unsigned int cInertiaPerNode = 6;

    // The range tests: unsigned comparisons, so no position is negative.
    bool HoldsMass(unsigned int node, unsigned int index) const
    {
        return node < mNumNodes && index < cMassPerNode;
    }
    bool HoldsInertia(unsigned int node, unsigned int row, unsigned int column) const
    {
        return node < mNumNodes && row < 3 && column < 3;
    }

    // Position of element (row, column), both below 3, among a node's six
    // values (the upper triangle row by row); (column, row) shares it.
    static constexpr unsigned int cInertiaSlot[9] = {0, 1, 2, 1, 3, 4, 2, 4, 5};
    static unsigned int InertiaPosition(unsigned int node, unsigned int row, unsigned int column)
    {
        return cInertiaPerNode * node + cInertiaSlot[3 * row + column];
    }

    bool TakeArrays(unsigned int count, const int* userNumbers);
    void GiveArraysBack();

    unsigned int mNumNodes;
    double* mMass;     // 3 values per node
    double* mInertia;  // 6 values per node: (0,0) (0,1) (0,2) (1,1) (1,2) (2,2)
    int* mUserNumbers; // null without user numbers
};

#pragma GCC diagnostic pop

#endif
