// The 3 x 3 matrix.
#ifndef ZEQKEL_3DMATRIX_H
#define ZEQKEL_3DMATRIX_H

#include "ZEQKel3DVector.h"
#include "ZEQKelRoot.h"

// A 3 x 3 matrix of doubles held as three row vectors; element (i, j) is
// component j of row i, and the matrix acts on column vectors (M * v). A plain
// value that never allocates; Inverse and solve report a singular matrix in
// their result and leave their output untouched.
class ZEQKEL_EXPORT ZEQKel3DMatrix : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKel3DMatrix)
public:
    // The identity.
    ZEQKel3DMatrix()
        : mRow{ZEQKel3DVector(1.0, 0.0, 0.0), ZEQKel3DVector(0.0, 1.0, 0.0),
               ZEQKel3DVector(0.0, 0.0, 1.0)}
    {
    }
    ZEQKel3DMatrix(const ZEQKel3DMatrix& other)
        : ZEQKelRoot(), mRow{other.mRow[0], other.mRow[1], other.mRow[2]}
    {
    }
    ZEQKel3DMatrix(const ZEQKel3DVector& r0, const ZEQKel3DVector& r1, const ZEQKel3DVector& r2)
        : mRow{r0, r1, r2}
    {
    }
    // Rotation by `angle` radians about axis 0 (x), 1 (y) or 2 (z); the -sin
    // stands in the row of the lower of the two rotated axes. Any other axis
    // gives the zero matrix.
    ZEQKel3DMatrix(double angle, unsigned int axis);
    ~ZEQKel3DMatrix() = default;

    ZEQKel3DMatrix& operator=(const ZEQKel3DMatrix& other)
    {
        for (int i = 0; i < 3; ++i)
            mRow[i] = other.mRow[i];
        return *this;
    }

    // Row i; callers pass 0, 1 or 2.
    const ZEQKel3DVector& operator[](unsigned int i) const { return mRow[i]; }
    ZEQKel3DVector& operator[](unsigned int i) { return mRow[i]; }

    ZEQKel3DMatrix Transpose() const;

    // Row by row with the vector's inline operations of one step per element.
    ZEQKel3DMatrix& operator+=(const ZEQKel3DMatrix& m)
    {
        for (int i = 0; i < 3; ++i)
            mRow[i] += m.mRow[i];
        return *this;
    }
    ZEQKel3DMatrix& operator-=(const ZEQKel3DMatrix& m)
    {
        for (int i = 0; i < 3; ++i)
            mRow[i] -= m.mRow[i];
        return *this;
    }
    ZEQKel3DMatrix& operator*=(double d)
    {
        for (ZEQKel3DVector& row : mRow)
            row *= d;
        return *this;
    }
    // Multiplies by 1.0 / d.
    ZEQKel3DMatrix& operator/=(double d)
    {
        for (ZEQKel3DVector& row : mRow)
            row /= d;
        return *this;
    }
    // this = this * m; m may be this matrix itself.
    ZEQKel3DMatrix& operator*=(const ZEQKel3DMatrix& m);

    ZEQKel3DMatrix operator+(const ZEQKel3DMatrix& m) const;
    ZEQKel3DMatrix operator-(const ZEQKel3DMatrix& m) const;
    ZEQKel3DMatrix operator*(const ZEQKel3DMatrix& m) const;
    ZEQKel3DMatrix operator*(double d) const;
    ZEQKel3DMatrix operator/(double d) const;
    ZEQKel3DVector operator*(const ZEQKel3DVector& v) const;
    // Negates this matrix in place and returns it (unlike the vector's minus).
    ZEQKel3DMatrix& operator-()
    {
        for (ZEQKel3DVector& row : mRow)
            row = -row;
        return *this;
    }

    double Trace() const;
    double Determinant() const;
    // 1 with the inverse in `out`; 0, with `out` untouched, when the
    // determinant is exactly 0 or not a number.
    int Inverse(ZEQKel3DMatrix& out) const;

private:
    ZEQKel3DVector mRow[3];
};

// 1 with x such that a * x = b; 0, with x untouched, when a is singular.
ZEQKEL_EXPORT int solve(const ZEQKel3DMatrix& a, const ZEQKel3DVector& b, ZEQKel3DVector& x);

#endif
