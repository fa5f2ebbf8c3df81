/*
 * Pins down how ZEQKelConvertDoubleToString writes a double in scientific notation. Tables of
 * exact texts and buffer sizes come first, run through a helper that marks a buffer, calls the
 * conversion and reads the text back. Random and boundary values are then compared with a model
 * built on snprintf, and the call taking a settings object is compared byte for byte with the one
 * taking positional arguments. A refusal is the result -1 with the buffer left as it was;
 * otherwise the result is the text's length without its NUL.
 */
#include "ZEQKel3DVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace
{

// An aggregate, so a table entry may stop early: {123.456, 3} leaves no width, a blank fill and a
// lower case exponent letter.
struct Format
{
    double value;
    int precision;
    // -1 asks for no padding; a width below the text's own length adds none either.
    int width = -1;
    char fill = ' ';
    // 0 puts the fill before the sign, 1 between sign and digits, 2 behind the number. The model
    // treats other values like 2.
    int alignment = 0;
    int upper = 0;
};

// Formats into a buffer of `size` prefilled with '#'; returns the result and
// the buffer's text (up to its first NUL, or all of it when none was written).
std::pair<int, std::string> FormatInto(const Format& f, int size = 64)
{
    // Must hold the longest text the tests accept, 1100 characters, and its NUL.
    char buffer[1200];
    std::memset(buffer, '#', sizeof buffer);
    const int result = ZEQKelConvertDoubleToString(f.value, buffer, size, f.precision, f.width,
                                                   f.fill, f.alignment, f.upper, 'x');
    const char* nul = static_cast<const char*>(std::memchr(buffer, '\0', sizeof buffer));
    // Without a NUL the first eight bytes come back, which the refusal test compares with eight
    // '#' marks.
    return {result, std::string(buffer, nul ? static_cast<std::size_t>(nul - buffer) : 8)};
}

} // namespace

TEST(NumberFormatting, ScientificTexts)
{
    const double inf = std::numeric_limits<double>::infinity();
    // Rounding can carry into the exponent: 9.99 with one digit becomes 10.0, written 1.0e+01. The
    // exponent has at least two digits and takes a third when needed, as in 1.0e+100. Fill '0'
    // with alignment 1 gives leading zeros.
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
    // The size must cover the padded text and its NUL: "1.235e+02" has 9 characters, so 9 is
    // refused and 10 accepted. For 1.0 with 1000 digits the text is 2 + 1000 + 4 = 1006 characters
    // and needs 1007. In the last case the length, 2147483653, no longer fits an int, so the
    // length check must not wrap around.
    struct Case
    {
        Format format;
        int size;
        int expected;
    } cases[] = {
        {{123.456, 3}, 9, -1},        {{123.456, 3}, 10, 9},
        {{-1.5, 2, 12, '*'}, 12, -1}, {{-1.5, 2, 12, '*'}, 13, 12},
        {{-1.5, 2, 4, '*'}, 9, -1},   {{-1.5, 2, 4, '*'}, 10, 9}, // a width below the text's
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
    // A null buffer is refused even though the stated size would be enough.
    EXPECT_EQ(ZEQKelConvertDoubleToString(1.0, nullptr, 100, 2, -1, ' ', 0, 0, 0), -1);
}

TEST(NumberFormatting, DigitsBeyondTheExactExpansionAreZeros)
{
    const auto [result, text] = FormatInto({0.1, 1000}, 1100);
    ASSERT_EQ(result, 1006);
    EXPECT_EQ(text.substr(0, 12), "1.0000000000");
    EXPECT_EQ(text.substr(2 + 16, 4), "5551"); // 0.1 is 0.1000000000000000055511...
    // The exact value of 0.1 ends 54 digits behind the point, so position 900 lies far inside the
    // zeros.
    EXPECT_EQ(text.substr(900, 10), "0000000000");
    EXPECT_EQ(text.substr(1002), "e-01");
}

namespace
{

// The text as the C library's "%.*e" gives the digits, laid out by the rules:
// the point even without digits behind it, zeros for digits beyond what is
// converted, the exponent letter, then the padding.
std::string ModelText(const Format& f)
{
    const int precision = f.precision < 0 ? 0 : f.precision;
    bool negative;
    std::string number;
    if (std::isfinite(f.value))
    {
        // No double has more than 767 significant digits, so stopping at 779 loses nothing and the
        // digits beyond can be added as plain zeros.
        const int converted = std::min(precision, 779);
        // The 32 spare characters take the sign, the leading digit, the point, an exponent such as
        // e-324 and the NUL.
        std::vector<char> printed(static_cast<std::size_t>(converted) + 32);
        std::snprintf(printed.data(), printed.size(), "%.*e", converted, f.value);
        std::string text(printed.data());
        negative = text[0] == '-';
        // The sign is taken off here and put back at the end, because alignment 1 needs the fill
        // between it and the digits. Reading it from the printed text also catches -0.0.
        if (negative)
            text.erase(0, 1);
        const std::size_t e = text.find('e');
        std::string mantissa = text.substr(0, e);
        // With precision 0 the library prints "1e+00", without a point.
        if (mantissa.find('.') == std::string::npos)
            mantissa += '.';
        // Precision 1000 adds 1000 - 779 = 221 zeros; up to 779 it adds none.
        mantissa.append(static_cast<std::size_t>(precision - converted), '0');
        number = mantissa + (f.upper ? 'E' : 'e') + text.substr(e + 1);
    }
    else
    {
        // A not-a-number gets no sign, even when its sign bit is set.
        negative = std::isinf(f.value) && std::signbit(f.value);
        number = std::isnan(f.value) ? "nan" : "inf";
    }
    const std::size_t natural = number.size() + (negative ? 1 : 0);
    // The length is compared as a signed number, since a negative width turned unsigned would look
    // huge. "-1.50e+00" has 9 characters, so width 12 gives a padding of 3.
    const std::size_t padding = f.width != -1 && static_cast<long long>(natural) < f.width
                                    ? static_cast<std::size_t>(f.width) - natural
                                    : 0;
    const std::string fill(padding, f.fill);
    const std::string sign = negative ? "-" : "";
    if (f.alignment == 0)
        return fill + sign + number;
    if (f.alignment == 1)
        return sign + fill + number;
    return sign + number + fill;
}

} // namespace

// Seeded random doubles of every kind (any bit pattern: subnormals, huge and
// tiny values, infinities, not-a-number) and random settings, against the
// model; then the precisions around the limit of what is converted.
TEST(NumberFormatting, MatchesTheLibraryConversionOnRandomValues)
{
    // The fixed seed makes a failing case come back on the next run.
    std::mt19937_64 random(2024);
    const double specials[] = {0.0,
                               -0.0,
                               std::numeric_limits<double>::denorm_min(),
                               -std::numeric_limits<double>::denorm_min(),
                               std::numeric_limits<double>::min(),
                               std::numeric_limits<double>::max(),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::infinity(),
                               -std::numeric_limits<double>::infinity(),
                               std::numeric_limits<double>::quiet_NaN(),
                               0.5,
                               9.5,
                               99.95,
                               1e22,
                               5e-324};
    std::vector<Format> formats;
    for (int i = 0; i < 20000; ++i)
    {
        const std::uint64_t bits = random();
        double value;
        // A quarter of the values are specials, a quarter are ordinary numbers with few decimals,
        // and half are raw bit patterns.
        if (i % 4 == 0)
            value = specials[random() % std::size(specials)];
        else if (i % 4 == 1)
            value = static_cast<double>(static_cast<std::int64_t>(bits >> 20)) / 1000.0;
        else
            std::memcpy(&value, &bits, sizeof value);
        // Runs from -1 to 23, so the negative precision that counts as 0 is drawn too.
        const int precision = static_cast<int>(random() % 25) - 1;
        const int width = random() % 3 == 0 ? -1 : static_cast<int>(random() % 40);
        // Braced initialisers are evaluated left to right, so the three draws keep a fixed order.
        // Alignment 3 is included on purpose of the range 0 to 3.
        formats.push_back({value, precision, width, "* 0_"[random() % 4],
                           static_cast<int>(random() % 4), static_cast<int>(random() % 2)});
    }
    // The width exceeds the longest number here, so a miscounted digit also shifts where the '.'
    // fill begins.
    for (const int precision : {100, 766, 767, 768, 778, 779, 780, 781, 1000})
        for (const double value : {0.1, -1.0 / 3.0, 5e-324, 1.7976931348623157e308})
            formats.push_back({value, precision, 1100, '.', 2});

    for (const Format& f : formats)
    {
        const std::string expected = ModelText(f);
        const auto [result, text] = FormatInto(f, 1200);
        ASSERT_EQ(text, expected) << f.value << " precision " << f.precision << " width " << f.width
                                  << " alignment " << f.alignment;
        ASSERT_EQ(result, static_cast<int>(expected.size()));
    }
}

// The named settings write the same bytes, and answer the same, as the
// positional form with the same settings: seeded values and settings, and
// buffers from too small to roomy, each buffer prefilled so that a byte
// written past the text (or on refusal) shows.
TEST(NumberFormatting, NamedSettingsWriteWhatThePositionalFormWrites)
{
    std::mt19937_64 random(77);
    for (int i = 0; i < 5000; ++i)
    {
        const std::uint64_t bits = random();
        double value;
        std::memcpy(&value, &bits, sizeof value);
        // Every third value is replaced by one of ordinary size, since raw bit patterns mostly
        // have extreme exponents.
        if (i % 3 == 0)
            value = static_cast<double>(static_cast<std::int64_t>(bits >> 30)) / 64.0;
        ZEQKelNumberFormat format;
        format.precision = static_cast<int>(random() % 20) - 1;
        format.width = random() % 3 == 0 ? -1 : static_cast<int>(random() % 36);
        format.fill = "*_ 0"[random() % 4];
        format.alignment = static_cast<int>(random() % 4);
        format.upperCaseExponent = random() % 2 == 0;
        // At most 47, which stays inside the 64-byte arrays while many of the texts do not fit.
        const int size = static_cast<int>(random() % 48);

        char named[64], positional[64];
        std::memset(named, '#', sizeof named);
        std::memset(positional, '#', sizeof positional);
        const int namedResult = ZEQKelConvertDoubleToString(value, named, size, format);
        const int positionalResult = ZEQKelConvertDoubleToString(
            value, positional, size, format.precision, format.width, format.fill,
            format.alignment, format.upperCaseExponent ? 1 : 0, 'x');
        ASSERT_EQ(namedResult, positionalResult) << i;
        // Compares the whole arrays, including the bytes behind the text.
        ASSERT_EQ(std::memcmp(named, positional, sizeof named), 0) << i;
    }
}

TEST(NumberFormatting, NamedSettingsDefaultToThePlainForm)
{
    char buffer[32];
    // The defaults are six digits, no width and a lower case letter.
    EXPECT_EQ(ZEQKelConvertDoubleToString(-1.5, buffer, sizeof buffer), 13);
    EXPECT_STREQ(buffer, "-1.500000e+00");
    ZEQKelNumberFormat padded; // blanks before the sign
    padded.width = 15;
    EXPECT_EQ(ZEQKelConvertDoubleToString(-1.5, buffer, sizeof buffer, padded), 15);
    EXPECT_STREQ(buffer, "  -1.500000e+00");
    ZEQKelNumberFormat format;
    format.precision = 2;
    format.width = 12;
    format.fill = '*';
    format.alignment = 1;
    format.upperCaseExponent = true;
    // The nine characters of -1.50E+00 grow to the width of 12 by three fill characters.
    EXPECT_EQ(ZEQKelConvertDoubleToString(-1.5, buffer, sizeof buffer, format), 12);
    EXPECT_STREQ(buffer, "-***1.50E+00");
}
