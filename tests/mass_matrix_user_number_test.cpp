// The user number one past the last node. The arrays come zero-filled from
// the C heap, so a read past the end of a block that has slack finds 0 and
// looks right; with counts whose array fills its block exactly (on 64-bit and
// on 32-bit layouts) such a read lands on the heap's next header instead.
#include "ZEQKelMassMatrix.h"

#include <gtest/gtest.h>

#include <vector>

TEST(MassMatrixUserNumbers, PastTheLastNodeIsZeroForEveryCount)
{
    for (unsigned int count : {1u, 2u, 3u, 5u, 6u, 7u, 10u, 14u, 30u})
    {
        std::vector<int> numbers(count);
        for (unsigned int i = 0; i < count; ++i)
            numbers[i] = static_cast<int>(1000 + i);
        const ZEQKelMassMatrix matrix(count, numbers.data());
        ASSERT_EQ(matrix.GetNumNodes(), count);
        EXPECT_EQ(matrix.GetUserNumber(count - 1), static_cast<int>(999 + count)) << count;
        EXPECT_EQ(matrix.GetUserNumber(matrix.GetNumNodes()), 0) << count;
        EXPECT_EQ(matrix.GetUserNumber(count + 1), 0) << count;
    }
}
