// The engineering values as a client uses them: the centroid of an element,
// an inertia-like tensor about it, masses lumped to the nodes, the results
// printed. Each result is checked against the same arithmetic on plain
// doubles, written out component by component (the suite is built without
// contraction, so that arithmetic is a reference to the bit).
#include "ZEQKel3DMatrix.h"
#include "ZEQKel3DVector.h"
#include "ZEQKelMassMatrix.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

using zeqkel_test::SameBits;

struct Tetrahedron
{
    unsigned int nodes[4];
    double mass;
};

const ZEQKel3DVector cCoordinates[5] = {
    ZEQKel3DVector(0.0, 0.0, 0.0), ZEQKel3DVector(1.0, 0.1, 0.0), ZEQKel3DVector(0.2, 1.0, 0.3),
    ZEQKel3DVector(0.1, 0.3, 1.0), ZEQKel3DVector(1.1, 1.2, 0.9),
};

const Tetrahedron cElements[2] = {{{0, 1, 2, 3}, 0.7}, {{1, 2, 3, 4}, 1.3}};

ZEQKel3DVector Centroid(const Tetrahedron& element)
{
    ZEQKel3DVector sum;
    for (unsigned int node : element.nodes)
        sum += cCoordinates[node];
    return sum / 4.0;
}

// sum over the corners of m/4 ((r.r) I - r r^T), r taken from the centroid.
ZEQKel3DMatrix InertiaAboutCentroid(const Tetrahedron& element)
{
    const ZEQKel3DVector centroid = Centroid(element);
    ZEQKel3DMatrix tensor = ZEQKel3DMatrix::Zero();
    for (unsigned int node : element.nodes)
    {
        const ZEQKel3DVector r = cCoordinates[node] - centroid;
        tensor += (ZEQKel3DMatrix::ScaledIdentity(r * r) - ZEQKel3DMatrix::OuterProduct(r, r)) *
                  (element.mass / 4);
    }
    return tensor;
}

} // namespace

TEST(ValuesUsage, CentroidAndInertiaOfAnElement)
{
    const Tetrahedron& element = cElements[1];
    const ZEQKel3DVector centroid = Centroid(element);
    double c[3];
    for (unsigned int k = 0; k < 3; ++k)
    {
        double sum = 0.0;
        for (unsigned int node : element.nodes)
            sum = sum + cCoordinates[node][k];
        c[k] = sum * (1.0 / 4.0);
        EXPECT_TRUE(SameBits(centroid[k], c[k])) << k;
    }

    double expected[3][3] = {};
    for (unsigned int node : element.nodes)
    {
        double r[3];
        for (unsigned int k = 0; k < 3; ++k)
            r[k] = cCoordinates[node][k] - c[k];
        const double square = r[2] * r[2] + r[1] * r[1] + r[0] * r[0];
        const double share = element.mass / 4;
        for (unsigned int i = 0; i < 3; ++i)
            for (unsigned int j = 0; j < 3; ++j)
            {
                const double diagonal = i == j ? square : 0.0;
                expected[i][j] = expected[i][j] + (diagonal - r[i] * r[j]) * share;
            }
    }
    const ZEQKel3DMatrix tensor = InertiaAboutCentroid(element);
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j)
            EXPECT_TRUE(SameBits(tensor[i][j], expected[i][j])) << i << j;
    // Symmetric, and its trace is twice the sum of m/4 |r|^2.
    EXPECT_TRUE(SameBits(tensor[0][1], tensor[1][0]));
    EXPECT_GT(tensor.Trace(), 0.0);
}

TEST(ValuesUsage, LumpingElementsIntoTheMassMatrix)
{
    const int userNumbers[5] = {101, 102, 103, 104, 105};
    ZEQKelMassMatrix masses(5, userNumbers);
    for (const Tetrahedron& element : cElements)
    {
        const ZEQKel3DMatrix share = InertiaAboutCentroid(element) / 4.0;
        for (unsigned int node : element.nodes)
        {
            for (unsigned int direction = 0; direction < 3; ++direction)
                masses.AddMassValue(node, direction, element.mass / 4);
            masses.AddInertia(node, share);
        }
    }

    // Nodes 1 to 3 belong to both elements, 0 and 4 to one each.
    const double quarter0 = 0.7 / 4, quarter1 = 1.3 / 4;
    EXPECT_EQ(masses.GetMassValue(0, 0), quarter0);
    EXPECT_EQ(masses.GetMassValue(2, 1), quarter0 + quarter1);
    EXPECT_EQ(masses.GetMassValue(4, 2), quarter1);
    EXPECT_EQ(masses.GetUserNumber(4), 105);

    const ZEQKel3DMatrix first = InertiaAboutCentroid(cElements[0]) / 4.0;
    const ZEQKel3DMatrix second = InertiaAboutCentroid(cElements[1]) / 4.0;
    const ZEQKel3DMatrix both = masses.GetInertia(3);
    for (unsigned int i = 0; i < 3; ++i)
        for (unsigned int j = 0; j < 3; ++j)
        {
            // The stored upper triangle, mirrored.
            const unsigned int r = i < j ? i : j, c = i < j ? j : i;
            EXPECT_TRUE(SameBits(both[i][j], (0.0 + first[r][c]) + second[r][c])) << i << j;
            EXPECT_TRUE(SameBits(masses.GetInertiaValue(0, i, j), 0.0 + first[r][c])) << i << j;
        }
}

TEST(ValuesUsage, PrintingValues)
{
    std::ostringstream out;
    const ZEQKel3DVector centroid = Centroid(cElements[0]);
    out << "centroid " << centroid << ", turned "
        << ZEQKel3DMatrix::ScaledIdentity(2.0) * ZEQKel3DVector(0.5, -1, 0.25);
    // Every digit that tells the double apart: (0.1 + 1.0 + 0.3) / 4 is not 0.35.
    EXPECT_EQ(out.str(), "centroid (0.325, 0.35000000000000003, 0.325), turned (1, -2, 0.5)");
}
