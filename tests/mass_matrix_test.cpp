#include "ZEQKelMassMatrix.h"

#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>

TEST(MassMatrix, NewMatrixIsZero)
{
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
    m.SetInertiaValue(1, 0, 1, 2.5);
    EXPECT_EQ(m.GetInertiaValue(1, 1, 0), 2.5);
    m.SetInertiaValue(1, 1, 0, 4.0);
    EXPECT_EQ(m.GetInertiaValue(1, 0, 1), 4.0);

    const double values[3][3] = {{1, 2, 3}, {2, 4, 5}, {3, 5, 6}};
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = r; c < 3; ++c)
            m.SetInertiaValue(0, r, c, values[r][c]);
    for (unsigned int r = 0; r < 3; ++r)
        for (unsigned int c = 0; c < 3; ++c)
        {
            EXPECT_EQ(m.GetInertiaValue(0, r, c), values[r][c]) << r << c;
            EXPECT_EQ(m.GetInertiaValue(1, r, c), (r + c == 1) ? 4.0 : 0.0) << r << c;
        }
}

TEST(MassMatrix, PositionsOutsideAreIgnored)
{
    const unsigned int count = 2;
    ZEQKelMassMatrix m(count, nullptr);
    m.SetMassValue(count, 0, 1.0);
    m.SetMassValue(0, 3, 1.0);
    m.SetMassValue(UINT_MAX, UINT_MAX, 1.0);
    m.SetInertiaValue(count, 0, 0, 1.0);
    m.SetInertiaValue(0, 3, 0, 1.0);
    m.SetInertiaValue(0, 0, 3, 1.0);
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
    for (unsigned int count : {UINT_MAX, UINT_MAX / 24 + 1, UINT_MAX / 48 + 1})
    {
        ZEQKelMassMatrix m(count, nullptr);
        EXPECT_EQ(m.GetNumNodes(), 0u) << count;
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
