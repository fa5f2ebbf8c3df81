/*
 * Tests the services that classes take from ZEQKelRoot: class names and kind tests, reference
 * counts, and allocation that yields zeroed memory or null. It also covers the tracked malloc and
 * free functions and the two random seeds. The small classes at the top form a registered chain
 * from TestTriangle through TestShape and ZEQKelCountable to the root, which the kind tests walk.
 * The allocation tests compare the live-block count before and after, or make a chosen allocation
 * fail through a scoped FailNthAllocation. The seeds are process-wide, so their test puts them
 * back.
 */
#include "ZEQKelFunctions.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRefCount.h"
#include "ZEQKelRoot.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstring>

// A caller's own registered classes, two levels below the root.
class TestShape : public ZEQKelCountable
{
    ZEQKEL_CLASS_PATTERN(TestShape)
public:
    virtual ~TestShape() = default;
    // Not zero, so a 4 in zeroed memory proves that the constructor ran.
    int mSides = 4;
};
ZEQKEL_REGISTER_CLASS(TestShape, ZEQKelCountable)

class TestTriangle : public TestShape
{
    ZEQKEL_CLASS_PATTERN(TestTriangle)
};
// The base named here must be the direct one: a TestTriangle is a ZEQKelCountable only by way of
// TestShape.
ZEQKEL_REGISTER_CLASS(TestTriangle, TestShape)

class TestNode final : public ZEQKelNonCopyable
{
    ZEQKEL_CLASS_PATTERN(TestNode)
public:
    // Leaves mPayload uninitialised, so the zeros read from a new node must come from the
    // allocation.
    TestNode() = default;
    char mPayload[40];
};
ZEQKEL_REGISTER_CLASS(TestNode, ZEQKelNonCopyable)

// A template instance answers for its nearest registered base.
template <typename T> class TestHolder : public TestShape
{
public:
    // The class has no pattern macro of its own, so it inherits the answers of TestShape.
    T mValue{};
};

// Names must match exactly, including case. An empty name, a null name and a class on another
// branch give 0.
TEST(MetaClass, KindTestsByName)
{
    TestTriangle triangle;
    // Asking through the root type shows that the answer follows the object and not the type of
    // the reference.
    const ZEQKelRoot& asRoot = triangle;
    struct Case
    {
        const char* name;
        int expected;
    } cases[] = {
        {"TestTriangle", 1},      {"TestShape", 1}, {"ZEQKelCountable", 1}, {"ZEQKelRoot", 1},
        {"ZEQKelNonCopyable", 0}, {"", 0},          {"testtriangle", 0},    {nullptr, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(asRoot.IsAKindOf(c.name), c.expected) << (c.name ? c.name : "(null)");
    EXPECT_STREQ(asRoot.IsA(), "TestTriangle");
    EXPECT_EQ(asRoot.GetMetaObject(), TestTriangle::MetaObject());
}

TEST(MetaClass, KindTestsByAddress)
{
    EXPECT_EQ(TestTriangle::MetaObject()->IsAKindOf(TestShape::MetaObject()), 1);
    EXPECT_EQ(TestShape::MetaObject()->IsAKindOf(TestTriangle::MetaObject()), 0);
    EXPECT_EQ(TestShape::MetaObject()->IsAKindOf(TestShape::MetaObject()), 1);
    // The cast gives the null a type, so this tests the form that takes a class.
    EXPECT_EQ(TestShape::MetaObject()->IsAKindOf(static_cast<const ZEQKelMetaClass*>(nullptr)), 0);
    EXPECT_EQ(ZEQKelNonCopyable::MetaObject()->IsAKindOf(ZEQKelRoot::MetaObject()), 1);
}

TEST(MetaClass, NamesAndTemplateInstances)
{
    EXPECT_STREQ(ClassName(), "");
    EXPECT_STREQ(ZEQKelRoot::ClassName(), "ZEQKelRoot");
    EXPECT_STREQ(ZEQKelCountable::ClassName(), "ZEQKelCountable");
    EXPECT_STREQ(ZEQKelNonCopyable::ClassName(), "ZEQKelNonCopyable");
    TestHolder<int> holder;
    EXPECT_STREQ(holder.IsA(), "TestShape");
    EXPECT_EQ(holder.IsAKindOf("ZEQKelCountable"), 1);
}

// A copy starts at 0 whatever the source holds, and assignment leaves the target's count alone:
// source has 3, target keeps its 1. Copying the count would make an object claim references that
// nobody holds on it.
TEST(Countable, CountBelongsToTheObject)
{
    ZEQKelCountable source;
    source.IncRef();
    source.IncRef();
    EXPECT_EQ(source.IncRef(), 3);
    ZEQKelCountable copy(source);
    EXPECT_EQ(copy.GetRef(), 0);
    ZEQKelCountable target;
    target.IncRef();
    target = source;
    EXPECT_EQ(target.GetRef(), 1);
    ZEQKelCountable fresh;
    // The count may go below zero; DecRef returns the new value.
    EXPECT_EQ(fresh.DecRef(), -1);
    ZEQKelCountable::CheckPtr(&fresh);
}

TEST(RootAllocation, ObjectsAndArraysComeZeroedFromThePair)
{
    // Differences are compared, not totals, because other blocks may already be live when the test
    // starts.
    long long liveBefore = zeqkel_test::LiveAllocations();
    TestNode* node = new TestNode;
    ASSERT_NE(node, nullptr);
    for (char c : node->mPayload)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore + 1);
    delete node;
    TestShape* shapes = new TestShape[5];
    ASSERT_NE(shapes, nullptr);
    EXPECT_EQ(shapes[4].mSides, 4);
    delete[] shapes;
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore);
}

static int gConstructions = 0;
// Counts constructor runs, which reveals whether an object was built on a failed allocation.
class CountedConstruction final : public ZEQKelRoot
{
public:
    CountedConstruction() { ++gConstructions; }
};

TEST(RootAllocation, NoMemoryGivesNullAndRunsNoConstructor)
{
    gConstructions = 0;
    {
        // The guard sits in a block of its own, so the forced failure ends before the next one is
        // set up. A new guard starts counting at 1 again.
        zeqkel_test::FailNthAllocation failure(1);
        CountedConstruction* object = new CountedConstruction;
        EXPECT_EQ(object, nullptr);
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(gConstructions, 0);
    {
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(new CountedConstruction[3], nullptr);
    }
    EXPECT_EQ(gConstructions, 0);
}

TEST(RootAllocation, RequestsBeyondThe32BitSizeFail)
{
    // 64-bit layout: a size above UINT_MAX cannot be passed to the pair and
    // fails. 32-bit layout: std::size_t is the pair's own width, so no request
    // is too wide, and the largest one fails in the heap.
    if constexpr (sizeof(std::size_t) > sizeof(unsigned int))
    {
        // With a 32-bit unsigned int this is 4294967296, whose low 32 bits are zero, and so are
        // those of its double. A size cut down to 32 bits would ask for 0 bytes and could succeed.
        const std::size_t beyond = static_cast<std::size_t>(UINT_MAX) + 1;
        EXPECT_EQ(ZEQKelRoot::operator new(beyond), nullptr);
        EXPECT_EQ(ZEQKelRoot::operator new[](beyond * 2), nullptr);
    }
    else
    {
        EXPECT_EQ(ZEQKelRoot::operator new(SIZE_MAX), nullptr);
        EXPECT_EQ(ZEQKelRoot::operator new[](SIZE_MAX), nullptr);
    }
    static const ZEQKelSourceFile file("tests/ZEQObjectModel.cpp");
    // This form records a line and a source file; the block goes back through the delete that
    // takes the same pair.
    void* block = ZEQKelRoot::operator new(16, __LINE__, file);
    ASSERT_NE(block, nullptr);
    ZEQKelRoot::operator delete(block, __LINE__, file);
}

TEST(TrackedAllocation, ZeroedBlocksAndClearedPointers)
{
    char* block = static_cast<char*>(ZEQKelMalloc_F(1000, 0, nullptr));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(block[i], 0);
    void* pointer = block;
    // Takes the address of the pointer so that it can set the pointer to null, which makes a
    // repeated free harmless.
    ZEQKelFree_F(&pointer, 0, nullptr);
    EXPECT_EQ(pointer, nullptr);
    ZEQKelFree_F(&pointer, 0, nullptr); // a second free does nothing
    ZEQKelFree_F(nullptr, 0, nullptr);
    // Whether a request for 0 bytes gives a block or null is left open; freeing the result has to
    // work either way.
    void* empty = ZEQKelMalloc_F(0, 0, nullptr);
    ZEQKelFree_F(&empty, 0, nullptr);
    ZEQKelPrintMemory(0);
    EXPECT_EQ(_init_lib_const(), 22);
}

TEST(TrackedAllocation, ExhaustedHeapGivesNull)
{
    // The second allocation counted from here fails, so the first block is real and still has to
    // be freed.
    zeqkel_test::FailNthAllocation failure(2);
    void* first = ZEQKelMalloc_F(8, 0, nullptr);
    void* second = ZEQKelMalloc_F(8, 0, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(failure.Fired());
    ZEQKelFree_F(&first, 0, nullptr);
}

// A seed of 0 is ignored and leaves the old value in place. The first two expectations hold only
// while nothing else in the process has set the seeds.
TEST(RandomSeeds, InitialValuesAndSetters)
{
    unsigned int saved16 = detail::privateRandomSeed16;
    unsigned int saved32 = detail::privateRandomSeed32;
    EXPECT_EQ(saved16, 521288629u);
    EXPECT_EQ(saved32, 100663319u);
    ZEQKelRandom16Seed(0);
    EXPECT_EQ(detail::privateRandomSeed16, saved16);
    ZEQKelRandom16Seed(1);
    EXPECT_EQ(detail::privateRandomSeed16, 1u);
    ZEQKelRandom32Seed(0);
    EXPECT_EQ(detail::privateRandomSeed32, saved32);
    ZEQKelRandom32Seed(7);
    EXPECT_EQ(detail::privateRandomSeed32, 7u);
    // Restores the shared seeds, so that repeating this test or running others after it finds the
    // initial values.
    ZEQKelRandom16Seed(saved16);
    ZEQKelRandom32Seed(saved32);
}

TEST(AllocatorBase, NamesTheNodeAllocatorFile)
{
    detail::ZEQKelMallocAllocatorBase allocator;
    EXPECT_STREQ(allocator.GetSourceFile().Name(),
                 "ZEQKel/Source/local/code/ZEQKelNodeAllocator.cpp");
}
