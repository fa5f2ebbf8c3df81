// The per-node mass and inertia store.
#ifndef ZEQKEL_MASSMATRIX_H
#define ZEQKEL_MASSMATRIX_H

#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRoot.h"

// Mass properties of a fixed number of nodes: three mass values and the six
// distinct elements of a symmetric 3 x 3 inertia tensor per node, plus the
// caller's own number for each node when one was given. Accessors test their
// positions: setters ignore positions outside the matrix, getters answer 0.
//
// When the arrays for the requested count cannot be represented or obtained,
// the matrix has 0 nodes: every setter is then ignored and every getter
// answers 0, so nothing is ever written past a short array.
class ZEQKEL_EXPORT ZEQKelMassMatrix : public ZEQKelNonCopyable
{
    ZEQKEL_CLASS_PATTERN(ZEQKelMassMatrix)
public:
    // A matrix for `count` nodes with every value 0.0; when `userNumbers` is
    // not null, its first `count` ints are copied as the nodes' user numbers.
    ZEQKelMassMatrix(unsigned int count, const int* userNumbers);
    ~ZEQKelMassMatrix();

    // The number of nodes (0 when the arrays could not be obtained).
    unsigned int GetNumNodes() const { return mNumNodes; }

    void SetMassValue(unsigned int node, unsigned int index, double value);
    double GetMassValue(unsigned int node, unsigned int index) const;

    // Element (row, column) and element (column, row) are one stored value.
    void SetInertiaValue(unsigned int node, unsigned int row, unsigned int column, double value);
    double GetInertiaValue(unsigned int node, unsigned int row, unsigned int column) const;

    // The node's user number; 0 without user numbers or outside the matrix.
    int GetUserNumber(unsigned int node) const;

private:
    bool TakeArrays(unsigned int count, const int* userNumbers);
    void GiveArraysBack();

    unsigned int mNumNodes;
    double* mMass;     // 3 values per node
    double* mInertia;  // 6 values per node: (0,0) (0,1) (0,2) (1,1) (1,2) (2,2)
    int* mUserNumbers; // null without user numbers
};

#endif
