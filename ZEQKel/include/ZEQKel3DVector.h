/// \file ZEQKel3DVector.h
/// The 3D vector, the fixed arrays and number formatting.
#ifndef ZEQKEL_3DVECTOR_H
#define ZEQKEL_3DVECTOR_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstddef>
#include <iosfwd>
#include <utility>

// ---- exact inline arithmetic --------------------------------------------
// The values promise the same result bits whatever the caller's compiler
// flags. Operations of one rounding per element (the vector's componentwise
// sums, differences and scalings, the matrix's sums and differences, the
// mass matrix's accumulators) are inline in the headers and guarded by
// fences; everything else that rounds is compiled into the library, which is
// built with SSE2 arithmetic and without contraction. Not for direct use.
//
// A fence is an empty asm statement that claims to read and change a value.
// The compiler must then take the value as unknown: it cannot see the product
// that made an operand (no fused multiply-add), cannot regroup the operation
// with another (no reassociation, even under -ffast-math), cannot fold a
// known constant into it and cannot keep it in extended precision. What is
// left is the one SSE instruction. Fences come in two kinds, each an overload
// for the types it fits:
//
//   Opaque(double), Opaque(ExactPair), Opaque(a, b)     "+x": in SSE registers.
//       For results, and for the two operands of an operation. Clang counts
//       every asm statement against unrolling the loop around it, so there
//       the two operands share one statement; GCC allocates registers
//       better around one statement per value. ExactPair is two doubles in
//       one register, so that two independent operations are one packed
//       instruction, rounded lane by lane exactly as two scalar ones.
//   OpaqueInMemory(double&)                             "+m": in memory.
//       For an accumulator in memory (with GCC): the sum may read the slot
//       as its operand, and the compiler can neither forward a value stored
//       there before nor merge the sum with a later one into the same slot.
//       Clang reloads everything around such a statement, so with Clang an
//       accumulator is fenced in registers like any other sum.
//
// Fences are used only where they prove the rounding: GCC or Clang on x86
// doing double arithmetic in SSE registers (FLT_EVAL_METHOD 0). Any other
// caller calls the library's out-of-line detail::Library* functions instead.
//
// What no fence can undo is a mode of the whole process. A program linked
// with -ffast-math (or -Ofast) sets the processor's flush-to-zero and
// denormals-are-zero modes at start-up, for every thread and every library
// in the process: subnormal results and operands then count as 0, in the
// library's own code as in the caller's. So in such a program
// ZEQKel3DVector(1e-310, 1, 2) + ZEQKel3DVector(1e-310, 0.5, 0.25) has an x
// of 0, not 2e-310. The promise of equal bits holds there only for values
// that stay clear of the subnormal range.

/// \def ZEQKEL_EXACT_INLINE_ARITHMETIC
/// 1 when the fenced arithmetic runs inline in the caller, 0 when it calls
/// the library. Either way each operation is rounded once; not for direct use.
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2_MATH__) &&   \
    defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0
#define ZEQKEL_EXACT_INLINE_ARITHMETIC 1
#else
#define ZEQKEL_EXACT_INLINE_ARITHMETIC 0
#endif

namespace detail
{

/// a + b as the library rounds it, out of line.
ZEQKEL_EXPORT double LibrarySum(double a, double b);
/// a - b as the library rounds it, out of line.
ZEQKEL_EXPORT double LibraryDifference(double a, double b);
/// a * b as the library rounds it, out of line.
ZEQKEL_EXPORT double LibraryProduct(double a, double b);
/// The square root of a, correctly rounded, out of line.
ZEQKEL_EXPORT double LibrarySquareRoot(double a);

#if ZEQKEL_EXACT_INLINE_ARITHMETIC
/// Two doubles in one SSE register.
typedef double ExactPair __attribute__((vector_size(2 * sizeof(double))));

/// value, unknown to the optimiser from here on (kept in an SSE register).
inline double Opaque(double value)
{
    __asm__("" : "+x"(value));
    return value;
}
/// Both lanes of value, unknown to the optimiser from here on.
inline ExactPair Opaque(ExactPair value)
{
    __asm__("" : "+x"(value));
    return value;
}
/// The two operands of one operation, hidden together. Equal operands must
/// not be known equal afterwards (x - x would be taken for 0 where the caller
/// assumes finite values), so GCC, which fences them one at a time, fences
/// the second with a statement of another text: two identical statements on
/// one value would be merged.
inline void Opaque(double& a, double& b)
{
#if defined(__clang__)
    __asm__("" : "+x"(a), "+x"(b));
#else
    a = Opaque(a);
    __asm__(" " : "+x"(b));
#endif
}
/// The two packed operands of one operation, hidden together.
inline void Opaque(ExactPair& a, ExactPair& b)
{
#if defined(__clang__)
    __asm__("" : "+x"(a), "+x"(b));
#else
    a = Opaque(a);
    __asm__(" " : "+x"(b));
#endif
}
/// The double stored at `slot`, taken as read and changed in memory.
inline void OpaqueInMemory(double& slot)
{
    __asm__("" : "+m"(slot));
}

/// a + b, rounded once.
inline double ExactSum(double a, double b)
{
    Opaque(a, b);
    return Opaque(a + b);
}
/// a - b, rounded once.
inline double ExactDifference(double a, double b)
{
    Opaque(a, b);
    return Opaque(a - b);
}
/// a * b, rounded once.
inline double ExactProduct(double a, double b)
{
    Opaque(a, b);
    return Opaque(a * b);
}
/// a + b, lane by lane, each rounded once.
inline ExactPair ExactSum(ExactPair a, ExactPair b)
{
    Opaque(a, b);
    return Opaque(a + b);
}
/// a - b, lane by lane, each rounded once.
inline ExactPair ExactDifference(ExactPair a, ExactPair b)
{
    Opaque(a, b);
    return Opaque(a - b);
}
/// a * b, lane by lane, each rounded once.
inline ExactPair ExactProduct(ExactPair a, ExactPair b)
{
    Opaque(a, b);
    return Opaque(a * b);
}
/// out0 = a0 + b0 and out1 = a1 + b1, each rounded once.
inline void ExactSums(double& out0, double& out1, double a0, double a1, double b0, double b1)
{
    const ExactPair sum = ExactSum(ExactPair{a0, a1}, ExactPair{b0, b1});
    out0 = sum[0];
    out1 = sum[1];
}
/// out0 = a0 - b0 and out1 = a1 - b1, each rounded once.
inline void ExactDifferences(double& out0, double& out1, double a0, double a1, double b0, double b1)
{
    const ExactPair difference = ExactDifference(ExactPair{a0, a1}, ExactPair{b0, b1});
    out0 = difference[0];
    out1 = difference[1];
}
/// out0 = a0 * d and out1 = a1 * d, each rounded once.
inline void ExactProducts(double& out0, double& out1, double a0, double a1, double d)
{
    const ExactPair product = ExactProduct(ExactPair{a0, a1}, ExactPair{d, d});
    out0 = product[0];
    out1 = product[1];
}
/// The dot products a0 . b into out0 and a1 . b into out1, each as
/// z*z' + y*y' first and then x*x' added, every product and sum rounded once:
/// two rows at a time in packed instructions.
inline void ExactDotProducts(double& out0, double& out1, const double (&a0)[3],
                             const double (&a1)[3], const double (&b)[3])
{
    const ExactPair z = ExactProduct(ExactPair{a0[2], a1[2]}, ExactPair{b[2], b[2]});
    const ExactPair y = ExactProduct(ExactPair{a0[1], a1[1]}, ExactPair{b[1], b[1]});
    const ExactPair x = ExactProduct(ExactPair{a0[0], a1[0]}, ExactPair{b[0], b[0]});
    const ExactPair sum = ExactSum(ExactSum(z, y), x);
    out0 = sum[0];
    out1 = sum[1];
}
#else
/// a + b, rounded once.
inline double ExactSum(double a, double b)
{
    return LibrarySum(a, b);
}
/// a - b, rounded once.
inline double ExactDifference(double a, double b)
{
    return LibraryDifference(a, b);
}
/// a * b, rounded once.
inline double ExactProduct(double a, double b)
{
    return LibraryProduct(a, b);
}
/// out0 = a0 + b0 and out1 = a1 + b1, each rounded once.
inline void ExactSums(double& out0, double& out1, double a0, double a1, double b0, double b1)
{
    out0 = LibrarySum(a0, b0);
    out1 = LibrarySum(a1, b1);
}
/// out0 = a0 - b0 and out1 = a1 - b1, each rounded once.
inline void ExactDifferences(double& out0, double& out1, double a0, double a1, double b0, double b1)
{
    out0 = LibraryDifference(a0, b0);
    out1 = LibraryDifference(a1, b1);
}
/// out0 = a0 * d and out1 = a1 * d, each rounded once.
inline void ExactProducts(double& out0, double& out1, double a0, double a1, double d)
{
    out0 = LibraryProduct(a0, d);
    out1 = LibraryProduct(a1, d);
}
/// The dot products a0 . b into out0 and a1 . b into out1, each as
/// z*z' + y*y' first and then x*x' added, every product and sum rounded once.
inline void ExactDotProducts(double& out0, double& out1, const double (&a0)[3],
                             const double (&a1)[3], const double (&b)[3])
{
    out0 = LibrarySum(LibrarySum(LibraryProduct(a0[2], b[2]), LibraryProduct(a0[1], b[1])),
                      LibraryProduct(a0[0], b[0]));
    out1 = LibrarySum(LibrarySum(LibraryProduct(a1[2], b[2]), LibraryProduct(a1[1], b[1])),
                      LibraryProduct(a1[0], b[0]));
}
#endif

#if ZEQKEL_EXACT_INLINE_ARITHMETIC
/// The square root of a, correctly rounded: the one SSE instruction, which
/// no flag of the caller's can replace by an estimate.
inline double ExactSquareRoot(double a)
{
    a = Opaque(a);
    return Opaque(__builtin_sqrt(a));
}
#else
/// The square root of a, correctly rounded.
inline double ExactSquareRoot(double a)
{
    return LibrarySquareRoot(a);
}
#endif

/// The dot product a . b as z*z' + y*y' first and then x*x' added, every
/// product and sum rounded once.
inline double ExactDotProduct(const double (&a)[3], const double (&b)[3])
{
    return ExactSum(ExactSum(ExactProduct(a[2], b[2]), ExactProduct(a[1], b[1])),
                    ExactProduct(a[0], b[0]));
}

} // namespace detail

// ---- end of exact inline arithmetic ---------------------------------------

// ---- 3D vector ------------------------------------------------------------


// The vector's layout (a root object with its virtual slots, then three
// doubles) is fixed, with a public non-virtual destructor: a value that is not
// meant to be deleted through a base pointer, so that warning does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// A point or direction in space: three doubles with the arithmetic of
/// vectors.
///
/// A plain value; only dump() allocates (through its string). The orders of
/// evaluation are fixed (see the source). The componentwise sums, differences
/// and scalings are inline with one guarded rounding per component
/// (detail::ExactSum and its kin); everything else that rounds is compiled
/// into the library, which is built without contraction into fused
/// multiply-adds. So results are the same to the last bit whatever the
/// caller's own compiler flags: a caller that fuses, reassociates or computes
/// in x87 extended precision gets the same bits as any other.
///
/// One limit: a program linked with -ffast-math turns on flush-to-zero for
/// the whole process, and the library cannot undo a mode of the process.
/// Subnormal values then count as 0 in the library's arithmetic too:
/// ZEQKel3DVector(1e-310, 1, 2) + ZEQKel3DVector(1e-310, 0.5, 0.25) gives an x
/// of 0 there.
class ZEQKEL_EXPORT ZEQKel3DVector : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKel3DVector)
public:
    /// The zero vector (0, 0, 0).
    ZEQKel3DVector() : mX(0.0), mY(0.0), mZ(0.0) {}
    /// A copy of other's components.
    ZEQKel3DVector(const ZEQKel3DVector& other)
        : ZEQKelRoot(), mX(other.mX), mY(other.mY), mZ(other.mZ)
    {
    }
    /// The vector (x, y, z).
    ZEQKel3DVector(double x, double y, double z) : mX(x), mY(y), mZ(z) {}
    /// The vector (v[0], v[1], v[2]).
    ZEQKel3DVector(const double* const v) : mX(v[0]), mY(v[1]), mZ(v[2]) {}
    /// The vector (v[0], v[1], v[2]), each float widened exactly.
    ZEQKel3DVector(const float* const v) : mX(v[0]), mY(v[1]), mZ(v[2]) {}
    /// Nothing to give back: a plain value.
    ~ZEQKel3DVector() = default;

    /// Copies the three components; returns this vector.
    ZEQKel3DVector& operator=(const ZEQKel3DVector& other)
    {
        mX = other.mX;
        mY = other.mY;
        mZ = other.mZ;
        return *this;
    }
    /// Components from v[0], v[1], v[2]; returns this vector.
    ZEQKel3DVector& operator=(const double* const v)
    {
        mX = v[0];
        mY = v[1];
        mZ = v[2];
        return *this;
    }
    /// Components from v[0], v[1], v[2], widened; returns this vector.
    ZEQKel3DVector& operator=(const float* const v)
    {
        mX = v[0];
        mY = v[1];
        mZ = v[2];
        return *this;
    }

    /// Component x.
    double X() const { return mX; }
    /// Component y.
    double Y() const { return mY; }
    /// Component z.
    double Z() const { return mZ; }
    /// Component x, writable.
    double& X() { return mX; }
    /// Component y, writable.
    double& Y() { return mY; }
    /// Component z, writable.
    double& Z() { return mZ; }

    /// Component i: 0 is x, 1 is y, every other index is z (never outside).
    double operator[](unsigned int i) const { return i == 0 ? mX : i == 1 ? mY : mZ; }
    /// Component i, writable, chosen as by the const form.
    double& operator[](unsigned int i) { return i == 0 ? mX : i == 1 ? mY : mZ; }

    /// Writes x, y, z to out[0], out[1], out[2].
    void get(double* const out) const;
    /// Writes x, y, z, each rounded to the nearest float, to out[0..2].
    void get(float* const out) const;
    /// Exchanges the components of the two vectors.
    void swap(ZEQKel3DVector& other);

    /// Multiplies each component by d; returns this vector.
    const ZEQKel3DVector& operator*=(double d)
    {
        detail::ExactProducts(mX, mY, mX, mY, d);
        mZ = detail::ExactProduct(mZ, d);
        return *this;
    }
    /// Multiplies each component by the reciprocal 1.0 / d, computed once;
    /// returns this vector.
    const ZEQKel3DVector& operator/=(double d);
    /// Adds v componentwise; returns this vector.
    const ZEQKel3DVector& operator+=(const ZEQKel3DVector& v)
    {
        detail::ExactSums(mX, mY, mX, mY, v.mX, v.mY);
        mZ = detail::ExactSum(mZ, v.mZ);
        return *this;
    }
    /// Subtracts v componentwise (this minus v); returns this vector.
    const ZEQKel3DVector& operator-=(const ZEQKel3DVector& v)
    {
        detail::ExactDifferences(mX, mY, mX, mY, v.mX, v.mY);
        mZ = detail::ExactDifference(mZ, v.mZ);
        return *this;
    }
    /// A new vector (-x, -y, -z); this one is unchanged. Exact, so inline.
    ZEQKel3DVector operator-() const { return ZEQKel3DVector(-mX, -mY, -mZ); }

    /// x*x + y*y + z*z, with z*z + y*y formed first. Inline, fenced.
    double SquareNorm() const
    {
        const double v[3] = {mX, mY, mZ};
        return detail::ExactDotProduct(v, v);
    }
    /// The square root of SquareNorm(), correctly rounded. Inline, fenced.
    double Norm() const { return detail::ExactSquareRoot(SquareNorm()); }
    /// Scales to length 1 by the reciprocal of the norm; the zero vector
    /// stays. Returns this vector.
    const ZEQKel3DVector& Normalize();
    /// Angle in radians, 0 to pi; 0 when either vector is the zero vector.
    double GetAngleTo(const ZEQKel3DVector& other) const;
    /// The norm of other - this.
    double GetDistanceTo(const ZEQKel3DVector& other) const;

    /// One line, "%12.4e, %12.4e, %12.4e" of x, y, z.
    ZEQKelString dump() const;

private:
    double mX;
    double mY;
    double mZ;
};

#pragma GCC diagnostic pop

/// Dot product, a.z*b.z + a.y*b.y formed first. Inline, fenced.
ZEQKEL_EXPORT inline double operator*(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    const double u[3] = {a.X(), a.Y(), a.Z()};
    const double v[3] = {b.X(), b.Y(), b.Z()};
    return detail::ExactDotProduct(u, v);
}
/// Cross product a x b.
ZEQKEL_EXPORT ZEQKel3DVector operator^(const ZEQKel3DVector& a, const ZEQKel3DVector& b);
/// Cross product a x b, the same as a ^ b.
ZEQKEL_EXPORT ZEQKel3DVector crossproduct(const ZEQKel3DVector& a, const ZEQKel3DVector& b);

/// The sum a + b; the same bits as a copy of a with b added by +=.
inline ZEQKel3DVector operator+(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    ZEQKel3DVector sum(a);
    sum += b;
    return sum;
}
/// The difference a - b; the same bits as a copy of a with b taken away by -=.
inline ZEQKel3DVector operator-(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    ZEQKel3DVector difference(a);
    difference -= b;
    return difference;
}
/// v scaled by d: each component times d, as by *=.
inline ZEQKel3DVector operator*(const ZEQKel3DVector& v, double d)
{
    ZEQKel3DVector scaled(v);
    scaled *= d;
    return scaled;
}
/// v scaled by d, the same bits as v * d (each component times d).
inline ZEQKel3DVector operator*(double d, const ZEQKel3DVector& v)
{
    return v * d;
}
/// v divided by d as by /=: each component times the reciprocal 1.0 / d.
ZEQKEL_EXPORT ZEQKel3DVector operator/(const ZEQKel3DVector& v, double d);

/// Prints "(x, y, z)": each component in the shortest form that reads back
/// to the same double (as std::to_chars gives it: "1e+300", "0.1", "-0",
/// "inf", "-inf", "nan" or "-nan"), so the text reads back to the same bits
/// through strtod, not-a-number payloads aside. The stream's own precision,
/// width and format flags are not used.
ZEQKEL_EXPORT std::ostream& operator<<(std::ostream& out, const ZEQKel3DVector& v);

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
// with delete[]. A count whose bytes the address space cannot hold is refused
// like any other storage failure. Moves and swaps hand the storage over and
// allocate nothing; a moved-from array is empty without storage.
namespace detail
{

/// The owning array behind ZEQKelArrayint, ZEQKelArrayfloat and
/// ZEQKelArrayZEQKelString (see above).
template <typename T> class ZEQKEL_EXPORT ZEQKelFixedArray
{
public:
    /// Empty with room for n, or holding `storage` (n elements, now owned; with
    /// n of 0 or less the storage is not taken and stays the caller's).
    ZEQKelFixedArray(int n = 0, T* storage = nullptr);
    /// A copy of other's elements; empty when the storage cannot be had.
    ZEQKelFixedArray(const ZEQKelFixedArray& other);
    /// A copy of other's elements; empty when the storage cannot be had.
    ZEQKelFixedArray& operator=(const ZEQKelFixedArray& other);
    /// Takes other's storage and elements; other is left empty without storage.
    ZEQKelFixedArray(ZEQKelFixedArray&& other) noexcept
        : mData(other.mData), mSize(other.mSize), mCapacity(other.mCapacity)
    {
        other.mData = nullptr;
        other.mSize = 0;
        other.mCapacity = 0;
    }
    /// Takes other's storage and elements and gives this array's storage back;
    /// other is left empty without storage.
    ZEQKelFixedArray& operator=(ZEQKelFixedArray&& other) noexcept
    {
        ZEQKelFixedArray taken(static_cast<ZEQKelFixedArray&&>(other));
        swap(taken);
        return *this;
    }
    /// Gives the storage back.
    ~ZEQKelFixedArray();

    /// Exchanges storage and elements with other; allocates nothing.
    void swap(ZEQKelFixedArray& other) noexcept
    {
        std::swap(mData, other.mData);
        std::swap(mSize, other.mSize);
        std::swap(mCapacity, other.mCapacity);
    }

    /// Gives the storage back; size and capacity become 0.
    void Kill();
    /// An empty array with room for n (kept as it is when the capacity is n).
    bool Prepare(int n);
    /// An array of n elements: in `storage` when given (now owned), else in new
    /// storage (the present storage and its elements when the capacity is
    /// already n). With n of 0 or less, `storage` is not taken: it stays the
    /// caller's to give back.
    bool Initialize(int n, T* storage);
    /// New storage of exactly n elements keeping the first min(size, n); 0
    /// leaves no storage, a negative n is refused.
    bool ChangeCapacity(int n);
    /// Appends value, growing the storage to 10 elements, then to twice the
    /// capacity; false when storage cannot be had (array unchanged).
    bool push_back(const T& value);
    /// Element i into out when 0 <= i < size; else false and out untouched.
    bool GetAtIndex(int i, T& out) const;
    /// Stores value at i, growing the size (and the storage) to reach it; false
    /// for a negative index or when storage cannot be had.
    bool SetAtIndex(int i, const T& value);
    /// Element i, unchecked.
    T& operator[](int i) { return mData[i]; }
    /// \copydoc operator[](int)
    const T& operator[](int i) const { return mData[i]; }
    /// out := new storage of exactly size elements holding copies (null when
    /// none can be had); the caller gives it back with delete[].
    void CopyArray(T*& out) const;

    /// The number of elements in use.
    int size() const { return mSize; }
    /// The number of elements the storage holds.
    int capacity() const { return mCapacity; }
    /// The storage itself (null when there is none); still owned by the array.
    T* DirectAccessArray() { return mData; }
    /// \copydoc DirectAccessArray()
    T* data() { return mData; }
    /// \copydoc DirectAccessArray()
    const T* data() const { return mData; }

    /// \name Iteration
    //@{
    /// The elements in use, as plain pointers (null for an array without
    /// storage), for range-for and the standard algorithms.
    T* begin() { return mData; }
    const T* begin() const { return mData; }
    T* end() { return mData ? mData + mSize : mData; }
    const T* end() const { return mData ? mData + mSize : mData; }
    //@}

private:
    T* mData;
    int mSize;
    int mCapacity;
};

extern template class ZEQKelFixedArray<int>;
extern template class ZEQKelFixedArray<float>;
extern template class ZEQKelFixedArray<ZEQKelString>;

} // namespace detail

/// An owning, bounds-tested array of ints.
class ZEQKEL_EXPORT ZEQKelArrayint : public detail::ZEQKelFixedArray<int>
{
public:
    /// The fixed array's constructors.
    using ZEQKelFixedArray::ZEQKelFixedArray;
    /// Exchanges two arrays without allocating; found by argument-dependent lookup.
    friend void swap(ZEQKelArrayint& a, ZEQKelArrayint& b) noexcept { a.swap(b); }
};

/// An owning, bounds-tested array of floats.
class ZEQKEL_EXPORT ZEQKelArrayfloat : public detail::ZEQKelFixedArray<float>
{
public:
    /// The fixed array's constructors.
    using ZEQKelFixedArray::ZEQKelFixedArray;
    /// Exchanges two arrays without allocating; found by argument-dependent lookup.
    friend void swap(ZEQKelArrayfloat& a, ZEQKelArrayfloat& b) noexcept { a.swap(b); }
};

/// An owning, bounds-tested array of strings.
class ZEQKEL_EXPORT ZEQKelArrayZEQKelString : public detail::ZEQKelFixedArray<ZEQKelString>
{
public:
    /// The fixed array's constructors.
    using ZEQKelFixedArray::ZEQKelFixedArray;
    /// Exchanges two arrays without allocating; found by argument-dependent lookup.
    friend void swap(ZEQKelArrayZEQKelString& a, ZEQKelArrayZEQKelString& b) noexcept { a.swap(b); }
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

/// The settings of ZEQKelConvertDoubleToString by name, each defaulting to
/// the plain form: six digits after the point, no field, 'e'.
struct ZEQKelNumberFormat
{
    int precision = 6;              ///< Digits after the point.
    int width = -1;                 ///< Minimum field width; -1 for none.
    char fill = ' ';                ///< Pads the field up to width.
    int alignment = 0;              ///< 0 before the sign, 1 after it, other: after the number.
    bool upperCaseExponent = false; ///< 'E' rather than 'e'.
};

/// Writes value as the positional form does with the same settings: the same
/// bytes and the same result for every value.
ZEQKEL_EXPORT int ZEQKelConvertDoubleToString(double value, char* buffer, int bufferSize,
                                              const ZEQKelNumberFormat& format = {});

// ---- end of number formatting ---------------------------------------------

#endif
