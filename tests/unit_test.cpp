/*
 * Checks a unit through its getters: the tests build it by constructor, setter, copy or
 * assignment, describe what it should hold in a Fields record, and let ExpectFields compare the
 * two. The two shared records, one without exponents and one with all eight, are copied and given
 * a name and case number where a test needs them.
 */
#include "ZEQKelUnit.h"

#include <gtest/gtest.h>

#include <string>

namespace
{

struct Fields
{
    std::string name;
    long caseNr;
    short nominator[8];
    short denominator[8];
    // Offset stands before factor here, but the unit's constructor and mpSet take factor first:
    // the arguments 10.0, 20.0, 30.0 are expected as offset 20, factor 10, log reference 30.
    double offset, factor, logReference;
};

void ExpectFields(const ZEQKelUnit& unit, const Fields& f)
{
    EXPECT_EQ(std::string(unit.GetName().c_str()), f.name);
    EXPECT_EQ(unit.GetCaseNr(), f.caseNr);
    for (unsigned int slot = 0; slot < 8; ++slot)
    {
        EXPECT_EQ(unit.GetExponent(slot).nominator, f.nominator[slot]) << "slot " << slot;
        EXPECT_EQ(unit.GetExponent(slot).denominator, f.denominator[slot]) << "slot " << slot;
    }
    // Exact comparison is right because the values are only stored and read back, never computed
    // with.
    EXPECT_EQ(unit.GetOffset(), f.offset);
    EXPECT_EQ(unit.GetFactor(), f.factor);
    EXPECT_EQ(unit.GetLogReference(), f.logReference);
}

// A unit without exponents reports 0/0 in all eight slots, which differs from 0/1, an exponent
// given as zero. Its case number is CASENR_NA, not DEF_CASENR.
const Fields cNotAvailable = {"", -1, {0}, {0}, 0.0, 1.0, 1.0};
// e1 ... e8 = 1 ... 8 lands in the slots 0, 7, 1, 2, 3, 4, 6, 5.
const Fields cOneToEight = {"",   -1,  {1, 3, 4, 5, 6, 8, 7, 2}, {1, 1, 1, 1, 1, 1, 1, 1}, 20.0,
                            10.0, 30.0};

} // namespace

TEST(Unit, ClassConstants)
{
    EXPECT_EQ(ZEQKelUnit::DEF_FACTOR(), 1.0);
    EXPECT_EQ(ZEQKelUnit::DEF_LOGREFERENCE(), 1.0);
    EXPECT_EQ(ZEQKelUnit::DEF_OFFSET(), 0.0);
    EXPECT_EQ(ZEQKelUnit::DEF_CASENR(), 0);
    EXPECT_EQ(ZEQKelUnit::CASENR_NA(), -1);
    EXPECT_EQ(ZEQKelUnit::DEF_NOMINATOR(), 0);
    EXPECT_EQ(ZEQKelUnit::DENOMINATOR_NA(), 0);
    EXPECT_EQ(ZEQKelUnit::DEF_DENOMINATOR(), 1);
}

TEST(Unit, DefaultAndNamedUnitsHaveNoExponents)
{
    ExpectFields(ZEQKelUnit(), cNotAvailable);
    Fields named = cNotAvailable;
    named.name = "N/mm2";
    named.caseNr = 4;
    ExpectFields(ZEQKelUnit("N/mm2", 4), named);
    EXPECT_STREQ(ZEQKelUnit().IsA(), "ZEQKelUnit");
}

TEST(Unit, ExponentsGoToTheirSlots)
{
    const ZEQKelUnit unit(1, 2, 3, 4, 5, 6, 7, 8, 10.0, 20.0, 30.0);
    ExpectFields(unit, cOneToEight);
    EXPECT_EQ(unit.GetExponent(8).denominator, ZEQKelUnit::DENOMINATOR_NA());

    Fields named = cOneToEight;
    named.name = "kg";
    named.caseNr = 9;
    ExpectFields(ZEQKelUnit("kg", 9, 1, 2, 3, 4, 5, 6, 7, 8, 10.0, 20.0, 30.0), named);

    ZEQKelUnit set;
    set.mpSet("kg", 9, 1, 2, 3, 4, 5, 6, 7, 8, 10.0, 20.0, 30.0);
    ExpectFields(set, named);
}

TEST(Unit, SettersResetOrKeepTheNamePart)
{
    ZEQKelUnit unit(1, 2, 3, 4, 5, 6, 7, 8, 10.0, 20.0, 30.0);
    // Setting only a name and case number drops the exponents and puts offset, factor and log
    // reference back to their defaults.
    unit.mpSet("m", 12);
    Fields reset = cNotAvailable;
    reset.name = "m";
    reset.caseNr = 12;
    ExpectFields(unit, reset);

    // The numeric form leaves the name and case number from the previous call in place.
    unit.mpSet(1, 2, 3, 4, 5, 6, 7, 8, 10.0, 20.0, 30.0);
    Fields kept = cOneToEight;
    kept.name = "m";
    kept.caseNr = 12;
    ExpectFields(unit, kept);
}

TEST(Unit, CopiesCarryEveryField)
{
    ZEQKelUnit source("m/s", 3, -1, 0, 2, 0, 0, 0, 0, 5, 1000.0, -273.15, 2e-5);
    // The arguments e1 = -1, e3 = 2 and e8 = 5 land in slots 0, 1 and 5.
    const Fields expected = {
        "m/s", 3, {-1, 2, 0, 0, 0, 5, 0, 0}, {1, 1, 1, 1, 1, 1, 1, 1}, -273.15, 1000.0, 2e-5};
    const ZEQKelUnit copy(source);
    ExpectFields(copy, expected);
    // Compares the two addresses, not the characters.
    EXPECT_EQ(copy.GetName().c_str(), source.GetName().c_str()); // the name is shared

    ZEQKelUnit assigned("other", 1);
    EXPECT_EQ(&(assigned = source), &assigned);
    ExpectFields(assigned, expected);
    ZEQKelUnit set;
    set.mpSet(source);
    ExpectFields(set, expected);

    // The copy shares its text with the source, so renaming the source must not reach it.
    source.mpSet("changed", 0);
    ExpectFields(copy, expected);
}

// Past the eighth slot every answer is "not available" (0/0), whatever lies
// behind the exponents: the offset here has low bytes that would read as a
// nonzero fraction.
TEST(Unit, SlotsPastTheEighthAreNotAvailable)
{
    const ZEQKelUnit unit(1, 2, 3, 4, 5, 6, 7, 8, 10.0, 0.1, 0.3);
    // The last value is the largest 32-bit slot, where adding one would wrap to 0.
    for (const unsigned int slot : {8u, 9u, 16u, 100u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(unit.GetExponent(slot).nominator, ZEQKelUnit::DEF_NOMINATOR()) << slot;
        EXPECT_EQ(unit.GetExponent(slot).denominator, ZEQKelUnit::DENOMINATOR_NA()) << slot;
    }
    EXPECT_EQ(unit.GetExponent(7).nominator, 2);
}
