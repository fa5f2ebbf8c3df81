// Units and variants written to standard streams, as a program that reports
// its quantities would write them.
#include "ZEQKelUnit.h"
#include "ZEQKelVariant.h"

#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <iomanip>
#include <locale>
#include <sstream>
#include <string>

namespace
{

// Each value gets a fresh stream, so default flags and six-digit precision apply and no format
// carries over from another case.
template <typename T> std::string Printed(const T& value)
{
    std::ostringstream out;
    out << value;
    return out.str();
}

} // namespace

TEST(UnitStream, NameAndExponentsInSlotOrder)
{
    // The brackets appear only when the unit has exponents, and the space before them only when it
    // also has a name. Zero exponents are printed, denominators of 1 are not.
    const struct
    {
        ZEQKelUnit unit;
        const char* printed;
    } cases[] = {
        {ZEQKelUnit(), ""},
        {ZEQKelUnit("N/mm2", 4), "N/mm2"},
        {ZEQKelUnit(1, 2, 3, 4, 5, 6, 7, 8, 10.0, 20.0, 30.0), "[1 3 4 5 6 8 7 2]"},
        {ZEQKelUnit("m/s", 3, -1, 0, 2, 0, 0, 0, 0, 5, 1000.0, -273.15, 2e-5),
         "m/s [-1 2 0 0 0 5 0 0]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printed(c.unit), c.printed);
}

TEST(UnitStream, WidthPadsTheWholeForm)
{
    // The second exponent goes to slot 7, so the 1 is printed last. The form is 20 characters
    // long: width 22 adds two fill characters, 21 adds one, and 2 adds none and cuts nothing.
    const ZEQKelUnit kilogram("kg", 1, 0, 1, 0, 0, 0, 0, 0, 0, 1.0, 0.0, 1.0);
    std::ostringstream out;
    out << '|' << std::setw(22) << kilogram << '|' << std::left << std::setfill('.')
        << std::setw(22) << kilogram << '|' << std::setw(21) << kilogram << '|' << std::setw(2)
        << kilogram << '|';
    EXPECT_EQ(out.str(), "|  kg [0 0 0 0 0 0 0 1]|kg [0 0 0 0 0 0 0 1]..|kg [0 0 0 0 0 0 0 1].|"
                         "kg [0 0 0 0 0 0 0 1]|");
}

TEST(VariantStream, EachKindAsItsValue)
{
    ZEQKelVariant withoutText(ZEQKelString("gone"));
    // Leaves a variant of string kind that holds no text, which must print as nothing.
    withoutText.Init(ZEQKelVariant::eKindString);
    // A char prints as its number, not as a character: 'A' gives 65.
    const struct
    {
        ZEQKelVariant value;
        const char* printed;
    } cases[] = {
        {ZEQKelVariant(), ""},
        {ZEQKelVariant(true), "true"},
        {ZEQKelVariant(false), "false"},
        {ZEQKelVariant(char(-5)), "-5"},
        {ZEQKelVariant('A'), "65"},
        {ZEQKelVariant(short(-300)), "-300"},
        {ZEQKelVariant(70000L), "70000"},
        {ZEQKelVariant(0.75f), "0.75"},
        {ZEQKelVariant(0.1), "0.1"},
        {ZEQKelVariant(1.5f, -2.0f), "(1.5,-2)"},
        {ZEQKelVariant(0.25, 4.0), "(0.25,4)"},
        {ZEQKelVariant("node 17"), "node 17"},
        {withoutText, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printed(c.value), c.printed) << "kind " << c.value.GetType();
}

// The numbers follow the stream's own flags and precision, and the width pads
// the whole form, complex numbers included.
TEST(VariantStream, FollowsTheStreamsFormat)
{
    std::ostringstream out;
    // The manipulators stay in force until replaced, so precision 3 still shapes the fixed and
    // scientific numbers: 2.5 becomes 2.500 and 1500 becomes 1.500e+03.
    out << std::hex << ZEQKelVariant(255L) << std::dec << ' ' << std::setprecision(3)
        << ZEQKelVariant(1.0 / 3.0) << ' ' << std::fixed << ZEQKelVariant(2.5, -1.0) << ' '
        << std::scientific << ZEQKelVariant(1500.0f);
    EXPECT_EQ(out.str(), "ff 0.333 (2.500,-1.000) 1.500e+03");

    std::ostringstream padded;
    // Printing uses the width up, as standard inserters do, so each setw serves one value and the
    // final 7 is unpadded. "(1.5,-2)" has 8 characters and gets two spaces at width 10.
    padded << '|' << std::setw(10) << ZEQKelVariant(1.5, -2.0) << '|' << std::left << std::setw(6)
           << ZEQKelVariant("ab") << '|' << std::setw(6) << ZEQKelVariant(true) << '|'
           << ZEQKelVariant(7L) << '|';
    EXPECT_EQ(padded.str(), "|  (1.5,-2)|ab    |true  |7|");

    // The padding is measured in the stream's own precision, flags and
    // locale, down to a single character.
    struct Grouping : std::numpunct<char>
    {
        char do_thousands_sep() const override { return ','; }
        // The character's numeric value is the group size, so this means groups of three digits,
        // not the digit '3'.
        std::string do_grouping() const override { return "\3"; }
    };
    std::ostringstream precise;
    // The locale owns the facet and deletes it with the last locale that uses it.
    precise.imbue(std::locale(std::locale::classic(), new Grouping));
    // At precision 3 a third is "0.333", five characters, so width 8 leaves three spaces; measured
    // at the default six digits it would fill the width and get none. The separators count too:
    // "1,234,567" has nine characters and gets one space at width 10.
    precise << std::setprecision(3) << '|' << std::setw(8) << ZEQKelVariant(1.0 / 3.0) << '|'
            << std::setw(6) << ZEQKelVariant(1.0 / 3.0) << '|' << std::setw(10)
            << ZEQKelVariant(1234567L) << '|' << std::showpos << std::setw(8) << ZEQKelVariant(2.5)
            << '|';
    EXPECT_EQ(precise.str(), "|   0.333| 0.333| 1,234,567|    +2.5|");
}

// A date prints as its local time without asctime's newline, in the time
// zone in force when it is printed.
TEST(VariantStream, DateWithoutTheNewline)
{
    const char* old = std::getenv("TZ");
    // The text is copied because setenv may invalidate the pointer from getenv. Afterwards the
    // pointer only tells an unset variable from an empty one.
    const std::string oldZone = old ? old : "";
    const ZEQKelVariant epoch(ZEQKelDate{0});
    setenv("TZ", "UTC0", 1);
    EXPECT_EQ(Printed(epoch), "Thu Jan  1 00:00:00 1970");
    // POSIX zone strings count hours west of UTC as positive, so -5 lies five hours east and the
    // same variant now prints 05:00.
    setenv("TZ", "<+05>-5", 1);
    std::ostringstream out;
    out << "[" << epoch << "]";
    EXPECT_EQ(out.str(), "[Thu Jan  1 05:00:00 1970]");
    // The environment belongs to the whole process, so the zone is put back for the tests that
    // follow.
    if (old)
        setenv("TZ", oldZone.c_str(), 1);
    else
        unsetenv("TZ");
    // Makes the C library read the restored zone now instead of keeping the test's.
    tzset();
}

// Printing takes nothing from the library's heap, texts included.
TEST(VariantStream, PrintingAllocatesNothing)
{
    const ZEQKelVariant text("a text that is printed");
    const ZEQKelVariant date(ZEQKelDate{86400});
    const ZEQKelUnit unit("kN", 2, 1, 1, -2, 0, 0, 0, 0, 0, 1000.0, 0.0, 1.0);
    std::ostringstream out;
    // Taken after the values and the stream exist, so that only the printing lies between the two
    // counts.
    const unsigned long long before = zeqkel_test::AllocationRequests();
    out << std::setw(40) << text << date << std::setw(30) << unit;
    EXPECT_EQ(zeqkel_test::AllocationRequests(), before);
    // Shows that the text was really written; an insertion that did nothing would also leave the
    // count unchanged.
    EXPECT_NE(out.str().find("a text that is printed"), std::string::npos);
}
