/*
 * Pins the arithmetic of a 3x3 matrix type, mostly to the last bit, so that a changed order of
 * operations or an extra rounding shows as a failure. Operands are mostly built from three row
 * vectors, run through an operation and handed to ExpectElements, which compares bits and so tells
 * -0.0 from 0.0; ExpectNear serves where rounding is expected. Expected values are exact small
 * integers, hexadecimal doubles or the same formula evaluated in the test. Inverse and solve
 * return 1 on success and 0 for a singular matrix, and must then leave their output alone.
 */
#include "ZEQKel3DMatrix.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <sstream>

namespace
{

using zeqkel_test::SameBits;

// Compares the nine elements bit for bit.
void ExpectElements(const ZEQKel3DMatrix& m, const double (&e)[3][3])
{
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j)
            EXPECT_TRUE(SameBits(m[i][j], e[i][j]))
                << "(" << i << ", " << j << "): " << std::hexfloat << m[i][j] << " != " << e[i][j];
}

// The tolerance is absolute and holds for single elements, which suits rotations, whose elements
// stay between -1 and 1.
void ExpectNear(const ZEQKel3DMatrix& m, const ZEQKel3DMatrix& expected, double tolerance)
{
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j)
            EXPECT_NEAR(m[i][j], expected[i][j], tolerance) << "(" << i << ", " << j << ")";
}

// Puts a, b and c on the diagonal and +0.0 elsewhere. Powers of two keep the inverse exact, and a
// NaN may be passed to spoil the determinant.
ZEQKel3DMatrix Diagonal(double a, double b, double c)
{
    return ZEQKel3DMatrix(ZEQKel3DVector(a, 0, 0), ZEQKel3DVector(0, b, 0),
                          ZEQKel3DVector(0, 0, c));
}

// A regular matrix whose inverse shows the reciprocal: 11 * (1/18) is one
// unit in the last place below 11 / 18.
const ZEQKel3DMatrix cTridiagonal(ZEQKel3DVector(2, 1, 0), ZEQKel3DVector(1, 3, 1),
                                  ZEQKel3DVector(0, 1, 4));

} // namespace

TEST(Matrix3D, DefaultIsIdentity)
{
    const ZEQKel3DMatrix m;
    ExpectElements(m, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    EXPECT_EQ(m.Trace(), 3.0);
    EXPECT_EQ(m.Determinant(), 1.0);
    EXPECT_STREQ(m.IsA(), "ZEQKel3DMatrix");
}

TEST(Matrix3D, CopyAssignAndTranspose)
{
    ZEQKel3DMatrix m(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(4, 5, 6), ZEQKel3DVector(7, 8, 9));
    ZEQKel3DMatrix copy(m);
    ExpectElements(copy, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    ZEQKel3DMatrix assigned;
    // Assignment returns its own left side, and Transpose leaves m as it was: row 1 of the result,
    // (2, 5, 8), is the middle column of m.
    EXPECT_EQ(&(assigned = m.Transpose()), &assigned);
    ExpectElements(assigned, {{1, 4, 7}, {2, 5, 8}, {3, 6, 9}});
    // operator[] gives write access to a stored row, whole or by element. The copy must keep its
    // old rows afterwards, which shows that the two matrices share no storage.
    m[1] = ZEQKel3DVector(0, 0, 0);
    m[2][0] = -7;
    ExpectElements(m, {{1, 2, 3}, {0, 0, 0}, {-7, 8, 9}});
    ExpectElements(copy, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
}

TEST(Matrix3D, RotationRowsPerAxis)
{
    const double t = 0.3;
    const double c = std::cos(t), s = std::sin(t);
    ExpectElements(ZEQKel3DMatrix(t, 0), {{1, 0, 0}, {0, c, -s}, {0, s, c}});
    // Axis 1 carries -s in its top row, the reverse of the usual right-handed form. Exchanging the
    // signs would turn x towards -z.
    ExpectElements(ZEQKel3DMatrix(t, 1), {{c, 0, -s}, {0, 1, 0}, {s, 0, c}});
    ExpectElements(ZEQKel3DMatrix(t, 2), {{c, -s, 0}, {s, c, 0}, {0, 0, 1}});
    // An axis above 2 gives the zero matrix and not the identity; the singular cases further down
    // use this to build one.
    for (unsigned int axis : {3u, 100u})
        ExpectElements(ZEQKel3DMatrix(t, axis), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});

    // Applied to column vectors: axis 1 turns x towards +z.
    const ZEQKel3DVector about1 = ZEQKel3DMatrix(t, 1) * ZEQKel3DVector(1, 0, 0);
    EXPECT_EQ(about1.X(), c);
    EXPECT_EQ(about1.Z(), s);
    const ZEQKel3DVector about0 = ZEQKel3DMatrix(t, 0) * ZEQKel3DVector(0, 1, 0);
    EXPECT_EQ(about0.Y(), c);
    EXPECT_EQ(about0.Z(), s);
    // acos(-1) / 2 is a double slightly off the true quarter turn, so its cosine is about 6e-17
    // and needs the tolerance, while its sine rounds to exactly 1.
    const ZEQKel3DVector quarter = ZEQKel3DMatrix(std::acos(-1.0) / 2, 2) * ZEQKel3DVector(1, 0, 0);
    EXPECT_NEAR(quarter.X(), 0.0, 1e-16);
    EXPECT_EQ(quarter.Y(), 1.0);
}

TEST(Matrix3D, RotationsAreOrthonormal)
{
    for (unsigned int axis = 0; axis < 3; ++axis)
        for (double angle : {0.3, -1.2, 2.5})
        {
            const ZEQKel3DMatrix r(angle, axis);
            EXPECT_NEAR(r.Determinant(), 1.0, 1e-15);
            ZEQKel3DMatrix inverse;
            // ASSERT, because a failed Inverse leaves its output alone and the comparison below
            // would then run against the identity that inverse starts as.
            ASSERT_EQ(r.Inverse(inverse), 1);
            ExpectNear(inverse, r.Transpose(), 1e-15);
            ExpectNear(r * r.Transpose(), ZEQKel3DMatrix(), 1e-15);
        }
}

TEST(Matrix3D, SumsAndScalars)
{
    const ZEQKel3DMatrix a(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(4, 5, 6),
                           ZEQKel3DVector(7, 8, 9));
    const ZEQKel3DMatrix sum = a + ZEQKel3DMatrix();
    ExpectElements(sum, {{2, 2, 3}, {4, 6, 6}, {7, 8, 10}});
    ExpectElements(sum - a, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    ExpectElements(a * 2.0, {{2, 4, 6}, {8, 10, 12}, {14, 16, 18}});
    ExpectElements(a, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}); // the operands stay
    // Division multiplies by the reciprocal, 3 * (1/5) being above 3 / 5.
    const ZEQKel3DMatrix fifth = a / 5.0;
    EXPECT_TRUE(SameBits(fifth[0][2], 3.0 * 0.2));
    EXPECT_FALSE(SameBits(fifth[0][2], 3.0 / 5.0));
    ZEQKel3DMatrix b(a);
    // Halving, dividing by 0.5 (reciprocal 2), adding a and subtracting it again are exact here,
    // so b must end as it began. Comparing addresses checks that the operators return their left
    // side.
    EXPECT_EQ(&(b *= 0.5), &b);
    EXPECT_EQ(&(b /= 0.5), &b);
    EXPECT_EQ(&(b += a), &b);
    EXPECT_EQ(&(b -= a), &b);
    ExpectElements(b, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
    EXPECT_EQ(a.Trace(), 15.0);
}

TEST(Matrix3D, UnaryMinusNegatesInPlace)
{
    ZEQKel3DMatrix m(ZEQKel3DVector(1, -2, 0), ZEQKel3DVector(4, 5, 6), ZEQKel3DVector(7, 8, 9));
    // Unlike the built-in minus, this one changes its operand and returns a reference to it, so -m
    // inside an expression alters m. The zero turns into -0.0.
    ZEQKel3DMatrix& result = -m;
    EXPECT_EQ(&result, &m);
    ExpectElements(m, {{-1, 2, -0.0}, {-4, -5, -6}, {-7, -8, -9}});
}

TEST(Matrix3D, Products)
{
    const ZEQKel3DMatrix a(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(0, 1, 4),
                           ZEQKel3DVector(5, 6, 0));
    const ZEQKel3DMatrix b(ZEQKel3DVector(2, 0, 1), ZEQKel3DVector(1, 3, 0),
                           ZEQKel3DVector(0, 1, 1));
    // The first element is 1*2 + 2*1 + 3*0 = 4, against 7 for b * a, so exchanged operands are
    // noticed.
    ExpectElements(a * b, {{4, 9, 4}, {1, 7, 4}, {16, 18, 5}});
    ExpectElements(b * a, {{7, 10, 6}, {1, 5, 15}, {5, 7, 4}});

    ZEQKel3DMatrix square(a);
    // Both operands are one object, so the old values are needed until the product is complete.
    // Writing 16 into element (0, 0) early would make element (0, 1) 16*2 + 2*1 + 3*6 = 52 instead
    // of 22.
    EXPECT_EQ(&(square *= square), &square);
    ExpectElements(square, {{16, 22, 11}, {20, 25, 4}, {5, 16, 39}});

    const ZEQKel3DVector v(1, -1, 2);
    const ZEQKel3DVector left = (a * b) * v;
    // b * v is (4, -2, 1), and the first row of a gives 4 - 4 + 3 = 3. Integers keep both
    // groupings exact, so no tolerance is needed.
    const ZEQKel3DVector right = a * (b * v);
    EXPECT_EQ(left.X(), right.X());
    EXPECT_EQ(left.Y(), right.Y());
    EXPECT_EQ(left.Z(), right.Z());
    EXPECT_EQ(left.X(), 3.0);

    // Products use the vector's dot product, which adds z*z + y*y first.
    const ZEQKel3DVector tiny(1.0, 1e-8, 1e-8);
    // 1e-16 + 1e-16 is more than half the spacing of doubles at 1 (about 1.1e-16) and lifts the
    // sum to the next double. Starting from 1, each 1e-16 would be rounded away and leave exactly
    // 1.
    const ZEQKel3DMatrix rows(tiny, ZEQKel3DVector(), ZEQKel3DVector());
    EXPECT_TRUE(SameBits((rows * tiny).X(), 0x1.0000000000001p+0));
    EXPECT_TRUE(SameBits((rows * rows.Transpose())[0][0], 0x1.0000000000001p+0));
}

// The rule of Sarrus, left to right: on a matrix that is singular in exact
// arithmetic but not in doubles, the determinant is the one that order gives
// (a cofactor expansion gives 1.5 * 2^-57), and it is inverted.
TEST(Matrix3D, DeterminantFollowsTheWrittenOrder)
{
    const ZEQKel3DMatrix m(ZEQKel3DVector(0.1, 0.2, 0.3), ZEQKel3DVector(0.4, 0.5, 0.7),
                           ZEQKel3DVector(0.7, 0.8, 1.1));
    EXPECT_TRUE(SameBits(m.Determinant(), -0x1p-56));
    ZEQKel3DMatrix inverse;
    // Inverse has to accept this tiny determinant; a threshold for nearly singular matrices would
    // break the test. The reciprocal, -2^56, is exact.
    EXPECT_EQ(m.Inverse(inverse), 1);
    EXPECT_TRUE(SameBits(inverse[1][1], 0x1.9999999999998p+52));
    EXPECT_EQ(cTridiagonal.Determinant(), 18.0);
}

TEST(Matrix3D, InverseIsTheAdjugateTimesTheReciprocal)
{
    ZEQKel3DMatrix inverse;
    ASSERT_EQ(cTridiagonal.Inverse(inverse), 1);
    // The cofactors are 11, -4, 1, then -4, 8, -2, then 1, -2, 5, multiplied by the already
    // rounded 1/18. The digits include that second rounding.
    ExpectElements(inverse, {{0x1.38e38e38e38e3p-1, -0x1.c71c71c71c71cp-3, 0x1.c71c71c71c71cp-5},
                             {-0x1.c71c71c71c71cp-3, 0x1.c71c71c71c71cp-2, -0x1.c71c71c71c71cp-4},
                             {0x1.c71c71c71c71cp-5, -0x1.c71c71c71c71cp-4, 0x1.1c71c71c71c72p-2}});
    EXPECT_FALSE(SameBits(inverse[0][0], 11.0 / 18.0));

    // The determinant is 64 and the cofactors are 32, 16 and 8, so the result is exact. The zeros
    // must be +0.0: negating a zero difference to form a cofactor would fail here.
    ASSERT_EQ(Diagonal(2, 4, 8).Inverse(inverse), 1);
    ExpectElements(inverse, {{0.5, 0, 0}, {0, 0.25, 0}, {0, 0, 0.125}});

    // The inverse may be written over the matrix itself.
    ZEQKel3DMatrix m(cTridiagonal);
    // The determinant and the cofactors have to be computed before elements they depend on are
    // overwritten, or old and new values would mix.
    ASSERT_EQ(m.Inverse(m), 1);
    ExpectElements(m, {{0x1.38e38e38e38e3p-1, -0x1.c71c71c71c71cp-3, 0x1.c71c71c71c71cp-5},
                       {-0x1.c71c71c71c71cp-3, 0x1.c71c71c71c71cp-2, -0x1.c71c71c71c71cp-4},
                       {0x1.c71c71c71c71cp-5, -0x1.c71c71c71c71cp-4, 0x1.1c71c71c71c72p-2}});
}

// Dense matrices of nine different small integers: every cofactor and the
// determinant are exact in integers, so each element of the inverse is known
// to the bit as cofactor * (1 / det), computed here from integer cofactors
// alone. solve is held against the same integer adjugate in long double.
TEST(Matrix3D, InverseOfDenseMatricesAgainstIntegerCofactors)
{
    // The seed is fixed and the standard defines the output of mt19937, so the same matrices are
    // tested on every platform.
    std::mt19937 random(31);
    int tested = 0;
    while (tested < 200)
    {
        long long e[3][3];
        bool distinct = true;
        for (int k = 0; k < 9; ++k)
        {
            // Values run from -20 to 20. The cast comes before the subtraction because random() is
            // unsigned and would wrap below zero.
            e[k / 3][k % 3] = static_cast<long long>(random() % 41) - 20;
            for (int j = 0; j < k; ++j)
                distinct = distinct && e[j / 3][j % 3] != e[k / 3][k % 3];
        }
        // cofactor[i][j] is the (j, i) cofactor: the adjugate's element.
        long long adjugate[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
            {
                // Cyclic indices give the cofactor its sign without a separate factor. For i = 0,
                // j = 1 they are r0 = 2, r1 = 0, c0 = 1, c1 = 2, so the element is e[2][1]*e[0][2]
                // - e[2][2]*e[0][1], already negated.
                const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
                adjugate[i][j] = e[r0][c0] * e[r1][c1] - e[r0][c1] * e[r1][c0];
            }
        // A cofactor is at most 800 in size and the determinant at most 48000, which doubles hold
        // exactly.
        const long long det =
            e[0][0] * adjugate[0][0] + e[0][1] * adjugate[1][0] + e[0][2] * adjugate[2][0];
        // Rejected draws do not count, so the loop runs until 200 matrices have been tested.
        if (!distinct || det == 0)
            continue;
        ++tested;

        auto row = [&e](int i) {
            return ZEQKel3DVector(static_cast<double>(e[i][0]), static_cast<double>(e[i][1]),
                                  static_cast<double>(e[i][2]));
        };
        const ZEQKel3DMatrix m(row(0), row(1), row(2));
        ASSERT_EQ(m.Determinant(), double(det));
        ZEQKel3DMatrix inverse;
        ASSERT_EQ(m.Inverse(inverse), 1);
        const double reciprocal = 1.0 / double(det);
        // A zero cofactor with a negative determinant gives -0.0 here, and the inverse has to show
        // the same sign.
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
                ASSERT_TRUE(SameBits(inverse[i][j], double(adjugate[i][j]) * reciprocal))
                    << "(" << i << ", " << j << ") of matrix " << tested;

        const long long b[3] = {3, -7, 11};
        ZEQKel3DVector x;
        ASSERT_EQ(solve(m, ZEQKel3DVector(3, -7, 11), x), 1);
        for (unsigned int i = 0; i < 3; ++i)
        {
            const long long numerator =
                adjugate[i][0] * b[0] + adjugate[i][1] * b[1] + adjugate[i][2] * b[2];
            // solve works with rounded values, so x is compared within a bound; the 1.0 in it
            // keeps the bound usable for components near zero.
            const long double exact = static_cast<long double>(numerator) / det;
            ASSERT_NEAR(x[i], static_cast<double>(exact), 1e-12 * (1.0 + std::fabs(double(exact))))
                << "component " << i << " of matrix " << tested;
        }
    }
}

// On the heap each matrix is a block of exactly its size, so that under the
// address sanitizer a compound operator that reads or writes one element past
// either matrix is caught.
// The matrix itself, final so that it may be deleted as what it is.
struct HeapMatrix final : ZEQKel3DMatrix
{
    explicit HeapMatrix(const ZEQKel3DMatrix& m) : ZEQKel3DMatrix(m) {}
};
// Extra bytes after the matrix would hide an overrun from the sanitizer, so the build fails if the
// derived type ever grows.
static_assert(sizeof(HeapMatrix) == sizeof(ZEQKel3DMatrix), "no more than the matrix");

TEST(Matrix3D, CompoundOperatorsStayInsideExactSizeObjects)
{
    const std::unique_ptr<HeapMatrix> sum(new HeapMatrix(cTridiagonal));
    const std::unique_ptr<const HeapMatrix> addend(new HeapMatrix(Diagonal(1, 2, 3)));
    *sum += *addend;
    ExpectElements(*sum, {{3, 1, 0}, {1, 5, 1}, {0, 1, 7}});
    *sum -= *addend;
    ExpectElements(*sum, {{2, 1, 0}, {1, 3, 1}, {0, 1, 4}});
    *sum *= 0.5;
    ExpectElements(*sum, {{1, 0.5, 0}, {0.5, 1.5, 0.5}, {0, 0.5, 2}});
    *sum *= *addend;
    // A diagonal matrix on the right scales the columns by 1, 2 and 3: the row (0.5, 1.5, 0.5)
    // becomes (0.5, 3, 1.5). On the left it would scale the rows.
    ExpectElements(*sum, {{1, 1, 0}, {0.5, 3, 1.5}, {0, 1, 6}});
    *sum /= 0.5;
    ExpectElements(*sum, {{2, 2, 0}, {1, 6, 3}, {0, 2, 12}});
    ExpectElements(*sum + *addend, {{3, 2, 0}, {1, 8, 3}, {0, 2, 15}});
    ExpectElements(*sum - *addend, {{1, 2, 0}, {1, 4, 3}, {0, 2, 9}});
    const ZEQKel3DVector turned = *addend * ZEQKel3DVector(1, 1, 1);
    EXPECT_EQ(turned.X(), 1.0);
    EXPECT_EQ(turned.Y(), 2.0);
    EXPECT_EQ(turned.Z(), 3.0);
}

TEST(Matrix3D, SingularMatricesLeaveTheOutputUntouched)
{
    // The first three have a determinant of exactly 0. The last one's is NaN, which does not
    // compare equal to 0, so a comparison with 0 alone would let it through.
    const ZEQKel3DMatrix singular[] = {
        ZEQKel3DMatrix(1.0, 3), // zero matrix
        ZEQKel3DMatrix(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(), ZEQKel3DVector(4, 5, 6)),
        ZEQKel3DMatrix(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(2, 4, 6), ZEQKel3DVector(0, 1, 1)),
        Diagonal(NAN, 1, 1),
    };
    for (const ZEQKel3DMatrix& m : singular)
    {
        // These values are neither zero nor the identity, so a cleared or partly written output
        // can be told from an untouched one.
        ZEQKel3DMatrix out = Diagonal(7, 8, 9);
        EXPECT_EQ(m.Inverse(out), 0);
        ExpectElements(out, {{7, 0, 0}, {0, 8, 0}, {0, 0, 9}});
        ZEQKel3DVector x(-1, -2, -3);
        EXPECT_EQ(solve(m, ZEQKel3DVector(1, 1, 1), x), 0);
        EXPECT_EQ(x.X(), -1.0);
        EXPECT_EQ(x.Y(), -2.0);
        EXPECT_EQ(x.Z(), -3.0);
    }
}

TEST(Matrix3D, SolveMultipliesByTheInverse)
{
    ZEQKel3DVector x;
    EXPECT_EQ(solve(Diagonal(2, 4, 8), ZEQKel3DVector(2, 4, 8), x), 1);
    EXPECT_EQ(x.X(), 1.0);
    EXPECT_EQ(x.Y(), 1.0);
    EXPECT_EQ(x.Z(), 1.0);

    // The adjugate times b is (6, 6, 12), over 18. The expected bits lie one unit away from 1/3,
    // 1/3 and 2/3 because the products use the already rounded inverse; dividing at the end would
    // give other bits.
    EXPECT_EQ(solve(cTridiagonal, ZEQKel3DVector(1, 2, 3), x), 1);
    EXPECT_TRUE(SameBits(x.X(), 0x1.5555555555554p-2));
    EXPECT_TRUE(SameBits(x.Y(), 0x1.5555555555556p-2));
    EXPECT_TRUE(SameBits(x.Z(), 0x1.5555555555556p-1));

    // b and x may be the same vector.
    ZEQKel3DVector both(2, 4, 8);
    EXPECT_EQ(solve(Diagonal(2, 4, 8), both, both), 1);
    EXPECT_EQ(both.Z(), 1.0);
}

TEST(Matrix3D, NamedConstructors)
{
    ExpectElements(ZEQKel3DMatrix::Zero(), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
    ExpectElements(ZEQKel3DMatrix::ScaledIdentity(2.5), {{2.5, 0, 0}, {0, 2.5, 0}, {0, 0, 2.5}});
    // No product is formed: the zeros stay positive beside a negative diagonal.
    ExpectElements(ZEQKel3DMatrix::ScaledIdentity(-1.0), {{-1, 0, 0}, {0, -1, 0}, {0, 0, -1}});
    EXPECT_EQ(ZEQKel3DMatrix::ScaledIdentity(1.0).Determinant(), 1.0);
}

// Element (i, j) of the outer product is a[i] * b[j], bit for bit.
TEST(Matrix3D, OuterProductFollowsTheComponentFormula)
{
    // The distribution's numbers may differ between standard libraries, which does no harm: the
    // expected values are computed from whatever was drawn.
    std::mt19937_64 draw(77);
    std::uniform_real_distribution<double> real(-10.0, 10.0);
    for (int round = 0; round < 500; ++round)
    {
        const ZEQKel3DVector a(real(draw), real(draw), real(draw));
        const ZEQKel3DVector b(real(draw), real(draw), real(draw));
        const ZEQKel3DMatrix outer = ZEQKel3DMatrix::OuterProduct(a, b);
        double expected[3][3];
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
                expected[i][j] = a[i] * b[j];
        ExpectElements(outer, expected);
        // Its action on v is a (b . v), within rounding.
        const ZEQKel3DVector v(1.0, -2.0, 0.5);
        const ZEQKel3DVector applied = outer * v;
        const double dot = b * v;
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_NEAR(applied[i], a[i] * dot, 1e-12 * (1.0 + std::fabs(a[i] * dot)));
        // Stops at the first failing round and names it, instead of repeating the messages for up
        // to 500 rounds.
        if (HasFailure())
            FAIL() << "round " << round;
    }
    // The sign of a zero follows the single product: 1 * -0.0 is -0.0, -1 * -0.0 is 0.0 and 0 *
    // -0.0 is -0.0.
    const ZEQKel3DMatrix signs =
        ZEQKel3DMatrix::OuterProduct(ZEQKel3DVector(1, -1, 0), ZEQKel3DVector(-0.0, 2, 3));
    ExpectElements(signs, {{-0.0, 2, 3}, {0.0, -2, -3}, {-0.0, 0, 0}});
}

// The scaled copies are built from the scaled rows: the bits of the compound
// operators, division by the reciprocal.
TEST(Matrix3D, ScaledCopiesRoundAsTheCompoundOperators)
{
    const ZEQKel3DMatrix a(ZEQKel3DVector(0.1, 0.2, 0.3), ZEQKel3DVector(1.0 / 3, 2, 3),
                           ZEQKel3DVector(7, 8, 9.5));
    // The reciprocals of -3 and 7 are inexact, so r may bring a different last bit than a true
    // division. 1e-300 has a reciprocal near 1e300, large but still finite.
    for (double d : {0.1, -3.0, 7.0, 1e-300})
    {
        ZEQKel3DMatrix scaled(a), divided(a);
        scaled *= d;
        divided /= d;
        const double r = 1.0 / d;
        double times[3][3], over[3][3];
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
            {
                times[i][j] = a[i][j] * d;
                over[i][j] = a[i][j] * r;
            }
        ExpectElements(scaled, times);
        ExpectElements(a * d, times);
        ExpectElements(divided, over);
        ExpectElements(a / d, over);
    }
}

TEST(Matrix3D, StreamPrintsTheRows)
{
    std::ostringstream out;
    out << ZEQKel3DMatrix(ZEQKel3DVector(1, 0.1, -0.0), ZEQKel3DVector(0, 1e-5, 3),
                          ZEQKel3DVector(2.5, INFINITY, 1.0 / 3));
    // A stream prints six digits by default, fewer than the sixteen threes here, while 17 digits
    // would turn 0.1 into 0.10000000000000001. The sign of zero is kept.
    EXPECT_EQ(out.str(), "((1, 0.1, -0), (0, 1e-05, 3), (2.5, inf, 0.3333333333333333))");
    // Empties the buffer so that the second text stands alone; the semicolon shows that output
    // goes on directly after the matrix.
    out.str("");
    out << ZEQKel3DMatrix() << ';';
    EXPECT_EQ(out.str(), "((1, 0, 0), (0, 1, 0), (0, 0, 1));");
}
