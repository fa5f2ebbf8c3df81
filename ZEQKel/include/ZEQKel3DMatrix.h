/// \file ZEQKel3DMatrix.h
/// The 3 x 3 matrix.
#ifndef ZEQKEL_3DMATRIX_H
#define ZEQKEL_3DMATRIX_H

#include "ZEQKel3DVector.h"
#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"

#include <iosfwd>

// The matrix's layout (a root object, then three row vectors) is fixed, with a
// public non-virtual destructor: a value that is not meant to be deleted
// through a base pointer, so that warning does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// A 3 x 3 matrix of doubles held as three row vectors.
///
/// Element (i, j) is component j of row i, and the matrix acts on column
/// vectors (M * v). A plain value that never allocates; Inverse and solve
/// report a singular matrix in their result and leave their output
/// untouched. As for the vector, results do not depend on the caller's
/// compiler flags (within the limit the vector states for a process running
/// with flush-to-zero): the header keeps inline only what moves or negates
/// elements and the sums, differences and scalings by a factor (one rounding
/// per element), fenced as the vector's are; every other operation that
/// rounds is compiled into the library.
class ZEQKEL_EXPORT ZEQKel3DMatrix : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKel3DMatrix)
public:
    /// The identity.
    ZEQKel3DMatrix()
        : mRow{ZEQKel3DVector(1.0, 0.0, 0.0), ZEQKel3DVector(0.0, 1.0, 0.0),
               ZEQKel3DVector(0.0, 0.0, 1.0)}
    {
    }
    /// A copy of other's nine elements.
    ZEQKel3DMatrix(const ZEQKel3DMatrix& other)
        : ZEQKelRoot(), mRow{other.mRow[0], other.mRow[1], other.mRow[2]}
    {
    }
    /// The matrix with rows r0, r1, r2.
    ZEQKel3DMatrix(const ZEQKel3DVector& r0, const ZEQKel3DVector& r1, const ZEQKel3DVector& r2)
        : mRow{r0, r1, r2}
    {
    }
    /// Rotation by `angle` radians about axis 0 (x), 1 (y) or 2 (z); the -sin
    /// stands in the row of the lower of the two rotated axes. Any other axis
    /// gives the zero matrix.
    ZEQKel3DMatrix(double angle, unsigned int axis);
    /// Nothing to give back: a plain value.
    ~ZEQKel3DMatrix() = default;

    /// The zero matrix.
    static ZEQKel3DMatrix Zero() { return ScaledIdentity(0.0); }
    /// d on the diagonal and +0.0 everywhere else (d times the identity, with
    /// no product formed: ScaledIdentity(-1.0) has no negative zeros).
    static ZEQKel3DMatrix ScaledIdentity(double d)
    {
        return ZEQKel3DMatrix(ZEQKel3DVector(d, 0.0, 0.0), ZEQKel3DVector(0.0, d, 0.0),
                              ZEQKel3DVector(0.0, 0.0, d));
    }
    /// The outer product a b^T: element (i, j) is a[i] * b[j]. Inline, fenced.
    static ZEQKel3DMatrix OuterProduct(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
    {
        return ZEQKel3DMatrix(b * a.X(), b * a.Y(), b * a.Z());
    }

    /// Copies the nine elements; returns this matrix.
    ZEQKel3DMatrix& operator=(const ZEQKel3DMatrix& other)
    {
        for (int i = 0; i < 3; ++i)
            mRow[i] = other.mRow[i];
        return *this;
    }

    /// Row i; callers pass 0, 1 or 2.
    const ZEQKel3DVector& operator[](unsigned int i) const { return mRow[i]; }
    /// Row i, writable; callers pass 0, 1 or 2.
    ZEQKel3DVector& operator[](unsigned int i) { return mRow[i]; }

    /// The transpose: row i is (m_0i, m_1i, m_2i).
    ZEQKel3DMatrix Transpose() const;

    /// Adds m row by row with the vector's +=; returns this matrix. Inline
    /// as the vector's is: one fenced rounding per element.
    ZEQKel3DMatrix& operator+=(const ZEQKel3DMatrix& m)
    {
        for (unsigned int i = 0; i < 3; ++i)
            mRow[i] += m.mRow[i];
        return *this;
    }
    /// Subtracts m row by row with the vector's -=; returns this matrix.
    ZEQKel3DMatrix& operator-=(const ZEQKel3DMatrix& m)
    {
        for (unsigned int i = 0; i < 3; ++i)
            mRow[i] -= m.mRow[i];
        return *this;
    }
    /// Multiplies every element by d; returns this matrix.
    ZEQKel3DMatrix& operator*=(double d)
    {
        for (ZEQKel3DVector& row : mRow)
            row *= d;
        return *this;
    }
    /// Multiplies every element by the reciprocal 1.0 / d; returns this matrix.
    ZEQKel3DMatrix& operator/=(double d);
    /// this = this * m; m may be this matrix itself.
    ZEQKel3DMatrix& operator*=(const ZEQKel3DMatrix& m);

    /// The sum; this matrix is unchanged.
    ZEQKel3DMatrix operator+(const ZEQKel3DMatrix& m) const
    {
        return ZEQKel3DMatrix(mRow[0] + m.mRow[0], mRow[1] + m.mRow[1], mRow[2] + m.mRow[2]);
    }
    /// The difference this - m; this matrix is unchanged.
    ZEQKel3DMatrix operator-(const ZEQKel3DMatrix& m) const
    {
        return ZEQKel3DMatrix(mRow[0] - m.mRow[0], mRow[1] - m.mRow[1], mRow[2] - m.mRow[2]);
    }
    /// The product this * m.
    ZEQKel3DMatrix operator*(const ZEQKel3DMatrix& m) const;
    /// Every element times d.
    ZEQKel3DMatrix operator*(double d) const
    {
        return ZEQKel3DMatrix(mRow[0] * d, mRow[1] * d, mRow[2] * d);
    }
    /// Every element times the reciprocal 1.0 / d.
    ZEQKel3DMatrix operator/(double d) const;
    /// M * v: component i is the dot product of row i with v (z*z' + y*y'
    /// first, then x*x' added), fenced as the vector's sums are.
    ZEQKel3DVector operator*(const ZEQKel3DVector& v) const
    {
        const double r0[3] = {mRow[0].X(), mRow[0].Y(), mRow[0].Z()};
        const double r1[3] = {mRow[1].X(), mRow[1].Y(), mRow[1].Z()};
        const double r2[3] = {mRow[2].X(), mRow[2].Y(), mRow[2].Z()};
        const double b[3] = {v.X(), v.Y(), v.Z()};
        double x = 0.0, y = 0.0;
        detail::ExactDotProducts(x, y, r0, r1, b);
        return ZEQKel3DVector(x, y, detail::ExactDotProduct(r2, b));
    }
    /// Negates this matrix in place and returns it (unlike the vector's
    /// minus). Exact, so inline.
    ZEQKel3DMatrix& operator-()
    {
        for (ZEQKel3DVector& row : mRow)
            row = -row;
        return *this;
    }

    /// m_00 + m_11 + m_22, added in that order.
    double Trace() const;
    /// The rule of Sarrus, term by term from left to right.
    double Determinant() const;
    /// 1 with the inverse in `out`; 0, with `out` untouched, when the
    /// determinant is exactly 0 or not a number.
    int Inverse(ZEQKel3DMatrix& out) const;

private:
    ZEQKel3DVector mRow[3];
};

#pragma GCC diagnostic pop

/// 1 with x such that a * x = b; 0, with x untouched, when a is singular.
ZEQKEL_EXPORT int solve(const ZEQKel3DMatrix& a, const ZEQKel3DVector& b, ZEQKel3DVector& x);

/// Prints the rows in the vector's form, "((m00, m01, m02), (m10, m11, m12),
/// (m20, m21, m22))", each element in its shortest round-trip form.
ZEQKEL_EXPORT std::ostream& operator<<(std::ostream& out, const ZEQKel3DMatrix& m);

#endif
