// The physical unit.
//
// A record of values with setters: nothing here computes, compares or
// converts. The one rule of substance is the slot table that places the
// exponent arguments e1 to e8 into the eight exponent slots, which is not the
// argument order; it lives in one table so that every setter agrees.
#include "ZEQKelUnit.h"

#include "ZEQKelTrace.h"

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
    for (unsigned int slot = 0; slot < cExponentCount; ++slot)
        mExponent[slot] = other.mExponent[slot];
    mOffset = other.mOffset;
    mFactor = other.mFactor;
    mLogReference = other.mLogReference;
}

ZEQKelUnit::Exponent ZEQKelUnit::GetExponent(unsigned int slot) const
{
    if (slot < cExponentCount)
        return mExponent[slot];
    return Exponent{DEF_NOMINATOR(), DENOMINATOR_NA()};
}
