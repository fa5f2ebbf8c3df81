#include "ZEQKel3DVector.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKel3DVector.cpp");

// ---- 3D vector ------------------------------------------------------------
// (section: vector)
//
// The vector's arithmetic is IEEE double precision with the library's fixed
// orders of evaluation: sums of squares and dot products add z*z + y*y first
// and then x*x, and division by a scalar multiplies by the reciprocal,
// computed once. The file is built without floating-point contraction, so no
// fused multiply-add changes the last bit of these results. The operations of
// one step per component are inline in the header; the library's own callers
// reach the sums of products through ZEQKelValuesInternal.h, which the
// compiler can inline where an exported function could be interposed.

#include "ZEQKelValuesInternal.h"

ZEQKEL_REGISTER_CLASS(ZEQKel3DVector, ZEQKelRoot)

void ZEQKel3DVector::get(double* const out) const
{
    out[0] = mX;
    out[1] = mY;
    out[2] = mZ;
}

void ZEQKel3DVector::get(float* const out) const
{
    out[0] = static_cast<float>(mX);
    out[1] = static_cast<float>(mY);
    out[2] = static_cast<float>(mZ);
}

void ZEQKel3DVector::swap(ZEQKel3DVector& other)
{
    const ZEQKel3DVector mine(*this);
    *this = other;
    other = mine;
}

double ZEQKel3DVector::SquareNorm() const
{
    return detail::DotProduct(*this, *this);
}

double ZEQKel3DVector::Norm() const
{
    return detail::Norm(*this);
}

const ZEQKel3DVector& ZEQKel3DVector::Normalize()
{
    const double norm = detail::Norm(*this);
    if (norm > 0.0)
        *this *= 1.0 / norm;
    return *this;
}

double ZEQKel3DVector::GetAngleTo(const ZEQKel3DVector& other) const
{
    const double normProduct = detail::Norm(other) * detail::Norm(*this);
    if (normProduct == 0.0)
        return 0.0;
    double cosine = detail::DotProduct(*this, other) / normProduct;
    // Rounding can push the cosine of (nearly) parallel vectors past +-1.
    if (cosine < -1.0)
        cosine = -1.0;
    if (cosine > 1.0)
        cosine = 1.0;
    return std::acos(cosine);
}

double ZEQKel3DVector::GetDistanceTo(const ZEQKel3DVector& other) const
{
    ZEQKel3DVector difference(other);
    difference -= *this;
    return detail::Norm(difference);
}

ZEQKelString ZEQKel3DVector::dump() const
{
    // Three fields of at least 12 columns each: 40 characters for finite
    // values, never more than the buffer holds.
    char text[80];
    const int printed = std::snprintf(text, sizeof text, "%12.4e, %12.4e, %12.4e", mX, mY, mZ);
    if (printed < 0)
        return ZEQKelString();
    const unsigned int length = printed < int(sizeof text) ? unsigned(printed) : sizeof text - 1;
    return ZEQKelString(text, length);
}

double operator*(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    return detail::DotProduct(a, b);
}

ZEQKel3DVector operator^(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    return ZEQKel3DVector(a.Y() * b.Z() - a.Z() * b.Y(), a.Z() * b.X() - a.X() * b.Z(),
                          a.X() * b.Y() - a.Y() * b.X());
}

ZEQKel3DVector crossproduct(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    return a ^ b;
}

// ---- end of 3D vector -----------------------------------------------------


// ---- fixed arrays ---------------------------------------------------------
// (section: fixed arrays)

// ---- end of fixed arrays --------------------------------------------------


// ---- number formatting ----------------------------------------------------
// (section: number formatting)

// ---- end of number formatting ---------------------------------------------
