// The variant value.
#ifndef ZEQKEL_VARIANT_H
#define ZEQKEL_VARIANT_H

#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstdint>

// A complex number in single precision.
struct ZEQKelComplexFloat
{
    float re;
    float im;
};

// A complex number in double precision.
struct ZEQKelComplexDouble
{
    double re;
    double im;
};

// A calendar time: seconds since 1970-01-01 00:00:00 UTC.
struct ZEQKelDate
{
    std::int32_t time;
};

// One value of one of ten kinds, with the kind's tag. A variant keeps the kind
// it was given: once typed, it accepts a plain assignment only of its own kind
// or of a kind below it in the widening chain
//
//     bool -> char -> short -> long -> float -> double
//     complex float -> complex double
//
// (a text and a date accept only their own kind), and it converts only into
// its own kind and the kinds above it (a date also into its text). Anything
// else changes nothing; a conversion it refuses gives zero (false, zero parts,
// a zero date, an empty string). Test GetType() to tell the two apart.
//
// The variant owns a copy of its text, taken through the tracked allocation
// pair. When no memory is left for that copy, the variant is a string kind
// without text, which converts to an empty string.
class ZEQKEL_EXPORT ZEQKelVariant : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelVariant)
public:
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

    ZEQKelVariant();
    ZEQKelVariant(const bool& b);
    ZEQKelVariant(char c);
    ZEQKelVariant(short s);
    ZEQKelVariant(int i); // an int literal; held as eKindLong
    ZEQKelVariant(long l);
    ZEQKelVariant(float f);
    ZEQKelVariant(double d);
    ZEQKelVariant(const ZEQKelComplexFloat& z);
    ZEQKelVariant(float re, float im);
    ZEQKelVariant(const ZEQKelComplexDouble& z);
    ZEQKelVariant(double re, double im);
    ZEQKelVariant(const ZEQKelString& s);
    // A text literal is a text (not the bool its pointer would convert to);
    // a null pointer gives a string kind without text.
    ZEQKelVariant(const char* text);
    ZEQKelVariant(const ZEQKelDate& d);
    ZEQKelVariant(const ZEQKelVariant& other);
    ~ZEQKelVariant();

    // Plain assignments: an eKindNone variant takes the value's kind; a typed
    // one stores the value when its kind accepts it, else stays as it was.
    ZEQKelVariant& operator=(bool b);
    ZEQKelVariant& operator=(char c);
    ZEQKelVariant& operator=(short s);
    ZEQKelVariant& operator=(int i); // as a long
    ZEQKelVariant& operator=(long l);
    ZEQKelVariant& operator=(float f);
    ZEQKelVariant& operator=(double d);
    ZEQKelVariant& operator=(const ZEQKelComplexFloat& z);
    ZEQKelVariant& operator=(const ZEQKelComplexDouble& z);
    ZEQKelVariant& operator=(const ZEQKelString& s);
    ZEQKelVariant& operator=(const char* text); // as a text; null gives no text
    ZEQKelVariant& operator=(const ZEQKelDate& d);
    // Takes the other's kind and value, whatever this variant's kind was.
    ZEQKelVariant& operator=(const ZEQKelVariant& other);

    operator bool() const; // true only for an eKindBool variant holding true
    operator char() const;
    operator short() const;
    operator long() const;
    operator float() const;
    operator double() const;
    operator ZEQKelComplexFloat() const;
    operator ZEQKelComplexDouble() const;
    // The text; for a date, its local time in the C library's asctime form,
    // ending in a newline.
    operator ZEQKelString() const;
    operator ZEQKelDate() const;

    // Gives back any text, clears the whole value and sets the kind.
    void Init(eTypeInfo kind);
    // Takes the other's kind and a copy of its value.
    void Init(const ZEQKelVariant& other);
    eTypeInfo GetType() const { return mType; }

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

    template <typename T> void AssignInChain(eTypeInfo valueKind, T value);
    template <typename T> T ConvertInChain(eTypeInfo targetKind) const;
    void AssignText(const char* chars, std::size_t length);
    void TakeText(const char* chars, std::size_t length);

    Storage mData;
    eTypeInfo mType;
};

#endif
