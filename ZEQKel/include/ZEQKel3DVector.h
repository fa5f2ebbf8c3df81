// The 3D vector, the fixed arrays and number formatting.
#ifndef ZEQKEL_3DVECTOR_H
#define ZEQKEL_3DVECTOR_H

#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstddef>

// ---- 3D vector ------------------------------------------------------------
// (section: vector)

// A point or direction in space: three doubles with the arithmetic of
// vectors. A plain value; only dump() allocates (through its string). The
// orders of evaluation are fixed (see the source), so results are the same to
// the last bit wherever the library runs.
class ZEQKEL_EXPORT ZEQKel3DVector : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKel3DVector)
public:
    ZEQKel3DVector() : mX(0.0), mY(0.0), mZ(0.0) {}
    ZEQKel3DVector(const ZEQKel3DVector& other)
        : ZEQKelRoot(), mX(other.mX), mY(other.mY), mZ(other.mZ)
    {
    }
    ZEQKel3DVector(double x, double y, double z) : mX(x), mY(y), mZ(z) {}
    ZEQKel3DVector(const double* const v) : mX(v[0]), mY(v[1]), mZ(v[2]) {}
    ZEQKel3DVector(const float* const v) : mX(v[0]), mY(v[1]), mZ(v[2]) {}
    ~ZEQKel3DVector() = default;

    ZEQKel3DVector& operator=(const ZEQKel3DVector& other)
    {
        mX = other.mX;
        mY = other.mY;
        mZ = other.mZ;
        return *this;
    }
    ZEQKel3DVector& operator=(const double* const v)
    {
        mX = v[0];
        mY = v[1];
        mZ = v[2];
        return *this;
    }
    ZEQKel3DVector& operator=(const float* const v)
    {
        mX = v[0];
        mY = v[1];
        mZ = v[2];
        return *this;
    }

    double X() const { return mX; }
    double Y() const { return mY; }
    double Z() const { return mZ; }
    double& X() { return mX; }
    double& Y() { return mY; }
    double& Z() { return mZ; }

    // Component i: 0 is x, 1 is y, every other index is z (never outside).
    double operator[](unsigned int i) const { return i == 0 ? mX : i == 1 ? mY : mZ; }
    double& operator[](unsigned int i) { return i == 0 ? mX : i == 1 ? mY : mZ; }

    void get(double* const out) const;
    void get(float* const out) const; // each component rounded to the nearest float
    void swap(ZEQKel3DVector& other);

    // One operation per component: inline, since no order of evaluation and
    // no contraction into a fused multiply-add can change their results.
    const ZEQKel3DVector& operator*=(double d)
    {
        mX *= d;
        mY *= d;
        mZ *= d;
        return *this;
    }
    const ZEQKel3DVector& operator/=(double d) { return *this *= 1.0 / d; }
    const ZEQKel3DVector& operator+=(const ZEQKel3DVector& v)
    {
        mX += v.mX;
        mY += v.mY;
        mZ += v.mZ;
        return *this;
    }
    const ZEQKel3DVector& operator-=(const ZEQKel3DVector& v)
    {
        mX -= v.mX;
        mY -= v.mY;
        mZ -= v.mZ;
        return *this;
    }
    // A new vector; this one is unchanged.
    ZEQKel3DVector operator-() const { return ZEQKel3DVector(-mX, -mY, -mZ); }

    // Sums of products stay in the library, built without contraction, so
    // that they give the same bits whatever a caller's compiler does.

    double SquareNorm() const;
    double Norm() const;
    // Scales to length 1 by the reciprocal of the norm; the zero vector stays.
    const ZEQKel3DVector& Normalize();
    // Angle in radians, 0 to pi; 0 when either vector is the zero vector.
    double GetAngleTo(const ZEQKel3DVector& other) const;
    double GetDistanceTo(const ZEQKel3DVector& other) const;

    // One line, "%12.4e, %12.4e, %12.4e" of x, y, z.
    ZEQKelString dump() const;

private:
    double mX;
    double mY;
    double mZ;
};

// Dot product.
ZEQKEL_EXPORT double operator*(const ZEQKel3DVector& a, const ZEQKel3DVector& b);
// Cross product a x b.
ZEQKEL_EXPORT ZEQKel3DVector operator^(const ZEQKel3DVector& a, const ZEQKel3DVector& b);
ZEQKEL_EXPORT ZEQKel3DVector crossproduct(const ZEQKel3DVector& a, const ZEQKel3DVector& b);

// ---- end of 3D vector -----------------------------------------------------


// ---- fixed arrays ---------------------------------------------------------
// (section: fixed arrays)

// ---- end of fixed arrays --------------------------------------------------


// ---- number formatting ----------------------------------------------------
// (section: number formatting)

// ---- end of number formatting ---------------------------------------------

#endif
