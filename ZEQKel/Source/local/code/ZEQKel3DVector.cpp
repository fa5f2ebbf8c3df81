// The 3D vector, the fixed arrays and number formatting: three families of
// the values' file, each in its own section below with its design comment.
// The vector's arithmetic and the number texts are fixed to the bit and the
// byte; the fixed arrays report every failure to get storage by a result.
#include "ZEQKel3DVector.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKel3DVector.cpp");

// ---- 3D vector ------------------------------------------------------------
// The vector's arithmetic is IEEE double precision with the library's fixed
// orders of evaluation: sums of squares and dot products add z*z + y*y first
// and then x*x, and division by a scalar multiplies by the reciprocal,
// computed once. The file is built without floating-point contraction, so no
// fused multiply-add changes the last bit of these results. The operations of
// one rounding per component are inline in the header, guarded so that a
// caller's compiler cannot fuse or regroup them (detail::ExactSum); every
// other operation that rounds lives here, since inline it would be compiled
// with the caller's flags. The library's own code reaches the arithmetic
// through ZEQKelValuesInternal.h, inline in every file that includes it,
// where an exported function of another file would be a call (no link-time
// optimisation).

#include "ZEQKelValuesInternal.h"

#include <charconv>
#include <ostream>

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

const ZEQKel3DVector& ZEQKel3DVector::operator/=(double d)
{
    *this = detail::Scaled(*this, 1.0 / d);
    return *this;
}

namespace
{

// The norms and the dot product were exported functions before they moved
// into the header, and programs built then still call them. Naming them here
// makes the library emit them, with the class's export.
using Measure = double (ZEQKel3DVector::*)() const;
[[maybe_unused]] __attribute__((used)) const Measure cMeasures[] = {&ZEQKel3DVector::SquareNorm,
                                                                    &ZEQKel3DVector::Norm};
using Product = double (*)(const ZEQKel3DVector&, const ZEQKel3DVector&);
[[maybe_unused]] __attribute__((used)) const Product cDotProduct = &operator*;

} // namespace

const ZEQKel3DVector& ZEQKel3DVector::Normalize()
{
    const double norm = detail::Norm(*this);
    if (norm > 0.0)
        *this = detail::Scaled(*this, 1.0 / norm);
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
    return detail::Norm(detail::Difference(other, *this));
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

ZEQKel3DVector operator^(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    return ZEQKel3DVector(a.Y() * b.Z() - a.Z() * b.Y(), a.Z() * b.X() - a.X() * b.Z(),
                          a.X() * b.Y() - a.Y() * b.X());
}

ZEQKel3DVector crossproduct(const ZEQKel3DVector& a, const ZEQKel3DVector& b)
{
    return a ^ b;
}

ZEQKel3DVector operator/(const ZEQKel3DVector& v, double d)
{
    return detail::Scaled(v, 1.0 / d);
}

namespace detail
{

double LibrarySum(double a, double b)
{
    return a + b;
}

double LibraryDifference(double a, double b)
{
    return a - b;
}

double LibraryProduct(double a, double b)
{
    return a * b;
}

double LibrarySquareRoot(double a)
{
    return std::sqrt(a);
}

// Writes value's shortest round-trip text; a double never needs more than 24
// characters in that form.
void WriteShortest(std::ostream& out, double value)
{
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, value);
    out.write(text, written.ptr - text);
}

} // namespace detail

std::ostream& operator<<(std::ostream& out, const ZEQKel3DVector& v)
{
    out.put('(');
    detail::WriteShortest(out, v.X());
    out.write(", ", 2);
    detail::WriteShortest(out, v.Y());
    out.write(", ", 2);
    detail::WriteShortest(out, v.Z());
    out.put(')');
    return out;
}

// ---- end of 3D vector -----------------------------------------------------

// ---- fixed arrays ---------------------------------------------------------
// Written once for the three element types. Only the storage differs: the
// string array's comes from ZEQKelRoot's tracked array new (null when no
// memory is left, every element an empty string), the int and float arrays'
// from the plain array new, value-initialised so that the gaps SetAtIndex
// leaves read as 0 rather than as indeterminate values, and gated by the
// allocation seam like every other request of the library. New elements are
// always stored before old storage is given back, so a value that refers into
// the array itself stays valid while it is copied.
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

namespace detail
{

// The largest element count an array new of T is asked for. An array new
// whose byte count, with the cookie that records the count of an array of
// strings, would not fit the size type throws instead of answering null; the
// compilers check against the signed size type's range (no object may be
// larger), so such a count is refused before the new, and that check then
// never fires.
template <typename T> constexpr std::size_t MaxNewElements()
{
    return (static_cast<std::size_t>(PTRDIFF_MAX) - sizeof(std::max_align_t)) / sizeof(T);
}

template <typename T> static T* NewElements(int n)
{
    if (n < 0 || static_cast<std::size_t>(n) > MaxNewElements<T>())
        return nullptr;
    const std::size_t count = static_cast<std::size_t>(n);
    if constexpr (std::is_base_of<ZEQKelRoot, T>::value)
        return new T[count];
    else
        return AllocationShouldFail() ? nullptr : new (std::nothrow) T[count]();
}

template <typename T>
ZEQKelFixedArray<T>::ZEQKelFixedArray(int n, T* storage) : mData(nullptr), mSize(0), mCapacity(0)
{
    if (storage)
        Initialize(n, storage);
    else
        Prepare(n);
}

template <typename T>
ZEQKelFixedArray<T>::ZEQKelFixedArray(const ZEQKelFixedArray& other)
    : mData(nullptr), mSize(0), mCapacity(0)
{
    *this = other;
}

template <typename T>
ZEQKelFixedArray<T>& ZEQKelFixedArray<T>::operator=(const ZEQKelFixedArray& other)
{
    if (&other == this)
        return *this;
    if (!Initialize(other.mSize, nullptr))
        return *this;
    for (int i = 0; i < mSize; ++i)
        mData[i] = other.mData[i];
    return *this;
}

template <typename T> ZEQKelFixedArray<T>::~ZEQKelFixedArray()
{
    Kill();
}

template <typename T> void ZEQKelFixedArray<T>::Kill()
{
    if (mCapacity <= 0 || !mData)
        return;
    delete[] mData;
    mData = nullptr;
    mSize = 0;
    mCapacity = 0;
}

template <typename T> bool ZEQKelFixedArray<T>::Prepare(int n)
{
    if (n < 0)
        n = 0;
    if (mCapacity == n)
        return true;
    Kill();
    mCapacity = n;
    mSize = 0;
    if (n == 0)
        return true;
    mData = NewElements<T>(n);
    if (!mData)
    {
        mCapacity = 0;
        return false;
    }
    return true;
}

template <typename T> bool ZEQKelFixedArray<T>::Initialize(int n, T* storage)
{
    if (n < 0)
        n = 0;
    if (!storage && mCapacity == n)
    {
        mSize = n;
        return true;
    }
    Kill();
    mCapacity = n;
    mSize = n;
    if (n == 0)
        return true;
    mData = storage ? storage : NewElements<T>(n);
    if (!mData)
    {
        mSize = 0;
        mCapacity = 0;
        return false;
    }
    return true;
}

template <typename T> bool ZEQKelFixedArray<T>::ChangeCapacity(int n)
{
    if (n < 0)
        return false;
    if (n == 0)
    {
        Kill();
        mSize = 0;
        mCapacity = 0;
        return true;
    }
    T* fresh = NewElements<T>(n);
    if (!fresh)
        return false;
    const int kept = mSize < n ? mSize : n;
    for (int i = 0; i < kept; ++i)
        fresh[i] = mData[i];
    delete[] mData;
    mData = fresh;
    mSize = kept;
    mCapacity = n;
    return true;
}

template <typename T> bool ZEQKelFixedArray<T>::push_back(const T& value)
{
    if (mSize < mCapacity)
    {
        mData[mSize++] = value;
        return true;
    }
    if (mCapacity == INT_MAX)
        return false;
    const int grown = mCapacity < 10 ? 10 : (mCapacity > INT_MAX / 2 ? INT_MAX : 2 * mCapacity);
    T* fresh = NewElements<T>(grown);
    if (!fresh)
        return false;
    for (int i = 0; i < mSize; ++i)
        fresh[i] = mData[i];
    fresh[mSize] = value;
    delete[] mData;
    mData = fresh;
    mCapacity = grown;
    ++mSize;
    return true;
}

template <typename T> bool ZEQKelFixedArray<T>::GetAtIndex(int i, T& out) const
{
    if (i < 0 || i >= mSize)
        return false;
    out = mData[i];
    return true;
}

template <typename T> bool ZEQKelFixedArray<T>::SetAtIndex(int i, const T& value)
{
    if (i < 0)
        return false;
    if (i < mSize)
    {
        mData[i] = value;
        return true;
    }
    if (i == mSize)
        return push_back(value);
    if (i >= mCapacity)
    {
        // i + 1 elements must be countable in an int.
        if (i == INT_MAX)
            return false;
        const T kept(value); // value may refer into the storage given back below
        if (!ChangeCapacity(i + 1))
            return false;
        mData[i] = kept;
        mSize = i + 1;
        return true;
    }
    mData[i] = value;
    mSize = i + 1;
    return true;
}

template <typename T> void ZEQKelFixedArray<T>::CopyArray(T*& out) const
{
    out = NewElements<T>(mSize);
    if (!out)
        return;
    for (int i = 0; i < mSize; ++i)
        out[i] = mData[i];
}

template class ZEQKelFixedArray<int>;
template class ZEQKelFixedArray<float>;
template class ZEQKelFixedArray<ZEQKelString>;

} // namespace detail

// ---- end of fixed arrays --------------------------------------------------

// ---- number formatting ----------------------------------------------------
// The digits come from std::to_chars in scientific form: correctly rounded,
// the same digits and exponent as the classic ecvt conversion gives, free of
// shared state and independent of the locale. Its text already has the layout
// wanted here (sign, digit, point, digits, 'e', exponent sign, two or three
// exponent digits), except that it drops the point when no digit follows; the
// text is copied piecewise so that the point, the padding and the exponent
// letter go where they belong. A double has at most 767 significant decimal
// digits, so digits asked for beyond what is converted are exact zeros and
// are written as such.

namespace
{

constexpr int cConvertedDigits = 780;

char* Fill(char* out, char fill, long long count)
{
    for (; count > 0; --count)
        *out++ = fill;
    return out;
}

char* Copy(char* out, const char* from, const char* to)
{
    const std::size_t count = static_cast<std::size_t>(to - from);
    std::memcpy(out, from, count);
    return out + count;
}

} // namespace

int ZEQKelConvertDoubleToString(double value, char* buffer, int bufferSize, int precision,
                                int width, char fill, int alignment, int upperCaseExponent, char)
{
    if (precision < 0)
        precision = 0;
    const bool finite = std::isfinite(value);
    // Finite: "-d.ddde+xx" as converted; otherwise the text standing in.
    char text[cConvertedDigits + 32];
    const char* digits = text; // the first digit
    const char* end = text;
    const char* exponent = text; // the exponent letter
    bool negative = false;
    int converted = 0; // digits after the point held in text
    if (finite)
    {
        converted = precision < cConvertedDigits ? precision : cConvertedDigits - 1;
        end =
            std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, converted)
                .ptr;
        negative = text[0] == '-';
        digits = text + (negative ? 1 : 0);
        exponent = static_cast<const char*>(
            std::memchr(digits, 'e', static_cast<std::size_t>(end - digits)));
    }
    else
    {
        negative = std::isinf(value) && std::signbit(value);
        digits = std::isnan(value) ? "nan" : "inf";
        end = digits + 3;
    }

    // The exponent's sign and digits: "+02", "-100".
    const long long exponentLength = finite ? end - exponent - 1 : 0;
    const long long numberLength = finite ? 1LL + 1 + precision + 1 + exponentLength : 3;
    const long long natural = (negative ? 1 : 0) + numberLength;
    const bool padded = width != -1 && natural < width;
    const long long fieldLength = padded ? width : natural;
    if (!buffer || static_cast<long long>(bufferSize) <= fieldLength)
        return -1;

    const long long padding = fieldLength - natural;
    char* out = buffer;
    if (padded && alignment == 0)
        out = Fill(out, fill, padding);
    if (negative)
        *out++ = '-';
    if (padded && alignment == 1)
        out = Fill(out, fill, padding);
    if (!finite)
    {
        out = Copy(out, digits, end);
    }
    else
    {
        *out++ = digits[0];
        *out++ = '.';
        if (converted > 0)
            out = Copy(out, digits + 2, exponent); // behind the converted point
        out = Fill(out, '0', precision - converted);
        *out++ = upperCaseExponent ? 'E' : 'e';
        out = Copy(out, exponent + 1, end);
    }
    if (padded && alignment != 0 && alignment != 1)
        out = Fill(out, fill, padding);
    *out = '\0';
    return static_cast<int>(out - buffer);
}

int ZEQKelConvertDoubleToString(double value, char* buffer, int bufferSize,
                                const ZEQKelNumberFormat& format)
{
    return ZEQKelConvertDoubleToString(value, buffer, bufferSize, format.precision, format.width,
                                       format.fill, format.alignment,
                                       format.upperCaseExponent ? 1 : 0, '\0');
}

// ---- end of number formatting ---------------------------------------------
