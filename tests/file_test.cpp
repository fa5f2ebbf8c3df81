#include "ZEQKelFile.h"
#include "ZEQKelSignalSupport.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace
{

// Gives the int whose memory holds these bytes in this order, as if read raw from a file. Its
// numeric value therefore depends on the host's byte order, while the bytes do not.
int IntOfBytes(unsigned char b0, unsigned char b1, unsigned char b2, unsigned char b3)
{
    const unsigned char bytes[4] = {b0, b1, b2, b3};
    int value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// Takes the length explicitly, so that NUL bytes take part in a comparison.
std::string BytesOf(const void* p, std::size_t n)
{
    return std::string(static_cast<const char*>(p), n);
}

// The pair form of a position, for comparing in one expectation.
struct Pair
{
    // The value is high * 2^32 + low, with the sign carried by high alone: -1 is {0xFFFFFFFF, -1},
    // and -2^32 is {0, -1}.
    unsigned int low;
    int high;
    bool operator==(const Pair& o) const { return low == o.low && high == o.high; }
};

// Lets a failed expectation show both halves in hexadecimal. A negative high appears as its bit
// pattern, and the stream is set back to decimal for whatever is printed next.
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

// Splits through the unsigned type, so that the shift of a negative value is well defined: -2
// gives low 0xFFFFFFFE and high -1.
ZEQKelFilePos PosOf(std::int64_t value)
{
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    return ZEQKelFilePos(static_cast<unsigned int>(bits), static_cast<int>(bits >> 32));
}

std::string ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteWholeFile(const std::string& path, const std::string& content)
{
    // The temporary stream is destroyed at the end of this statement, so the content is flushed
    // and the file closed before the function returns. A file of the same name is replaced.
    std::ofstream(path, std::ios::binary) << content;
}

// Ends the capture as well as returning its text, so each CaptureStdout needs one call of this
// before the next capture may start.
std::string CapturedStdout()
{
    std::fflush(stdout);
    return testing::internal::GetCapturedStdout();
}

bool IsRoot()
{
    return geteuid() == 0;
}

// The descriptors this process has open.
std::size_t OpenDescriptors()
{
    std::size_t count = 0;
    DIR* const folder = opendir("/proc/self/fd");
    if (folder == nullptr)
        return 0;
    while (readdir(folder) != nullptr)
        ++count;
    closedir(folder);
    return count;
}

} // namespace

// ---- binary format conversion ---------------------------------------------

TEST(FormatConversion, IntReversesTheFourBytesBothWays)
{
    // The test relies on reversal alone, which holds on a host of either byte order, and a second
    // conversion must restore the input.
    const int in = IntOfBytes(0x01, 0x02, 0x03, 0x04);
    int out = 0;
    ZEQKelFormatConversion::ConvInt(in, out);
    EXPECT_EQ(BytesOf(&out, 4), std::string("\x04\x03\x02\x01", 4));
    int back = 0;
    ZEQKelFormatConversion::ConvInt(out, back);
    EXPECT_EQ(back, in);

    // The same stored bytes are read through both overloads: as unsigned they are 0xFFFFFFFE, as
    // signed -2.
    unsigned int big = 0;
    ZEQKelFormatConversion::ConvInt(IntOfBytes(0xFF, 0xFF, 0xFF, 0xFE), big);
    EXPECT_EQ(big, 0xFFFFFFFEu);
    int negative = 0;
    ZEQKelFormatConversion::ConvInt(IntOfBytes(0xFF, 0xFF, 0xFF, 0xFE), negative);
    EXPECT_EQ(negative, -2);
}

TEST(FormatConversion, LongIsA32BitConversionSignExtended)
{
    // The low half is reversed as 32 bits and then widened with its sign: 0xAABBCCDD becomes
    // 0xDDCCBBAA, whose top bit is set, so the long comes out negative.
    struct Case
    {
        long in;
        long expected;
    } cases[] = {
        {0x04030201L, 0x01020304L},
        // a 64-bit long's upper half is ignored (a 32-bit long is only the lower half)
        {static_cast<long>(0x12345678AABBCCDDLL), static_cast<long>(static_cast<int>(0xDDCCBBAAu))},
        {static_cast<long>(IntOfBytes(0xFF, 0xFF, 0xFF, 0xFE)), -2L}, // stored -2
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
    // These are the bytes of 1.0 in IEEE 754 single precision, most significant first. The
    // variable they are copied into merely carries them; its value as a float means nothing before
    // the conversion.
    const unsigned char floatBytes[4] = {0x3F, 0x80, 0x00, 0x00};
    float stored;
    std::memcpy(&stored, floatBytes, 4);
    float f = 0;
    ZEQKelFormatConversion::ConvFlt(stored, f);
    EXPECT_EQ(f, 1.0f);

    const unsigned char doubleBytes[8] = {0xC0, 0x09, 0x21, 0xFB, 0x54, 0x44, 0x2D, 0x18}; // -pi
    // The stored double is held as two ints, the form ConvDbl takes, and the conversion writes to
    // this input as well as to its result.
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
    // The words were in host order by now, so reversing them once more gives the stored order in
    // the output and in the input.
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
        {{'V', '1', '.', '2'}, 12},  {{'V', '3', '.', '0'}, 30},   {{' ', '2', '3', '4'}, 2344},
        {{'a', 'b', 'c', 'd'}, 0},   {{'V', ' ', '7', 'x'}, 70},   {{'V', '-', '1', '5'}, -145},
        {{'V', '1', '\0', '9'}, 19}, {{'V', '1', '2', '\0'}, 120},
        // White space before a number is every one of the C locale's six.
        {{'V', '\t', '5', '.'}, 50}, {{'V', '\n', '\v', '3'}, 33}, {{'V', '\f', '\r', '8'}, 88},
        {{'V', '1', '.', '\t'}, 10}, {{'V', '+', '4', '2'}, 422},
        // Other control characters end the number before it begins.
        {{'V', '\x1f', '7', '7'}, 7}, {{'V', '\x0e', '5', '5'}, 5}, {{'V', '\b', '6', '1'}, 1},
        // A 0 is a digit like any other.
        {{'V', '1', '0', '5'}, 1055}, {{'V', '2', '0', '.'}, 200}, {{'V', '0', '.', '0'}, 0},
        {{'V', '0', '9', '0'}, 900},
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
    // A question with the answer 0 is needed as well; a query that said 1 to any name would pass
    // the line above.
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
    // Texts are numbers in base 64 whose digits run from '0' (0) to 'o' (63) in character order,
    // with a leading '!' as the minus sign. "3d90" is 3 * 64^3 + 52 * 64^2 + 9 * 64 + 0 = 786432 +
    // 212992 + 576 = 1000000. Six digits starting with 4 are 4 * 64^5 = 2^32, the first value that
    // needs the high half.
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
        // A start value other than zero shows that the empty text sets the position to 0.
        ZEQKelFilePos pos(7, 7);
        pos.Set(c.text);
        EXPECT_EQ(PairOf(pos), c.expected) << '"' << c.text << '"';
    }

    // A null text differs from an empty one: it leaves the position as it was.
    ZEQKelFilePos kept(5, 6);
    kept.Set(nullptr);
    EXPECT_EQ(PairOf(kept), (Pair{5, 6}));
}

TEST(FilePos, ArbitraryBytesAsTextAreDefined)
{
    // Long texts of any bytes: the sanitizer build catches any signed overflow.
    std::mt19937_64 random(20261222);
    // The seed is fixed, so a failure comes back on each run. Lengths go from 0 to 63, which
    // leaves room for the terminator, and the bytes from 1 to 255, so no NUL shortens a text.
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
        // A sign already present is dropped first, because in "!!" the second mark counts as a
        // digit and not as another sign.
        const std::string withSign = "!" + std::string(text[0] == '!' ? text + 1 : text);
        negated.Set(withSign.c_str());
        ZEQKelFilePos plain;
        plain.Set(text[0] == '!' ? text + 1 : text);
        // The sum is compared, not the two values, because it is 0 for the smallest value too:
        // that one is its own negation, and twice 2^63 wraps to 0.
        EXPECT_TRUE(negated + plain == ZEQKelFilePos());
    }
}

TEST(FilePos, StoredFormFromBuffer)
{
    // The stored form is eight bytes, most significant first, so the high half comes before the
    // low one whatever the host's byte order.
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
    // The addition carries into the high half: 1 + 0xFFFFFFFF is 2^32, or {0, 1}. The first
    // subtraction below borrows from it in the same way.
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
    // The negation of -2^63 does not fit into 64 bits and wraps back to itself. In the same way,
    // twice the maximum is 2^64 - 2, which wraps to -2.
    EXPECT_TRUE(minimum * -1 == minimum);
    EXPECT_TRUE(maximum * 2 == PosOf(-2));
    ZEQKelFilePos added(0xFFFFFFFFu, INT_MAX);
    added += 0xFFFFFFFFu;
    // 2^63 - 1 plus 2^32 - 1 is 2^63 + 0xFFFFFFFE, which wraps to the minimum plus 0xFFFFFFFE.
    EXPECT_TRUE(added == PosOf(static_cast<std::int64_t>(INT64_MIN + 0xFFFFFFFEll)));

    // Compound assignments return the object itself.
    ZEQKelFilePos p(1, 0);
    // Adding the object to itself also checks that the operand is not changed halfway. The value
    // goes from 1 to 2, back to 1, and then to 5.
    EXPECT_EQ(&(p += p), &p);
    EXPECT_EQ(&(p -= ZEQKelFilePos(1, 0)), &p);
    EXPECT_EQ(&(p *= 5), &p);
    EXPECT_EQ(PairOf(p), (Pair{5, 0}));
}

TEST(FilePos, PositionTexts)
{
    // The texts are the shortest ones: zero is the empty text, not "0", and there are no leading
    // zeros. The largest value takes eleven digits, since ten of them hold 60 bits and a 7 in
    // front holds the other three. 15 is written '?', the character 15 places after '0'.
    struct Case
    {
        Pair pos;
        const char* text;
    } cases[] = {
        {{0, 0}, ""},
        {{1, 0}, "1"},
        {{63, 0}, "o"},
        {{64, 0}, "10"},
        {{4096, 0}, "100"},
        {{1000000, 0}, "3d90"},
        {{0, 1}, "400000"},
        {{0xFFFFFFFFu, -1}, "!1"},
        {{0xFFFFFFC0u, -1}, "!10"},
        {{0xFFFFFFFFu, INT_MAX}, "7oooooooooo"},
        {{1, INT_MIN}, "!7oooooooooo"},
        {{0, INT_MIN}, "!80000000000"},
        {{15, 0}, "?"},
        {{0x3FFFFFFFu, 0}, "ooooo"},
    };
    for (const Case& c : cases)
    {
        const ZEQKelFilePos pos(c.pos.low, c.pos.high);
        EXPECT_STREQ(pos.Get().c_str(), c.text) << c.pos;
        ZEQKelFilePos back(5, 5);
        back.Set(c.text);
        EXPECT_EQ(PairOf(back), c.pos) << c.text;
    }
}

TEST(FilePos, RandomValuesSurviveTextAndStoredForm)
{
    std::mt19937_64 random(7);
    for (int round = 0; round < 20000; ++round)
    {
        // Values of every magnitude, not only huge ones.
        const std::int64_t value = static_cast<std::int64_t>(random() >> (random() % 64));
        const ZEQKelFilePos pos = PosOf(round % 2 ? value : -value);
        const ZEQKelString text = pos.Get();
        // Other code may size a buffer by this constant, so no value may need a longer text.
        ASSERT_LE(text.length(), static_cast<unsigned int>(ZEQKelFilePos::cMaxTextLength));
        ZEQKelFilePos fromText;
        fromText.Set(text.c_str());
        ASSERT_TRUE(fromText == pos) << text.c_str();

        unsigned int low;
        int high;
        pos.Get(low, high);
        unsigned char stored[8];
        // Builds the expected bytes by hand, each half from its top byte down: i = 0 takes bits 24
        // to 31, i = 3 bits 0 to 7. ReadFromBuffer is thus checked against a form the library did
        // not write.
        for (int i = 0; i < 4; ++i)
        {
            stored[i] = static_cast<unsigned char>(static_cast<unsigned int>(high) >> (24 - 8 * i));
            stored[4 + i] = static_cast<unsigned char>(low >> (24 - 8 * i));
        }
        ZEQKelFilePos fromStored;
        fromStored.ReadFromBuffer(reinterpret_cast<const char*>(stored));
        ASSERT_TRUE(fromStored == pos);
    }
}

TEST(FilePos, TextWithoutMemoryIsEmpty)
{
    zeqkel_test::FailNthAllocation failure(1);
    const ZEQKelString text = ZEQKelFilePos(64, 0).Get();
    // Shows that the failure was really met. Without one, the text of 64 would be "10".
    EXPECT_TRUE(failure.Fired());
    EXPECT_STREQ(text.c_str(), "");
}

// ---- file -----------------------------------------------------------------

class FileTest : public testing::Test
{
protected:
    // A file of the given content in the temporary folder; returns its path.
    ZEQKelString MakeFile(const std::string& name, const std::string& content)
    {
        WriteWholeFile(mDir.File(name), content);
        return ZEQKelString(mDir.File(name).c_str());
    }
    ZEQKelString PathOf(const std::string& name) const
    {
        return ZEQKelString(mDir.File(name).c_str());
    }

    // The framework makes a new fixture object for each test, so tests can reuse names such as
    // "pipe" without meeting one another's files.
    zeqkel_test::TempDir mDir;
};

TEST_F(FileTest, OpenAndCloseRules)
{
    const ZEQKelString missing = PathOf("missing.txt");
    const std::string cantOpen =
        "Can't open '" + mDir.File("missing.txt") + "'\n" + std::strerror(ENOENT) + "\n";

    // A failed constructor keeps the name and prints the message.
    testing::internal::CaptureStdout();
    // The constructor cannot return a result, so a failure shows through the message, the error
    // number and eof().
    ZEQKelFile fromConstructor(missing, "rb");
    EXPECT_EQ(CapturedStdout(), cantOpen);
    EXPECT_STREQ(fromConstructor.FileName().c_str(), missing.c_str());
    EXPECT_EQ(fromConstructor.GetErrno(), ENOENT);
    EXPECT_TRUE(fromConstructor.eof());

    // A failed Open after a good one: the first stream is closed and the name cleared.
    ZEQKelFile file;
    EXPECT_STREQ(file.FileName().c_str(), "");
    EXPECT_EQ(file.GetErrno(), 0);
    const ZEQKelString existing = MakeFile("a.txt", "abc");
    ASSERT_TRUE(file.Open(existing, "rb"));
    EXPECT_STREQ(file.FileName().c_str(), existing.c_str());
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file.Open(missing, "rb"));
    EXPECT_EQ(CapturedStdout(), cantOpen);
    EXPECT_STREQ(file.FileName().c_str(), "");
    EXPECT_EQ(file.GetErrno(), ENOENT);
    EXPECT_TRUE(file.eof());

    // Close on a closed file changes nothing; on an open one it keeps the name.
    EXPECT_TRUE(file.Close());
    // The number is still that of the failed open: closing a file that is not open neither
    // succeeds anew nor clears the error.
    EXPECT_EQ(file.GetErrno(), ENOENT);
    ASSERT_TRUE(file.Open(existing, "rb"));
    EXPECT_TRUE(file.Close());
    EXPECT_EQ(file.GetErrno(), 0);
    EXPECT_STREQ(file.FileName().c_str(), existing.c_str());

    // Reopening under the file's own name works although Open clears the name.
    ASSERT_TRUE(file.Open(existing, "rb"));
    EXPECT_TRUE(file.Open(file.FileName(), "rb"));
    EXPECT_STREQ(file.FileName().c_str(), existing.c_str());
    // Four zeroed bytes make the three that are read a terminated string.
    char buffer[4] = {};
    EXPECT_TRUE(file.Read(buffer, 3));
    EXPECT_STREQ(buffer, "abc");

    // A null mode is refused, not handed to the C library.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(file.Open(existing, nullptr));
    EXPECT_NE(CapturedStdout().find(std::strerror(EINVAL)), std::string::npos);
    EXPECT_EQ(file.GetErrno(), EINVAL);
    EXPECT_STREQ(file.IsA(), "ZEQKelFile");
    EXPECT_EQ(file.IsAKindOf("ZEQKelNonCopyable"), 1);
}

TEST_F(FileTest, ClosedFileFailsAtOnce)
{
    ZEQKelFile file;
    testing::internal::CaptureStdout();
    ZEQKelFile failed(PathOf("missing"), "rb");
    CapturedStdout();
    // One object was never opened and one failed to open. They hold different error numbers, 0 and
    // that of the failed open, so comparing with the recorded one shows that the refused calls set
    // none of their own.
    for (ZEQKelFile* f : {&file, &failed})
    {
        const int recorded = f->GetErrno();
        char buffer[8] = "x";
        EXPECT_FALSE(f->Read(buffer, 1));
        EXPECT_EQ(f->ReadAndReturnSize(buffer, 1), 0u);
        EXPECT_FALSE(f->Write("abc", 3));
        EXPECT_FALSE(f->GetLine(buffer, sizeof buffer, 1));
        // The line buffer held "x" before. A refused GetLine still empties it, so a caller that
        // ignores the result does not see an old line.
        EXPECT_EQ(buffer[0], '\0');
        EXPECT_FALSE(f->Skip(1));
        EXPECT_EQ(f->PrintF("%d", 1), 0);
        EXPECT_FALSE(f->SetPos(1u, 0));
        EXPECT_FALSE(f->SetPos("1"));
        EXPECT_FALSE(f->SetPos(ZEQKelFilePos()));
        ZEQKelFilePos pos(3, 0);
        EXPECT_FALSE(f->GetPos(pos));
        EXPECT_TRUE(pos == ZEQKelFilePos(3, 0));
        EXPECT_STREQ(f->GetPos(), "");
        EXPECT_STREQ(f->GetLinePos(), "");
        EXPECT_TRUE(f->eof());
        EXPECT_FALSE(f->good());
        EXPECT_EQ(f->GetErrno(), recorded);
        EXPECT_EQ(f->GetWritePos().Get().length(), 0u);

        // The pair form alone copies the C library's current error number.
        unsigned int low = 7;
        int high = 7;
        // A number that the file does not hold yet, so that finding it afterwards proves it was
        // copied here.
        errno = EBADF;
        EXPECT_FALSE(f->GetPos(low, high));
        EXPECT_EQ(f->GetErrno(), EBADF);
        EXPECT_EQ(low, 7u);
    }
}

TEST_F(FileTest, ErrorNumbersAfterSuccessAndFailure)
{
    const ZEQKelString path = MakeFile("data.txt", "line one\nline two\n");
    const ZEQKelString folder(mDir.Path().c_str());
    char buffer[16] = {};
    ZEQKelString line;
    ZEQKelFilePos pos(5, 0);
    unsigned int low = 5;
    int high = 5;
    struct Case
    {
        const char* name;
        std::function<bool(ZEQKelFile&)> succeeds;
        int after; // what GetErrno() then tells: 0, or what was recorded before
    } cases[] = {
        {"Open", [&](ZEQKelFile& f) { return f.Open(path, "rb"); }, 0},
        {"Read", [&](ZEQKelFile& f) { return f.Read(buffer, 4); }, 0},
        {"ReadAndReturnSize", [&](ZEQKelFile& f) { return f.ReadAndReturnSize(buffer, 4) == 4; }, 0},
        {"GetLine into a buffer",
         [&](ZEQKelFile& f)
         { return f.GetLine(buffer, sizeof buffer, 0) && std::strcmp(buffer, "line one") == 0; },
         0},
        {"GetLine into a string",
         [&](ZEQKelFile& f) { return f.GetLine(line, 1) && line == "line one"; }, 0},
        {"GetPos into a position",
         [&](ZEQKelFile& f) { return f.GetPos(pos) && pos == ZEQKelFilePos(); }, 0},
        {"Skip", [&](ZEQKelFile& f) { return f.Skip(2); }, 0},
        {"SetPos", [&](ZEQKelFile& f) { return f.SetPos(2u, 0); }, 0},
        {"Close", [&](ZEQKelFile& f) { return f.Close(); }, 0},
        // These keep what was recorded.
        {"GetPos as a pair",
         [&](ZEQKelFile& f) { return f.GetPos(low, high) && low == 0 && high == 0; }, EINVAL},
        {"GetPos as text", [&](ZEQKelFile& f) { return f.GetPos()[0] == '\0'; }, EINVAL},
        {"GetLinePos", [&](ZEQKelFile& f) { return f.GetLinePos()[0] == '\0'; }, EINVAL},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ZEQKelFile file(path, "rb");
        // A position before the start records EINVAL first.
        ASSERT_FALSE(file.SetPos(0xFFFFFFFFu, -1));
        ASSERT_EQ(file.GetErrno(), EINVAL);
        EXPECT_TRUE(c.succeeds(file));
        EXPECT_EQ(file.GetErrno(), c.after);
    }

    // An open that succeeds after one that failed.
    testing::internal::CaptureStdout();
    ZEQKelFile file(PathOf("missing"), "rb");
    CapturedStdout();
    ASSERT_EQ(file.GetErrno(), ENOENT);
    EXPECT_TRUE(file.Open(path, "rb"));
    EXPECT_EQ(file.GetErrno(), 0);

    // A folder opens for reading, but every read fails with EISDIR; a
    // success between the cases records 0 again.
    ZEQKelFile unreadable(folder, "rb");
    ASSERT_EQ(unreadable.GetErrno(), 0);
    const std::function<bool(ZEQKelFile&)> failures[] = {
        [&](ZEQKelFile& f) { return f.Read(buffer, 4); },
        [&](ZEQKelFile& f) { return f.ReadAndReturnSize(buffer, 4) != 0; },
        [&](ZEQKelFile& f) { return f.GetLine(buffer, sizeof buffer, 0); },
        [&](ZEQKelFile& f) { return f.GetLine(line, 0); },
    };
    for (const auto& fails : failures)
    {
        ASSERT_TRUE(unreadable.SetPos(0u, 0));
        ASSERT_EQ(unreadable.GetErrno(), 0);
        EXPECT_FALSE(fails(unreadable));
        EXPECT_EQ(unreadable.GetErrno(), EISDIR);
    }
}

TEST_F(FileTest, WritesCountToTheMarkAndReadsStopAtTheEnd)
{
    ZEQKelFile file(PathOf("data.bin"), "w+b");
    ASSERT_TRUE(file.good());
    EXPECT_TRUE(file.Write("a", 1));
    EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(1, 0));
    EXPECT_TRUE(file.Write("bc", 2));
    EXPECT_TRUE(file.Write("defgh", 5));
    EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(8, 0));
    EXPECT_TRUE(file.Write("", 0));
    EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(8, 0));
    EXPECT_STREQ(file.GetLinePos(), "8");
    EXPECT_STREQ(file.GetPos(), "8");

    ASSERT_TRUE(file.SetPos(4u, 0));
    char buffer[16] = {};
    EXPECT_TRUE(file.Read(buffer, 2));
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(file.GetErrno(), 0);
    // Two bytes are left: a short read, which is the end of the file, not an error.
    EXPECT_EQ(file.ReadAndReturnSize(buffer, 10), 2u);
    EXPECT_EQ(std::string(buffer, 2), "gh");
    EXPECT_EQ(file.GetErrno(), 0);
    EXPECT_TRUE(file.eof());
    EXPECT_FALSE(file.good());
    EXPECT_FALSE(file.Read(buffer, 1));

    // A position resets the end-of-file indicator.
    EXPECT_TRUE(file.SetPos(""));
    EXPECT_TRUE(file.good());
    EXPECT_STREQ(file.GetPos(), "");

    // The mark survives closing and reopening.
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(8, 0));
    ASSERT_TRUE(file.Open(PathOf("data.bin"), "rb"));
    EXPECT_STREQ(file.GetLinePos(), "8");
    EXPECT_FALSE(file.Write("x", 1)); // read-only stream
    EXPECT_NE(file.GetErrno(), 0);
    EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(8, 0));
}

TEST_F(FileTest, AFailedWriteIsRecorded)
{
    // On Linux this device accepts an open and fails writes with "no space left", which gives a
    // write error without filling a disk.
    ZEQKelFile full(ZEQKelString("/dev/full"), "wb");
    if (full.eof())
        GTEST_SKIP() << "no /dev/full";
    const std::string block(65536, 'x'); // larger than the stream's buffer
    EXPECT_FALSE(full.Write(block.data(), static_cast<unsigned int>(block.size())));
    EXPECT_EQ(full.GetErrno(), ENOSPC);
    // None of the failed block counts towards the mark, and the stream is no longer good(), so the
    // stored form below is refused too.
    EXPECT_TRUE(full.GetWritePos() == ZEQKelFilePos());
    EXPECT_FALSE(full.good());
    EXPECT_FALSE(ZEQKelFilePos(1, 0).WriteToFile(full));

    // A small write only fills the buffer; the failure comes with the close,
    // after which the file counts as closed all the same.
    ASSERT_TRUE(full.Open(ZEQKelString("/dev/full"), "wb"));
    EXPECT_TRUE(full.Write("abc", 3));
    // The three bytes reach the device only now, so Write has already reported success. A caller
    // who needs to know that its data arrived has to look at the result of Close.
    EXPECT_FALSE(full.Close());
    EXPECT_EQ(full.GetErrno(), ENOSPC);
    EXPECT_TRUE(full.eof());
    EXPECT_TRUE(full.Close());
    EXPECT_STREQ(full.FileName().c_str(), "/dev/full");
}

TEST_F(FileTest, GetLineTrimsAndRemembersTheLineStart)
{
    // Two lines of 10 bytes in all, then lines with trailing control characters.
    ZEQKelFile file(MakeFile("lines.txt", "abc\r\ndefg\nx \t\x7f\n\t\t\nlast"), "rb");
    char line[32];
    // The last argument decides whether the start of the line becomes the mark. The lines begin at
    // bytes 0, 5, 10, 15 and 18, and only the third and the last call ask for it, so the mark goes
    // from 0 to 10 and then to 18.
    ASSERT_TRUE(file.GetLine(line, sizeof line, 0));
    EXPECT_STREQ(line, "abc");
    ASSERT_TRUE(file.GetLine(line, sizeof line, 0));
    EXPECT_STREQ(line, "defg");
    EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos());
    ASSERT_TRUE(file.GetLine(line, sizeof line, 1));
    EXPECT_STREQ(line, "x "); // a space is no control character
    EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(10, 0));
    EXPECT_STREQ(file.GetLinePos(), ":");
    ASSERT_TRUE(file.GetLine(line, sizeof line, 0));
    // A line of nothing but control characters comes back empty and still counts as read. The
    // return value, not the text, tells a caller where the file ends.
    EXPECT_STREQ(line, "");
    ASSERT_TRUE(file.GetLine(line, sizeof line, 1));
    EXPECT_STREQ(line, "last");
    EXPECT_STREQ(file.GetLinePos(), "B"); // 18
    EXPECT_EQ(file.GetErrno(), 0);
    std::strcpy(line, "stale");
    // At the end the buffer form clears the old text, while the string form, tested further down,
    // keeps it.
    EXPECT_FALSE(file.GetLine(line, sizeof line, 0));
    EXPECT_STREQ(line, "");
}

TEST_F(FileTest, GetLineWithSmallBuffers)
{
    ZEQKelFile file(MakeFile("long.txt", "abcdefg\n"), "rb");
    char line[4];
    // A long line comes in pieces of size - 1 characters.
    for (const char* piece : {"abc", "def", "g"})
    {
        ASSERT_TRUE(file.GetLine(line, sizeof line, 0));
        EXPECT_STREQ(line, piece);
    }
    EXPECT_FALSE(file.GetLine(line, sizeof line, 0));

    // A buffer of one character holds no character: a failure, not an empty
    // line; one of no character is not even written. Each failure follows a
    // success, which recorded 0.
    ASSERT_TRUE(file.SetPos(0u, 0));
    char one[1] = {'x'};
    EXPECT_FALSE(file.GetLine(one, 1, 1));
    EXPECT_EQ(one[0], '\0');
    EXPECT_EQ(file.GetErrno(), EINVAL);
    ASSERT_TRUE(file.SetPos(0u, 0));
    char none[1] = {'x'};
    EXPECT_FALSE(file.GetLine(none, 0, 0));
    EXPECT_EQ(none[0], 'x');
    EXPECT_EQ(file.GetErrno(), EINVAL);
    ASSERT_TRUE(file.SetPos(0u, 0));
    EXPECT_FALSE(file.GetLine(none, -1, 0));
    EXPECT_EQ(file.GetErrno(), EINVAL);
    // Nothing was consumed, and the line that follows records 0.
    ASSERT_TRUE(file.GetLine(line, sizeof line, 0));
    EXPECT_STREQ(line, "abc");
    EXPECT_EQ(file.GetErrno(), 0);
    EXPECT_STREQ(file.GetPos(), "3");

    // A closed file records nothing.
    ZEQKelFile closed;
    EXPECT_FALSE(closed.GetLine(none, 0, 0));
    EXPECT_EQ(none[0], 'x');
    EXPECT_EQ(closed.GetErrno(), 0);
}

TEST_F(FileTest, PositionsAndSkip)
{
    // The byte at offset i has the value i, so any byte read names the position it came from.
    std::string content;
    for (int i = 0; i < 100; ++i)
        content += static_cast<char>(i);
    ZEQKelFile file(MakeFile("bytes.bin", content), "rb");
    char buffer[10];
    ASSERT_TRUE(file.Read(buffer, 10));
    // Ten bytes were read, so four back is offset 6. The skip of 58 below then leads to 64, whose
    // text is "10".
    EXPECT_TRUE(file.Skip(-4));
    ZEQKelFilePos pos;
    EXPECT_TRUE(file.GetPos(pos));
    EXPECT_TRUE(pos == ZEQKelFilePos(6, 0));
    unsigned int low = 0;
    int high = 1;
    EXPECT_TRUE(file.GetPos(low, high));
    EXPECT_EQ(low, 6u);
    EXPECT_EQ(high, 0);

    EXPECT_TRUE(file.Skip(58));
    EXPECT_STREQ(file.GetPos(), "10");
    ASSERT_TRUE(file.Read(buffer, 1));
    EXPECT_EQ(buffer[0], 64);
    EXPECT_TRUE(file.SetPos("1"));
    ASSERT_TRUE(file.Read(buffer, 1));
    EXPECT_EQ(buffer[0], 1);
    EXPECT_TRUE(file.SetPos(ZEQKelFilePos(99, 0)));
    ASSERT_TRUE(file.Read(buffer, 1));
    EXPECT_EQ(buffer[0], 99);

    // Before the start of the file: refused, the position stays.
    EXPECT_FALSE(file.Skip(-101));
    EXPECT_EQ(file.GetErrno(), EINVAL);
    EXPECT_STREQ(file.GetPos(), "1T"); // 100
    EXPECT_FALSE(file.SetPos(0xFFFFFFFFu, -1));
    EXPECT_EQ(file.GetErrno(), EINVAL);
    // The cast selects the text overload, which refuses a null where ZEQKelFilePos::Set ignores
    // it.
    EXPECT_FALSE(file.SetPos(static_cast<const char*>(nullptr)));
    EXPECT_TRUE(file.Skip(0));
    // A successful move clears the number left by the refused ones, even a move by 0.
    EXPECT_EQ(file.GetErrno(), 0);

    // GetPos() and GetLinePos() share one buffer; GetPos() on success keeps
    // the recorded error number.
    EXPECT_FALSE(file.SetPos("!1"));
    EXPECT_STREQ(file.GetPos(), "1T");
    EXPECT_EQ(file.GetErrno(), EINVAL);
}

TEST_F(FileTest, APipeHasNoPositions)
{
    ASSERT_EQ(mkfifo(mDir.File("pipe").c_str(), 0600), 0);
    ZEQKelFile pipe(PathOf("pipe"), "r+"); // read and write: the open does not wait
    ASSERT_TRUE(pipe.good());
    ASSERT_TRUE(pipe.Write("one\n", 4));
    // Pushes the four bytes from the stream's buffer into the pipe, where the reads below can find
    // them. A null argument flushes all output streams, as the test has no access to the one
    // inside the file object.
    ASSERT_EQ(std::fflush(nullptr), 0);
    EXPECT_STREQ(pipe.GetPos(), "");
    // An empty text is also what position 0 looks like, so the error number is what tells the two
    // apart.
    EXPECT_EQ(pipe.GetErrno(), ESPIPE);

    // A line still reads; the mark keeps its value when the start is unknown.
    char line[8];
    EXPECT_TRUE(pipe.GetLine(line, sizeof line, 1));
    EXPECT_STREQ(line, "one");
    EXPECT_EQ(pipe.GetErrno(), 0);
    // The 4 comes from the Write above. GetLine was asked to record its start but could not learn
    // it.
    EXPECT_TRUE(pipe.GetWritePos() == ZEQKelFilePos(4, 0));

    ZEQKelFilePos pos(3, 0);
    EXPECT_FALSE(pipe.GetPos(pos));
    EXPECT_EQ(pipe.GetErrno(), ESPIPE);
    EXPECT_TRUE(pos == ZEQKelFilePos(3, 0));
    unsigned int low = 7;
    int high = 7;
    EXPECT_FALSE(pipe.GetPos(low, high));
    EXPECT_EQ(low, 7u);
    EXPECT_FALSE(pipe.Skip(1));
    EXPECT_FALSE(pipe.SetPos(0u, 0));
    EXPECT_EQ(pipe.GetErrno(), ESPIPE);
}

TEST_F(FileTest, PositionsBeyondFourGiB)
{
    // A sparse file with a stored position at 4 GiB + 16.
    const ZEQKelFilePos far(16, 1);
    const ZEQKelFilePos stored(0x12345678u, 0xABCD);
    {
        ZEQKelFile file(PathOf("sparse.bin"), "w+b");
        // Moves past the end of the new, empty file. The bytes skipped become a hole, so the file
        // takes little space on file systems that support them.
        ASSERT_TRUE(file.SetPos(far.Get().c_str()));
        ASSERT_TRUE(stored.WriteToFile(file));
        // The last digit is 24, and 'H' is 24 places after '0'. The 4 in front stands for 2^32 as
        // in the table of texts.
        EXPECT_STREQ(file.GetPos(), "40000H"); // 4 GiB + 24
        // The mark counts the eight bytes written and knows nothing of the move before them.
        EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(8, 0));
    }
    const ZEQKelString path = PathOf("sparse.bin");
    // The size is a double, which holds whole numbers of this magnitude exactly, so comparing with
    // == is fine.
    EXPECT_EQ(ZEQKelFile::Size(path), 4294967296.0 + 24);

    ZEQKelFile file(path, "rb");
    ASSERT_TRUE(file.SetPos(16u, 1));
    unsigned char bytes[8];
    ASSERT_TRUE(file.Read(bytes, 8));
    EXPECT_EQ(BytesOf(bytes, 8), std::string("\x00\x00\xAB\xCD\x12\x34\x56\x78", 8));
    ASSERT_TRUE(file.SetPos(far));
    ZEQKelFilePos read;
    ASSERT_TRUE(read.ReadFromFile(file));
    EXPECT_TRUE(read == stored);
    unsigned int low;
    int high;
    ASSERT_TRUE(file.GetPos(low, high));
    EXPECT_EQ(low, 24u);
    EXPECT_EQ(high, 1);
    // Crosses back over the 24 bytes to exactly 2^32, where the low half is 0 and the high half 1.
    EXPECT_TRUE(file.Skip(-24));
    EXPECT_STREQ(file.GetPos(), "400000");
}

TEST_F(FileTest, StoredPositionsThroughFiles)
{
    struct Case
    {
        Pair pos;
        const char* bytes;
    } cases[] = {
        {{1, 0}, "\x00\x00\x00\x00\x00\x00\x00\x01"},
        {{0x12345678u, 0xABCD}, "\x00\x00\xAB\xCD\x12\x34\x56\x78"},
        {{0xFFFFFFFFu, -1}, "\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF"},
    };
    {
        ZEQKelFile file(PathOf("positions.bin"), "wb");
        for (const Case& c : cases)
            EXPECT_TRUE(ZEQKelFilePos(c.pos.low, c.pos.high).WriteToFile(file));
        EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos(24, 0));
    }
    std::string expected;
    // The length is given because the stored forms contain NUL bytes, at which a plain append
    // would stop.
    for (const Case& c : cases)
        expected.append(c.bytes, 8);
    EXPECT_EQ(ReadWholeFile(mDir.File("positions.bin")), expected);

    // Read back; a short rest (4 bytes) fails and keeps the old value.
    WriteWholeFile(mDir.File("positions.bin"), expected + std::string("\x01\x02\x03\x04", 4));
    // The file now holds 24 + 4 bytes: three whole positions and half of a fourth.
    ZEQKelFile file(PathOf("positions.bin"), "rb");
    for (const Case& c : cases)
    {
        ZEQKelFilePos pos;
        ASSERT_TRUE(pos.ReadFromFile(file));
        EXPECT_EQ(PairOf(pos), c.pos);
    }
    ZEQKelFilePos kept(5, 0);
    EXPECT_FALSE(kept.ReadFromFile(file));
    EXPECT_TRUE(kept == ZEQKelFilePos(5, 0));
    EXPECT_FALSE(kept.ReadFromFile(file)); // not good() any more

    ZEQKelFile closed;
    EXPECT_FALSE(ZEQKelFilePos(1, 0).WriteToFile(closed));
    EXPECT_FALSE(kept.ReadFromFile(closed));
    // A read-only stream: the write fails and the failure is reported.
    ASSERT_TRUE(file.SetPos(0u, 0));
    EXPECT_FALSE(ZEQKelFilePos(1, 0).WriteToFile(file));
}

TEST_F(FileTest, PrintF)
{
    {
        ZEQKelFile file(PathOf("printed.txt"), "w");
        // The result is the number of characters: "x=-42" is 5, the space 1, the padded
        // hexadecimal 8 and the line feed 1. The inner block then closes the file, so the content
        // is on disk before it is read back.
        EXPECT_EQ(file.PrintF("%s=%d %08X\n", "x", -42, 0xBEEFu), 15);
        EXPECT_TRUE(file.GetWritePos() == ZEQKelFilePos()); // only Write counts
    }
    EXPECT_EQ(ReadWholeFile(mDir.File("printed.txt")), "x=-42 0000BEEF\n");
}

TEST_F(FileTest, StaticQueriesAgreeWithTheFileStatus)
{
    const ZEQKelString path = MakeFile("queried.txt", "twelve bytes");
    const timespec times[2] = {{1200000000, 0}, {1000000000, 0}}; // access, modification
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);

    EXPECT_EQ(ZEQKelFile::ModificationTime(path), 1000000000);
    EXPECT_EQ(ZEQKelFile::AccessTime(path), 1200000000);
    // Birth time or status change: both lie within this test's run.
    const int created = ZEQKelFile::CreationTime(path);
    EXPECT_LE(created, static_cast<int>(status.st_ctime));
    EXPECT_GE(created, static_cast<int>(status.st_ctime) - 60);
    EXPECT_EQ(ZEQKelFile::Size(path), 12.0);
    EXPECT_EQ(ZEQKelFile::Owner(path), static_cast<int>(status.st_uid));
    EXPECT_TRUE(ZEQKelFile::ReadAccess(path));
    EXPECT_TRUE(ZEQKelFile::WriteAccess(path));
    // Exists opens what it finds, and closes it again.
    const std::size_t descriptors = OpenDescriptors();
    EXPECT_TRUE(ZEQKelFile::Exists(path));
    EXPECT_TRUE(ZEQKelFile::Exists(ZEQKelString(mDir.Path().c_str())));
    EXPECT_TRUE(ZEQKelFile::Exists(ZEQKelString("/dev/null")));
    EXPECT_EQ(OpenDescriptors(), descriptors);

    // Times beyond the range of int are limited to it (the file system may
    // limit them itself). A 32-bit time_t has no such times.
    const timespec far[2] = {{static_cast<time_t>(-(1LL << 33)), 0},
                             {static_cast<time_t>(1LL << 33), 0}};
    if (sizeof(time_t) > sizeof(int) && utimensat(AT_FDCWD, path.c_str(), far, 0) == 0 &&
        stat(path.c_str(), &status) == 0)
    {
        EXPECT_EQ(ZEQKelFile::ModificationTime(path),
                  status.st_mtime > INT_MAX ? INT_MAX : static_cast<int>(status.st_mtime));
        EXPECT_EQ(ZEQKelFile::AccessTime(path),
                  status.st_atime < INT_MIN ? INT_MIN : static_cast<int>(status.st_atime));
        EXPECT_GT(status.st_mtime, INT_MAX);
    }

    EXPECT_EQ(ZEQKelFile::Remove(path), 0);
    EXPECT_EQ(ZEQKelFile::Remove(path), -1);
    ZEQKelString name("unchanged");
    // A missing file, then a path through a file: every query fails.
    const ZEQKelString throughFile((std::string(MakeFile("plain.txt", "").c_str()) + "/x").c_str());
    for (const ZEQKelString& gone : {path, throughFile})
    {
        EXPECT_EQ(ZEQKelFile::ModificationTime(gone), 0);
        EXPECT_EQ(ZEQKelFile::CreationTime(gone), 0);
        EXPECT_EQ(ZEQKelFile::AccessTime(gone), 0);
        EXPECT_EQ(ZEQKelFile::Size(gone), -1.0);
        EXPECT_EQ(ZEQKelFile::Owner(gone), -1);
        EXPECT_EQ(ZEQKelFile::OwnerName(gone, name), -1);
        EXPECT_FALSE(ZEQKelFile::ReadAccess(gone));
        EXPECT_FALSE(ZEQKelFile::WriteAccess(gone));
        EXPECT_FALSE(ZEQKelFile::Exists(gone));
    }
    EXPECT_STREQ(name.c_str(), "unchanged");
}

TEST_F(FileTest, TimesBelowTheRangeOfIntAreLimitedToIt)
{
    // Most disk file systems stop at 1901, which is INT_MIN itself; a memory
    // file system keeps times far beyond it on either side.
    char name[] = "/dev/shm/zeqkel-times-XXXXXX";
    const int descriptor = mkstemp(name);
    if (descriptor < 0)
        GTEST_SKIP() << "no /dev/shm";
    close(descriptor);
    const ZEQKelString path(name);
    const timespec far[2] = {{static_cast<time_t>(-(1LL << 33)), 0},
                             {static_cast<time_t>(-(1LL << 32)), 0}};
    struct stat status;
    if (sizeof(time_t) > sizeof(int) && utimensat(AT_FDCWD, name, far, 0) == 0 &&
        stat(name, &status) == 0 && status.st_atime < INT_MIN && status.st_mtime < INT_MIN)
    {
        EXPECT_EQ(ZEQKelFile::AccessTime(path), INT_MIN);
        EXPECT_EQ(ZEQKelFile::ModificationTime(path), INT_MIN);
    }
    EXPECT_EQ(ZEQKelFile::Remove(path), 0);
}

TEST_F(FileTest, OwnerNameThroughTheAccountDatabase)
{
    const ZEQKelString path = MakeFile("owned.txt", "");
    ZEQKelString name;
    EXPECT_EQ(ZEQKelFile::OwnerName(path, name), 0);
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    EXPECT_STREQ(name.c_str(), me->pw_name);

    if (!IsRoot())
        GTEST_SKIP() << "giving a file to an unmapped user needs root";
    EXPECT_STREQ(name.c_str(), "root");
    // An id that is expected to have no account; the next line verifies that before the test
    // depends on it. The group argument -1 in the chown leaves the group unchanged.
    const uid_t unmapped = 3999999;
    ASSERT_EQ(getpwuid(unmapped), nullptr);
    ASSERT_EQ(chown(path.c_str(), unmapped, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(ZEQKelFile::Owner(path), static_cast<int>(unmapped));
    // -2 says that the file is there but its owner has no name, unlike -1 for a missing file. The
    // name keeps its value from the first call.
    EXPECT_EQ(ZEQKelFile::OwnerName(path, name), -2);
    EXPECT_STREQ(name.c_str(), "root");
}

// With standard input closed, the descriptor that Exists opens is 0: a
// success like any other, and closed again.
TEST_F(FileTest, ExistsWithItsDescriptorAtZero)
{
    const ZEQKelString path = MakeFile("present.txt", "x");
    const int savedInput = dup(0);
    if (savedInput < 0)
        GTEST_SKIP() << "standard input is closed already";
    close(0);
    const bool exists = ZEQKelFile::Exists(path);
    const bool zeroLeftOpen = fcntl(0, F_GETFD) != -1;
    dup2(savedInput, 0);
    close(savedInput);
    EXPECT_TRUE(exists);
    EXPECT_FALSE(zeroLeftOpen);
}

TEST_F(FileTest, OwnerNameWithoutMemory)
{
    const ZEQKelString path = MakeFile("owned.txt", "");
    const ZEQKelString before("before");
    // Taken before the sweep, so that the final comparison shows any memory a failed lookup left
    // behind. The strings made inside the rounds are gone by then.
    const long long live = zeqkel_test::LiveAllocations();
    const long rounds = zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation& failure)
        {
            ZEQKelString name(before);
            const int result = ZEQKelFile::OwnerName(path, name);
            // A round in which the failure struck must report -2 and keep the name; a round in
            // which it did not must succeed. A lookup that lost its memory and still returned 0
            // would be caught here.
            if (failure.Fired())
            {
                EXPECT_EQ(result, -2);
                EXPECT_STREQ(name.c_str(), "before");
            }
            else
                EXPECT_EQ(result, 0);
        });
    // Without at least one round the checks inside would have tested nothing.
    EXPECT_GT(rounds, 0);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

TEST_F(FileTest, ExistsForAFileThatMayNotBeRead)
{
    // The child runs as an unprivileged user: the folder must let it look in.
    ASSERT_EQ(chmod(mDir.Path().c_str(), 0755), 0);
    const ZEQKelString locked = MakeFile("locked.txt", "secret");
    // With no permission bits set, even the owner may not open the file, but root still may. That
    // is why the question is put to a child that gives up root.
    ASSERT_EQ(chmod(locked.c_str(), 0), 0);
    const ZEQKelString readable = MakeFile("open.txt", "public");
    ASSERT_EQ(chmod(readable.c_str(), 0644), 0);

    const zeqkel_test::ChildResult child = zeqkel_test::RunChild(
        "files", {locked.c_str(), readable.c_str(), mDir.File("missing.txt")});
    ASSERT_EQ(child.exitCode, 0) << child.output;
    // One line per path with Exists first and ReadAccess second: the locked file is there but not
    // readable, the second is both, the missing one neither.
    EXPECT_EQ(child.output, "1 0\n1 1\n0 0\n");
}

// ---- whole lines ----------------------------------------------------------

namespace
{

struct ModelLine
{
    // The text after trimming, and the offset of the first byte of the line in the file. The
    // offset is needed because trimming hides how many bytes a line took.
    std::string text;
    std::size_t start;
};

// The lines a file of `content` holds, as GetLine hands them out: each ends
// after a line feed or after `room` characters, its text at the first NUL,
// less trailing control characters.
std::vector<ModelLine> ModelLines(const std::string& content, std::size_t room = std::string::npos)
{
    std::vector<ModelLine> lines;
    for (std::size_t at = 0; at < content.size();)
    {
        const std::size_t feed = content.find('\n', at);
        std::size_t end = feed == std::string::npos ? content.size() : feed + 1;
        // With a room of 3, "abcdefg\n" is cut after "abc" and "def", and the rest is "g\n". The
        // default room is the largest size, so then no line is cut.
        if (end - at > room)
            end = at + room;
        std::string text = content.substr(at, end - at);
        // strlen stops at the first NUL, so the text ends there, while the next line still starts
        // after the whole piece. "ab\0cd\n" gives "ab" and takes six bytes.
        text.resize(std::strlen(text.c_str()));
        while (!text.empty() &&
               (static_cast<unsigned char>(text.back()) < 32 || text.back() == 127))
            text.pop_back();
        lines.push_back({text, at});
        at = end;
    }
    return lines;
}

// Uses the stored length, not the terminator, so a NUL left inside the string would make a
// comparison fail.
std::string TextOf(const ZEQKelString& s)
{
    return std::string(s.c_str(), s.length());
}

} // namespace

TEST_F(FileTest, WholeLinesOfAnyLength)
{
    // The fixed seed makes the same files on each run, so the number in the trace names a content
    // that can be reproduced.
    std::mt19937 random(20261225);
    std::vector<std::string> contents = {
        "",
        "abc\r\ndefg\nx \t\x7f\n\t\t\nlast",
        std::string(300, 'a') + "\r\n" + std::string(70000, 'b') + "\t\n\nend\n",
        std::string("ab\0cd\t\n\0\nxy\0", 13),
        "\t\r\n\x1f\n \n",
    };
    // Random files of the characters that matter, lines short and long.
    const char alphabet[] = {'a', 'b', ' ', '\t', '\r', '\n', '\0', '\x7f'};
    for (int round = 0; round < 40; ++round)
    {
        std::string content;
        // Every fourth file has up to 4999 characters, more than one read of the stream, and the
        // others up to 299. Three characters in four are 'x', so that lines grow to some length
        // between the special characters.
        const std::size_t length = random() % (round % 4 == 0 ? 5000 : 300);
        for (std::size_t i = 0; i < length; ++i)
            content += random() % 4 ? 'x' : alphabet[random() % sizeof alphabet];
        contents.push_back(content);
    }

    for (std::size_t c = 0; c < contents.size(); ++c)
    {
        SCOPED_TRACE("content " + std::to_string(c));
        ZEQKelFile file(MakeFile("whole.txt", contents[c]), "rb");
        ASSERT_TRUE(file.good() || contents[c].empty());
        // For the empty file no line is read, so this text is what the checks at the end must find
        // unchanged.
        ZEQKelString line("before");
        for (const ModelLine& expected : ModelLines(contents[c]))
        {
            ASSERT_TRUE(file.GetLine(line, 1));
            EXPECT_EQ(TextOf(line), expected.text);
            // The string may not count characters behind a NUL as part of its length.
            EXPECT_EQ(std::strlen(line.c_str()), line.length());
            EXPECT_TRUE(file.GetWritePos() ==
                        ZEQKelFilePos(static_cast<unsigned int>(expected.start), 0));
            EXPECT_EQ(file.GetErrno(), 0);
        }
        // At the end: false, the line kept, the end told apart from an error.
        const std::string last = TextOf(line);
        EXPECT_FALSE(file.GetLine(line, 0));
        EXPECT_EQ(TextOf(line), last);
        EXPECT_TRUE(file.eof());
        EXPECT_EQ(file.GetErrno(), 0);

        // The buffer form: the same lines, in pieces of size - 1 characters.
        for (const int size : {2, 3, 16, 17, 18, 33, 100})
        {
            ASSERT_TRUE(file.SetPos(0u, 0));
            // One byte more than GetLine is told of. The '#' there must survive all the reads, or
            // the call has written past the size it was given.
            std::vector<char> buffer(static_cast<std::size_t>(size) + 1, '#');
            for (const ModelLine& expected :
                 ModelLines(contents[c], static_cast<std::size_t>(size) - 1))
            {
                ASSERT_TRUE(file.GetLine(buffer.data(), size, 0)) << "size " << size;
                EXPECT_EQ(buffer.data(), expected.text) << "size " << size;
            }
            EXPECT_EQ(buffer[static_cast<std::size_t>(size)], '#');
            EXPECT_FALSE(file.GetLine(buffer.data(), size, 0));
        }
    }
}

TEST_F(FileTest, LinesEndingWhereTheStreamsBufferEnds)
{
    // A stream reads 4096 bytes at a time: the line of each length here ends
    // (with a line feed or a NUL) at the last byte of the first read, so that
    // the search for its end sees exactly the line and its terminator.
    for (std::size_t length = 1; length <= 40; ++length)
        for (const char end : {'\n', '\0'})
        {
            // The first part is filled so that the bytes up to and including the chosen end add up
            // to 4096: 4096 - length - 2 of 'f', a line feed, the x's and the end. For length 1
            // that is 4093 + 1 + 1 + 1.
            const std::string content = std::string(4096 - length - 2, 'f') + '\n' +
                                        std::string(length, 'x') + end + "next\n";
            SCOPED_TRACE("length " + std::to_string(length) + (end ? ", line feed" : ", NUL"));
            // With a NUL as the end, the line does not stop there: it runs on through "next\n",
            // and its text is just the x's. The rest must be consumed across the border of two
            // reads.
            const std::vector<ModelLine> expected = ModelLines(content);
            ZEQKelFile file(MakeFile("edge.txt", content), "rb");
            ZEQKelString line;
            for (const ModelLine& model : expected)
            {
                ASSERT_TRUE(file.GetLine(line, 0));
                EXPECT_EQ(TextOf(line), model.text);
            }
            EXPECT_FALSE(file.GetLine(line, 0));
            ASSERT_TRUE(file.SetPos(0u, 0));
            // Longer than the longest line here, the 4093 filling characters, so that no line
            // comes in pieces and the model needs no room.
            std::vector<char> buffer(5000);
            for (const ModelLine& model : expected)
            {
                ASSERT_TRUE(file.GetLine(buffer.data(), static_cast<int>(buffer.size()), 0));
                EXPECT_EQ(buffer.data(), model.text);
            }
            EXPECT_FALSE(file.GetLine(buffer.data(), static_cast<int>(buffer.size()), 0));
        }
}

TEST_F(FileTest, BothLineFormsTellTheEndFromAnError)
{
    // A folder opens for reading, but reading it fails.
    const ZEQKelString folder(mDir.Path().c_str());
    const ZEQKelString empty = MakeFile("empty.txt", "");
    // Both reads return false, so a caller must ask further: the empty file is at its end with no
    // error, while the folder has an error and is not at its end.
    struct Case
    {
        ZEQKelString path;
        int error;
        bool atEnd;
    } cases[] = {{empty, 0, true}, {folder, EISDIR, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.c_str());
        ZEQKelFile file(c.path, "rb");
        ZEQKelString line("kept");
        EXPECT_FALSE(file.GetLine(line, 0));
        EXPECT_STREQ(line.c_str(), "kept");
        EXPECT_EQ(file.GetErrno(), c.error);
        EXPECT_EQ(file.eof(), c.atEnd);

        // Clears the state left by the string form, so that the buffer form meets the same
        // situation afresh.
        ASSERT_TRUE(file.SetPos(0u, 0));
        char buffer[8] = "kept";
        EXPECT_FALSE(file.GetLine(buffer, sizeof buffer, 0));
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(file.GetErrno(), c.error);
        EXPECT_EQ(file.eof(), c.atEnd);
    }

    ZEQKelFile closed;
    ZEQKelString line("kept");
    EXPECT_FALSE(closed.GetLine(line, 1));
    EXPECT_STREQ(line.c_str(), "kept");
    EXPECT_TRUE(closed.GetWritePos() == ZEQKelFilePos());
}

TEST_F(FileTest, ALineWithoutMemoryIsReadAgain)
{
    // Lines that the stream's buffer holds whole, and one longer than that
    // buffer, which goes through the growing store.
    for (const std::size_t length : {5u, 300u, 70000u})
    {
        SCOPED_TRACE("length " + std::to_string(length));
        const std::string text(length, 'q');
        const ZEQKelString path = MakeFile("memory.txt", "first\n" + text + "\r\nnext\n");
        // Shared, so that the line cannot keep its block.
        const ZEQKelString kept("kept");
        long rounds = 0;
        for (long n = 1;; ++n)
        {
            ZEQKelFile file(path, "rb");
            ZEQKelString line;
            ASSERT_TRUE(file.GetLine(line, 0));
            ASSERT_EQ(TextOf(line), "first");
            line = kept;
            const zeqkel_test::FailNthAllocation failure(n);
            const bool got = file.GetLine(line, 1);
            if (!failure.Fired())
            {
                EXPECT_TRUE(got);
                EXPECT_EQ(TextOf(line), text);
                EXPECT_EQ(file.GetErrno(), 0);
                break;
            }
            ++rounds;
            // Nothing is handed out and nothing is lost: the stream is back
            // at the line's start, which the mark holds.
            EXPECT_FALSE(got);
            EXPECT_EQ(TextOf(line), "kept");
            EXPECT_EQ(file.GetErrno(), ENOMEM);
            EXPECT_STREQ(file.GetPos(), "6");
            EXPECT_STREQ(file.GetLinePos(), "6");
            ASSERT_TRUE(file.GetLine(line, 0));
            EXPECT_EQ(TextOf(line), text);
            EXPECT_EQ(file.GetErrno(), 0);
            ASSERT_TRUE(file.GetLine(line, 0));
            EXPECT_EQ(TextOf(line), "next");
        }
        EXPECT_GT(rounds, 0);
    }
}

TEST_F(FileTest, PositionTextsFitTheFilesOwnBuffer)
{
    // The text buffer is the file's last member: on the heap, a character
    // written past it lies past the object's block, which the address
    // sanitizer reports. (A final class of the same size, so that it may be
    // deleted.)
    struct HeapFile final : ZEQKelFile
    {
        using ZEQKelFile::ZEQKelFile;
    };
    static_assert(sizeof(HeapFile) == sizeof(ZEQKelFile));
    const std::unique_ptr<HeapFile> file(new HeapFile(PathOf("far.bin"), "w+b"));
    ASSERT_TRUE(file->good());
    EXPECT_STREQ(file->GetPos(), "");
    EXPECT_STREQ(file->GetLinePos(), "");
    char buffer[4];
    for (const std::int64_t at : {1LL, 63LL, 64LL, (1LL << 32) + 16, (1LL << 42) - 1})
    {
        const std::string expected = PosOf(at).Get().c_str();
        ASSERT_TRUE(file->SetPos(PosOf(at)));
        EXPECT_EQ(file->GetPos(), expected);
        // A remembering line read at the end marks where it would begin.
        EXPECT_FALSE(file->GetLine(buffer, sizeof buffer, 1));
        EXPECT_EQ(file->GetLinePos(), expected);
    }
    ASSERT_TRUE(file->Close());
    EXPECT_STREQ(file->GetPos(), "");
    EXPECT_STREQ(file->GetLinePos(), "");
}

TEST_F(FileTest, LinesAndBlocksShareOneStream)
{
    // The lines start at bytes 0, 4 and 8. After "abc" and the two bytes "de", the rest of the
    // second line starts at 6 and ends at 8, which is what the mark and the position must show.
    ZEQKelFile file(MakeFile("mixed.txt", "abc\ndef\nghi\n"), "rb");
    char buffer[16];
    ZEQKelString line;
    ASSERT_TRUE(file.GetLine(buffer, sizeof buffer, 0));
    EXPECT_STREQ(buffer, "abc");
    ASSERT_TRUE(file.Read(buffer, 2));
    EXPECT_EQ(std::string(buffer, 2), "de");
    ASSERT_TRUE(file.GetLine(line, 1));
    EXPECT_STREQ(line.c_str(), "f");
    EXPECT_STREQ(file.GetLinePos(), "6");
    EXPECT_STREQ(file.GetPos(), "8");
    // Goes back over "f" and its line feed. That works only if GetLine keeps no read-ahead of its
    // own beside the stream's.
    ASSERT_TRUE(file.Skip(-2));
    ASSERT_TRUE(file.GetLine(line, 0));
    EXPECT_STREQ(line.c_str(), "f");
    // The request is for 16 bytes but just "ghi" and its line feed are left.
    EXPECT_EQ(file.ReadAndReturnSize(buffer, sizeof buffer), 4u);
    EXPECT_FALSE(file.GetLine(line, 0));
    EXPECT_STREQ(line.c_str(), "f");
}

// ---- reading while signals arrive -----------------------------------------

namespace
{

using zeqkel_test::AlarmBlocked;
using zeqkel_test::CountAlarm;
using zeqkel_test::gAlarms;
using zeqkel_test::IntervalTimer;
using zeqkel_test::SignalAction;

// Writes all of `text` to a descriptor; false when the reader has gone.
bool WriteAll(int descriptor, const std::string& text)
{
    // A write to a pipe may take just part of the text or be interrupted before it takes any. The
    // loop goes on from what was accepted, so that a line lacking characters can be blamed on the
    // reader.
    for (std::size_t done = 0; done < text.size();)
    {
        const ssize_t n = write(descriptor, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Line i of the interrupted writer: short ones and ones longer than a line
// store on the stack.
std::string InterruptedLine(int i)
{
    // Number, length and letter depend on i, so a lost, repeated or mixed-up line cannot equal the
    // expected one. The longest stays below the 1024 characters of the buffer form, which would
    // otherwise return it in pieces.
    return "line " + std::to_string(i) + ' ' + std::string(i % 5 == 0 ? 900 : 20, 'a' + i % 26);
}

} // namespace

TEST_F(FileTest, SignalsInterruptNoLine)
{
    const int cLines = 150;
    struct Form
    {
        const char* name;
        // One line into `text`; false when none could be read.
        std::function<bool(ZEQKelFile&, std::string&)> getLine;
    } forms[] = {
        {"buffer",
         [](ZEQKelFile& file, std::string& text)
         {
             char buffer[1024];
             const bool got = file.GetLine(buffer, sizeof buffer, 0);
             text = buffer;
             return got;
         }},
        {"string",
         [](ZEQKelFile& file, std::string& text)
         {
             ZEQKelString line;
             const bool got = file.GetLine(line, 0);
             text = TextOf(line);
             return got;
         }},
    };
    for (const Form& form : forms)
    {
        SCOPED_TRACE(form.name);
        // A write to the pipe after the reader has gone fails instead of
        // ending the process.
        const SignalAction noBrokenPipe(SIGPIPE, SIG_IGN);
        const SignalAction countAlarms(SIGALRM, CountAlarm);
        const std::string pipePath = mDir.File(std::string("pipe-") + form.name);
        ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);

        // The writer sends every line in three parts with pauses between
        // them. It blocks the timer's signal, which is thus taken by the
        // reader, this thread.
        std::atomic<bool> go{false};
        std::optional<AlarmBlocked> blocked(std::in_place);
        std::thread writer(
            [&]
            {
                const int out = open(pipePath.c_str(), O_WRONLY);
                if (out < 0)
                    return;
                while (!go)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                for (int i = 0; i < cLines; ++i)
                {
                    const std::string line = InterruptedLine(i) + (i % 2 ? "\r\n" : "\n");
                    const std::size_t third = line.size() / 3;
                    if (!WriteAll(out, line.substr(0, third)))
                        break;
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                    if (!WriteAll(out, line.substr(third, third)))
                        break;
                    std::this_thread::sleep_for(std::chrono::microseconds(300));
                    if (!WriteAll(out, line.substr(2 * third)))
                        break;
                }
                // The end comes after signals have interrupted the reader's
                // wait for more (a second at most: the reader may be gone).
                const int seen = gAlarms;
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
                while (gAlarms < seen + 5 && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                close(out);
            });
        blocked.reset();

        {
            ZEQKelFile file(ZEQKelString(pipePath.c_str()), "rb");
            const IntervalTimer timer(200);
            gAlarms = 0;
            go = true;
            std::string text;
            int whole = 0;
            for (; whole < cLines; ++whole)
            {
                if (!form.getLine(file, text) || text != InterruptedLine(whole))
                {
                    ADD_FAILURE() << "line " << whole << " came back as '" << text << "', error "
                                  << file.GetErrno();
                    break;
                }
            }
            EXPECT_EQ(whole, cLines);
            if (whole == cLines)
            {
                // The end of the file after an interrupted read is no error.
                EXPECT_FALSE(form.getLine(file, text));
                EXPECT_EQ(file.GetErrno(), 0);
                EXPECT_TRUE(file.eof());
            }
            EXPECT_GT(gAlarms.load(), 10) << "the timer did not interrupt the reading";
            // Closing the pipe ends a writer that still has lines to send.
        }
        writer.join();
    }
}

// ---- queries on a named pipe ----------------------------------------------

namespace
{

// Runs `query` on another thread and waits for it a few seconds. A query that
// still waits then is released by a writer opening the pipe at `pipePath`
// (a reader waiting in open goes on once a writer comes), and counts as
// hanging.
enum class Answer
{
    Right,
    Wrong,
    Hung
};

// The query must be finished before this returns, also when it hung: it refers to the caller's
// variables, and the future of std::async waits for its thread when destroyed.
Answer AskPromptly(const std::function<bool()>& query, const std::string& pipePath)
{
    std::future<bool> answer = std::async(std::launch::async, query);
    if (answer.wait_for(std::chrono::seconds(3)) == std::future_status::ready)
        return answer.get() ? Answer::Right : Answer::Wrong;
    // Without O_NONBLOCK this open could wait itself if the query is stuck elsewhere and no reader
    // is there; with it, the open fails at once instead.
    const int releasing = open(pipePath.c_str(), O_WRONLY | O_NONBLOCK);
    // The pipe stays open for writing until the query has ended, so that a released reader does
    // not lose its writer too early.
    answer.wait();
    if (releasing >= 0)
        close(releasing);
    return Answer::Hung;
}

} // namespace

TEST_F(FileTest, QueriesOnANamedPipeAnswerAtOnce)
{
    const std::string pipePath = mDir.File("pipe");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    const timespec times[2] = {{1200000000, 0}, {1000000000, 0}}; // access, modification
    ASSERT_EQ(utimensat(AT_FDCWD, pipePath.c_str(), times, 0), 0);
    struct stat status;
    ASSERT_EQ(stat(pipePath.c_str(), &status), 0);
    const ZEQKelString path(pipePath.c_str());
    const passwd* me = getpwuid(status.st_uid);
    ASSERT_NE(me, nullptr);
    // Copied because getpwuid returns storage that a later call may overwrite, and OwnerName may
    // look up an account as well.
    const std::string myName = me->pw_name;

    // The queries run in this order on one pipe. The one that takes the permissions away restores
    // them, and Remove comes last because the pipe is gone afterwards.
    struct Query
    {
        const char* name;
        std::function<bool()> isRight;
    } queries[] = {
        {"Exists", [&] { return ZEQKelFile::Exists(path); }},
        {"ReadAccess", [&] { return ZEQKelFile::ReadAccess(path); }},
        {"WriteAccess", [&] { return ZEQKelFile::WriteAccess(path); }},
        {"ModificationTime", [&] { return ZEQKelFile::ModificationTime(path) == 1000000000; }},
        {"AccessTime", [&] { return ZEQKelFile::AccessTime(path) == 1200000000; }},
        {"CreationTime",
         [&]
         {
             const int created = ZEQKelFile::CreationTime(path);
             // Allows a birth time or a status change, as for the regular file above, with a
             // minute of room.
             return created <= status.st_ctime && created >= status.st_ctime - 60;
         }},
        {"Owner", [&] { return ZEQKelFile::Owner(path) == static_cast<int>(status.st_uid); }},
        {"OwnerName",
         [&]
         {
             ZEQKelString name;
             return ZEQKelFile::OwnerName(path, name) == 0 && name == myName.c_str();
         }},
        {"Size", [&] { return ZEQKelFile::Size(path) == 0.0; }},
        // A pipe that may not be read is there all the same.
        {"Exists without permission",
         [&]
         {
             chmod(pipePath.c_str(), 0);
             const bool exists = ZEQKelFile::Exists(path);
             chmod(pipePath.c_str(), 0600);
             return exists;
         }},
        {"Remove", [&] { return ZEQKelFile::Remove(path) == 0 && !ZEQKelFile::Exists(path); }},
    };
    for (const Query& query : queries)
        EXPECT_EQ(AskPromptly(query.isRight, pipePath), Answer::Right) << query.name;
}

TEST_F(FileTest, ExistsLeavesAWaitingWriterWaiting)
{
    // Opening the pipe to answer would let the writer's open through, and
    // closing it again would leave the writer without a reader.
    const std::string pipePath = mDir.File("pipe");
    ASSERT_EQ(mkfifo(pipePath.c_str(), 0600), 0);
    std::atomic<bool> opened{false};
    std::thread writer(
        [&]
        {
            const int out = open(pipePath.c_str(), O_WRONLY);
            // Set only after the open has returned, so false means that the writer is still
            // waiting for a reader.
            opened = true;
            if (out >= 0)
                close(out);
        });
    // Gives the writer time to reach its open. The pause after the query gives a writer that was
    // wrongly released time to set the flag, without which the check could pass too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(ZEQKelFile::Exists(ZEQKelString(pipePath.c_str())));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(opened);
    // A reader releases the writer.
    const int in = open(pipePath.c_str(), O_RDONLY | O_NONBLOCK);
    // The reading end stays open until the writer has finished, so its open is sure to find a
    // reader.
    writer.join();
    if (in >= 0)
        close(in);
    EXPECT_TRUE(opened);
}
