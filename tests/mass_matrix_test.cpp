#include "ZEQKelMassMatrix.h"

#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <malloc.h>
#include <random>
#include <vector>

TEST(MassMatrix, NewMatrixIsZero)
{
    // Without user numbers, each node reports 0 as its number.
    const ZEQKelMassMatrix m(4, nullptr);
    EXPECT_EQ(m.GetNumNodes(), 4u);
    for (unsigned int node = 0; node < 4; ++node)
    {
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(m.GetMassValue(node, i), 0.0);
        for (unsigned int r = 0; r < 3; ++r)
            for (unsigned int c = 0; c < 3; ++c)
                EXPECT_EQ(m.GetInertiaValue(node, r, c), 0.0);
        EXPECT_EQ(m.GetUserNumber(node), 0);
    }
    EXPECT_STREQ(m.IsA(), "ZEQKelMassMatrix");
    EXPECT_EQ(m.IsAKindOf("ZEQKelNonCopyable"), 1);
}

TEST(MassMatrix, MassValuesPerNode)
{
    ZEQKelMassMatrix m(3, nullptr);
    // 10 * node + i differs for each pair, and reading starts only after all writes, so two
    // positions that share storage would show.
    for (unsigned int node = 0; node < 3; ++node)
        for (unsigned int i = 0; i < 3; ++i)
            m.SetMassValue(node, i, 10.0 * node + i);
    for (unsigned int node = 0; node < 3; ++node)
        for (unsigned int i = 0; i < 3; ++i)
            EXPECT_EQ(m.GetMassValue(node, i), 10.0 * node + i);
}

// Nine positions share six stored values: the diagonal and the three pairs.
TEST(MassMatrix, InertiaIsSymmetric)
{
    ZEQKelMassMatrix m(2, nullptr);
    // Each write is read back through the mirrored position, and the second write must replace the
    // first, not sit beside it.
    m.SetInertiaValue(1, 0, 1, 2.5);
    EXPECT_EQ(m.GetInertiaValue(1, 1, 0), 2.5);
    m.SetInertiaValue(1, 1, 0, 4.0);
    EXPECT_EQ(m.GetInertiaValue(1, 0, 1), 4.0);

    const double values[3][3] = {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}};
    // Only c >= r is written, six calls in all; the other three positions have to follow by
    // symmetry.
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = r; c < 3; ++c)
            m.SetInertiaValue(0, r, c, values[r][c]);
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(m.GetInertiaValue(0, r, c), values[r][c]) << r << c;
            // r + c is 1 only at (0, 1) and (1, 0), where node 1 still holds 4.0 from above.
            // Filling node 0 must not disturb it.
            EXPECT_EQ(m.GetInertiaValue(1, r, c), (r + c == 1) ? 4.0 : 0.0) << r << c;
        }
}

TEST(MassMatrix, PositionsOutsideAreIgnored)
{
    const unsigned int count = 2;
    ZEQKelMassMatrix m(count, nullptr);
    m.SetMassValue(count, 0, 1.0);
    // In a flat array with three values per node, an unchecked (0, 3) would land on the first
    // value of node 1, which the loops below read too.
    m.SetMassValue(0, 3, 1.0);
    m.SetMassValue(UINT_MAX, UINT_MAX, 1.0);
    m.SetInertiaValue(count, 0, 0, 1.0);
    m.SetInertiaValue(0, 3, 0, 1.0);
    m.SetInertiaValue(0, 0, 3, 1.0);
    // Both bounds are inclusive, so the loops also read one step outside the matrix, where the
    // answer must be zero as well.
    for (unsigned int node = 0; node <= count; ++node)
        for (unsigned int i = 0; i <= 3; ++i)
        {
            EXPECT_EQ(m.GetMassValue(node, i), 0.0);
            for (unsigned int c = 0; c <= 3; ++c)
                EXPECT_EQ(m.GetInertiaValue(node, i, c), 0.0);
        }
}

TEST(MassMatrix, UserNumbersAreACopy)
{
    int numbers[] = {101, -7, 33};
    ZEQKelMassMatrix m(3, numbers);
    // Changing the caller's array after construction must not reach the matrix.
    numbers[0] = 0;
    EXPECT_EQ(m.GetUserNumber(0), 101);
    EXPECT_EQ(m.GetUserNumber(1), -7);
    EXPECT_EQ(m.GetUserNumber(2), 33);
    EXPECT_EQ(m.GetUserNumber(3), 0);
    EXPECT_EQ(m.GetUserNumber(UINT_MAX), 0);
}

TEST(MassMatrix, NoNodes)
{
    const int numbers[] = {5};
    // The cast gives both list entries one type; a bare nullptr would leave the element type
    // undeducible. A user array handed over with a count of 0 must not be used either.
    for (const int* userNumbers : {static_cast<const int*>(nullptr), numbers})
    {
        ZEQKelMassMatrix m(0, userNumbers);
        m.SetMassValue(0, 0, 1.0);
        m.SetInertiaValue(0, 0, 0, 1.0);
        EXPECT_EQ(m.GetMassValue(0, 0), 0.0);
        EXPECT_EQ(m.GetInertiaValue(0, 0, 0), 0.0);
        EXPECT_EQ(m.GetUserNumber(0), 0);
    }
}

// A count whose arrays exceed the allocator's 32-bit size would wrap to a short
// block; the matrix refuses it and has no nodes.
TEST(MassMatrix, UnrepresentableCountGivesNoNodes)
{
    const long long before = zeqkel_test::LiveAllocations();
    // At 24 bytes of mass per node, 178956971 nodes need 4294967304 bytes, which wraps to 8. At 48
    // bytes of inertia, 89478486 nodes wrap to 32, although their masses alone would still fit.
    for (unsigned int count : {UINT_MAX, UINT_MAX / 24 + 1, UINT_MAX / 48 + 1})
    {
        ZEQKelMassMatrix m(count, nullptr);
        EXPECT_EQ(m.GetNumNodes(), 0u) << count;
        // Node 1 would be in range if the count had been accepted, so this write shows that the
        // bounds follow the refused count.
        m.SetMassValue(1, 0, 1.0);
        m.SetInertiaValue(1, 2, 2, 1.0);
        EXPECT_EQ(m.GetMassValue(1, 0), 0.0);
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), before);
}

TEST(MassMatrix, FailedAllocationGivesNoNodesAndNoLeak)
{
    const int numbers[] = {1, 2, 3};
    const long long before = zeqkel_test::LiveAllocations();
    const long rounds = zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation& failure)
        {
            ZEQKelMassMatrix m(3, numbers);
            if (failure.Fired())
            {
                // The arrays already taken are back before the matrix dies.
                EXPECT_EQ(zeqkel_test::LiveAllocations(), before);
                EXPECT_EQ(m.GetNumNodes(), 0u);
                m.SetMassValue(0, 0, 1.0);
                EXPECT_EQ(m.GetMassValue(0, 0), 0.0);
                EXPECT_EQ(m.GetUserNumber(0), 0);
            }
            else
            {
                EXPECT_EQ(m.GetUserNumber(2), 3);
            }
        });
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), before);
}

namespace
{

// Bytes the C heap has handed out and not had back, as the heap itself counts
// them (not as the library's allocation seam does): a block that the library
// counts as freed but never gives to free() stays in this figure.
[[maybe_unused]] std::size_t HeapBytesInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

// When a later array cannot be had, the arrays already taken go back to the
// heap itself. Many rounds of 1000 nodes (24 KB of mass, 48 KB of inertia, 4 KB
// of user numbers): a leak of any array would grow the heap by megabytes.
// The address sanitizer's heap keeps no such figure; its leak check covers
// this there.
TEST(MassMatrix, FailedConstructionGivesTheHeapItsArraysBack)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's heap keeps no figure of bytes in use";
#else
    std::vector<int> numbers(1000, 7);
    for (long failing = 1; failing <= 3; ++failing)
    {
        const std::size_t before = HeapBytesInUse();
        for (int round = 0; round < 100; ++round)
        {
            zeqkel_test::FailNthAllocation failure(failing);
            ZEQKelMassMatrix m(1000, numbers.data());
            ASSERT_TRUE(failure.Fired());
            ASSERT_EQ(m.GetNumNodes(), 0u);
        }
        EXPECT_LT(HeapBytesInUse(), before + 64 * 1024) << "failing allocation " << failing;
    }
#endif
}

TEST(MassMatrix, AccumulatorsAddToOneStoredValue)
{
    ZEQKelMassMatrix m(2, nullptr);
    m.AddMassValue(1, 2, 0.1);
    m.AddMassValue(1, 2, 0.2);
    // Compared with the same sum and not with 0.3, which differs from 0.1 + 0.2 in double
    // arithmetic.
    EXPECT_EQ(m.GetMassValue(1, 2), 0.1 + 0.2);
    // (0, 2) and (2, 0) are one value: adding to both adds twice.
    m.AddInertiaValue(1, 0, 2, 1.5);
    m.AddInertiaValue(1, 2, 0, 0.25);
    EXPECT_EQ(m.GetInertiaValue(1, 0, 2), 1.75);
    EXPECT_EQ(m.GetInertiaValue(1, 2, 0), 1.75);
    // The other node has to stay untouched by the additions.
    EXPECT_EQ(m.GetInertiaValue(0, 0, 2), 0.0);
    EXPECT_EQ(m.GetMassValue(0, 2), 0.0);
}

// The whole tensor in one call: written from the upper triangle, read back
// symmetric, accumulated element by element.
TEST(MassMatrix, WholeTensorPerNode)
{
    ZEQKelMassMatrix m(3, nullptr);
    // The negative numbers below the diagonal are markers: if one turns up in a result, the lower
    // triangle was read.
    const ZEQKel3DMatrix upper(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(-7, 4, 5),
                               ZEQKel3DVector(-8, -9, 6));
    m.SetInertia(1, upper);
    const ZEQKel3DMatrix symmetric(ZEQKel3DVector(1, 2, 3), ZEQKel3DVector(2, 4, 5),
                                   ZEQKel3DVector(3, 5, 6));
    const ZEQKel3DMatrix read = m.GetInertia(1);
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(read[r][c], symmetric[r][c]) << r << c;
            EXPECT_EQ(m.GetInertiaValue(1, r, c), symmetric[r][c]) << r << c;
            EXPECT_EQ(m.GetInertiaValue(0, r, c), 0.0);
            EXPECT_EQ(m.GetInertiaValue(2, r, c), 0.0);
        }

    // Adds 0.5 on the diagonal and then the tensor once more: element (0, 0) becomes 1 + 0.5 + 1 =
    // 2.5, and (0, 1) becomes 2 + 2 = 4.
    m.AddInertia(1, ZEQKel3DMatrix::ScaledIdentity(0.5));
    m.AddInertia(1, upper);
    const ZEQKel3DMatrix twice = m.GetInertia(1);
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
            EXPECT_EQ(twice[r][c], 2 * symmetric[r][c] + (r == c ? 0.5 : 0.0)) << r << c;

    // Outside the matrix: ignored, and the zero matrix comes back.
    for (unsigned int node : {3u, UINT_MAX})
    {
        m.SetInertia(node, upper);
        m.AddInertia(node, upper);
        const ZEQKel3DMatrix outside = m.GetInertia(node);
        for (unsigned int r = 0; r < 3; ++r)
            for (unsigned int c = 0; c < 3; ++c)
                EXPECT_TRUE(zeqkel_test::SameBits(outside[r][c], 0.0));
    }
    // Node 2 is the last valid one and was never written, so it would show a write to node 3 that
    // had been redirected into range.
    EXPECT_EQ(m.GetInertia(2)[0][0], 0.0);
}

// Seeded random operations, in range and out of it, against a plain model
// that keeps all nine elements of each tensor and writes both halves.
TEST(MassMatrix, RandomOperationsMatchAModel)
{
    const unsigned int count = 5;
    ZEQKelMassMatrix m(count, nullptr);
    // Mass (node, i) is at 3 * node + i and inertia (node, r, c) at 9 * node + 3 * r + c. The
    // vectors start at zero, as the matrix does.
    std::vector<double> mass(3 * count), inertia(9 * count);
    std::mt19937 draw(4242);
    std::uniform_real_distribution<double> real(-100.0, 100.0);
    for (int step = 0; step < 20000; ++step)
    {
        // Nodes 5 and 6 are outside, as is index 3, so valid and ignored positions are mixed in
        // one run.
        const unsigned int node = draw() % (count + 2); // some outside
        const unsigned int i = draw() % 4, j = draw() % 4;
        const double value = real(draw);
        // Covers the tensor operations; those on masses do not use j and therefore test node and i
        // alone.
        const bool inside = node < count && i < 3 && j < 3;
        switch (draw() % 6)
        {
        case 0:
            m.SetMassValue(node, i, value);
            if (node < count && i < 3)
                mass[3 * node + i] = value;
            break;
        case 1:
            m.AddMassValue(node, i, value);
            if (node < count && i < 3)
                mass[3 * node + i] += value;
            break;
        case 2:
            m.SetInertiaValue(node, i, j, value);
            if (inside)
                inertia[9 * node + 3 * i + j] = inertia[9 * node + 3 * j + i] = value;
            break;
        case 3:
            m.AddInertiaValue(node, i, j, value);
            if (inside)
            {
                // The sum is formed once and then stored in both halves. Adding to each half in
                // turn would count the value twice when i equals j.
                const double sum = inertia[9 * node + 3 * i + j] + value;
                inertia[9 * node + 3 * i + j] = inertia[9 * node + 3 * j + i] = sum;
            }
            break;
        case 4:
        {
            // The order in which the three arguments are drawn is up to the compiler, but matrix
            // and model use the same vector, so the comparison holds either way.
            const ZEQKel3DVector a(real(draw), real(draw), real(draw));
            const ZEQKel3DMatrix tensor = ZEQKel3DMatrix::OuterProduct(a, a);
            m.AddInertia(node, tensor);
            if (node < count)
                for (unsigned int r = 0; r < 3; ++r)
                    for (unsigned int c = 0; c < 3; ++c)
                        inertia[9 * node + 3 * r + c] += tensor[r < c ? r : c][r < c ? c : r];
            break;
        }
        default:
        {
            const ZEQKel3DMatrix tensor = m.GetInertia(node);
            // Copies a tensor to the next node, with 6 wrapping round to 0. An outside source
            // reads as zero and so clears its target: from node 6, node 0 is wiped. From node 4
            // the target is 5, and nothing happens.
            m.SetInertia((node + 1) % (count + 2), tensor);
            const unsigned int target = (node + 1) % (count + 2);
            if (target < count)
                for (unsigned int k = 0; k < 9; ++k)
                    inertia[9 * target + k] = node < count ? inertia[9 * node + k] : 0.0;
            break;
        }
        }
        // Checks the drawn position after each step, so an error is reported close to the
        // operation that caused it.
        ASSERT_EQ(m.GetMassValue(node, i), node < count && i < 3 ? mass[3 * node + i] : 0.0)
            << "step " << step;
        ASSERT_EQ(m.GetInertiaValue(node, i, j), inside ? inertia[9 * node + 3 * i + j] : 0.0)
            << "step " << step;
    }
    // The steps looked at one position each; this pass covers all of them. k gives row k / 3 and
    // column k % 3, so 5 is (1, 2).
    for (unsigned int node = 0; node < count; ++node)
        for (unsigned int k = 0; k < 9; ++k)
            EXPECT_TRUE(
                zeqkel_test::SameBits(m.GetInertiaValue(node, k / 3, k % 3), inertia[9 * node + k]))
                << node << " " << k;
}
