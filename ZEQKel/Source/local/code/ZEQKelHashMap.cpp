// Hashed sets and maps on the hash table engine.
//
// The containers are templates in the header; this file holds what is not:
// the empty polymorphic base of the hashed containers and this file's
// source-file object, which the base makes public as its cThisFile.
#include "ZEQKelHashMap.h"

#include "ZEQKelTrace.h"

// This file's source-file object is public: ZEQKelHashMultiSetBase::cThisFile.
const ZEQKelSourceFile
    ZEQKelHashMultiSetBase::cThisFile("ZEQKel/Source/local/code/ZEQKelHashMap.cpp");

ZEQKelHashMultiSetBase::~ZEQKelHashMultiSetBase() {}

// ---- the string hash of a counted text ------------------------------------
//
// The code of ZEQKelString::HashValue for characters that need not end with
// a NUL: h starts at all ones; each group of four characters (fewer only at
// the end) is packed into a word, first character highest, and XORed into h;
// then h is shifted left 32 times, XORing in the polynomial 0x140A0405 each
// time a set bit leaves the top. The 32 shifts are linear in h, so they are
// looked up per byte in four tables.

namespace
{

constexpr unsigned int cHashPolynomial = 0x140A0405u;

constexpr unsigned int ShiftedThirtyTwoTimes(unsigned int h)
{
    for (int i = 0; i < 32; ++i)
        h = (h & 0x80000000u) ? (h << 1) ^ cHashPolynomial : h << 1;
    return h;
}

struct ByteTables
{
    unsigned int of[4][256]; // of[k][b]: the 32 shifts of byte b at bit 8k
};

constexpr ByteTables MakeByteTables()
{
    ByteTables tables{};
    for (unsigned int k = 0; k < 4; ++k)
        for (unsigned int b = 0; b < 256; ++b)
            tables.of[k][b] = ShiftedThirtyTwoTimes(b << (8 * k));
    return tables;
}

constexpr ByteTables cByteTables = MakeByteTables();

unsigned int ShiftedThirtyTwoTimesByTable(unsigned int v) noexcept
{
    return cByteTables.of[3][v >> 24] ^ cByteTables.of[2][(v >> 16) & 0xFFu] ^
           cByteTables.of[1][(v >> 8) & 0xFFu] ^ cByteTables.of[0][v & 0xFFu];
}

} // namespace

namespace detail
{

int ZEQKelHashText(const char* chars, std::size_t length) noexcept
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(chars);
    unsigned int h = 0xFFFFFFFFu;
    while (length > 0)
    {
        const std::size_t group = length < 4 ? length : 4;
        unsigned int word = 0;
        for (std::size_t i = 0; i < group; ++i)
            word = (word << 8) | p[i];
        h = ShiftedThirtyTwoTimesByTable(h ^ word);
        p += group;
        length -= group;
    }
    return static_cast<int>(h);
}

} // namespace detail
