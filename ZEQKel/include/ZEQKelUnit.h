// The physical unit.
#ifndef ZEQKEL_UNIT_H
#define ZEQKEL_UNIT_H

#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

// The physical unit of an engineering quantity: a name, a case number, the
// exponents of eight base dimensions, each a fraction, and the factor, offset
// and logarithmic reference of the unit. The unit keeps, sets and copies
// these values; it never computes with them.
//
// The exponent setters take the exponents e1 to e8 in the order of their
// arguments and store them in the slots 0, 7, 1, 2, 3, 4, 6, 5: slot 1 gets
// e3 and slot 7 gets e2. A denominator of 0 marks an exponent that is not
// available.
class ZEQKEL_EXPORT ZEQKelUnit : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelUnit)
public:
    // One exponent, nominator / denominator.
    struct Exponent
    {
        short nominator;
        short denominator;
    };
    static constexpr unsigned int cExponentCount = 8;

    static double DEF_FACTOR() { return 1.0; }
    static double DEF_LOGREFERENCE() { return 1.0; }
    static double DEF_OFFSET() { return 0.0; }
    static long DEF_CASENR() { return 0; }
    static long CASENR_NA() { return -1; }
    static short DEF_NOMINATOR() { return 0; }
    static short DENOMINATOR_NA() { return 0; }
    static short DEF_DENOMINATOR() { return 1; }

    // Empty name, case number CASENR_NA(), exponents not available.
    ZEQKelUnit();
    ZEQKelUnit(ZEQKelString name, long caseNr);
    ZEQKelUnit(short e1, short e2, short e3, short e4, short e5, short e6, short e7, short e8,
               double factor, double offset, double logReference);
    ZEQKelUnit(ZEQKelString name, long caseNr, short e1, short e2, short e3, short e4, short e5,
               short e6, short e7, short e8, double factor, double offset, double logReference);
    ZEQKelUnit(const ZEQKelUnit& other);
    ~ZEQKelUnit() = default;
    ZEQKelUnit& operator=(const ZEQKelUnit& other);

    // Name and case number; the exponents become not available (0/0) and the
    // reals their defaults.
    void mpSet(ZEQKelString name, long caseNr);
    // Whole-number exponents (denominator 1) and the reals; the name and the
    // case number stay.
    void mpSet(short e1, short e2, short e3, short e4, short e5, short e6, short e7, short e8,
               double factor, double offset, double logReference);
    void mpSet(ZEQKelString name, long caseNr, short e1, short e2, short e3, short e4, short e5,
               short e6, short e7, short e8, double factor, double offset, double logReference);
    // Every field of other.
    void mpSet(const ZEQKelUnit& other);

    const ZEQKelString& GetName() const { return mName; }
    long GetCaseNr() const { return mCaseNr; }
    // The exponent in `slot` (0 to 7); a slot above 7 answers "not available".
    Exponent GetExponent(unsigned int slot) const;
    double GetOffset() const { return mOffset; }
    double GetFactor() const { return mFactor; }
    double GetLogReference() const { return mLogReference; }

private:
    ZEQKelString mName;
    long mCaseNr;
    Exponent mExponent[cExponentCount];
    double mOffset;
    double mFactor;
    double mLogReference;
};

#endif
