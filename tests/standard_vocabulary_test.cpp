// The standard library's vocabulary on the string and the file position:
// size and data, prefix and suffix tests, substrings, and the ordering of
// positions by their 64-bit values.
#include "ZEQKelFile.h"
#include "ZEQKelString.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace
{

// The characters of a string up to its stored length, NULs included.
std::string StoredChars(const ZEQKelString& s)
{
    return std::string(s.data(), s.size());
}

} // namespace

// ---- size and data --------------------------------------------------------

TEST(StringVocabulary, SizeAndDataCoverTheStoredLength)
{
    const ZEQKelString padded("ab", 5); // 'a' 'b' and three NULs
    EXPECT_EQ(padded.size(), 5u);
    EXPECT_EQ(std::size(padded), 5u);
    EXPECT_EQ(std::data(padded), padded.c_str());
    EXPECT_EQ(StoredChars(padded), std::string("ab\0\0\0", 5));

    // The read-only data() neither copies a shared block nor returns null.
    const ZEQKelString shared("shared");
    ZEQKelString sharer = shared;
    EXPECT_EQ(std::as_const(sharer).data(), shared.c_str());
    EXPECT_EQ(zeqkel_test::BlockCount(shared), 2u);

    const ZEQKelString empty;
    ASSERT_NE(empty.data(), nullptr);
    EXPECT_EQ(*empty.data(), '\0');
    EXPECT_EQ(empty.size(), 0u);
}

// ---- prefix and suffix ----------------------------------------------------

TEST(StringVocabulary, StartsAndEndsWithOnTheTextBeforeTheNul)
{
    const ZEQKelString name("HEXA8");
    struct Case
    {
        std::string_view affix;
        bool starts, ends;
    };
    const Case cases[] = {
        {"", true, true},          {"H", true, false},      {"HEXA", true, false},
        {"HEXA8", true, true},     {"HEXA8 ", false, false}, {"8", false, true},
        {"XA8", false, true},      {"hexa", false, false},  {"EXA", false, false},
        {"AHEXA8", false, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(name.starts_with(c.affix), c.starts) << c.affix;
        EXPECT_EQ(name.ends_with(c.affix), c.ends) << c.affix;
    }

    // Stored length beyond the NUL does not count; a NUL in the affix cannot
    // match the text, which holds none.
    const ZEQKelString padded("ab", 4);
    EXPECT_TRUE(padded.ends_with("ab"));
    EXPECT_FALSE(padded.ends_with(std::string_view("b\0", 2)));
    EXPECT_FALSE(padded.starts_with(std::string_view("ab\0", 3)));
    EXPECT_TRUE(ZEQKelString().starts_with(""));
    EXPECT_FALSE(ZEQKelString().ends_with("a"));
}

// ---- substrings -----------------------------------------------------------

TEST(StringVocabulary, SubstrTakesWhatLiesInsideTheText)
{
    const ZEQKelString text("abcdef");
    struct Case
    {
        unsigned int pos, n;
        const char* expected;
    };
    const Case cases[] = {
        {0, ZEQKelString::npos, "abcdef"},
        {0, 3, "abc"},
        {2, 2, "cd"},
        {4, 100, "ef"},
        {5, 1, "f"},
        {6, 1, ""},                  // at the end
        {7, 1, ""},                  // past the end
        {ZEQKelString::npos, 1, ""}, // far past it
        {1, 0, ""},
        {3, ZEQKelString::npos - 1, "def"},
    };
    for (const Case& c : cases)
    {
        const ZEQKelString part = text.substr(c.pos, c.n);
        EXPECT_STREQ(part.c_str(), c.expected) << c.pos << ", " << c.n;
        EXPECT_EQ(part.size(), std::strlen(c.expected)) << c.pos << ", " << c.n;
    }
    EXPECT_STREQ(text.substr().c_str(), "abcdef");

    // A substring has a block of its own; the source keeps its own.
    const ZEQKelString middle = text.substr(1, 3);
    EXPECT_NE(middle.c_str(), text.c_str() + 1);
    EXPECT_EQ(zeqkel_test::BlockCount(middle), 1u);
    EXPECT_EQ(zeqkel_test::BlockCount(text), 1u);

    // The text ends at its first NUL, whatever the stored length.
    const ZEQKelString padded("ab", 6);
    EXPECT_STREQ(padded.substr(1).c_str(), "b");
    EXPECT_EQ(padded.substr(1).size(), 1u);
    EXPECT_EQ(padded.substr(3).size(), 0u);
}

TEST(StringVocabulary, EmptySubstringsAndFailuresShareTheEmptyString)
{
    const ZEQKelString text("abcdef");
    const ZEQKelString& empty = ZEQKelConstString::EmptyString();
    const unsigned long long before = zeqkel_test::AllocationRequests();
    EXPECT_EQ(text.substr(6).c_str(), empty.c_str());
    EXPECT_EQ(text.substr(9, 2).c_str(), empty.c_str());
    EXPECT_EQ(text.substr(2, 0).c_str(), empty.c_str());
    EXPECT_EQ(zeqkel_test::AllocationRequests(), before) << "an empty substring allocated";

    zeqkel_test::FailNthAllocation failure(1);
    const ZEQKelString part = text.substr(1, 2);
    EXPECT_TRUE(failure.Fired());
    EXPECT_EQ(part.c_str(), empty.c_str());
    EXPECT_EQ(part.size(), 0u);
    EXPECT_STREQ(text.c_str(), "abcdef");
}

// ---- file positions -------------------------------------------------------

TEST(FilePosVocabulary, ValueIsTheSigned64BitPosition)
{
    const std::int64_t values[] = {
        0, 1, -1, 4294967295LL, 4294967296LL, -4294967296LL, 0x0000ABCD12345678LL,
        std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()};
    for (const std::int64_t value : values)
    {
        const ZEQKelFilePos pos = ZEQKelFilePos::FromValue(value);
        EXPECT_EQ(pos.Value(), value);
        unsigned int low = 0;
        int high = 0;
        pos.Get(low, high);
        EXPECT_EQ(low, static_cast<unsigned int>(static_cast<std::uint64_t>(value)));
        EXPECT_EQ(high, static_cast<int>(value >> 32));
        EXPECT_EQ(ZEQKelFilePos(low, high).Value(), value);
    }
    EXPECT_EQ(ZEQKelFilePos(0u, 1).Value(), 4294967296LL);
    EXPECT_EQ(ZEQKelFilePos(0xFFFFFFFFu, -1).Value(), -1);
}

TEST(FilePosVocabulary, OrderingFollowsTheSignedValue)
{
    // Pairs chosen where the halves alone would order wrongly: a larger low
    // half under a smaller high one, and negative values.
    const std::int64_t values[] = {std::numeric_limits<std::int64_t>::min(),
                                   -4294967296LL,
                                   -1,
                                   0,
                                   1,
                                   0xFFFFFFFFLL,
                                   0x100000000LL,
                                   0x100000001LL,
                                   std::numeric_limits<std::int64_t>::max()};
    for (const std::int64_t a : values)
        for (const std::int64_t b : values)
        {
            const ZEQKelFilePos x = ZEQKelFilePos::FromValue(a);
            const ZEQKelFilePos y = ZEQKelFilePos::FromValue(b);
            EXPECT_EQ(x == y, a == b) << a << " " << b;
            EXPECT_EQ(x != y, a != b) << a << " " << b;
            EXPECT_EQ(x < y, a < b) << a << " " << b;
            EXPECT_EQ(x <= y, a <= b) << a << " " << b;
            EXPECT_EQ(x > y, a > b) << a << " " << b;
            EXPECT_EQ(x >= y, a >= b) << a << " " << b;
        }
}
