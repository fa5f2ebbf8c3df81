// Files, file positions and binary format conversion.
//
//   ZEQKelFormatConversion  big-endian (network order) numbers read from or
//                           written to files, turned into host values and back.
//   ZEQKelFilePos           a signed 64-bit byte position with a 32-bit pair
//                           form, a compact text form and an 8-byte stored form.
//   ZEQKelFile              one C stream with 64-bit positions, and static
//                           queries on paths.
#ifndef ZEQKEL_FILE_H
#define ZEQKEL_FILE_H

#include "ZEQKelRoot.h"

#include <cstdint>

class ZEQKelFile;
class ZEQKelString;

// ---- binary format conversion ---------------------------------------------

// Byte-order conversion of stored 32-bit integers and floats, 64-bit doubles
// and a four-character version field. Each conversion serves both directions:
// big-endian to host and host to big-endian.
class ZEQKEL_EXPORT ZEQKelFormatConversion : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFormatConversion)
public:
    ZEQKelFormatConversion() = default;
    ZEQKelFormatConversion(const ZEQKelFormatConversion&) = default;
    ZEQKelFormatConversion& operator=(const ZEQKelFormatConversion&) = default;
    ~ZEQKelFormatConversion() = default;

    // out = the four bytes of in in reverse order (network to host order).
    static void ConvInt(int in, int& out);
    static void ConvInt(int in, unsigned int& out);
    // A 32-bit operation on a 64-bit long: the upper half of `in` is ignored,
    // the low four bytes are reversed and the 32-bit result is sign-extended,
    // so a stored 32-bit long reads as the same number it was written as.
    static void ConvInt(long in, long& out);
    // The four bytes of the float's representation reversed; no numeric
    // conversion takes place.
    static void ConvFlt(float in, float& out);
    // Reverses the 8 bytes at `words` in place (both words swap and each is
    // byte-reversed) and copies the result, 8 bytes, to `out`.
    static void ConvDbl(int* const words, double& out);
    static void ConvDbl(int* const words, char* const out);
    // A version field 'V1.2': the number at byte 1 (read as atoi reads, never
    // past byte 3) times 10, plus the number at byte 3. Byte 0 is ignored.
    static void ConvString(int in, int& out);
};

// ---- end of binary format conversion --------------------------------------


// ---- file position --------------------------------------------------------

// A byte position in a file, beyond 4 GiB if need be. All arithmetic wraps in
// 64-bit two's complement.
//
// Text form: '!' for a negative value, then the magnitude in base 64, most
// significant digit first, digit d written as the character 48 + d ('0'..'9',
// ':'..'@', 'A'..'Z', '['..'`', 'a'..'o'). Zero is the empty text. The one
// value -2^63, whose magnitude is 2^63, is "!80000000000"; it reads back as
// -2^63. At most 12 characters.
//
// Stored form: the value as 8 bytes of big-endian two's complement, high half
// first.
class ZEQKEL_EXPORT ZEQKelFilePos : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFilePos)
public:
    // Characters of the longest position text, without a terminator.
    static constexpr int cMaxTextLength = 12;

    ZEQKelFilePos() noexcept : mPos(0) {}
    ZEQKelFilePos(unsigned int low, int high) noexcept;
    ZEQKelFilePos(const ZEQKelFilePos& other) noexcept : ZEQKelRoot(), mPos(other.mPos) {}
    ZEQKelFilePos& operator=(const ZEQKelFilePos& other) noexcept
    {
        mPos = other.mPos;
        return *this;
    }
    ~ZEQKelFilePos() = default;

    // The value of a position text. Every byte counts as a digit (its code
    // less 48, the byte taken as signed); a value too large for 64 bits wraps.
    // A null text leaves the position unchanged.
    void Set(const char* text);
    // The pair form: the low 32 bits unsigned, the high 32 bits signed.
    void Get(unsigned int& low, int& high) const;
    // The value of the 8 stored bytes at `buffer`.
    void ReadFromBuffer(const char* const buffer);

    bool operator==(const ZEQKelFilePos& other) const { return mPos == other.mPos; }
    ZEQKelFilePos& operator+=(const ZEQKelFilePos& other);
    ZEQKelFilePos& operator-=(const ZEQKelFilePos& other);
    // Adds n zero-extended.
    ZEQKelFilePos& operator+=(const unsigned int& n);
    // Multiplies by n sign-extended, keeping the low 64 bits of the product.
    ZEQKelFilePos& operator*=(int n);

private:
    friend class ZEQKelFile;

    std::int64_t mPos;
};

ZEQKEL_EXPORT ZEQKelFilePos operator+(const ZEQKelFilePos& a, const ZEQKelFilePos& b);
ZEQKEL_EXPORT ZEQKelFilePos operator-(const ZEQKelFilePos& a, const ZEQKelFilePos& b);
ZEQKEL_EXPORT ZEQKelFilePos operator*(const int& n, const ZEQKelFilePos& p);
ZEQKEL_EXPORT ZEQKelFilePos operator*(const ZEQKelFilePos& p, const int& n);

// ---- end of file position -------------------------------------------------

#endif
