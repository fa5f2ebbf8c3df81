// The 3 x 3 matrix.
//
// Three row vectors; every product goes through the vector's dot product and
// every sum and scaling through the vector's arithmetic (inline from
// ZEQKelValuesInternal.h), so the matrix inherits their orders of evaluation
// (z*z + y*y first, division as a product with the reciprocal). The
// determinant follows the rule of Sarrus term by term from left to right, and
// the inverse is the adjugate multiplied by the reciprocal of the determinant.
// These orders fix the results to the last bit; the file is built without
// floating-point contraction to keep them.
//
// The work is done by the file's own functions below, which the members and
// `solve` call: without link-time optimisation an exported member is not
// inlined into the members of another file, nor reliably into those of this
// one, while these file-local functions are.
//
// There is no tolerance for singularity: only a determinant of exactly 0 (or
// not a number) is refused, and a nearly singular matrix is inverted.
#include "ZEQKel3DMatrix.h"

#include "ZEQKelTrace.h"
#include "ZEQKelValuesInternal.h"

#include <cmath>
#include <ostream>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKel3DMatrix.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKel3DMatrix, ZEQKelRoot)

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

namespace
{

// The sums, differences, scalings and the outer product were exported
// functions before they moved into the header, and programs built then still
// call them. Naming them here makes the library emit them, with the class's
// export.
using Accumulation = ZEQKel3DMatrix& (ZEQKel3DMatrix::*)(const ZEQKel3DMatrix&);
using Combination = ZEQKel3DMatrix (ZEQKel3DMatrix::*)(const ZEQKel3DMatrix&) const;
[[maybe_unused]] __attribute__((used)) const Accumulation cAccumulations[] = {
    &ZEQKel3DMatrix::operator+=, &ZEQKel3DMatrix::operator-=};
[[maybe_unused]] __attribute__((used)) const Combination cCombinations[] = {
    &ZEQKel3DMatrix::operator+, &ZEQKel3DMatrix::operator-};
[[maybe_unused]] __attribute__((used)) ZEQKel3DMatrix& (ZEQKel3DMatrix::*const cScaling)(double) =
    &ZEQKel3DMatrix::operator*=;
[[maybe_unused]] __attribute__((used)) ZEQKel3DMatrix (ZEQKel3DMatrix::*const cScaled)(double)
    const = &ZEQKel3DMatrix::operator*;
[[maybe_unused]] __attribute__((used)) ZEQKel3DVector (ZEQKel3DMatrix::*const cApplied)(
    const ZEQKel3DVector&) const = &ZEQKel3DMatrix::operator*;
[[maybe_unused]] __attribute__((used)) ZEQKel3DMatrix (*const cOuterProduct)(
    const ZEQKel3DVector&, const ZEQKel3DVector&) = &ZEQKel3DMatrix::OuterProduct;

ZEQKel3DMatrix TransposeOf(const ZEQKel3DMatrix& m)
{
    return ZEQKel3DMatrix(ZEQKel3DVector(m[0].X(), m[1].X(), m[2].X()),
                          ZEQKel3DVector(m[0].Y(), m[1].Y(), m[2].Y()),
                          ZEQKel3DVector(m[0].Z(), m[1].Z(), m[2].Z()));
}

// left = left * right. The columns of right are taken before any row of left
// changes, so right may be left itself.
void MultiplyInPlace(ZEQKel3DMatrix& left, const ZEQKel3DMatrix& right)
{
    const ZEQKel3DMatrix columns = TransposeOf(right);
    for (unsigned int i = 0; i < 3; ++i)
    {
        const ZEQKel3DVector& row = left[i];
        left[i] =
            ZEQKel3DVector(detail::DotProduct(row, columns[0]), detail::DotProduct(row, columns[1]),
                           detail::DotProduct(row, columns[2]));
    }
}

ZEQKel3DVector Apply(const ZEQKel3DMatrix& m, const ZEQKel3DVector& v)
{
    return ZEQKel3DVector(detail::DotProduct(m[0], v), detail::DotProduct(m[1], v),
                          detail::DotProduct(m[2], v));
}

// Every element times d.
ZEQKel3DMatrix ScaledMatrix(const ZEQKel3DMatrix& m, double d)
{
    return ZEQKel3DMatrix(detail::Scaled(m[0], d), detail::Scaled(m[1], d),
                          detail::Scaled(m[2], d));
}

double SarrusDeterminant(const ZEQKel3DMatrix& m)
{
    const ZEQKel3DVector& r0 = m[0];
    const ZEQKel3DVector& r1 = m[1];
    const ZEQKel3DVector& r2 = m[2];
    return r0.X() * r1.Y() * r2.Z() + r0.Z() * r1.X() * r2.Y() + r0.Y() * r1.Z() * r2.X() -
           r0.X() * r1.Z() * r2.Y() - r0.Y() * r1.X() * r2.Z() - r0.Z() * r1.Y() * r2.X();
}

// The adjugate times 1 / det into `out`; false, with `out` untouched, for a
// determinant of exactly 0 or not a number. The adjugate is built apart and
// then assigned, so that `out` may be m itself.
bool InvertInto(const ZEQKel3DMatrix& m, ZEQKel3DMatrix& out)
{
    const double determinant = SarrusDeterminant(m);
    if (determinant == 0.0 || std::isnan(determinant))
        return false;
    const ZEQKel3DVector& r0 = m[0];
    const ZEQKel3DVector& r1 = m[1];
    const ZEQKel3DVector& r2 = m[2];
    ZEQKel3DMatrix adjugate(
        ZEQKel3DVector(r1.Y() * r2.Z() - r1.Z() * r2.Y(), r0.Z() * r2.Y() - r0.Y() * r2.Z(),
                       r0.Y() * r1.Z() - r0.Z() * r1.Y()),
        ZEQKel3DVector(r1.Z() * r2.X() - r1.X() * r2.Z(), r0.X() * r2.Z() - r0.Z() * r2.X(),
                       r0.Z() * r1.X() - r0.X() * r1.Z()),
        ZEQKel3DVector(r1.X() * r2.Y() - r1.Y() * r2.X(), r0.Y() * r2.X() - r0.X() * r2.Y(),
                       r0.X() * r1.Y() - r0.Y() * r1.X()));
    out = ScaledMatrix(adjugate, 1.0 / determinant);
    return true;
}

} // namespace

ZEQKel3DMatrix ZEQKel3DMatrix::Transpose() const
{
    return TransposeOf(*this);
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator/=(double d)
{
    *this = ScaledMatrix(*this, 1.0 / d);
    return *this;
}

ZEQKel3DMatrix& ZEQKel3DMatrix::operator*=(const ZEQKel3DMatrix& m)
{
    MultiplyInPlace(*this, m);
    return *this;
}

ZEQKel3DMatrix ZEQKel3DMatrix::operator*(const ZEQKel3DMatrix& m) const
{
    ZEQKel3DMatrix result(*this);
    MultiplyInPlace(result, m);
    return result;
}

ZEQKel3DMatrix ZEQKel3DMatrix::operator/(double d) const
{
    return ScaledMatrix(*this, 1.0 / d);
}

double ZEQKel3DMatrix::Trace() const
{
    return 0.0 + mRow[0].X() + mRow[1].Y() + mRow[2].Z();
}

double ZEQKel3DMatrix::Determinant() const
{
    return SarrusDeterminant(*this);
}

int ZEQKel3DMatrix::Inverse(ZEQKel3DMatrix& out) const
{
    return InvertInto(*this, out) ? 1 : 0;
}

int solve(const ZEQKel3DMatrix& a, const ZEQKel3DVector& b, ZEQKel3DVector& x)
{
    ZEQKel3DMatrix inverse;
    if (!InvertInto(a, inverse))
        return 0;
    x = Apply(inverse, b);
    return 1;
}

std::ostream& operator<<(std::ostream& out, const ZEQKel3DMatrix& m)
{
    out.put('(');
    out << m[0];
    out.write(", ", 2);
    out << m[1];
    out.write(", ", 2);
    out << m[2];
    out.put(')');
    return out;
}
