/// \file ZEQKelUnicodeString.h
/// The unicode string.
#ifndef ZEQKEL_UNICODESTRING_H
#define ZEQKEL_UNICODESTRING_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

/// A string marked for wide-character use.
///
/// It has the representation and the behaviour of ZEQKelString (the same 8-bit
/// characters, shared blocks and copy on write, no conversion of any kind)
/// under a class name of its own.
class ZEQKEL_EXPORT ZEQKelUnicodeString : public ZEQKelString
{
    ZEQKEL_CLASS_PATTERN(ZEQKelUnicodeString)
public:
    /// As the string's destructor.
    ~ZEQKelUnicodeString() override;

    /// Shares the empty constant string.
    ZEQKelUnicodeString() noexcept;
    /// A new block holding a copy of text (null: the empty string).
    ZEQKelUnicodeString(const char* text);
    /// A new block of n copies of c.
    ZEQKelUnicodeString(char c, unsigned int n);
    /// Shares other's header.
    ZEQKelUnicodeString(const ZEQKelString& other) noexcept;
    /// Shares other's header, as the form above.
    ZEQKelUnicodeString(const ZEQKelUnicodeString& other) noexcept;

    /// Shares other's header; returns this string.
    ZEQKelUnicodeString& operator=(const ZEQKelUnicodeString& other) noexcept;
};

#endif
