// The variant value.
//
// One union holds the value of every kind; the tag says which member is
// live. The integer and real kinds are numbered in the order of their
// widening chain (bool 1 ... double 6), so "the variant's kind accepts a
// value of kind k" is `k <= mType <= eKindDouble` and "converts into kind t"
// is `eKindBool <= mType <= t`; two small templates in the header carry these
// rules, inline, and the complex, text and date kinds, whose rules are
// shorter, are written out here.
//
// A text is the variant's own NUL-terminated copy from the tracked allocation
// pair. Every Init gives it back and clears the whole union, so no stale
// bytes of an earlier kind remain; a copy that cannot be taken leaves a
// string kind without text (a null pointer).
#include "ZEQKelVariant.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelStreamFieldInternal.h"
#include "ZEQKelTrace.h"

#include <cstring>
#include <ctime>
#include <ostream>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelVariant.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelVariant, ZEQKelRoot)

namespace
{

// Room for the C library's asctime text ("Thu Jan  1 00:00:00 1970\n").
constexpr std::size_t cDateTextSize = 32;

// The date's local time in asctime's form, newline included; false when the
// conversion fails. The reentrant forms: the plain ones share one static
// buffer. Unlike localtime, localtime_r need not read TZ again, so tzset
// first: a time zone the program changed since the last call then holds.
bool DateText(ZEQKelDate date, char (&text)[cDateTextSize])
{
    const std::time_t seconds = date.time;
    tzset();
    std::tm local;
    return localtime_r(&seconds, &local) != nullptr && asctime_r(&local, text) != nullptr;
}

} // namespace

// The number kinds' assignments and conversions were exported functions
// before they moved into the header, and programs built then still call them.
// Naming them here makes the library emit them, with the class's export.
namespace
{

template <typename T> using Assignment = ZEQKelVariant& (ZEQKelVariant::*)(T);
template <typename T> using Conversion = T (ZEQKelVariant::*)() const;

[[maybe_unused]] __attribute__((used)) const Assignment<bool> cBoolAssignment =
    &ZEQKelVariant::operator=;
[[maybe_unused]] __attribute__((used)) const Assignment<char> cCharAssignment =
    &ZEQKelVariant::operator=;
[[maybe_unused]] __attribute__((used)) const Assignment<short> cShortAssignment =
    &ZEQKelVariant::operator=;
[[maybe_unused]] __attribute__((used)) const Assignment<int> cIntAssignment =
    &ZEQKelVariant::operator=;
[[maybe_unused]] __attribute__((used)) const Assignment<long> cLongAssignment =
    &ZEQKelVariant::operator=;
[[maybe_unused]] __attribute__((used)) const Assignment<float> cFloatAssignment =
    &ZEQKelVariant::operator=;
[[maybe_unused]] __attribute__((used)) const Assignment<double> cDoubleAssignment =
    &ZEQKelVariant::operator=;
[[maybe_unused]] __attribute__((used)) const Conversion<bool> cBoolConversion =
    &ZEQKelVariant::operator bool;
[[maybe_unused]] __attribute__((used)) const Conversion<char> cCharConversion =
    &ZEQKelVariant::operator char;
[[maybe_unused]] __attribute__((used)) const Conversion<short> cShortConversion =
    &ZEQKelVariant::operator short;
[[maybe_unused]] __attribute__((used)) const Conversion<long> cLongConversion =
    &ZEQKelVariant::operator long;
[[maybe_unused]] __attribute__((used)) const Conversion<float> cFloatConversion =
    &ZEQKelVariant::operator float;
[[maybe_unused]] __attribute__((used)) const Conversion<double> cDoubleConversion =
    &ZEQKelVariant::operator double;

} // namespace

// ---- construction -----------------------------------------------------------

ZEQKelVariant::ZEQKelVariant() : mType(eKindNone)
{
    Init(eKindNone);
}

ZEQKelVariant::ZEQKelVariant(const bool& b) : ZEQKelVariant()
{
    *this = b;
}

ZEQKelVariant::ZEQKelVariant(char c) : ZEQKelVariant()
{
    *this = c;
}

ZEQKelVariant::ZEQKelVariant(short s) : ZEQKelVariant()
{
    *this = s;
}

ZEQKelVariant::ZEQKelVariant(int i) : ZEQKelVariant()
{
    *this = static_cast<long>(i);
}

ZEQKelVariant::ZEQKelVariant(long l) : ZEQKelVariant()
{
    *this = l;
}

ZEQKelVariant::ZEQKelVariant(float f) : ZEQKelVariant()
{
    *this = f;
}

ZEQKelVariant::ZEQKelVariant(double d) : ZEQKelVariant()
{
    *this = d;
}

ZEQKelVariant::ZEQKelVariant(const ZEQKelComplexFloat& z) : ZEQKelVariant()
{
    *this = z;
}

ZEQKelVariant::ZEQKelVariant(float re, float im) : ZEQKelVariant(ZEQKelComplexFloat{re, im}) {}

ZEQKelVariant::ZEQKelVariant(const ZEQKelComplexDouble& z) : ZEQKelVariant()
{
    *this = z;
}

ZEQKelVariant::ZEQKelVariant(double re, double im) : ZEQKelVariant(ZEQKelComplexDouble{re, im}) {}

ZEQKelVariant::ZEQKelVariant(const ZEQKelString& s) : ZEQKelVariant()
{
    *this = s;
}

ZEQKelVariant::ZEQKelVariant(const char* text) : ZEQKelVariant()
{
    *this = text;
}

ZEQKelVariant::ZEQKelVariant(const ZEQKelDate& d) : ZEQKelVariant()
{
    *this = d;
}

ZEQKelVariant::ZEQKelVariant(const ZEQKelVariant& other) : ZEQKelVariant()
{
    Init(other);
}

ZEQKelVariant::~ZEQKelVariant()
{
    Init(eKindNone);
}

// ---- kind management --------------------------------------------------------

void ZEQKelVariant::Init(eTypeInfo kind)
{
    if (mType == eKindString)
    {
        void* text = mData.mText;
        ZEQKelFree_F(&text, 0, nullptr);
    }
    std::memset(static_cast<void*>(&mData), 0, sizeof mData);
    mType = kind;
}

void ZEQKelVariant::Init(const ZEQKelVariant& other)
{
    if (&other == this)
        return;
    Init(other.mType);
    if (mType == eKindString)
    {
        if (other.mData.mText != nullptr)
            TakeText(other.mData.mText, std::strlen(other.mData.mText));
    }
    else if (mType != eKindNone)
    {
        mData = other.mData;
    }
}

// A text for a string kind (an eKindNone variant becomes one): the old text
// is given back and a copy of `length` characters taken; null chars leave the
// variant without text. Other kinds refuse a text.
void ZEQKelVariant::AssignText(const char* chars, std::size_t length)
{
    if (mType == eKindNone)
        mType = eKindString;
    if (mType != eKindString)
        return;
    void* old = mData.mText;
    ZEQKelFree_F(&old, 0, nullptr);
    TakeText(chars, length);
}

// Takes a NUL-terminated copy of `length` characters into the storage, or
// leaves it without text when chars is null or no memory is left.
void ZEQKelVariant::TakeText(const char* chars, std::size_t length)
{
    mData.mText = nullptr;
    if (chars == nullptr)
        return;
    unsigned int bytes = 0;
    if (!detail::ByteCount(length, 1, 1, bytes))
        return;
    char* text = static_cast<char*>(ZEQKelMalloc_F(bytes, 0, nullptr));
    if (text == nullptr)
        return;
    std::memcpy(text, chars, length);
    text[length] = '\0';
    mData.mText = text;
}

// ---- plain assignments ------------------------------------------------------

ZEQKelVariant& ZEQKelVariant::operator=(const ZEQKelComplexFloat& z)
{
    if (mType == eKindNone)
        mType = eKindComplexFloat;
    if (mType == eKindComplexFloat)
        mData.mComplexFloat = z;
    else if (mType == eKindComplexDouble)
        mData.mComplexDouble = ZEQKelComplexDouble{z.re, z.im};
    return *this;
}

ZEQKelVariant& ZEQKelVariant::operator=(const ZEQKelComplexDouble& z)
{
    if (mType == eKindNone)
        mType = eKindComplexDouble;
    if (mType == eKindComplexDouble)
        mData.mComplexDouble = z;
    return *this;
}

ZEQKelVariant& ZEQKelVariant::operator=(const ZEQKelString& s)
{
    AssignText(s.c_str(), s.length());
    return *this;
}

ZEQKelVariant& ZEQKelVariant::operator=(const char* text)
{
    AssignText(text, text != nullptr ? std::strlen(text) : 0);
    return *this;
}

ZEQKelVariant& ZEQKelVariant::operator=(const ZEQKelDate& d)
{
    if (mType == eKindNone)
        mType = eKindDate;
    if (mType == eKindDate)
        mData.mDate = d;
    return *this;
}

ZEQKelVariant& ZEQKelVariant::operator=(const ZEQKelVariant& other)
{
    Init(other);
    return *this;
}

// ---- conversions ------------------------------------------------------------

ZEQKelVariant::operator ZEQKelComplexFloat() const
{
    if (mType == eKindComplexFloat)
        return mData.mComplexFloat;
    return ZEQKelComplexFloat{0.0f, 0.0f};
}

ZEQKelVariant::operator ZEQKelComplexDouble() const
{
    if (mType == eKindComplexFloat)
        return ZEQKelComplexDouble{mData.mComplexFloat.re, mData.mComplexFloat.im};
    if (mType == eKindComplexDouble)
        return mData.mComplexDouble;
    return ZEQKelComplexDouble{0.0, 0.0};
}

ZEQKelVariant::operator ZEQKelString() const
{
    if (mType == eKindString && mData.mText != nullptr)
        return ZEQKelString(mData.mText);
    if (mType == eKindDate)
    {
        char text[cDateTextSize];
        if (DateText(mData.mDate, text))
            return ZEQKelString(text);
    }
    return ZEQKelString();
}

ZEQKelVariant::operator ZEQKelDate() const
{
    if (mType == eKindDate)
        return mData.mDate;
    return ZEQKelDate{0};
}

// ---- checked reads ----------------------------------------------------------

bool ZEQKelVariant::Get(ZEQKelString& out) const
{
    const char* chars = nullptr;
    char text[cDateTextSize];
    if (mType == eKindString)
        chars = mData.mText != nullptr ? mData.mText : "";
    else if (mType == eKindDate && DateText(mData.mDate, text))
        chars = text;
    if (chars == nullptr)
        return false;
    ZEQKelString copy(chars);
    // A string that could not get its block is empty.
    if (copy.length() != std::strlen(chars))
        return false;
    out = copy;
    return true;
}

// ---- text form --------------------------------------------------------------

// The value as one item per kind; the header gives the forms.
void ZEQKelVariant::Write(std::ostream& os) const
{
    switch (mType)
    {
    case eKindBool:
        os << (mData.mBool != 0 ? "true" : "false");
        break;
    case eKindChar:
        os << static_cast<int>(SignedChar(mData.mChar));
        break;
    case eKindShort:
        os << mData.mShort;
        break;
    case eKindLong:
        os << mData.mLong;
        break;
    case eKindFloat:
        os << mData.mFloat;
        break;
    case eKindDouble:
        os << mData.mDouble;
        break;
    case eKindComplexFloat:
        os << '(' << mData.mComplexFloat.re << ',' << mData.mComplexFloat.im << ')';
        break;
    case eKindComplexDouble:
        os << '(' << mData.mComplexDouble.re << ',' << mData.mComplexDouble.im << ')';
        break;
    case eKindString:
        if (mData.mText != nullptr)
            os << mData.mText;
        break;
    case eKindDate:
    {
        char text[cDateTextSize];
        if (DateText(mData.mDate, text))
            os.write(text, static_cast<std::streamsize>(std::strcspn(text, "\n")));
        break;
    }
    default:
        break;
    }
}

std::ostream& operator<<(std::ostream& os, const ZEQKelVariant& v)
{
    return detail::WriteAsOneField(os, [&v](std::ostream& out) { v.Write(out); });
}
