/// \file ZEQKelVariant.h
/// The variant value.
#ifndef ZEQKEL_VARIANT_H
#define ZEQKEL_VARIANT_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>

/// A complex number in single precision.
struct ZEQKelComplexFloat
{
    float re; ///< The real part.
    float im; ///< The imaginary part.
};

/// A complex number in double precision.
struct ZEQKelComplexDouble
{
    double re; ///< The real part.
    double im; ///< The imaginary part.
};

/// A calendar time: seconds since 1970-01-01 00:00:00 UTC.
struct ZEQKelDate
{
    std::int32_t time; ///< Seconds since 1970-01-01 00:00:00 UTC.
};

// The variant is a value type whose layout (the root's table pointer, the
// value, the kind) is fixed, with a public non-virtual destructor; it is not
// meant to be deleted through a base pointer, so that warning does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// One value of one of ten kinds, with the kind's tag. A variant keeps the kind
/// it was given: once typed, it accepts a plain assignment only of its own kind
/// or of a kind below it in the widening chain
///
///     bool -> char -> short -> long -> float -> double
///     complex float -> complex double
///
/// (a text and a date accept only their own kind), and it converts only into
/// its own kind and the kinds above it (a date also into its text). Anything
/// else changes nothing; a conversion it refuses gives zero (false, zero parts,
/// a zero date, an empty string). Test GetType() to tell the two apart.
///
/// The variant owns a copy of its text, taken through the tracked allocation
/// pair. When no memory is left for that copy, the variant is a string kind
/// without text, which converts to an empty string.
class ZEQKEL_EXPORT ZEQKelVariant : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelVariant)
public:
    /// The kinds, numbered along the widening chain.
    enum eTypeInfo : std::int32_t
    {
        eKindNone = 0,
        eKindBool = 1,
        eKindChar = 2,
        eKindShort = 3,
        eKindLong = 4, // the platform's long
        eKindFloat = 5,
        eKindDouble = 6,
        eKindComplexFloat = 7,
        eKindComplexDouble = 8,
        eKindString = 9,
        eKindDate = 10
    };

    /// No kind yet (eKindNone).
    ZEQKelVariant();
    /// A truth value (eKindBool).
    ZEQKelVariant(const bool& b);
    /// A signed 8-bit character (eKindChar).
    ZEQKelVariant(char c);
    /// A short (eKindShort).
    ZEQKelVariant(short s);
    /// An int literal, held as a long (eKindLong).
    ZEQKelVariant(int i);
    /// A long (eKindLong).
    ZEQKelVariant(long l);
    /// A float (eKindFloat).
    ZEQKelVariant(float f);
    /// A double (eKindDouble).
    ZEQKelVariant(double d);
    /// A complex float (eKindComplexFloat).
    ZEQKelVariant(const ZEQKelComplexFloat& z);
    /// The complex float (re, im).
    ZEQKelVariant(float re, float im);
    /// A complex double (eKindComplexDouble).
    ZEQKelVariant(const ZEQKelComplexDouble& z);
    /// The complex double (re, im).
    ZEQKelVariant(double re, double im);
    /// A copy of the string's text (eKindString).
    ZEQKelVariant(const ZEQKelString& s);
    /// A text literal is a text (not the bool its pointer would convert to);
    /// a null pointer gives a string kind without text.
    ZEQKelVariant(const char* text);
    /// A date (eKindDate).
    ZEQKelVariant(const ZEQKelDate& d);
    /// The other's kind and value; a text is copied.
    ZEQKelVariant(const ZEQKelVariant& other);
    /// Gives the text back (not virtual: see above).
    ~ZEQKelVariant();

    /// \name Plain assignments
    //@{
    /// An eKindNone variant takes the value's kind; a typed one stores the
    /// value when its kind accepts it, else stays as it was. Each returns this
    /// variant.
    ZEQKelVariant& operator=(bool b);
    ZEQKelVariant& operator=(char c);
    ZEQKelVariant& operator=(short s);
    ZEQKelVariant& operator=(int i); ///< As a long.
    ZEQKelVariant& operator=(long l);
    ZEQKelVariant& operator=(float f);
    ZEQKelVariant& operator=(double d);
    ZEQKelVariant& operator=(const ZEQKelComplexFloat& z);
    ZEQKelVariant& operator=(const ZEQKelComplexDouble& z);
    ZEQKelVariant& operator=(const ZEQKelString& s);
    ZEQKelVariant& operator=(const char* text); ///< As a text; null gives no text.
    ZEQKelVariant& operator=(const ZEQKelDate& d);
    //@}
    /// Takes the other's kind and value, whatever this variant's kind was.
    ZEQKelVariant& operator=(const ZEQKelVariant& other);

    /// \name Conversions
    //@{
    /// Each accepts the variant's own kind and the narrower kinds of its chain;
    /// any other kind gives zero (zero parts, a zero date).
    operator bool() const; ///< True only for an eKindBool variant holding true.
    operator char() const;
    operator short() const;
    operator long() const;
    operator float() const;
    operator double() const;
    operator ZEQKelComplexFloat() const;
    operator ZEQKelComplexDouble() const;
    /// The text; for a date, its local time (under the time zone in force at
    /// the call) in the C library's asctime form, ending in a newline. Any
    /// other kind gives the empty string.
    operator ZEQKelString() const;
    operator ZEQKelDate() const;
    //@}

    /// Gives back any text, clears the whole value and sets the kind.
    void Init(eTypeInfo kind);
    /// Takes the other's kind and a copy of its value.
    void Init(const ZEQKelVariant& other);
    /// The current kind.
    eTypeInfo GetType() const { return mType; }

    /// Writes the value; see the operator below.
    friend ZEQKEL_EXPORT std::ostream& operator<<(std::ostream& os, const ZEQKelVariant& v);

private:
    union Storage
    {
        std::int32_t mBool; // 0 or 1
        char mChar;
        short mShort;
        long mLong;
        float mFloat;
        double mDouble;
        ZEQKelComplexFloat mComplexFloat;
        ZEQKelComplexDouble mComplexDouble;
        ZEQKelDate mDate;
        char* mText; // owned; null for a string kind without text
    };

    void Write(std::ostream& os) const;
    template <typename T> void AssignInChain(eTypeInfo valueKind, T value);
    template <typename T> T ConvertInChain(eTypeInfo targetKind) const;
    void AssignText(const char* chars, std::size_t length);
    void TakeText(const char* chars, std::size_t length);

    Storage mData;
    eTypeInfo mType;
};

#pragma GCC diagnostic pop

/// Writes the variant's value, by kind: a truth value as "true" or "false"; a
/// char as its signed number; the integers and reals as the stream writes a
/// long or a double (its flags and precision hold); a complex number as
/// "(re,im)"; a text as its characters; a date as its asctime text without
/// the final newline ("Thu Jan  1 00:00:00 1970"). eKindNone and a string kind
/// without text write nothing. The stream's width pads the whole form; nothing
/// is allocated.
ZEQKEL_EXPORT std::ostream& operator<<(std::ostream& os, const ZEQKelVariant& v);

#endif
