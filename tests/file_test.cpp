#include "ZEQKelFile.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

namespace
{

int IntOfBytes(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3)
{
    const unsigned char bytes[4] = {b0, b1, b2, b3};
    int value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

std::string BytesOf(const void* p, std::size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// The pair form of a position, for comparing in one expectation.
struct Pair
{
    unsigned int low;
    int high;
    bool operator==(const Pair& o) const { return low == o.low && high == o.high; }
};

std::ostream& operator<<(std::ostream& os, const Pair& p)
{
    return os << "(low 0x" << std::hex << p.low << ", high 0x" << p.high << std::dec << ")";
}

Pair PairOf(const ZEQKelFilePos& pos)
{
    Pair p{};
    pos.Get(p.low, p.high);
    return p;
}

ZEQKelFilePos PosOf(std::int64_t value)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    return ZEQKelFilePos(static_cast<unsigned int>(bits), static_cast<int>(bits >> 32));
}

} // namespace

// ---- binary format conversion ---------------------------------------------

TEST(FormatConversion, IntReversesTheFourBytesBothWays)
{
    const int in = IntOfBytes(0x01, 0x02, 0x03, 0x04);
    int out = 0;
    ZEQKelFormatConversion::ConvInt(in, out);
    EXPECT_EQ(BytesOf(&out, 4), std::string("\x04\x03\x02\x01", 4));
    int back = 0;
    ZEQKelFormatConversion::ConvInt(out, back);
    EXPECT_EQ(back, in);

    unsigned int big = 0;
    ZEQKelFormatConversion::ConvInt(IntOfBytes(0xFF, 0xFF, 0xFF, 0xFE), big);
    EXPECT_EQ(big, 0xFFFFFFFEu);
    int negative = 0;
    ZEQKelFormatConversion::ConvInt(IntOfBytes(0xFF, 0xFF, 0xFF, 0xFE), negative);
    EXPECT_EQ(negative, -2);
}

TEST(FormatConversion, LongIsA32BitConversionSignExtended)
{
    struct Case
    {
        long in;
        long expected;
    } cases[] = {
        {0x04030201L, 0x01020304L},
        {0x12345678AABBCCDDL, static_cast<long>(static_cast<int>(0xDDCCBBAAu))}, // upper half ignored
        {static_cast<long>(IntOfBytes(0xFF, 0xFF, 0xFF, 0xFE)), -2L},            // stored -2
        {-1L, -1L},
    };
    for (const Case& c : cases)
    {
        long out = 0;
        ZEQKelFormatConversion::ConvInt(c.in, out);
        EXPECT_EQ(out, c.expected) << std::hex << c.in;
    }
}

TEST(FormatConversion, FloatAndDoubleFromBigEndianBytes)
{
    const unsigned char floatBytes[4] = {0x3F, 0x80, 0x00, 0x00};
    float stored;
    std::memcpy(&stored, floatBytes, 4);
    float f = 0;
    ZEQKelFormatConversion::ConvFlt(stored, f);
    EXPECT_EQ(f, 1.0f);

    const unsigned char doubleBytes[8] = {0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}; // -pi
    int words[2];
    std::memcpy(words, doubleBytes, 8);
    double d = 0;
    ZEQKelFormatConversion::ConvDbl(words, d);
    EXPECT_EQ(d, -3.141592653589793);
    // The input now holds the host bytes as well.
    EXPECT_EQ(std::memcmp(words, &d, 8), 0);

    // The char form gives the same bytes; converting back restores the input.
    char host[8];
    ZEQKelFormatConversion::ConvDbl(words, host);
    EXPECT_EQ(BytesOf(host, 8), BytesOf(doubleBytes, 8));
    EXPECT_EQ(BytesOf(words, 8), BytesOf(doubleBytes, 8));
}

TEST(FormatConversion, VersionField)
{
    struct Case
    {
        const char bytes[4];
        int expected;
    } cases[] = {
        {{'V', '1', '.', '2'}, 12},   {{'V', '3', '.', '0'}, 30}, {{' ', '2', '3', '4'}, 2344},
        {{'a', 'b', 'c', 'd'}, 0},    {{'V', ' ', '7', 'x'}, 70}, {{'V', '-', '1', '5'}, -145},
        {{'V', '1', '\0', '9'}, 19},  {{'V', '1', '2', '\0'}, 120},
    };
    for (const Case& c : cases)
    {
        int in;
        std::memcpy(&in, c.bytes, 4);
        int out = -1;
        ZEQKelFormatConversion::ConvString(in, out);
        EXPECT_EQ(out, c.expected) << BytesOf(c.bytes, 4);
    }
}

TEST(FormatConversion, IsARegisteredClass)
{
    ZEQKelFormatConversion conversion;
    EXPECT_STREQ(conversion.IsA(), "ZEQKelFormatConversion");
    EXPECT_EQ(conversion.IsAKindOf("ZEQKelRoot"), 1);
    EXPECT_EQ(conversion.IsAKindOf("ZEQKelNonCopyable"), 0);
}

// ---- file position --------------------------------------------------------

TEST(FilePos, PairFormAndMetaClass)
{
    EXPECT_EQ(PairOf(ZEQKelFilePos()), (Pair{0, 0}));
    const ZEQKelFilePos pos(0x12345678u, -3);
    EXPECT_EQ(PairOf(pos), (Pair{0x12345678u, -3}));
    ZEQKelFilePos copy(pos);
    EXPECT_TRUE(copy == pos);
    ZEQKelFilePos assigned;
    EXPECT_FALSE(assigned == pos);
    EXPECT_EQ(&(assigned = pos), &assigned);
    EXPECT_TRUE(assigned == pos);
    EXPECT_STREQ(pos.IsA(), "ZEQKelFilePos");
    EXPECT_EQ(pos.IsAKindOf("ZEQKelRoot"), 1);
    EXPECT_EQ(pos.IsAKindOf("ZEQKelNonCopyable"), 0);
}

TEST(FilePos, ReadsPositionTexts)
{
    struct Case
    {
        const char* text;
        Pair expected;
    } cases[] = {
        {"", {0, 0}},
        {"!", {0, 0}},
        {"1", {1, 0}},
        {"o", {63, 0}},
        {"10", {64, 0}},
        {"100", {4096, 0}},
        {"3d90", {1000000, 0}},
        {"400000", {0, 1}},
        {"!1", {0xFFFFFFFFu, -1}},
        {"!10", {0xFFFFFFC0u, -1}},
        {"7oooooooooo", {0xFFFFFFFFu, INT_MAX}},
        {"!7oooooooooo", {1, INT_MIN}},
        {"!80000000000", {0, INT_MIN}},
        // Bytes outside the digits count as digits of their own value.
        {"1!", {64 + ('!' - '0'), 0}},
        {" ", {static_cast<unsigned int>(' ' - '0'), -1}},
        {"\x80", {static_cast<unsigned int>(-128 - '0'), -1}},
        {"!!", {static_cast<unsigned int>('0' - '!'), 0}},
        // Values beyond 64 bits wrap: 64^11 is 2^66.
        {"100000000000", {0, 0}},
        {"800000000000", {0, 0}},
    };
    for (const Case& c : cases)
    {
        ZEQKelFilePos pos(7, 7);
        pos.Set(c.text);
        EXPECT_EQ(PairOf(pos), c.expected) << '"' << c.text << '"';
    }

    ZEQKelFilePos kept(5, 6);
    kept.Set(nullptr);
    EXPECT_EQ(PairOf(kept), (Pair{5, 6}));
}

TEST(FilePos, ArbitraryBytesAsTextAreDefined)
{
    // Long texts of any bytes: the sanitizer build catches any signed overflow.
    std::mt19937_64 random(20261222);
    for (int round = 0; round < 2000; ++round)
    {
        char text[64];
        const std::size_t length = random() % sizeof text;
        for (std::size_t i = 0; i < length; ++i)
            text[i] = static_cast<char>(1 + random() % 255);
        text[length] = '\0';
        ZEQKelFilePos pos;
        pos.Set(text);
        // A leading '!' negates exactly the value of the rest.
        ZEQKelFilePos negated;
        const std::string withSign = "!" + std::string(text[0] == '!' ? text + 1 : text);
        negated.Set(withSign.c_str());
        ZEQKelFilePos plain;
        plain.Set(text[0] == '!' ? text + 1 : text);
        EXPECT_TRUE(negated + plain == ZEQKelFilePos());
    }
}

TEST(FilePos, StoredFormFromBuffer)
{
    struct Case
    {
        unsigned char bytes[8];
        Pair expected;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 1}, {1, 0}},
        {{0x00, 0x00, 0xAB, 0xCD, 0x12, 0x34, 0x56, 0x78}, {0x12345678u, 0xABCD}},
        {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFFFFFFFFu, -1}},
        {{0x80, 0, 0, 0, 0, 0, 0, 0}, {0, INT_MIN}},
    };
    for (const Case& c : cases)
    {
        ZEQKelFilePos pos(9, 9);
        pos.ReadFromBuffer(reinterpret_cast<const char*>(c.bytes));
        EXPECT_EQ(PairOf(pos), c.expected);
    }
}

TEST(FilePos, ArithmeticWrapsInTwosComplement)
{
    EXPECT_EQ(PairOf(ZEQKelFilePos(1, 0) += 0xFFFFFFFFu), (Pair{0, 1}));
    EXPECT_EQ(PairOf(ZEQKelFilePos() - ZEQKelFilePos(1, 0)), (Pair{0xFFFFFFFFu, -1}));
    EXPECT_EQ(PairOf(ZEQKelFilePos(3, 0) * -2), (Pair{static_cast<unsigned int>(-6), -1}));
    EXPECT_EQ(PairOf(-2 * ZEQKelFilePos(3, 0)), (Pair{static_cast<unsigned int>(-6), -1}));
    EXPECT_EQ(PairOf(ZEQKelFilePos(0xFFFFFFFFu, 0) + ZEQKelFilePos(1, 2)), (Pair{0, 3}));

    // At the ends of the range.
    const ZEQKelFilePos maximum(0xFFFFFFFFu, INT_MAX);
    const ZEQKelFilePos minimum(0, INT_MIN);
    EXPECT_TRUE(maximum + ZEQKelFilePos(1, 0) == minimum);
    EXPECT_TRUE(minimum - ZEQKelFilePos(1, 0) == maximum);
    EXPECT_TRUE(minimum * -1 == minimum);
    EXPECT_TRUE(maximum * 2 == PosOf(-2));
    ZEQKelFilePos added(0xFFFFFFFFu, INT_MAX);
    added += 0xFFFFFFFFu;
    EXPECT_TRUE(added == PosOf(static_cast<std::int64_t>(INT64_MIN + 0xFFFFFFFEll)));

    // Compound assignments return the object itself.
    ZEQKelFilePos p(1, 0);
    EXPECT_EQ(&(p += p), &p);
    EXPECT_EQ(&(p -= ZEQKelFilePos(1, 0)), &p);
    EXPECT_EQ(&(p *= 5), &p);
    EXPECT_EQ(PairOf(p), (Pair{5, 0}));
}
