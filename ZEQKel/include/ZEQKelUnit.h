/// \file ZEQKelUnit.h
/// The physical unit.
#ifndef ZEQKEL_UNIT_H
#define ZEQKEL_UNIT_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <iosfwd>

// The unit is a value type whose layout (the root's table pointer, then the
// fields) is fixed, with a public non-virtual destructor; it is not meant to
// be deleted through a base pointer, so that warning does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// The physical unit of an engineering quantity: a name, a case number, the
/// exponents of eight base dimensions, each a fraction, and the factor, offset
/// and logarithmic reference of the unit. The unit keeps, sets and copies
/// these values; it never computes with them.
///
/// The exponent setters take the exponents e1 to e8 in the order of their
/// arguments and store them in the slots 0, 7, 1, 2, 3, 4, 6, 5: slot 1 gets
/// e3 and slot 7 gets e2. A denominator of 0 marks an exponent that is not
/// available. The reals are passed as factor, offset, log reference.
class ZEQKEL_EXPORT ZEQKelUnit : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelUnit)
public:
    /// One exponent, nominator / denominator.
    struct Exponent
    {
        short nominator;   ///< The numerator of the fraction.
        short denominator; ///< 0 when the exponent is not available.
    };
    /// The number of base dimensions (exponent slots).
    static constexpr unsigned int cExponentCount = 8;

    /// The default factor, 1.0.
    static double DEF_FACTOR() { return 1.0; }
    /// The default logarithmic reference, 1.0.
    static double DEF_LOGREFERENCE() { return 1.0; }
    /// The default offset, 0.0.
    static double DEF_OFFSET() { return 0.0; }
    /// The default case number offered to callers, 0 (no constructor uses it).
    static long DEF_CASENR() { return 0; }
    /// The case number meaning "none available", -1.
    static long CASENR_NA() { return -1; }
    /// The nominator of an exponent that is not available, 0.
    static short DEF_NOMINATOR() { return 0; }
    /// The denominator marking an exponent as not available, 0.
    static short DENOMINATOR_NA() { return 0; }
    /// The denominator of a whole-number exponent, 1.
    static short DEF_DENOMINATOR() { return 1; }

    /// Empty name, case number CASENR_NA(), exponents not available, default reals.
    ZEQKelUnit();
    /// The name and case number; exponents not available, default reals.
    ZEQKelUnit(ZEQKelString name, long caseNr);
    /// Whole-number exponents and the reals; empty name, case number CASENR_NA().
    ZEQKelUnit(short e1, short e2, short e3, short e4, short e5, short e6, short e7, short e8,
               double factor, double offset, double logReference);
    /// Name, case number, whole-number exponents and the reals.
    ZEQKelUnit(ZEQKelString name, long caseNr, short e1, short e2, short e3, short e4, short e5,
               short e6, short e7, short e8, double factor, double offset, double logReference);
    /// A copy of every field; the name is shared as string copies are.
    ZEQKelUnit(const ZEQKelUnit& other);
    /// Destroys the name (not virtual: see above).
    ~ZEQKelUnit() = default;
    /// mpSet(other); returns this unit.
    ZEQKelUnit& operator=(const ZEQKelUnit& other);

    /// Name and case number; the exponents become not available (0/0) and the
    /// reals their defaults.
    void mpSet(ZEQKelString name, long caseNr);
    /// Whole-number exponents (denominator 1) and the reals; the name and the
    /// case number stay.
    void mpSet(short e1, short e2, short e3, short e4, short e5, short e6, short e7, short e8,
               double factor, double offset, double logReference);
    /// Name and case number, then the exponents and reals as the setter above.
    void mpSet(ZEQKelString name, long caseNr, short e1, short e2, short e3, short e4, short e5,
               short e6, short e7, short e8, double factor, double offset, double logReference);
    /// Every field of other.
    void mpSet(const ZEQKelUnit& other);

    /// The name.
    const ZEQKelString& GetName() const { return mName; }
    /// The case number; CASENR_NA() when none is available.
    long GetCaseNr() const { return mCaseNr; }
    /// The exponent in `slot` (0 to 7); a slot above 7 answers "not available".
    Exponent GetExponent(unsigned int slot) const;
    /// The offset.
    double GetOffset() const { return mOffset; }
    /// The factor.
    double GetFactor() const { return mFactor; }
    /// The logarithmic reference.
    double GetLogReference() const { return mLogReference; }

private:
    ZEQKelString mName;
    long mCaseNr;
    Exponent mExponent[cExponentCount];
    double mOffset;
    double mFactor;
    double mLogReference;
};

#pragma GCC diagnostic pop

/// Writes the unit's name and, when it has exponents, its eight exponents in
/// slot order within brackets, separated by a space from the name:
/// "kg [1 3 4 5 6 8 7 2]". An exponent prints as its nominator when the
/// denominator is 1, else as "n/d". A unit whose exponents are not available
/// prints its name alone ("N/mm2"; the default unit prints nothing). Factor,
/// offset and log reference are not written. The stream's width pads the
/// whole form; nothing is allocated.
ZEQKEL_EXPORT std::ostream& operator<<(std::ostream& os, const ZEQKelUnit& unit);

#endif
