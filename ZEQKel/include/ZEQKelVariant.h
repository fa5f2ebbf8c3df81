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
/// a zero date, an empty string); Get() tells a refused conversion from a
/// stored zero.
///
/// A pointer other than a text (`const char*`, `char*`) is no value of any
/// kind: constructing or assigning from one does not compile, where it would
/// otherwise turn into a truth value.
///
/// The assignments and conversions of the bool to double chain are inline:
/// each is a test of the kind and a store or a conversion that is exact or
/// rounds once (long to float), so the caller's compiler flags cannot change
/// their results.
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
    /// A writable text is a text too.
    ZEQKelVariant(char* text) : ZEQKelVariant(static_cast<const char*>(text)) {}
    /// A null pointer is a string kind without text, as a null text is.
    ZEQKelVariant(std::nullptr_t) : ZEQKelVariant(static_cast<const char*>(nullptr)) {}
    /// Any other pointer is refused at compile time.
    template <typename T> ZEQKelVariant(T*) = delete;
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
    ZEQKelVariant& operator=(bool b)
    {
        AssignInChain(eKindBool, b ? 1 : 0);
        return *this;
    }
    ZEQKelVariant& operator=(char c)
    {
        AssignInChain(eKindChar, SignedChar(c));
        return *this;
    }
    ZEQKelVariant& operator=(short s)
    {
        AssignInChain(eKindShort, s);
        return *this;
    }
    ZEQKelVariant& operator=(int i) ///< As a long.
    {
        return *this = static_cast<long>(i);
    }
    ZEQKelVariant& operator=(long l)
    {
        AssignInChain(eKindLong, l);
        return *this;
    }
    ZEQKelVariant& operator=(float f)
    {
        AssignInChain(eKindFloat, f);
        return *this;
    }
    ZEQKelVariant& operator=(double d)
    {
        AssignInChain(eKindDouble, d);
        return *this;
    }
    ZEQKelVariant& operator=(const ZEQKelComplexFloat& z);
    ZEQKelVariant& operator=(const ZEQKelComplexDouble& z);
    ZEQKelVariant& operator=(const ZEQKelString& s);
    ZEQKelVariant& operator=(const char* text); ///< As a text; null gives no text.
    ZEQKelVariant& operator=(char* text) ///< As a text; null gives no text.
    {
        return *this = static_cast<const char*>(text);
    }
    ZEQKelVariant& operator=(std::nullptr_t) ///< As a null text.
    {
        return *this = static_cast<const char*>(nullptr);
    }
    /// Any other pointer is refused at compile time.
    template <typename T> ZEQKelVariant& operator=(T*) = delete;
    ZEQKelVariant& operator=(const ZEQKelDate& d);
    //@}
    /// Takes the other's kind and value, whatever this variant's kind was.
    ZEQKelVariant& operator=(const ZEQKelVariant& other);

    /// \name Conversions
    //@{
    /// Each accepts the variant's own kind and the narrower kinds of its chain;
    /// any other kind gives zero (zero parts, a zero date).
    /// True only for an eKindBool variant holding true.
    operator bool() const { return mType == eKindBool && mData.mBool != 0; }
    operator char() const { return ConvertInChain<char>(eKindChar); }
    operator short() const { return ConvertInChain<short>(eKindShort); }
    operator long() const { return ConvertInChain<long>(eKindLong); }
    operator float() const { return ConvertInChain<float>(eKindFloat); }
    operator double() const { return ConvertInChain<double>(eKindDouble); }
    operator ZEQKelComplexFloat() const;
    operator ZEQKelComplexDouble() const;
    /// The text; for a date, its local time (under the time zone in force at
    /// the call) in the C library's asctime form, ending in a newline. Any
    /// other kind gives the empty string.
    operator ZEQKelString() const;
    operator ZEQKelDate() const;
    //@}

    /// \name Checked reads
    //@{
    /// True with the value in `out` when the variant converts into out's
    /// kind (as the conversion above would give it); false, with `out`
    /// untouched, when the conversion is refused.
    bool Get(bool& out) const { return GetIf(mType == eKindBool, out); }
    bool Get(char& out) const { return GetIf(ConvertsInChainTo(eKindChar), out); }
    bool Get(short& out) const { return GetIf(ConvertsInChainTo(eKindShort), out); }
    bool Get(long& out) const { return GetIf(ConvertsInChainTo(eKindLong), out); }
    bool Get(float& out) const { return GetIf(ConvertsInChainTo(eKindFloat), out); }
    bool Get(double& out) const { return GetIf(ConvertsInChainTo(eKindDouble), out); }
    bool Get(ZEQKelComplexFloat& out) const { return GetIf(mType == eKindComplexFloat, out); }
    bool Get(ZEQKelComplexDouble& out) const
    {
        return GetIf(mType == eKindComplexFloat || mType == eKindComplexDouble, out);
    }
    /// A text kind (without text: the empty string) or a date's local time;
    /// false too when the date has no local time or no memory is left for
    /// the string.
    bool Get(ZEQKelString& out) const;
    bool Get(ZEQKelDate& out) const { return GetIf(mType == eKindDate, out); }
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

    // Characters are signed 8-bit values, whatever the platform's plain char.
    static signed char SignedChar(char c) { return static_cast<signed char>(c); }

    // The kind accepts a value of kind `valueKind` of the chain, or converts
    // into the chain kind `targetKind`: the chain is numbered in order.
    bool AcceptsInChain(eTypeInfo valueKind) const
    {
        return mType >= valueKind && mType <= eKindDouble;
    }
    bool ConvertsInChainTo(eTypeInfo targetKind) const
    {
        return mType >= eKindBool && mType <= targetKind;
    }

    // A long's conversion to float (and a 64-bit long's to double) rounds.
    // A caller doing x87 arithmetic may keep the unrounded value in a
    // register; there the value goes through memory, which rounds it once,
    // as the conversion does everywhere else.
    template <typename T> static T Rounded(T value)
    {
#if defined(__FLT_EVAL_METHOD__) && __FLT_EVAL_METHOD__ == 0
        return value;
#else
        volatile T stored = value;
        return stored;
#endif
    }

    // out := the conversion into out's kind when `allowed`.
    template <typename T> bool GetIf(bool allowed, T& out) const
    {
        if (!allowed)
            return false;
        out = static_cast<T>(*this);
        return true;
    }

    // Stores a value of the chain kind `valueKind` when this variant's kind
    // is that kind or a wider one of the chain; an eKindNone variant takes
    // the kind.
    template <typename T> void AssignInChain(eTypeInfo valueKind, T value)
    {
        if (mType == eKindNone)
            mType = valueKind;
        if (!AcceptsInChain(valueKind))
            return;
        switch (mType)
        {
        case eKindBool:
            mData.mBool = static_cast<std::int32_t>(value);
            break;
        case eKindChar:
            mData.mChar = static_cast<char>(value);
            break;
        case eKindShort:
            mData.mShort = static_cast<short>(value);
            break;
        case eKindLong:
            mData.mLong = static_cast<long>(value);
            break;
        case eKindFloat:
            mData.mFloat = static_cast<float>(value);
            break;
        default: // eKindDouble
            mData.mDouble = static_cast<double>(value);
            break;
        }
    }

    // The value as the chain kind `targetKind` when this variant's kind is
    // that kind or a narrower one of the chain; zero otherwise.
    template <typename T> T ConvertInChain(eTypeInfo targetKind) const
    {
        if (!ConvertsInChainTo(targetKind))
            return T(0);
        switch (mType)
        {
        case eKindBool:
            return static_cast<T>(mData.mBool);
        case eKindChar:
            return static_cast<T>(SignedChar(mData.mChar));
        case eKindShort:
            return static_cast<T>(mData.mShort);
        case eKindLong:
            return Rounded(static_cast<T>(mData.mLong));
        case eKindFloat:
            return static_cast<T>(mData.mFloat);
        default: // eKindDouble
            return static_cast<T>(mData.mDouble);
        }
    }

    void Write(std::ostream& os) const;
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
