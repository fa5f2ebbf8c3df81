// The 3 x 3 matrix.
//
// Three row vectors; every product goes through the vector's dot product, so
// the matrix inherits its order of evaluation (z*z + y*y first). The
// determinant follows the rule of Sarrus term by term from left to right, and
// the inverse is the adjugate multiplied by the reciprocal of the
// determinant. These orders fix the results to the last bit; the file is
// built without floating-point contraction to keep them.
//
// There is no tolerance for singularity: only a determinant of exactly 0 (or
// not a number) is refused, and a nearly singular matrix is inverted.
#include "ZEQKel3DMatrix.h"

#include "ZEQKelTrace.h"

#include <cmath>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKel3DMatrix.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKel3DMatrix, ZEQKelRoot)

ZEQKel3DMatrix::ZEQKel3DMatrix()
    : mRow{ZEQKel3DVector(1.0, 0.0, 0.0), ZEQKel3DVector(0.0, 1.0, 0.0),
           ZEQKel3DVector(0.0, 0.0, 1.0)}
{
}

ZEQKel3DMatrix::ZEQKel3DMatrix(const ZEQKel3DMatrix& other)
    : ZEQKelRoot(), mRow{other.mRow[0], other.mRow[1], other.mRow[2]}
{
}

ZEQKel3DMatrix::ZEQKel3DMatrix(const ZEQKel3DVector& r0, const ZEQKel3DVector& r1,
                               const ZEQKel3DVector& r2)
    : mRow{r0, r1, r2}
{
}

ZEQKel3DMatrix::ZEQKel3DMatrix(double angle, unsigned int axis)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    switch (axis)
    {
    case 0:
        mRow[0] = ZEQKel3DVector(1.0, 0.0, 0.0);
        mRow[1] = ZEQKel3DVector(0.0, c, -s);
        mRow[2] = ZEQKel3DVector(0.0, s, c);
        break;
    case 1:
        mRow[0] = ZEQKel3DVector(c, 0.0, -s);
        mRow[1] = ZEQKel3DVector(0.0, 1.0, 0.0);
        mRow[2] = ZEQKel3DVector(s, 0.0, c);
        break;
    case 2:
        mRow[0] = ZEQKel3DVector(c, -s, 0.0);
        mRow[1] = ZEQKel3DVector(s, c, 0.0);
        mRow[2] = ZEQKel3DVector(0.0, 0.0, 1.0);
        break;
    default:
        break; // the rows stay (0, 0, 0)
    }
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator=(const ZEQKel3DMatrix& other)
{
    for (int i = 0; i < 3; ++i)
        mRow[i] = other.mRow[i];
    return *this;
}

ZEQKel3DMatrix ZEQKel3DMatrix::Transpose() const
{
    return ZEQKel3DMatrix(ZEQKel3DVector(mRow[0].X(), mRow[1].X(), mRow[2].X()),
                          ZEQKel3DVector(mRow[0].Y(), mRow[1].Y(), mRow[2].Y()),
                          ZEQKel3DVector(mRow[0].Z(), mRow[1].Z(), mRow[2].Z()));
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator+=(const ZEQKel3DMatrix& m)
{
    for (int i = 0; i < 3; ++i)
        mRow[i] += m.mRow[i];
    return *this;
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator-=(const ZEQKel3DMatrix& m)
{
    for (int i = 0; i < 3; ++i)
        mRow[i] -= m.mRow[i];
    return *this;
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator*=(double d)
{
    for (ZEQKel3DVector& row : mRow)
        row *= d;
    return *this;
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator/=(double d)
{
    for (ZEQKel3DVector& row : mRow)
        row /= d;
    return *this;
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator*=(const ZEQKel3DMatrix& m)
{
    // The columns of m, taken before any row changes, so that m may be this.
    const ZEQKel3DMatrix columns = m.Transpose();
    for (ZEQKel3DVector& row : mRow)
        row = ZEQKel3DVector(row * columns.mRow[0], row * columns.mRow[1], row * columns.mRow[2]);
    return *this;
}

ZEQKel3DMatrix ZEQKel3DMatrix::operator+(const ZEQKel3DMatrix& m) const
{
    ZEQKel3DMatrix result(*this);
    result += m;
    return result;
}

ZEQKel3DMatrix ZEQKel3DMatrix::operator-(const ZEQKel3DMatrix& m) const
{
    ZEQKel3DMatrix result(*this);
    result -= m;
    return result;
}

ZEQKel3DMatrix ZEQKel3DMatrix::operator*(const ZEQKel3DMatrix& m) const
{
    ZEQKel3DMatrix result(*this);
    result *= m;
    return result;
}

ZEQKel3DMatrix ZEQKel3DMatrix::operator*(double d) const
{
    ZEQKel3DMatrix result(*this);
    result *= d;
    return result;
}

ZEQKel3DMatrix ZEQKel3DMatrix::operator/(double d) const
{
    ZEQKel3DMatrix result(*this);
    result /= d;
    return result;
}

ZEQKel3DVector ZEQKel3DMatrix::operator*(const ZEQKel3DVector& v) const
{
    return ZEQKel3DVector(mRow[0] * v, mRow[1] * v, mRow[2] * v);
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator-()
{
    for (ZEQKel3DVector& row : mRow)
        row = -row;
    return *this;
}

double ZEQKel3DMatrix::Trace() const
{
    double trace = 0.0;
    for (int i = 0; i < 3; ++i)
        trace += mRow[i][i];
    return trace;
}

double ZEQKel3DMatrix::Determinant() const
{
    const ZEQKel3DVector& r0 = mRow[0];
    const ZEQKel3DVector& r1 = mRow[1];
    const ZEQKel3DVector& r2 = mRow[2];
    return r0.X() * r1.Y() * r2.Z() + r0.Z() * r1.X() * r2.Y() + r0.Y() * r1.Z() * r2.X() -
           r0.X() * r1.Z() * r2.Y() - r0.Y() * r1.X() * r2.Z() - r0.Z() * r1.Y() * r2.X();
}

int ZEQKel3DMatrix::Inverse(ZEQKel3DMatrix& out) const
{
    const double determinant = Determinant();
    if (determinant == 0.0 || std::isnan(determinant))
        return 0;
    const ZEQKel3DVector& r0 = mRow[0];
    const ZEQKel3DVector& r1 = mRow[1];
    const ZEQKel3DVector& r2 = mRow[2];
    // The adjugate is built apart and then assigned, so that `out` may be
    // this matrix itself.
    ZEQKel3DMatrix adjugate(
        ZEQKel3DVector(r1.Y() * r2.Z() - r1.Z() * r2.Y(), r0.Z() * r2.Y() - r0.Y() * r2.Z(),
                       r0.Y() * r1.Z() - r0.Z() * r1.Y()),
        ZEQKel3DVector(r1.Z() * r2.X() - r1.X() * r2.Z(), r0.X() * r2.Z() - r0.Z() * r2.X(),
                       r0.Z() * r1.X() - r0.X() * r1.Z()),
        ZEQKel3DVector(r1.X() * r2.Y() - r1.Y() * r2.X(), r0.Y() * r2.X() - r0.X() * r2.Y(),
                       r0.X() * r1.Y() - r0.Y() * r1.X()));
    adjugate /= determinant;
    out = adjugate;
    return 1;
}

int solve(const ZEQKel3DMatrix& a, const ZEQKel3DVector& b, ZEQKel3DVector& x)
{
    ZEQKel3DMatrix inverse;
    if (a.Inverse(inverse) == 0)
        return 0;
    x = inverse * b;
    return 1;
}
