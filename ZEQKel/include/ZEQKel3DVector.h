// The 3D vector, the fixed arrays and number formatting.
#ifndef ZEQKEL_3DVECTOR_H
#define ZEQKEL_3DVECTOR_H

#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstddef>

// ---- 3D vector ------------------------------------------------------------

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
// Owning arrays of one element type: a size (the elements in use, at the
// front) and a capacity (the elements the storage holds). GetAtIndex and
// SetAtIndex test their index, operator[] does not. push_back grows to 10
// and then doubles; ChangeCapacity and SetAtIndex past the capacity take
// exactly what they need. Every failure to get storage is a false result and
// leaves a valid array. A negative count is taken as 0.
//
// The int and float arrays take their storage with the plain array new, the
// string array with ZEQKelRoot's tracked array new; storage handed to
// Initialize, or taken from CopyArray, is of the same kind and is given back
// with delete[].
namespace detail
{

template <typename T> class ZEQKEL_EXPORT ZEQKelFixedArray
{
public:
    // Empty with room for n, or holding `storage` (n elements, now owned; with
    // n of 0 or less the storage is not taken and stays the caller's).
    ZEQKelFixedArray(int n = 0, T* storage = nullptr);
    ZEQKelFixedArray(const ZEQKelFixedArray& other);
    // A copy of other's elements; empty when the storage cannot be had.
    ZEQKelFixedArray& operator=(const ZEQKelFixedArray& other);
    ~ZEQKelFixedArray();

    // Gives the storage back; size and capacity become 0.
    void Kill();
    // An empty array with room for n (kept as it is when the capacity is n).
    bool Prepare(int n);
    // An array of n elements: in `storage` when given (now owned), else in new
    // storage (the present storage and its elements when the capacity is
    // already n). With n of 0 or less, `storage` is not taken: it stays the
    // caller's to give back.
    bool Initialize(int n, T* storage);
    // New storage of exactly n elements keeping the first min(size, n); 0
    // leaves no storage, a negative n is refused.
    bool ChangeCapacity(int n);
    bool push_back(const T& value);
    // Element i into out when 0 <= i < size; else false and out untouched.
    bool GetAtIndex(int i, T& out) const;
    // Stores value at i, growing the size (and the storage) to reach it; false
    // for a negative index or when storage cannot be had.
    bool SetAtIndex(int i, const T& value);
    T& operator[](int i) { return mData[i]; }
    const T& operator[](int i) const { return mData[i]; }
    // out := new storage of exactly size elements holding copies (null when
    // none can be had); the caller gives it back with delete[].
    void CopyArray(T*& out) const;

    int size() const { return mSize; }
    int capacity() const { return mCapacity; }
    T* DirectAccessArray() { return mData; }

private:
    T* mData;
    int mSize;
    int mCapacity;
};

extern template class ZEQKelFixedArray<int>;
extern template class ZEQKelFixedArray<float>;
extern template class ZEQKelFixedArray<ZEQKelString>;

} // namespace detail

class ZEQKEL_EXPORT ZEQKelArrayint : public detail::ZEQKelFixedArray<int>
{
public:
    using ZEQKelFixedArray::ZEQKelFixedArray;
};

class ZEQKEL_EXPORT ZEQKelArrayfloat : public detail::ZEQKelFixedArray<float>
{
public:
    using ZEQKelFixedArray::ZEQKelFixedArray;
};

class ZEQKEL_EXPORT ZEQKelArrayZEQKelString : public detail::ZEQKelFixedArray<ZEQKelString>
{
public:
    using ZEQKelFixedArray::ZEQKelFixedArray;
};

// ---- end of fixed arrays --------------------------------------------------

// ---- number formatting ----------------------------------------------------

/// Writes value in scientific notation into buffer.
///
/// The text is an optional '-', one digit, '.', `precision` digits, 'e' ('E'
/// when upperCaseExponent is nonzero), the exponent's sign and two or three
/// exponent digits ("-1.50e+00"). With a width greater than that natural
/// length the field is padded with `fill`: before the sign (alignment 0),
/// between sign and digits (1) or after the number (other). Returns the
/// characters written, NUL not counted, or -1 when bufferSize cannot hold them
/// and the NUL; then nothing is written. The last parameter is accepted and
/// not used.
///
/// The digits are correctly rounded (ties to even on the exact binary value).
/// A negative precision counts as 0. Infinite values give "inf" or "-inf" and
/// not-a-number "nan" in place of the number (with the same padding rules); a
/// negative zero keeps its sign ("-0.0e+00"). Keeps no state: safe on any
/// thread.
ZEQKEL_EXPORT int ZEQKelConvertDoubleToString(double value, char* buffer, int bufferSize,
                                              int precision, int width, char fill, int alignment,
                                              int upperCaseExponent, char unused);

// ---- end of number formatting ---------------------------------------------

#endif
