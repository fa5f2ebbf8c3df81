// Files, file positions and binary format conversion.
//
// Byte order. Stored numbers are big-endian; every conversion goes through the
// platform's ntohl, which reverses the four bytes on this little-endian host
// and serves in both directions. Values are moved through memcpy, never
// through casts of pointers, so any representation (float, double) can be
// converted without aliasing trouble.
//
// Positions. ZEQKelFilePos holds a signed 64-bit value. All arithmetic on it,
// and the reading of position texts of arbitrary bytes, is done in unsigned
// 64-bit arithmetic, which wraps exactly as two's complement does and never
// overflows a signed type.
#include "ZEQKelFile.h"

#include "ZEQKelTrace.h"

#include <arpa/inet.h>

#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelFile.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelFormatConversion, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelFilePos, ZEQKelRoot)

namespace
{

std::uint32_t Swap32(std::uint32_t value)
{
    return ntohl(value);
}

std::uint32_t BitsOf(int value)
{
    return static_cast<std::uint32_t>(value);
}

// The two's-complement value of 32 bits, without implementation-defined casts.
int SignedOf(std::uint32_t bits)
{
    return bits <= 0x7FFFFFFFu ? static_cast<int>(bits) : -static_cast<int>(~bits) - 1;
}

std::int64_t SignedOf64(std::uint64_t bits)
{
    return bits <= 0x7FFFFFFFFFFFFFFFull ? static_cast<std::int64_t>(bits)
                                         : -static_cast<std::int64_t>(~bits) - 1;
}

// The number at `text` as atoi reads it: white space, a sign, digits.
int LeadingNumber(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

} // namespace

// ---- binary format conversion ---------------------------------------------

void ZEQKelFormatConversion::ConvInt(int in, int& out)
{
    out = SignedOf(Swap32(BitsOf(in)));
}

void ZEQKelFormatConversion::ConvInt(int in, unsigned int& out)
{
    out = Swap32(BitsOf(in));
}

void ZEQKelFormatConversion::ConvInt(long in, long& out)
{
    out = SignedOf(Swap32(static_cast<std::uint32_t>(static_cast<unsigned long>(in))));
}

void ZEQKelFormatConversion::ConvFlt(float in, float& out)
{
    static_assert(sizeof(float) == 4, "a stored float has four bytes");
    std::uint32_t bits;
    std::memcpy(&bits, &in, sizeof bits);
    bits = Swap32(bits);
    std::memcpy(&out, &bits, sizeof out);
}

void ZEQKelFormatConversion::ConvDbl(int* const words, char* const out)
{
    std::uint32_t w[2];
    std::memcpy(w, words, sizeof w);
    const std::uint32_t converted[2] = {Swap32(w[1]), Swap32(w[0])};
    std::memcpy(words, converted, sizeof converted);
    std::memcpy(out, converted, sizeof converted);
}

void ZEQKelFormatConversion::ConvDbl(int* const words, double& out)
{
    static_assert(sizeof(double) == 8, "a stored double has eight bytes");
    char bytes[8];
    ConvDbl(words, bytes);
    std::memcpy(&out, bytes, sizeof out);
}

void ZEQKelFormatConversion::ConvString(int in, int& out)
{
    char c[4];
    std::memcpy(c, &in, sizeof c);
    // Both numbers end at byte 3 at the latest.
    const char first[4] = {c[1], c[2], c[3], '\0'};
    const char second[2] = {c[3], '\0'};
    out = 10 * LeadingNumber(first) + LeadingNumber(second);
}

// ---- end of binary format conversion --------------------------------------


// ---- file position --------------------------------------------------------

namespace
{

// Builds the position text of `value` backwards from `end`, which must have
// cMaxTextLength characters in front of it; returns the first character.
[[maybe_unused]] char* PositionTextBefore(char* end, std::int64_t value)
{
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic: 2^63 for -2^63 too.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (negative)
        magnitude = 0 - magnitude;
    char* first = end;
    while (magnitude != 0)
    {
        *--first = static_cast<char>('0' + magnitude % 64);
        magnitude /= 64;
    }
    if (negative)
        *--first = '!';
    return first;
}

std::int64_t PositionTextValue(const char* text)
{
    bool negative = false;
    if (*text == '!')
    {
        negative = true;
        ++text;
    }
    std::uint64_t value = 0;
    for (; *text != '\0'; ++text)
    {
        const int digit = static_cast<signed char>(*text) - '0';
        value = value * 64 + static_cast<std::uint64_t>(static_cast<std::int64_t>(digit));
    }
    if (negative)
        value = 0 - value;
    return SignedOf64(value);
}

std::uint64_t BitsOf64(std::int64_t value)
{
    return static_cast<std::uint64_t>(value);
}

} // namespace

ZEQKelFilePos::ZEQKelFilePos(unsigned int low, int high) noexcept
    : mPos(SignedOf64(BitsOf64(high) << 32 | low))
{
}

void ZEQKelFilePos::Set(const char* text)
{
    if (text != nullptr)
        mPos = PositionTextValue(text);
}

void ZEQKelFilePos::Get(unsigned int& low, int& high) const
{
    const std::uint64_t bits = BitsOf64(mPos);
    low = static_cast<unsigned int>(bits & 0xFFFFFFFFu);
    high = SignedOf(static_cast<std::uint32_t>(bits >> 32));
}

void ZEQKelFilePos::ReadFromBuffer(const char* const buffer)
{
    int stored[2];
    std::memcpy(stored, buffer, sizeof stored);
    int high;
    unsigned int low;
    ZEQKelFormatConversion::ConvInt(stored[0], high);
    ZEQKelFormatConversion::ConvInt(stored[1], low);
    *this = ZEQKelFilePos(low, high);
}

ZEQKelFilePos& ZEQKelFilePos::operator+=(const ZEQKelFilePos& other)
{
    mPos = SignedOf64(BitsOf64(mPos) + BitsOf64(other.mPos));
    return *this;
}

ZEQKelFilePos& ZEQKelFilePos::operator-=(const ZEQKelFilePos& other)
{
    mPos = SignedOf64(BitsOf64(mPos) - BitsOf64(other.mPos));
    return *this;
}

ZEQKelFilePos& ZEQKelFilePos::operator+=(const unsigned int& n)
{
    mPos = SignedOf64(BitsOf64(mPos) + n);
    return *this;
}

ZEQKelFilePos& ZEQKelFilePos::operator*=(int n)
{
    mPos = SignedOf64(BitsOf64(mPos) * BitsOf64(n));
    return *this;
}

ZEQKelFilePos operator+(const ZEQKelFilePos& a, const ZEQKelFilePos& b)
{
    ZEQKelFilePos sum(a);
    return sum += b;
}

ZEQKelFilePos operator-(const ZEQKelFilePos& a, const ZEQKelFilePos& b)
{
    ZEQKelFilePos difference(a);
    return difference -= b;
}

ZEQKelFilePos operator*(const int& n, const ZEQKelFilePos& p)
{
    ZEQKelFilePos product(p);
    return product *= n;
}

ZEQKelFilePos operator*(const ZEQKelFilePos& p, const int& n)
{
    return n * p;
}

// ---- end of file position -------------------------------------------------
