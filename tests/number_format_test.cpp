#include "ZEQKel3DVector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace
{

struct Format
{
    double value;
    int precision;
    int width = -1;
    char fill = ' ';
    int alignment = 0;
    int upper = 0;
};

// Formats into a buffer of `size` prefilled with '#'; returns the result and
// the buffer's text (up to its first NUL, or all of it when none was written).
std::pair<int, std::string> FormatInto(const Format& f, int size = 64)
{
    char buffer[1200];
    std::memset(buffer, '#', sizeof buffer);
    const int result = ZEQKelConvertDoubleToString(f.value, buffer, size, f.precision, f.width,
                                                   f.fill, f.alignment, f.upper, 'x');
    const char* nul = static_cast<const char*>(std::memchr(buffer, '\0', sizeof buffer));
    return {result, std::string(buffer, nul ? static_cast<std::size_t>(nul - buffer) : 8)};
}

} // namespace

TEST(NumberFormatting, ScientificTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        Format format;
        const char* text;
    } cases[] = {
        {{123.456, 3}, "1.235e+02"},
        {{-0.000123, 2}, "-1.23e-04"},
        {{0.0, 2}, "0.00e+00"},
        {{-0.0, 1}, "-0.0e+00"},
        {{1.0e100, 1}, "1.0e+100"},
        {{1.0e-100, 1}, "1.0e-100"},
        {{4.9e-324, 1}, "4.9e-324"},
        {{1.0, 0}, "1.e+00"},
        {{9.99, 1}, "1.0e+01"},
        {{0.5, 0}, "5.e-01"},
        {{2.5, 0}, "2.e+00"}, // an exact tie rounds to even
        {{1.5, 2, -1, ' ', 0, 1}, "1.50E+00"},
        {{-1.5, 2, 12, '*', 0}, "***-1.50e+00"},
        {{-1.5, 2, 12, '*', 1}, "-***1.50e+00"},
        {{-1.5, 2, 12, '*', 2}, "-1.50e+00***"},
        {{1.5, 2, 10, '0', 1}, "001.50e+00"},
        {{123.456, 3, 5}, "1.235e+02"}, // narrower than the number: no padding
        {{123.456, 3, 9}, "1.235e+02"},
        {{123.456, -3}, "1.e+02"}, // a negative precision counts as 0
        {{0.1, 20}, "1.00000000000000005551e-01"},
        {{inf, 2}, "inf"},
        {{-inf, 2, 6, '_', 1}, "-__inf"},
        {{std::nan(""), 2, 5, ' ', 2}, "nan  "},
    };
    for (const Case& c : cases)
    {
        const auto [result, text] = FormatInto(c.format);
        EXPECT_EQ(text, c.text) << c.format.value << " precision " << c.format.precision;
        EXPECT_EQ(result, static_cast<int>(std::strlen(c.text))) << c.text;
    }
}

TEST(NumberFormatting, TooSmallBufferWritesNothing)
{
    struct Case
    {
        Format format;
        int size;
        int expected;
    } cases[] = {
        {{123.456, 3}, 9, -1},        {{123.456, 3}, 10, 9},
        {{-1.5, 2, 12, '*'}, 12, -1}, {{-1.5, 2, 12, '*'}, 13, 12},
        {{1.0e100, 1}, 8, -1},        {{1.0, 0}, 0, -1},
        {{1.0, 0}, -5, -1},           {{1.0, 1000}, 1006, -1},
        {{1.0, 1000}, 1007, 1006},    {{1.0, 2147483647}, 2147483647, -1},
    };
    for (const Case& c : cases)
    {
        const auto [result, text] = FormatInto(c.format, c.size);
        EXPECT_EQ(result, c.expected) << c.format.value << " size " << c.size;
        if (c.expected == -1)
        {
            EXPECT_EQ(text, "########") << c.format.value << " size " << c.size;
        }
    }
    EXPECT_EQ(ZEQKelConvertDoubleToString(1.0, nullptr, 100, 2, -1, ' ', 0, 0, 0), -1);
}

TEST(NumberFormatting, DigitsBeyondTheExactExpansionAreZeros)
{
    const auto [result, text] = FormatInto({0.1, 1000}, 1100);
    ASSERT_EQ(result, 1006);
    EXPECT_EQ(text.substr(0, 12), "1.0000000000");
    EXPECT_EQ(text.substr(2 + 16, 4), "5551"); // 0.1 is 0.1000000000000000055511...
    EXPECT_EQ(text.substr(900, 10), "0000000000");
    EXPECT_EQ(text.substr(1002), "e-01");
}
