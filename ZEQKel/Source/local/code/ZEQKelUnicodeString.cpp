// The unicode string is a ZEQKelString under its own run-time class: every
// constructor hands its work to the string constructor of the same kind, and
// all other behaviour is inherited unchanged.
#include "ZEQKelUnicodeString.h"

#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelUnicodeString.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelUnicodeString, ZEQKelString)

ZEQKelUnicodeString::ZEQKelUnicodeString() noexcept : ZEQKelString() {}

ZEQKelUnicodeString::ZEQKelUnicodeString(const char* text) : ZEQKelString(text) {}

ZEQKelUnicodeString::ZEQKelUnicodeString(char c, unsigned int n) : ZEQKelString(c, n) {}

ZEQKelUnicodeString::ZEQKelUnicodeString(const ZEQKelString& other) noexcept : ZEQKelString(other)
{
}

ZEQKelUnicodeString::ZEQKelUnicodeString(const ZEQKelUnicodeString& other) noexcept
    : ZEQKelString(other)
{
}

ZEQKelUnicodeString& ZEQKelUnicodeString::operator=(const ZEQKelUnicodeString& other) noexcept
{
    ZEQKelString::operator=(other);
    return *this;
}

ZEQKelUnicodeString::~ZEQKelUnicodeString() {}
