// The physical unit.
//
// A record of values with setters: nothing here computes, compares or
// converts. The one rule of substance is the slot table that places the
// exponent arguments e1 to e8 into the eight exponent slots, which is not the
// argument order; it lives in one table so that every setter agrees.
#include "ZEQKelUnit.h"

#include "ZEQKelStreamFieldInternal.h"
#include "ZEQKelTrace.h"

#include <ostream>

// Holds a named unit with a case number, eight exponents, a factor, an offset and a log reference,
// and writes it as text. Each constructor fills the object through an mpSet overload, so
// construction and later resetting follow the same path. A denominator of DENOMINATOR_NA() marks a
// slot as unset, and the output relies on that mark to decide whether exponents are printed.
static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelUnit.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelUnit, ZEQKelRoot)

namespace
{

// The slot of exponent argument e1 ... e8.
constexpr unsigned int cSlotOfArgument[ZEQKelUnit::cExponentCount] = {0, 7, 1, 2, 3, 4, 6, 5};

} // namespace

ZEQKelUnit::ZEQKelUnit()
{
    mpSet(ZEQKelString(), CASENR_NA());
}

ZEQKelUnit::ZEQKelUnit(ZEQKelString name, long caseNr)
{
    mpSet(name, caseNr);
}

// The mpSet overload used here leaves name and case number alone, so the case number must be
// initialised first; the name stays default-built.
ZEQKelUnit::ZEQKelUnit(short e1, short e2, short e3, short e4, short e5, short e6, short e7,
                       short e8, double factor, double offset, double logReference)
    : mCaseNr(CASENR_NA())
{
    mpSet(e1, e2, e3, e4, e5, e6, e7, e8, factor, offset, logReference);
}

ZEQKelUnit::ZEQKelUnit(ZEQKelString name, long caseNr, short e1, short e2, short e3, short e4,
                       short e5, short e6, short e7, short e8, double factor, double offset,
                       double logReference)
{
    mpSet(name, caseNr, e1, e2, e3, e4, e5, e6, e7, e8, factor, offset, logReference);
}

// The ZEQKelRoot base is built afresh rather than copied from other.
ZEQKelUnit::ZEQKelUnit(const ZEQKelUnit& other) : ZEQKelRoot(), mName(other.mName)
{
    mpSet(other);
}

ZEQKelUnit& ZEQKelUnit::operator=(const ZEQKelUnit& other)
{
    mpSet(other);
    return *this;
}

void ZEQKelUnit::mpSet(ZEQKelString name, long caseNr)
{
    mName = name;
    mCaseNr = caseNr;
    // Marks every slot unset, so exponents from an earlier mpSet do not survive a change to a bare
    // name and case number.
    for (Exponent& exponent : mExponent)
        exponent = Exponent{DEF_NOMINATOR(), DENOMINATOR_NA()};
    mOffset = DEF_OFFSET();
    mFactor = DEF_FACTOR();
    mLogReference = DEF_LOGREFERENCE();
}

void ZEQKelUnit::mpSet(short e1, short e2, short e3, short e4, short e5, short e6, short e7,
                       short e8, double factor, double offset, double logReference)
{
    const short arguments[cExponentCount] = {e1, e2, e3, e4, e5, e6, e7, e8};
    // Arguments 1 to 8 end up in slots 0 to 7 as 1, 3, 4, 5, 6, 8, 7, 2. The table must name each
    // slot exactly once, or a slot would keep its old exponent.
    for (unsigned int i = 0; i < cExponentCount; ++i)
        mExponent[cSlotOfArgument[i]] = Exponent{arguments[i], DEF_DENOMINATOR()};
    mFactor = factor;
    mOffset = offset;
    mLogReference = logReference;
}

void ZEQKelUnit::mpSet(ZEQKelString name, long caseNr, short e1, short e2, short e3, short e4,
                       short e5, short e6, short e7, short e8, double factor, double offset,
                       double logReference)
{
    mName = name;
    mCaseNr = caseNr;
    mpSet(e1, e2, e3, e4, e5, e6, e7, e8, factor, offset, logReference);
}

void ZEQKelUnit::mpSet(const ZEQKelUnit& other)
{
    mName = other.mName;
    mCaseNr = other.mCaseNr;
    // Both sides are already in slot order; going through the table here would permute the
    // exponents a second time.
    for (unsigned int slot = 0; slot < cExponentCount; ++slot)
        mExponent[slot] = other.mExponent[slot];
    mOffset = other.mOffset;
    mFactor = other.mFactor;
    mLogReference = other.mLogReference;
}

// Takes a storage slot, not an argument number: e2 is read back with slot 7. A slot of 8 or more
// yields an unset exponent.
ZEQKelUnit::Exponent ZEQKelUnit::GetExponent(unsigned int slot) const
{
    if (slot < cExponentCount)
        return mExponent[slot];
    return Exponent{DEF_NOMINATOR(), DENOMINATOR_NA()};
}

// ---- text form --------------------------------------------------------------

namespace
{

bool HasExponents(const ZEQKelUnit& unit)
{
    // Tests the denominator, not the nominator, so exponents given as zero still count and are
    // printed.
    for (unsigned int slot = 0; slot < ZEQKelUnit::cExponentCount; ++slot)
        if (unit.GetExponent(slot).denominator != ZEQKelUnit::DENOMINATOR_NA())
            return true;
    return false;
}

void WriteExponent(std::ostream& os, ZEQKelUnit::Exponent exponent)
{
    os << exponent.nominator;
    if (exponent.denominator != ZEQKelUnit::DEF_DENOMINATOR())
        os << '/' << exponent.denominator;
}

// "name [e0 ... e7]", or the name alone; see operator<< in the header.
void WriteUnit(std::ostream& os, const ZEQKelUnit& unit)
{
    os << unit.GetName().c_str();
    if (!HasExponents(unit))
        return;
    // With an empty name the text starts directly at the bracket.
    if (unit.GetName().length() != 0)
        os << ' ';
    os << '[';
    for (unsigned int slot = 0; slot < ZEQKelUnit::cExponentCount; ++slot)
    {
        if (slot != 0)
            os << ' ';
        WriteExponent(os, unit.GetExponent(slot));
    }
    os << ']';
}

} // namespace

std::ostream& operator<<(std::ostream& os, const ZEQKelUnit& unit)
{
    // WriteUnit makes several insertions; written straight to os, a field width would be spent on
    // the name alone.
    return detail::WriteAsOneField(os, [&unit](std::ostream& out) { WriteUnit(out, unit); });
}
