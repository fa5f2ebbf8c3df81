/*
 * Exercises the ZEQKel base classes and the memory services beneath them: kind tests through meta
 * objects, reference counts, zeroed allocation, random seeds, string pairs and the node pool. The
 * allocation tests read process-wide counters before and after an action and compare the
 * differences, and a scoped guard makes a chosen allocation fail. The seeds are process-wide too
 * and one test expects their starting values, so tests that change them put them back.
 */
#include "ZEQKelFunctions.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRefCount.h"
#include "ZEQKelRoot.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

namespace
{

using zeqkel_test::HeapBytesInUse;

// Small blocks given back may wait in the heap's per-thread cache, which the
// heap counts as in use: a pool's first slabs are that small.
const long long cHeapCacheSlack = 4096;

} // namespace

// A caller's own registered classes, two levels below the root.
class TestShape : public ZEQKelCountable
{
    // Gives the class its own name and meta object; a derived class without this line answers as
    // TestShape.
    ZEQKEL_CLASS_PATTERN(TestShape)
public:
    virtual ~TestShape() = default;
    // Not zero, so a 4 found in zeroed or marked memory shows that the constructor ran.
    int mSides = 4;
};
// Names the direct base, which is the link that kind tests follow upwards from TestShape.
ZEQKEL_REGISTER_CLASS(TestShape, ZEQKelCountable)

class TestTriangle : public TestShape
{
    ZEQKEL_CLASS_PATTERN(TestTriangle)
};
ZEQKEL_REGISTER_CLASS(TestTriangle, TestShape)

class TestNode final : public ZEQKelNonCopyable
{
    ZEQKEL_CLASS_PATTERN(TestNode)
public:
    TestNode() = default;
    // No constructor sets these bytes, so the zeros a test finds in them come from the allocation.
    char mPayload[40];
};
ZEQKEL_REGISTER_CLASS(TestNode, ZEQKelNonCopyable)

// A template instance answers for its nearest registered base.
template <typename T> class TestHolder : public TestShape
{
public:
    T mValue{};
};

TEST(MetaClass, KindTestsByName)
{
    TestTriangle triangle;
    // Asking through the root type shows that the answers come from the object and not from the
    // reference's type.
    const ZEQKelRoot& asRoot = triangle;
    // The name must match exactly, including case. A class on another branch, an empty name and a
    // null name all answer 0.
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
    // There is one meta object per class, so its address can stand for the class.
    EXPECT_EQ(asRoot.GetMetaObject(), TestTriangle::MetaObject());
}

TEST(MetaClass, KindTestsByAddress)
{
    // The question runs from derived to base: a triangle is a kind of shape, a shape is no kind of
    // triangle, and a class is a kind of itself.
    EXPECT_EQ(TestTriangle::MetaObject()->IsAKindOf(TestShape::MetaObject()), 1);
    EXPECT_EQ(TestShape::MetaObject()->IsAKindOf(TestTriangle::MetaObject()), 0);
    EXPECT_EQ(TestShape::MetaObject()->IsAKindOf(TestShape::MetaObject()), 1);
    // The cast gives the null the type of a meta object pointer, so the form that compares
    // addresses is the one called.
    EXPECT_EQ(TestShape::MetaObject()->IsAKindOf(static_cast<const ZEQKelMetaClass*>(nullptr)), 0);
    EXPECT_EQ(ZEQKelNonCopyable::MetaObject()->IsAKindOf(ZEQKelRoot::MetaObject()), 1);
}

TEST(MetaClass, NamesAndTemplateInstances)
{
    // Outside a class the same call reaches a free function, which gives an empty name.
    EXPECT_STREQ(ClassName(), "");
    EXPECT_STREQ(ZEQKelRoot::ClassName(), "ZEQKelRoot");
    EXPECT_STREQ(ZEQKelCountable::ClassName(), "ZEQKelCountable");
    EXPECT_STREQ(ZEQKelNonCopyable::ClassName(), "ZEQKelNonCopyable");
    TestHolder<int> holder;
    // TestHolder<int> has no class pattern, so it inherits TestShape's answers.
    EXPECT_STREQ(holder.IsA(), "TestShape");
    EXPECT_EQ(holder.IsAKindOf("ZEQKelCountable"), 1);
}

TEST(Countable, CountBelongsToTheObject)
{
    ZEQKelCountable source;
    source.IncRef();
    source.IncRef();
    // IncRef returns the count after the step, here the third one.
    EXPECT_EQ(source.IncRef(), 3);
    ZEQKelCountable copy(source);
    // The references counted in source belong to source, so a copy starts at 0 instead of 3.
    EXPECT_EQ(copy.GetRef(), 0);
    ZEQKelCountable target;
    target.IncRef();
    target = source;
    // Assignment leaves the target's own count of 1 alone; taking over source's 3 would invent two
    // owners.
    EXPECT_EQ(target.GetRef(), 1);
    ZEQKelCountable fresh;
    // The count may drop below zero, and DecRef by itself does not destroy the object, which lives
    // on the stack here.
    EXPECT_EQ(fresh.DecRef(), -1);
    ZEQKelCountable::CheckPtr(&fresh);
}

TEST(RootAllocation, ObjectsAndArraysComeZeroedFromThePair)
{
    long long liveBefore = zeqkel_test::LiveAllocations();
    // Written without parentheses, this form leaves mPayload uninitialised by the language, so the
    // zeros checked below must come from operator new.
    TestNode* node = new TestNode;
    ASSERT_NE(node, nullptr);
    for (char c : node->mPayload)
        EXPECT_EQ(c, 0);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore + 1);
    delete node;
    TestShape* shapes = new TestShape[5];
    ASSERT_NE(shapes, nullptr);
    // The last of the five elements shows that the constructors ran over the whole array.
    EXPECT_EQ(shapes[4].mSides, 4);
    delete[] shapes;
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore);
}

// Counts constructor runs; it is reset at the start of the test that reads it.
static int gConstructions = 0;
class CountedConstruction final : public ZEQKelRoot
{
public:
    CountedConstruction() { ++gConstructions; }
};

TEST(RootAllocation, NoMemoryGivesNullAndRunsNoConstructor)
{
    gConstructions = 0;
    {
        // The guard fails the first allocation made while it lives. Its block ends before the next
        // check, so the failure does not reach later allocations.
        zeqkel_test::FailNthAllocation failure(1);
        // The language skips the constructor on a null result only if operator new is declared not
        // to throw. Without that declaration the constructor would run on a null object.
        CountedConstruction* object = new CountedConstruction;
        EXPECT_EQ(object, nullptr);
        // Shows that the null came from the forced failure and that memory really was requested.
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
        // Cut to 32 bits, 4294967296 would become 0 and twice that value would as well, so a
        // missing check would hand out a tiny block for a huge request.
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
    void* block = ZEQKelRoot::operator new(16, __LINE__, file);
    ASSERT_NE(block, nullptr);
    // The delete form with a line and a file is the counterpart of the new form above.
    ZEQKelRoot::operator delete(block, __LINE__, file);
}

TEST(TrackedAllocation, ZeroedBlocksAndClearedPointers)
{
    char* block = static_cast<char*>(ZEQKelMalloc_F(1000, 0, nullptr));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(block[i], 0);
    // Freeing takes the address of a void pointer so that it can clear it, hence this copy of the
    // typed pointer.
    void* pointer = block;
    ZEQKelFree_F(&pointer, 0, nullptr);
    EXPECT_EQ(pointer, nullptr);
    ZEQKelFree_F(&pointer, 0, nullptr); // a second free does nothing
    // Here the address itself is null, unlike the cleared pointer of the call before.
    ZEQKelFree_F(nullptr, 0, nullptr);
    // Whether a request for no bytes gives a block or null is left open; the result must merely be
    // accepted by the free.
    void* empty = ZEQKelMalloc_F(0, 0, nullptr);
    ZEQKelFree_F(&empty, 0, nullptr);
    ZEQKelPrintMemory(0);
    EXPECT_EQ(_init_lib_const(), 22);
}

TEST(TrackedAllocation, ExhaustedHeapGivesNull)
{
    // Counting starts with the guard, so the first request below succeeds and the second one
    // fails.
    zeqkel_test::FailNthAllocation failure(2);
    void* first = ZEQKelMalloc_F(8, 0, nullptr);
    void* second = ZEQKelMalloc_F(8, 0, nullptr);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    EXPECT_TRUE(failure.Fired());
    // The first block is still held after the failure and has to be given back; second is null and
    // needs nothing.
    ZEQKelFree_F(&first, 0, nullptr);
}

TEST(RandomSeeds, InitialValuesAndSetters)
{
    // These are the starting values only as long as no earlier test has left a seed changed.
    unsigned int saved16 = detail::privateRandomSeed16;
    unsigned int saved32 = detail::privateRandomSeed32;
    EXPECT_EQ(saved16, 521288629u);
    EXPECT_EQ(saved32, 100663319u);
    ZEQKelRandom16Seed(0);
    // A seed of 0 is ignored and the old state stays.
    EXPECT_EQ(detail::privateRandomSeed16, saved16);
    ZEQKelRandom16Seed(1);
    EXPECT_EQ(detail::privateRandomSeed16, 1u);
    ZEQKelRandom32Seed(0);
    EXPECT_EQ(detail::privateRandomSeed32, saved32);
    ZEQKelRandom32Seed(7);
    EXPECT_EQ(detail::privateRandomSeed32, 7u);
    // Puts the process-wide state back. The checks above are EXPECTs, so this is reached even when
    // one of them fails.
    ZEQKelRandom16Seed(saved16);
    ZEQKelRandom32Seed(saved32);
}

TEST(AllocatorBase, NamesTheNodeAllocatorFile)
{
    detail::ZEQKelMallocAllocatorBase allocator;
    EXPECT_STREQ(allocator.GetSourceFile().Name(),
                 "ZEQKel/Source/local/code/ZEQKelNodeAllocator.cpp");
}

// ---- every allocation form against the heap itself ------------------------

TEST(RootAllocation, EveryFormTakesFromAndGivesBackToTheHeap)
{
    // Static storage lets the lambdas below name it without a capture, and lambdas without
    // captures are what converts to plain function pointers.
    static const ZEQKelSourceFile file("tests/ZEQObjectModel.cpp");
    // Pairs a way of taking a block with the delete that belongs to it, so one loop can put them
    // through the same checks.
    struct Form
    {
        const char* name;
        void* (*take)(std::size_t);
        void (*give)(void*);
    } forms[] = {
        {"new/delete", [](std::size_t n) { return ZEQKelRoot::operator new(n); },
         [](void* p) { ZEQKelRoot::operator delete(p); }},
        {"new[]/delete[]", [](std::size_t n) { return ZEQKelRoot::operator new[](n); },
         [](void* p) { ZEQKelRoot::operator delete[](p); }},
        {"new/delete with line and file",
         [](std::size_t n) { return ZEQKelRoot::operator new(n, __LINE__, file); },
         [](void* p) { ZEQKelRoot::operator delete(p, __LINE__, file); }},
        {"new[]/delete[] with line and file",
         [](std::size_t n) { return ZEQKelRoot::operator new[](n, __LINE__, file); },
         [](void* p) { ZEQKelRoot::operator delete[](p, __LINE__, file); }},
    };
    const std::size_t size = 100000; // well above any kept small block
    for (const Form& form : forms)
    {
        const long long live = zeqkel_test::LiveAllocations();
        // Requests only grow, while live blocks also fall. Checking both shows that a take costs
        // exactly one request.
        const unsigned long long requests = zeqkel_test::AllocationRequests();
        const long long heap = HeapBytesInUse();
        unsigned char* block = static_cast<unsigned char*>(form.take(size));
        ASSERT_NE(block, nullptr) << form.name;
        EXPECT_EQ(zeqkel_test::AllocationRequests(), requests + 1) << form.name;
        EXPECT_EQ(zeqkel_test::LiveAllocations(), live + 1) << form.name;
        // A negative figure means that no heap measure is to be had, and the byte checks are
        // skipped.
        if (heap >= 0)
        {
            // At least the size, since a heap may add its own overhead or round up.
            EXPECT_GE(HeapBytesInUse(), heap + static_cast<long long>(size)) << form.name;
        }
        // Equal to the size only when each of the 100000 bytes is zero.
        EXPECT_EQ(std::count(block, block + size, 0), static_cast<long>(size)) << form.name;
        form.give(block);
        EXPECT_EQ(zeqkel_test::LiveAllocations(), live) << form.name;
        if (heap >= 0)
        {
            // No slack is allowed here, because a block this large does not stay in the
            // small-block cache.
            EXPECT_EQ(HeapBytesInUse(), heap) << form.name;
        }
    }
    // Arrays of a class through the expression forms.
    const long long live = zeqkel_test::LiveAllocations();
    // Taken with a line and a file but freed below by a plain delete[], so the two forms must
    // share one kind of block.
    TestNode* nodes = new (__LINE__, file) TestNode[3];
    ASSERT_NE(nodes, nullptr);
    // The last byte of the last element, to show that the zeroing covers the full array.
    EXPECT_EQ(nodes[2].mPayload[39], 0);
    EXPECT_STREQ(nodes[2].IsA(), "TestNode");
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live + 1);
    delete[] nodes;
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

TEST(RootAllocation, PlacementNewUsesTheGivenPlaceAndDeleteGivesNothingBack)
{
    // A bare byte array need not be aligned for the class, so the alignment is asked for.
    alignas(TestShape) unsigned char place[sizeof(TestShape)];
    // A pattern other than zero, so that the 4 read later cannot be left over from the storage.
    std::memset(place, 0xAB, sizeof place);
    const long long live = zeqkel_test::LiveAllocations();
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    EXPECT_EQ(ZEQKelRoot::operator new(sizeof place, place), static_cast<void*>(place));
    TestShape* shape = new (place) TestShape;
    EXPECT_EQ(static_cast<void*>(shape), static_cast<void*>(place));
    EXPECT_EQ(shape->mSides, 4); // the constructor ran there
    // The destructor is called by hand because the storage belongs to the test and a delete
    // expression is not used.
    shape->~TestShape();
    ZEQKelRoot::operator delete(place, place); // does nothing
    // Neither the two placement calls nor the delete went to the heap.
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

// Classes that add no meta class of their own answer with their base's.
class PlainRoot final : public ZEQKelRoot
{
};
class PlainNonCopyable final : public ZEQKelNonCopyable
{
};
class PlainCountable final : public ZEQKelCountable
{
};

TEST(MetaClass, ClassesWithoutTheirOwnPatternAnswerWithTheBase)
{
    PlainRoot root;
    PlainNonCopyable nonCopyable;
    EXPECT_STREQ(root.IsA(), "ZEQKelRoot");
    EXPECT_EQ(root.GetMetaObject(), ZEQKelRoot::MetaObject());
    EXPECT_EQ(root.IsAKindOf("ZEQKelRoot"), 1);
    EXPECT_EQ(root.IsAKindOf("ZEQKelNonCopyable"), 0);
    EXPECT_STREQ(nonCopyable.IsA(), "ZEQKelNonCopyable");
    EXPECT_EQ(nonCopyable.GetMetaObject(), ZEQKelNonCopyable::MetaObject());
    EXPECT_EQ(nonCopyable.IsAKindOf("ZEQKelNonCopyable"), 1);
    EXPECT_EQ(nonCopyable.IsAKindOf("ZEQKelRoot"), 1);
    EXPECT_EQ(nonCopyable.IsAKindOf("ZEQKelCountable"), 0);
    // The root lies above ZEQKelNonCopyable, so the kind test fails in this direction.
    EXPECT_EQ(ZEQKelRoot::MetaObject()->IsAKindOf(ZEQKelNonCopyable::MetaObject()), 0);
    PlainCountable countable;
    const ZEQKelRoot& asRoot = countable;
    EXPECT_STREQ(asRoot.IsA(), "ZEQKelCountable");
    EXPECT_EQ(asRoot.GetMetaObject(), ZEQKelCountable::MetaObject());
    EXPECT_EQ(asRoot.IsAKindOf("ZEQKelRoot"), 1);
    // The two library bases are siblings below the root, and neither is a kind of the other.
    EXPECT_EQ(asRoot.IsAKindOf("ZEQKelNonCopyable"), 0);
}

// ---- random seeds: the generator step the integer sort takes ----------------

TEST(RandomSeeds, TheSeedIsTheGeneratorsState)
{
    const unsigned int saved = detail::privateRandomSeed16;
    ZEQKelRandom16Seed(0xFFFFFFFFu); // the largest state is kept as it is
    EXPECT_EQ(detail::privateRandomSeed16, 0xFFFFFFFFu);
    ZEQKelRandom32Seed(0xFFFFFFFFu);
    EXPECT_EQ(detail::privateRandomSeed32, 0xFFFFFFFFu);
    // The 32-bit seed was not saved above, so the starting value that InitialValuesAndSetters
    // expects is written out.
    ZEQKelRandom32Seed(100663319u);
    ZEQKelRandom16Seed(saved);
    EXPECT_EQ(detail::privateRandomSeed16, saved);
}

// ---- string pair ----------------------------------------------------------------

TEST(StringPair, ConstructionCopyAssignmentAndEquality)
{
    const ZEQKelStringPair empty;
    EXPECT_STREQ(empty.first.c_str(), "");
    EXPECT_STREQ(empty.second.c_str(), "");
    const ZEQKelString name("name"), value("value");
    ZEQKelStringPair pair(name, value);
    EXPECT_STREQ(pair.first.c_str(), "name");
    EXPECT_STREQ(pair.second.c_str(), "value");
    ZEQKelStringPair copy(pair);
    EXPECT_STREQ(copy.first.c_str(), "name");
    EXPECT_STREQ(copy.second.c_str(), "value");
    ZEQKelStringPair assigned;
    ZEQKelStringPair& result = (assigned = pair);
    // Assignment returns the target itself, not a copy.
    EXPECT_EQ(&result, &assigned);
    EXPECT_STREQ(assigned.first.c_str(), "name");
    EXPECT_STREQ(assigned.second.c_str(), "value");
    // Assigning through a second name for the same object gives a self-assignment.
    ZEQKelStringPair& alias = assigned;
    assigned = alias; // self-assignment keeps both
    EXPECT_STREQ(assigned.second.c_str(), "value");

    // One differing member is enough for 0, and the swapped pair shows that the position counts.
    struct Case
    {
        const char* first;
        const char* second;
        int equal; // to ("name", "value")
    } cases[] = {{"name", "value", 1}, {"name", "other", 0}, {"other", "value", 0},
                 {"value", "name", 0}, {"", "", 0}};
    for (const Case& c : cases)
    {
        const ZEQKelStringPair other{ZEQKelString(c.first), ZEQKelString(c.second)};
        EXPECT_EQ(pair == other, c.equal) << c.first << ", " << c.second;
        // Asked the other way round as well, since equality has to be symmetric.
        EXPECT_EQ(other == pair, c.equal) << c.first << ", " << c.second;
    }
    EXPECT_EQ(empty == ZEQKelStringPair(), 1);
}

TEST(AllocatorBase, EveryAllocatorNamesTheSameFileAndAssignmentCopiesNothing)
{
    detail::ZEQKelMallocAllocatorBase a, b;
    // The addresses are compared, so the allocators share one source file object instead of
    // holding equal ones.
    EXPECT_EQ(&a.GetSourceFile(), &b.GetSourceFile());
    a = b;
    EXPECT_EQ(&a.GetSourceFile(), &b.GetSourceFile());
    EXPECT_EQ(a.GetSourceFile().ShouldTrace(), b.GetSourceFile().ShouldTrace());
    // One byte is the least size of a class, so the allocator carries no data and assignment has
    // nothing to copy.
    EXPECT_EQ(sizeof(detail::ZEQKelMallocAllocatorBase), 1u);
}

// ---- node pool ------------------------------------------------------------------

TEST(NodePool, SlotsAreRoundedAlignedAndReusedLastFirst)
{
    // Sizes round up to whole pointers, with one pointer as the least. With 8-byte pointers, 1
    // gives 8, 9 gives 16, 40 stays 40 and 41 gives 48.
    struct Case
    {
        std::size_t asked, slot;
    } cases[] = {{1, sizeof(void*)},
                 {sizeof(void*), sizeof(void*)},
                 {sizeof(void*) + 1, 2 * sizeof(void*)},
                 {5 * alignof(void*), 5 * alignof(void*)},
                 {5 * alignof(void*) + 1, 6 * alignof(void*)}};
    for (const Case& c : cases)
    {
        detail::ZEQKelNodePool pool(c.asked);
        char* first = static_cast<char*>(pool.Take());
        char* second = static_cast<char*>(pool.Take());
        ASSERT_NE(first, nullptr);
        // Two takes from a new pool are neighbours in one slab, so their distance is the slot
        // size.
        EXPECT_EQ(second - first, static_cast<std::ptrdiff_t>(c.slot)) << c.asked;
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(first) % alignof(std::max_align_t), 0u);
        pool.Give(first);
        pool.Give(second);
        EXPECT_EQ(pool.Take(), second); // the last given is taken first
        EXPECT_EQ(pool.Take(), first);
        // Unused slots are handed out once the given-back ones have run out; this is the third
        // slot of the slab.
        EXPECT_EQ(pool.Take(), second + c.slot); // then the slab's unused slots
    }
}

TEST(NodePool, SlabsDoubleUpToTheirCeilingAndAllGoBack)
{
    // Slots of 8 bytes: slabs of 8, 16, ... 32768 slots (256 KiB), then 32768 each.
    detail::ZEQKelNodePool pool(8);
    // The baselines are read after the pool is built, so the differences count slabs alone.
    const long long live = zeqkel_test::LiveAllocations();
    const long long heap = HeapBytesInUse();
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    // Takes the given number of slots and returns the slabs requested since the baseline, summed
    // over the calls. A failed take gives -1, which none of the expected counts equals.
    auto slabsAfter = [&](long takes)
    {
        for (long i = 0; i < takes; ++i)
            if (!pool.Take())
                return -1LL;
        return static_cast<long long>(zeqkel_test::AllocationRequests() - requests);
    };
    EXPECT_EQ(slabsAfter(8), 1);
    EXPECT_EQ(slabsAfter(1), 2);      // the 9th slot opens a slab of 16
    EXPECT_EQ(slabsAfter(15), 2);
    EXPECT_EQ(slabsAfter(1), 3);      // the 25th a slab of 32
    // 25 slots are already taken, so this brings the total to 65528, which fills the 13 slabs to
    // the last slot.
    EXPECT_EQ(slabsAfter(65528 - 25), 13); // 8 + 16 + ... + 32768 slots
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live + 13);
    EXPECT_EQ(slabsAfter(1), 14);     // the ceiling: another 32768
    // Uses up the rest of the 14th slab, so the next take has to open the 15th.
    EXPECT_EQ(slabsAfter(32767), 14);
    EXPECT_EQ(slabsAfter(1), 15);
    if (heap >= 0)
    {
        // 131064 slots of 8 bytes, about 1 MiB.
        EXPECT_GE(HeapBytesInUse(), heap + (65528LL + 2 * 32768) * 8);
    }

    // A slot given back before the release goes with its slab.
    pool.Give(pool.Take());
    pool.Release();
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
    if (heap >= 0)
    {
        EXPECT_LE(HeapBytesInUse(), heap + cHeapCacheSlack);
    }
    // Released, the pool starts again with a small slab.
    const unsigned long long before = zeqkel_test::AllocationRequests();
    // Slabs of 8 and 16 slots make two requests for nine takes. Had the pool kept its grown size,
    // one request would do.
    for (int i = 0; i < 9; ++i)
        ASSERT_NE(pool.Take(), nullptr);
    EXPECT_EQ(zeqkel_test::AllocationRequests() - before, 2u);
}

TEST(NodePool, DestructionGivesEverySlabBack)
{
    // Read before the pool exists, so the checks after the inner block cover its whole life.
    const long long live = zeqkel_test::LiveAllocations();
    const long long heap = HeapBytesInUse();
    {
        detail::ZEQKelNodePool pool(64);
        // No slot is given back singly; returning the slabs is left to the destructor.
        for (int i = 0; i < 1000; ++i)
            ASSERT_NE(pool.Take(), nullptr);
        EXPECT_GT(zeqkel_test::LiveAllocations(), live);
        if (heap >= 0)
        {
            EXPECT_GE(HeapBytesInUse(), heap + 1000 * 64);
        }
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
    if (heap >= 0)
    {
        EXPECT_LE(HeapBytesInUse(), heap + cHeapCacheSlack);
    }
}

TEST(NodePool, SwapExchangesSlabsFreeSlotsAndGrowth)
{
    detail::ZEQKelNodePool a(16), b(16);
    void* a1 = a.Take();
    void* a2 = a.Take();
    for (int i = 0; i < 9; ++i) // b is on its second slab
        b.Take();
    // The tenth slot of b, which is the second in its slab of 16. The next unused slot therefore
    // lies 16 bytes further on.
    void* b1 = b.Take();
    // Gives a a free slot to carry across, so the swap has to move the free list as well as the
    // slabs.
    a.Give(a1);
    a.Swap(b);
    // a now continues b's second slab; b has a's free slot first, then a's unused.
    EXPECT_EQ(static_cast<char*>(a.Take()), static_cast<char*>(b1) + 16);
    EXPECT_EQ(b.Take(), a1);
    // With the free slot used up, b goes on with the third slot of the slab that was a's.
    EXPECT_EQ(static_cast<char*>(b.Take()), static_cast<char*>(a2) + 16);
    // b goes on in a's first slab: 5 more slots there, then a slab of 16.
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    for (int i = 0; i < 5; ++i)
        b.Take();
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    b.Take();
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests + 1);
    // That slab has a's next size, 16 slots: b's own would have been 32.
    for (int i = 0; i < 15; ++i)
        b.Take();
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests + 1);
    // The slab of 16 is full, so this take opens another; b then holds three slabs.
    b.Take();
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests + 2);
    // Each gives back the slabs it holds now: a b's two, b a's one and its own two.
    const long long live = zeqkel_test::LiveAllocations();
    a.Release();
    // Releasing a must not touch the slabs that b now owns.
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live - 2);
    b.Release();
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live - 5);
}

TEST(NodePool, ASlabThatCannotBeHadGivesNullAndThePoolGoesOn)
{
    detail::ZEQKelNodePool pool(24);
    {
        // A new pool holds no slab, so its first take has to request one, and that request fails.
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(pool.Take(), nullptr);
        EXPECT_TRUE(failure.Fired());
    }
    const long long live = zeqkel_test::LiveAllocations();
    EXPECT_NE(pool.Take(), nullptr);
    // A single slab is live after the retry, so the failed attempt left the pool able to grow as
    // usual.
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live + 1);
}
