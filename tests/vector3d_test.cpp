/*
 * Checks ZEQKel3DVector down to the last bit, because the expected results depend on the order of
 * additions and on division being a product with the reciprocal. ExpectComponents does the bitwise
 * comparison, so -0.0 and 0.0 count as different. RandomReals feeds ordinary and special doubles
 * to the two randomised tests: one holds the free operators against the compound ones, the other
 * reads printed text back. The remaining tests use small vectors worked out by hand. No state
 * passes from one test to another.
 */
#include "ZEQKel3DVector.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

namespace
{

using zeqkel_test::SameBits;

// The expectations are non-fatal, so one call can report x, y and z together. Hexfloat shows the
// exact value, where the default six digits could print two different doubles alike.
void ExpectComponents(const ZEQKel3DVector& v, double x, double y, double z)
{
    EXPECT_TRUE(SameBits(v.X(), x)) << std::hexfloat << v.X() << " != " << x;
    EXPECT_TRUE(SameBits(v.Y(), y)) << std::hexfloat << v.Y() << " != " << y;
    EXPECT_TRUE(SameBits(v.Z(), z)) << std::hexfloat << v.Z() << " != " << z;
}

// Doubles of both signs with full fractions over many magnitudes, and a few
// with a special meaning to arithmetic.
class RandomReals
{
public:
    double Next()
    {
        if (mDraw() % 16 == 0)
        {
            // 1e-310 is subnormal and its reciprocal overflows to infinity; 1e308 overflows when
            // multiplied by 10. Both reach paths that ordinary fractions do not.
            static const double special[] = {0.0, -0.0, 1.0, -1.0, 1e-310, INFINITY, NAN, 1e308};
            return special[mDraw() % 8];
        }
        std::uniform_real_distribution<double> fraction(-1.0, 1.0);
        // The exponent runs from 0 - 20 = -20 to 39 - 20 = 19, so these magnitudes stay within
        // 2^19 and their sums and products cannot overflow.
        return std::ldexp(fraction(mDraw), static_cast<int>(mDraw() % 40) - 20);
    }
    ZEQKel3DVector Vector()
    {
        // Drawing x and y into locals fixes the component order; the evaluation order of three
        // calls in one argument list is unspecified.
        const double x = Next();
        const double y = Next();
        return ZEQKel3DVector(x, y, Next());
    }

private:
    // With a fixed seed a new object repeats the same engine sequence, so a failing round can be
    // reproduced by its number.
    std::mt19937_64 mDraw{20260407};
};

std::string Printed(const ZEQKel3DVector& v)
{
    std::ostringstream out;
    out << v;
    return out.str();
}

} // namespace

TEST(Vector3D, ConstructionAssignmentAndAccess)
{
    ExpectComponents(ZEQKel3DVector(), 0.0, 0.0, 0.0);
    const double d[3] = {1.5, -2.0, 3.25};
    const float f[3] = {0.1f, 0.2f, 0.3f};
    ExpectComponents(ZEQKel3DVector(d), 1.5, -2.0, 3.25);
    // The float nearest 0.1 widens to about 0.100000001490116, so the expected value is
    // double(0.1f) and not 0.1.
    ExpectComponents(ZEQKel3DVector(f), double(0.1f), double(0.2f), double(0.3f));

    ZEQKel3DVector v;
    EXPECT_EQ(&(v = d), &v);
    ExpectComponents(v, 1.5, -2.0, 3.25);
    v = f;
    ExpectComponents(v, double(0.1f), double(0.2f), double(0.3f));
    ZEQKel3DVector copy(v);
    ExpectComponents(copy, v.X(), v.Y(), v.Z());

    EXPECT_STREQ(v.IsA(), "ZEQKel3DVector");
    EXPECT_EQ(v.IsAKindOf("ZEQKelRoot"), 1);
}

// An index is not range-checked: 0 and 1 select x and y, and larger values fall through to z, for
// writing as well as reading.
TEST(Vector3D, IndexAboveTwoSelectsZ)
{
    ZEQKel3DVector v(1.0, 2.0, 3.0);
    const ZEQKel3DVector& cv = v;
    EXPECT_EQ(cv[0], 1.0);
    EXPECT_EQ(cv[1], 2.0);
    for (unsigned int i : {2u, 3u, 100u, 0xFFFFFFFFu})
        EXPECT_EQ(cv[i], 3.0) << i;
    v[7] = 9.0;
    v[0] = -1.0;
    v.Y() = -2.0;
    ExpectComponents(v, -1.0, -2.0, 9.0);
}

TEST(Vector3D, GetWritesDoublesAndNearestFloats)
{
    // 1e300 is far above the largest float, about 3.4e38, so its float form is infinity. -0.0 must
    // keep its sign in both forms.
    const ZEQKel3DVector v(0.1, -0.0, 1e300);
    double d[3] = {};
    float f[3] = {};
    v.get(d);
    v.get(f);
    EXPECT_TRUE(SameBits(d[0], 0.1) && SameBits(d[1], -0.0) && SameBits(d[2], 1e300));
    EXPECT_EQ(f[0], 0.1f);
    // -0.0 == 0.0 is true, so an equality check could not see a lost sign.
    EXPECT_TRUE(std::signbit(f[1]));
    EXPECT_TRUE(std::isinf(f[2]));
}

TEST(Vector3D, SwapAndUnaryMinus)
{
    ZEQKel3DVector a(1.0, 2.0, 3.0);
    ZEQKel3DVector b(4.0, 5.0, 6.0);
    a.swap(b);
    ExpectComponents(a, 4.0, 5.0, 6.0);
    ExpectComponents(b, 1.0, 2.0, 3.0);
    const ZEQKel3DVector n = -b;
    ExpectComponents(n, -1.0, -2.0, -3.0);
    ExpectComponents(b, 1.0, 2.0, 3.0);
}

TEST(Vector3D, CompoundArithmetic)
{
    ZEQKel3DVector v(1.0, 2.0, 3.0);
    EXPECT_EQ(&(v += ZEQKel3DVector(0.5, 0.5, 0.5)), &v);
    ExpectComponents(v, 1.5, 2.5, 3.5);
    v -= ZEQKel3DVector(1.5, 0.5, 4.0);
    ExpectComponents(v, 0.0, 2.0, -0.5);
    // 0.0 * -2.0 is -0.0, which the next check requires. Adding -0.0 to itself keeps that sign.
    v *= -2.0;
    ExpectComponents(v, -0.0, -4.0, 1.0);
    // v += v and v -= v read the component before writing it.
    v += v;
    ExpectComponents(v, -0.0, -8.0, 2.0);
}

// Division multiplies by the reciprocal: 3 * (1/5) is one unit in the last
// place above 3 / 5.
TEST(Vector3D, DivisionMultipliesByTheReciprocal)
{
    ZEQKel3DVector v(3.0, 5.0, 10.0);
    EXPECT_EQ(&(v /= 5.0), &v);
    ExpectComponents(v, 3.0 * 0.2, 1.0, 2.0);
    EXPECT_TRUE(SameBits(v.X(), 0x1.3333333333334p-1));
    EXPECT_FALSE(SameBits(v.X(), 3.0 / 5.0));

    // The reciprocal of 0.0 is infinity. 1 and -1 become signed infinities, while 0 * infinity is
    // NaN.
    ZEQKel3DVector byZero(1.0, -1.0, 0.0);
    byZero /= 0.0;
    EXPECT_EQ(byZero.X(), INFINITY);
    EXPECT_EQ(byZero.Y(), -INFINITY);
    EXPECT_TRUE(std::isnan(byZero.Z()));
}

// Sums of squares and dot products add z*z + y*y first: with x = 1 and two
// tiny terms, the tiny terms survive only in that order.
TEST(Vector3D, NormsAndDotProductAddZAndYFirst)
{
    // Each square is 1e-16, less than half the 2.2e-16 step above 1, so adding them to 1 one by
    // one would leave 1. Added first they make 2e-16, which rounds up to a full step.
    const ZEQKel3DVector v(1.0, 1e-8, 1e-8);
    EXPECT_TRUE(SameBits(v.SquareNorm(), 0x1.0000000000001p+0));
    EXPECT_TRUE(SameBits(v * v, 0x1.0000000000001p+0));
    EXPECT_TRUE(SameBits(v.Norm(), std::sqrt(0x1.0000000000001p+0)));
    EXPECT_EQ(ZEQKel3DVector(3.0, 4.0, 12.0).Norm(), 13.0);
    EXPECT_EQ(ZEQKel3DVector(1.0, 2.0, 3.0) * ZEQKel3DVector(4.0, -5.0, 6.0), 12.0);
    EXPECT_EQ(ZEQKel3DVector().Norm(), 0.0);
}

TEST(Vector3D, NormalizeScalesByTheReciprocalOfTheNorm)
{
    ZEQKel3DVector v(3.0, 0.0, 4.0);
    EXPECT_EQ(&v.Normalize(), &v);
    ExpectComponents(v, 0x1.3333333333334p-1, 0.0, 0.8); // 3 * 0.2, not 0.6

    // Multiplying by the reciprocal of a zero norm would give 0 * infinity = NaN, so a zero vector
    // has to be left as it is.
    ZEQKel3DVector zero;
    zero.Normalize();
    ExpectComponents(zero, 0.0, 0.0, 0.0);
}

TEST(Vector3D, AngleBetweenVectors)
{
    // acos(-1.0) is also what an angle clamped to cosine -1 yields, which allows the exact
    // comparison at the end of this test.
    const double pi = std::acos(-1.0);
    const ZEQKel3DVector x(1.0, 0.0, 0.0);
    struct Case
    {
        ZEQKel3DVector a, b;
        double angle;
    } cases[] = {
        {x, ZEQKel3DVector(0.0, 1.0, 0.0), pi / 2},
        {x, ZEQKel3DVector(-2.0, 0.0, 0.0), pi},
        {x, ZEQKel3DVector(5.0, 5.0, 0.0), pi / 4},
        {x, ZEQKel3DVector(), 0.0},
        {ZEQKel3DVector(), x, 0.0},
    };
    // A zero vector has no direction, and its angle is defined as 0 on either side. For (5, 5, 0)
    // the cosine is 5 / sqrt(50), giving pi / 4.
    for (const Case& c : cases)
        EXPECT_NEAR(c.a.GetAngleTo(c.b), c.angle, 1e-15) << c.b.X() << " " << c.b.Y();

    // The computed cosine of this vector with itself is above 1 before the clamp.
    const ZEQKel3DVector v(3.0, 1.0, 7.0);
    // Makes sure that the example really needs the clamp: acos of a value above 1 is NaN. The
    // negated vector tests the lower bound in the same way.
    ASSERT_GT((v * v) / (v.Norm() * v.Norm()), 1.0);
    EXPECT_EQ(v.GetAngleTo(v), 0.0);
    EXPECT_EQ(v.GetAngleTo(-v), pi);
}

TEST(Vector3D, DistanceIsSymmetric)
{
    const ZEQKel3DVector a(1.0, 2.0, 3.0);
    const ZEQKel3DVector b(4.0, 6.0, 3.0);
    EXPECT_EQ(a.GetDistanceTo(b), 5.0);
    EXPECT_EQ(b.GetDistanceTo(a), 5.0);
    EXPECT_EQ(a.GetDistanceTo(a), 0.0);
}

TEST(Vector3D, CrossProduct)
{
    const ZEQKel3DVector x(1.0, 0.0, 0.0), y(0.0, 1.0, 0.0), z(0.0, 0.0, 1.0);
    ExpectComponents(x ^ y, 0.0, 0.0, 1.0);
    // Negating x ^ y would give -0.0 in the first two components and fail here; the expected zeros
    // are positive.
    ExpectComponents(y ^ x, 0.0, 0.0, -1.0);
    ExpectComponents(y ^ z, 1.0, 0.0, 0.0);
    ExpectComponents(z ^ x, 0.0, 1.0, 0.0);
    const ZEQKel3DVector a(1.0, 2.0, 3.0), b(4.0, 5.0, 6.0);
    // By components: 2*6 - 3*5 = -3, 3*4 - 1*6 = 6, 1*5 - 2*4 = -3.
    ExpectComponents(crossproduct(a, b), -3.0, 6.0, -3.0);
    // The parentheses are needed because * binds tighter than ^; without them b * a would become a
    // scalar first.
    EXPECT_EQ((a ^ b) * a, 0.0);
}

TEST(Vector3D, DumpPrintsThreeFieldsOfTwelveColumns)
{
    const struct
    {
        ZEQKel3DVector v;
        const char* text;
    } cases[] = {
        {ZEQKel3DVector(), "  0.0000e+00,   0.0000e+00,   0.0000e+00"},
        {ZEQKel3DVector(1.0, -2.5, 12345.678), "  1.0000e+00,  -2.5000e+00,   1.2346e+04"},
        {ZEQKel3DVector(-1e-300, 1e300, -0.0), "-1.0000e-300,  1.0000e+300,  -0.0000e+00"},
        {ZEQKel3DVector(INFINITY, -INFINITY, NAN), "         inf,         -inf,          nan"},
    };
    for (const auto& c : cases)
    {
        const ZEQKelString text = c.v.dump();
        EXPECT_STREQ(text.c_str(), c.text);
        EXPECT_EQ(text.length(), std::strlen(c.text));
    }
    // Three fields of 12 and two separators of 2 make 40. A sign with a three-digit exponent, as
    // in -1.0000e-300, just fills its field.
    EXPECT_EQ(ZEQKel3DVector(1, 2, 3).dump().length(), 40u);
}

// The free operators give the bits of the compound ones on a copy: one
// rounding per component, the scalar on the right of each product, and
// division as a product with the reciprocal.
TEST(Vector3D, FreeArithmeticRoundsAsTheCompoundOperators)
{
    RandomReals random;
    for (int round = 0; round < 2000; ++round)
    {
        const ZEQKel3DVector a = random.Vector();
        const ZEQKel3DVector b = random.Vector();
        const double d = random.Next();
        ZEQKel3DVector sum(a), difference(a), scaled(a), divided(a);
        sum += b;
        difference -= b;
        scaled *= d;
        divided /= d;
        ExpectComponents(a + b, sum.X(), sum.Y(), sum.Z());
        ExpectComponents(a - b, difference.X(), difference.Y(), difference.Z());
        ExpectComponents(a * d, scaled.X(), scaled.Y(), scaled.Z());
        ExpectComponents(d * a, scaled.X(), scaled.Y(), scaled.Z());
        ExpectComponents(a / d, divided.X(), divided.Y(), divided.Z());
        // Computing 0.0 - x instead would turn a zero component into +0.0 where negation gives
        // -0.0.
        ExpectComponents(-a, -a.X(), -a.Y(), -a.Z());
        // And the compound operators against the component formula.
        const double r = 1.0 / d;
        // Checks against plain formulas, as both operator forms could share one mistake. With x
        // and d both 1e-310, r is infinity and the result is infinity, not 1.
        ExpectComponents(divided, a.X() * r, a.Y() * r, a.Z() * r);
        ExpectComponents(sum, a.X() + b.X(), a.Y() + b.Y(), a.Z() + b.Z());
        // Stops at the first bad round, so one mistake is not reported up to 2000 times.
        if (HasFailure())
            FAIL() << "round " << round;
    }
}

// The case behind keeping the arithmetic in the library: with a fused
// multiply-add, 0.1 * 10 - 1 is 2^-54 and not 0.
TEST(Vector3D, ScalingThenAddingRoundsTwice)
{
    ZEQKel3DVector c(0.1, 0.0, 0.0);
    // The double 0.1 is slightly above a tenth, so the exact product is 1 + 2^-54. Rounding that
    // to 1 before the addition is what makes the result 0.
    c *= 10.0;
    c += ZEQKel3DVector(-1.0, 0.0, 0.0);
    ExpectComponents(c, 0.0, 0.0, 0.0);
    ExpectComponents(ZEQKel3DVector(0.1, 0, 0) * 10.0 - ZEQKel3DVector(1, 0, 0), 0.0, 0.0, 0.0);
    // 3 / 5 by the reciprocal is one unit in the last place above 0.6.
    ExpectComponents(ZEQKel3DVector(3.0, 0.0, 0.0) / 5.0, 0x1.3333333333334p-1, 0.0, 0.0);
}

// Each component in its shortest round-trip form: the text reads back to the
// same bits.
TEST(Vector3D, StreamPrintsShortestRoundTripComponents)
{
    const struct
    {
        ZEQKel3DVector v;
        const char* text;
    } cases[] = {
        {ZEQKel3DVector(), "(0, 0, 0)"},
        {ZEQKel3DVector(0.1, -2.5, 1e300), "(0.1, -2.5, 1e+300)"},
        {ZEQKel3DVector(-0.0, 123456789.0, 5e-324), "(-0, 123456789, 5e-324)"},
        {ZEQKel3DVector(INFINITY, -INFINITY, 1.0 / 3.0), "(inf, -inf, 0.3333333333333333)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Printed(c.v), c.text);

    // strtod leaves end at the first unread character, so the separator is checked there and
    // skipped with end + 2. The fatal checks keep the parse from running on after a malformed
    // text.
    RandomReals random;
    for (int round = 0; round < 500; ++round)
    {
        const ZEQKel3DVector v = random.Vector();
        const std::string text = Printed(v);
        ASSERT_EQ(text.front(), '(');
        char* end = nullptr;
        const double x = std::strtod(text.c_str() + 1, &end);
        ASSERT_EQ(std::string(end, 2), ", ");
        const double y = std::strtod(end + 2, &end);
        ASSERT_EQ(std::string(end, 2), ", ");
        const double z = std::strtod(end + 2, &end);
        EXPECT_EQ(std::string(end), ")");
        // Text "nan" does not carry the NaN's bits, so such vectors are checked for layout only.
        if (!std::isnan(v.X()) && !std::isnan(v.Y()) && !std::isnan(v.Z()))
            ExpectComponents(ZEQKel3DVector(x, y, z), v.X(), v.Y(), v.Z());
    }
}
