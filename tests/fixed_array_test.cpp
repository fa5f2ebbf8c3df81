/*
 * Runs the same checks on three array types, with int, float and ZEQKelString elements, through
 * one typed GoogleTest fixture. Numbered values go into an array and come back as strings, so one
 * test body compares contents without knowing the element type. The tests follow size, capacity
 * and the storage address through growth, copying, swapping and refusal. Those about failed or
 * oversized requests also compare the count of live allocations before and after, so their arrays
 * must be gone by the final comparison.
 */
#include "ZEQKel3DVector.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Values of each element type, numbered, and their text for comparisons.
std::string Text(int v)
{
    return std::to_string(v);
}
std::string Text(float v)
{
    // std::to_string prints a float with six decimals, so Value<float>(3) becomes "3.500000" and
    // neighbouring values stay distinct.
    return std::to_string(v);
}
std::string Text(const ZEQKelString& v)
{
    // The std::string holds its own characters, so texts taken from an array stay usable after
    // that array changes or is destroyed.
    return v.c_str();
}

// Declared without a body: an element type that has no specialization below fails to build. T
// cannot be deduced from the int, so callers write Value<T>(i).
template <typename T> T Value(int i);
template <> int Value<int>(int i)
{
    // The offset keeps element 0 (100) apart from an unwritten element, which reads as 0. The
    // float and string versions do the same with 0.5 and "text 0".
    return 100 + i;
}
template <> float Value<float>(int i)
{
    return 0.5f + static_cast<float>(i);
}
template <> ZEQKelString Value<ZEQKelString>(int i)
{
    return ZEQKelString(("text " + std::to_string(i)).c_str());
}

// T is what operator[] yields with the reference removed, so the fixture needs no list pairing
// arrays with element types. The helpers are static and are reached as TestFixture:: from the test
// bodies.
template <typename Array> class FixedArray : public ::testing::Test
{
protected:
    using T = typename std::remove_reference<decltype(std::declval<Array&>()[0])>::type;

    // An array holding Value(0) .. Value(n - 1), grown by push_back.
    static Array Filled(int n)
    {
        Array a;
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and cannot
        // be used in a function that returns an array.
        for (int i = 0; i < n; ++i)
            EXPECT_TRUE(a.push_back(Value<T>(i)));
        // The capacity reached by push_back has to survive the return: tests expect 10 after one
        // push, whereas a copy-constructed array has a capacity equal to its size.
        return a;
    }
    // The texts of elements 0 .. size - 1.
    static std::vector<std::string> Texts(const Array& a)
    {
        std::vector<std::string> out;
        for (int i = 0; i < a.size(); ++i)
            out.push_back(Text(a[i]));
        return out;
    }
    static std::vector<std::string> Expected(std::initializer_list<int> numbers)
    {
        // Built with the same Value and Text as the array's side, so for int {0, 1} becomes "100",
        // "101".
        std::vector<std::string> out;
        for (int i : numbers)
            out.push_back(Text(Value<T>(i)));
        return out;
    }
    // The text of an element that was never written: 0 or the empty string.
    static std::string Blank() { return Text(T()); }
};

using ArrayTypes = ::testing::Types<ZEQKelArrayint, ZEQKelArrayfloat, ZEQKelArrayZEQKelString>;

struct ArrayNames
{
    template <typename Array> static std::string GetName(int index)
    {
        // GoogleTest passes the position of the type in ArrayTypes, so the names must keep that
        // order. A type added there needs a name here, or the index runs past the end.
        const char* names[] = {"int", "float", "ZEQKelString"};
        return names[index];
    }
};
TYPED_TEST_SUITE(FixedArray, ArrayTypes, ArrayNames);

} // namespace

TYPED_TEST(FixedArray, StartsEmptyOrWithRoom)
{
    using T = typename TestFixture::T;
    TypeParam empty;
    // A recognisable value, so that a refused GetAtIndex which still wrote to out would show.
    T out = Value<T>(9);
    EXPECT_EQ(empty.size(), 0);
    EXPECT_EQ(empty.capacity(), 0);
    EXPECT_EQ(empty.DirectAccessArray(), nullptr);
    EXPECT_FALSE(empty.GetAtIndex(0, out));
    EXPECT_EQ(Text(out), Text(Value<T>(9)));

    // The constructor's number is room, not elements: size stays 0. A negative number counts as 0
    // and leaves no storage.
    TypeParam roomy(5);
    EXPECT_EQ(roomy.size(), 0);
    EXPECT_EQ(roomy.capacity(), 5);
    TypeParam negative(-3);
    EXPECT_EQ(negative.capacity(), 0);
    EXPECT_EQ(negative.DirectAccessArray(), nullptr);
}

// Kill empties an array of any capacity, the smallest included, and a
// killed array takes elements again.
TYPED_TEST(FixedArray, KillGivesTheStorageBackAtEveryCapacity)
{
    using T = typename TestFixture::T;
    for (const int n : {1, 2, 10})
    {
        TypeParam a(n);
        EXPECT_TRUE(a.push_back(Value<T>(1)));
        a.Kill();
        EXPECT_EQ(a.size(), 0) << n;
        EXPECT_EQ(a.capacity(), 0) << n;
        EXPECT_EQ(a.DirectAccessArray(), nullptr) << n;
        EXPECT_TRUE(a.push_back(Value<T>(2)));
        // One text is expected, so the element stored before Kill must not reappear.
        EXPECT_EQ(TestFixture::Texts(a), TestFixture::Expected({2}));
    }
}

TYPED_TEST(FixedArray, PushBackGrowsToTenThenDoubles)
{
    struct Case
    {
        // Pushes made on an empty array and the capacity they lead to. The 11th push finds 10 full
        // and doubles to 20, the 21st gives 40 and the 41st 80.
        int pushes, capacity;
    } cases[] = {{1, 10}, {10, 10}, {11, 20}, {21, 40}, {41, 80}};
    for (const Case& c : cases)
    {
        TypeParam a = TestFixture::Filled(c.pushes);
        EXPECT_EQ(a.size(), c.pushes);
        EXPECT_EQ(a.capacity(), c.capacity) << c.pushes;
    }
    TypeParam a = TestFixture::Filled(12);
    typename TestFixture::T out;
    EXPECT_TRUE(a.GetAtIndex(11, out));
    EXPECT_EQ(Text(out), Text(Value<typename TestFixture::T>(11)));
    // Index 12 lies inside the capacity of 20 but past the size of 12, so the bound checked has to
    // be the size.
    EXPECT_FALSE(a.GetAtIndex(12, out));
    EXPECT_FALSE(a.GetAtIndex(-1, out));
}

TYPED_TEST(FixedArray, PrepareAndInitializeReuseStorageOfTheSameCapacity)
{
    using T = typename TestFixture::T;
    TypeParam a(5);
    for (int i = 0; i < 3; ++i)
        a.push_back(Value<T>(i));
    T* storage = a.DirectAccessArray();
    // The same capacity keeps storage, size and elements. Another capacity, as in Prepare(6)
    // below, discards the elements and starts at size 0.
    EXPECT_TRUE(a.Prepare(5));
    EXPECT_EQ(a.DirectAccessArray(), storage);
    EXPECT_EQ(TestFixture::Texts(a), TestFixture::Expected({0, 1, 2}));
    EXPECT_TRUE(a.Prepare(6));
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 6);
    EXPECT_TRUE(a.Prepare(-1));
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.DirectAccessArray(), nullptr);

    TypeParam b(5);
    b.push_back(Value<T>(0));
    b.push_back(Value<T>(1));
    // Unlike Prepare, Initialize sets the size to the count. Elements 0 and 1 keep their values
    // because the capacity already was 5; the contents of 2 to 4 are not checked.
    EXPECT_TRUE(b.Initialize(5, nullptr));
    EXPECT_EQ(b.size(), 5);
    EXPECT_EQ(Text(b[0]), Text(Value<T>(0)));
    EXPECT_EQ(Text(b[1]), Text(Value<T>(1)));
    EXPECT_TRUE(b.Initialize(3, nullptr));
    EXPECT_EQ(b.size(), 3);
    EXPECT_EQ(b.capacity(), 3);
    EXPECT_TRUE(b.Initialize(-4, nullptr));
    EXPECT_EQ(b.size(), 0);
    EXPECT_EQ(b.capacity(), 0);

    // Given storage becomes the array's own; with no elements it is not taken.
    T* given = new T[4];
    // The other three ints or floats stay uninitialized, so the test reads back element 3 alone.
    given[3] = Value<T>(3);
    TypeParam owner(4, given);
    EXPECT_EQ(owner.DirectAccessArray(), given);
    EXPECT_EQ(owner.size(), 4);
    EXPECT_EQ(Text(owner[3]), Text(Value<T>(3)));
    T* spare = new T[2];
    // A count of 0 succeeds and drops the old storage, which the array owned. The spare block
    // remains the caller's, hence the delete[] for spare and none for given.
    EXPECT_TRUE(owner.Initialize(0, spare));
    EXPECT_EQ(owner.DirectAccessArray(), nullptr);
    delete[] spare;
}

TYPED_TEST(FixedArray, AssignmentAndCopiesCopyEveryElement)
{
    TypeParam source = TestFixture::Filled(10);
    TypeParam target = TestFixture::Filled(3);
    // Target now has source's capacity but 3 elements against 10, so the assignment must update
    // the size even where the capacities agree.
    target.ChangeCapacity(10);
    target = source;
    EXPECT_EQ(target.size(), 10);
    EXPECT_EQ(TestFixture::Texts(target), TestFixture::Texts(source));
    EXPECT_NE(target.DirectAccessArray(), source.DirectAccessArray());

    const TypeParam copy(source);
    // Changing source after the copy shows that the copy has elements of its own.
    source[0] = Value<typename TestFixture::T>(50);
    EXPECT_EQ(TestFixture::Texts(copy), TestFixture::Expected({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    const TypeParam& same = target;
    // Self-assignment through a second name: releasing the storage before copying from it would
    // lose the ten elements.
    target = same;
    EXPECT_EQ(target.size(), 10);

    // Copies of the smallest arrays.
    for (const int n : {0, 1, 2})
    {
        // Filled(1) and Filled(2) have capacity 10 and Filled(0) has none, while each copy is
        // expected to have exactly n.
        const TypeParam small = TestFixture::Filled(n);
        const TypeParam copied(small);
        EXPECT_EQ(copied.size(), n);
        EXPECT_EQ(copied.capacity(), n);
        EXPECT_EQ(TestFixture::Texts(copied), TestFixture::Texts(small));
    }
}

// A swap exchanges the capacities with the storage: each array then fills
// its new storage to the end without growing, and grows past it.
TYPED_TEST(FixedArray, SwapExchangesStorageSizeAndCapacity)
{
    using T = typename TestFixture::T;
    // Two elements in a capacity of 10, against eleven in a capacity of 20.
    TypeParam small = TestFixture::Filled(2);
    TypeParam large = TestFixture::Filled(11);
    const T* smallData = small.data();
    const T* largeData = large.data();
    small.swap(large);
    EXPECT_EQ(small.size(), 11);
    EXPECT_EQ(small.capacity(), 20);
    EXPECT_EQ(small.data(), largeData);
    EXPECT_EQ(large.size(), 2);
    EXPECT_EQ(large.capacity(), 10);
    EXPECT_EQ(large.data(), smallData);
    EXPECT_EQ(TestFixture::Texts(large), TestFixture::Expected({0, 1}));
    // Eight pushes fill the ten places. Had large kept its old capacity of 20, the eleventh push
    // would write past this block instead of growing.
    for (int i = 2; i < 10; ++i)
        EXPECT_TRUE(large.push_back(Value<T>(i)));
    EXPECT_EQ(large.data(), smallData);
    EXPECT_TRUE(large.push_back(Value<T>(10)));
    EXPECT_EQ(large.capacity(), 20);
    EXPECT_EQ(TestFixture::Texts(large), TestFixture::Texts(small));
}

TYPED_TEST(FixedArray, SetAtIndexGrowsToExactlyTheIndex)
{
    using T = typename TestFixture::T;
    TypeParam a;
    // Index 7 on an empty array needs 8 places and gets exactly those. The skipped elements 0 to 6
    // must read as blank.
    EXPECT_TRUE(a.SetAtIndex(7, Value<T>(7)));
    EXPECT_EQ(a.capacity(), 8);
    EXPECT_EQ(a.size(), 8);
    EXPECT_EQ(Text(a[7]), Text(Value<T>(7)));
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(Text(a[i]), TestFixture::Blank()) << i;

    EXPECT_TRUE(a.SetAtIndex(2, Value<T>(2)));
    EXPECT_EQ(Text(a[2]), Text(Value<T>(2)));
    EXPECT_TRUE(a.SetAtIndex(8, Value<T>(8))); // at the size: push_back's growth
    EXPECT_EQ(a.capacity(), 10);
    EXPECT_TRUE(a.SetAtIndex(12, Value<T>(12))); // past the capacity: exactly enough
    EXPECT_EQ(a.size(), 13);
    EXPECT_EQ(a.capacity(), 13);
    EXPECT_FALSE(a.SetAtIndex(-1, Value<T>(0)));
    // An array reaching index INT_MAX would need INT_MAX + 1 elements, which an int size cannot
    // hold. The refusal leaves size and capacity at 13.
    EXPECT_FALSE(a.SetAtIndex(INT_MAX, Value<T>(0)));
    EXPECT_EQ(a.size(), 13);
    EXPECT_EQ(a.capacity(), 13);

    TypeParam roomy(10); // inside the capacity: the size jumps, no new storage
    T* storage = roomy.DirectAccessArray();
    EXPECT_TRUE(roomy.SetAtIndex(4, Value<T>(4)));
    EXPECT_EQ(roomy.size(), 5);
    EXPECT_EQ(roomy.DirectAccessArray(), storage);
    EXPECT_EQ(Text(roomy[3]), TestFixture::Blank());

    // A value that lives in the array survives the array's growth.
    TypeParam b = TestFixture::Filled(10);
    // The array is full at 10, so b[3] refers into storage that this push replaces: the value must
    // be taken before the old block goes. SetAtIndex(30) meets the same case, as 30 is past the
    // capacity of 20.
    EXPECT_TRUE(b.push_back(b[3]));
    EXPECT_TRUE(b.SetAtIndex(30, b[4]));
    EXPECT_EQ(Text(b[10]), Text(Value<T>(3)));
    EXPECT_EQ(Text(b[30]), Text(Value<T>(4)));
}

TYPED_TEST(FixedArray, ChangeCapacityKeepsTheFirstElements)
{
    TypeParam a = TestFixture::Filled(5);
    EXPECT_TRUE(a.ChangeCapacity(2));
    EXPECT_EQ(TestFixture::Texts(a), TestFixture::Expected({0, 1}));
    EXPECT_EQ(a.capacity(), 2);
    // Growing again does not bring back the three elements cut off by the shrink to 2.
    EXPECT_TRUE(a.ChangeCapacity(7));
    EXPECT_EQ(TestFixture::Texts(a), TestFixture::Expected({0, 1}));
    EXPECT_EQ(a.capacity(), 7);
    // A negative capacity is refused here and changes nothing, whereas the constructor, Prepare
    // and Initialize treat it as 0.
    EXPECT_FALSE(a.ChangeCapacity(-1));
    EXPECT_EQ(a.capacity(), 7);
    EXPECT_TRUE(a.ChangeCapacity(0));
    EXPECT_EQ(a.size(), 0);
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.DirectAccessArray(), nullptr);
}

TYPED_TEST(FixedArray, CopyArrayHandsOutExactlySizeElements)
{
    using T = typename TestFixture::T;
    TypeParam a = TestFixture::Filled(3);
    T* out = nullptr;
    a.CopyArray(out);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(Text(out[2]), Text(Value<T>(2)));
    EXPECT_NE(out, a.DirectAccessArray());
    // The caller owns the block that CopyArray hands out and frees it with delete[].
    delete[] out;

    TypeParam empty;
    // On entry out still holds the address just deleted, so CopyArray must overwrite it without
    // reading or freeing it.
    empty.CopyArray(out);
    EXPECT_NE(out, nullptr); // a zero-length block
    delete[] out;
}

TYPED_TEST(FixedArray, StorageFailuresLeaveValidArrays)
{
    using T = typename TestFixture::T;
    // Counted outside the inner block, so that the arrays, strings and vectors made in it are
    // destroyed before the final comparison.
    const long long blocks = zeqkel_test::LiveAllocations();
    {
        TypeParam a = TestFixture::Filled(10);
        const std::vector<std::string> before = TestFixture::Texts(a);
        // The value is made before the failure is armed.
        const T value = Value<T>(0);
        // The growing operations: on failure they return false and leave the array as it was. The
        // array is full at 10, so each one has to ask for new storage.
        struct Operation
        {
            const char* name;
            bool (*run)(TypeParam&, const T&);
        } growing[] = {
            {"push_back", [](TypeParam& x, const T& v) { return x.push_back(v); }},
            {"SetAtIndex", [](TypeParam& x, const T& v) { return x.SetAtIndex(40, v); }},
            {"ChangeCapacity", [](TypeParam& x, const T&) { return x.ChangeCapacity(30); }},
        };
        for (const Operation& operation : growing)
        {
            zeqkel_test::FailNthAllocation failure(1);
            EXPECT_FALSE(operation.run(a, value)) << operation.name;
            EXPECT_TRUE(failure.Fired()) << operation.name;
            // The operation has used up the single failure, so building these texts can allocate
            // normally.
            EXPECT_EQ(TestFixture::Texts(a), before) << operation.name;
            EXPECT_EQ(a.capacity(), 10) << operation.name;
        }

        // The operations that replace the contents: after a failure the array is empty, without
        // its old elements. They ask for 4 places against a capacity of 10, so the old storage
        // cannot be reused.
        struct Refill
        {
            const char* name;
            bool (*run)(TypeParam&, const TypeParam&);
        } refilling[] = {
            {"Prepare", [](TypeParam& x, const TypeParam&) { return x.Prepare(4); }},
            {"Initialize", [](TypeParam& x, const TypeParam&) { return x.Initialize(4, nullptr); }},
            {"assignment",
             [](TypeParam& x, const TypeParam& source)
             {
                 x = source;
                 // Assignment reports no result, so the sizes tell: a failed one leaves 0 against
                 // the source's 4, which gives false.
                 return x.size() == source.size();
             }},
        };
        const TypeParam source = TestFixture::Filled(4);
        for (const Refill& operation : refilling)
        {
            // Filled before the failure is armed; otherwise the array's own first allocation would
            // use it up.
            TypeParam b = TestFixture::Filled(10);
            zeqkel_test::FailNthAllocation failure(1);
            EXPECT_FALSE(operation.run(b, source)) << operation.name;
            EXPECT_EQ(b.size(), 0) << operation.name;
            EXPECT_EQ(b.capacity(), 0) << operation.name;
            EXPECT_EQ(b.DirectAccessArray(), nullptr) << operation.name;
        }

        zeqkel_test::FailNthAllocation failure(1);
        // Starts out non-null, so the null found afterwards must come from CopyArray.
        T* out = a.DirectAccessArray();
        a.CopyArray(out);
        EXPECT_EQ(out, nullptr);
        TypeParam copy(a);
        EXPECT_EQ(copy.size(), 10); // the one failure is spent
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks);
}

// Counts whose byte count exceeds the size type, or its signed form (only on
// a 32-bit target, where an int can count that many elements): an array new
// of them would throw, so each operation must refuse them with false (null)
// before asking.
TYPED_TEST(FixedArray, CountsPastTheSizeTypeAreRefused)
{
    using T = typename TestFixture::T;
    // The smallest count whose bytes exceed PTRDIFF_MAX. With 32-bit sizes and 4-byte elements
    // that is 536870911 + 1 = 536870912 elements, or 2147483648 bytes.
    const std::size_t pastSigned = static_cast<std::size_t>(PTRDIFF_MAX) / sizeof(T) + 1;
    // The smallest count whose bytes exceed SIZE_MAX. In the same case 1073741824 elements take
    // 2^32 bytes, which wraps to 0 in a 32-bit size and would look like a tiny request.
    const std::size_t pastUnsigned = SIZE_MAX / sizeof(T) + 1;
    if (pastSigned > static_cast<std::size_t>(INT_MAX))
        GTEST_SKIP() << "an int cannot count that many elements here";
    std::vector<int> counts = {static_cast<int>(pastSigned), INT_MAX};
    if (pastUnsigned <= static_cast<std::size_t>(INT_MAX))
        counts.push_back(static_cast<int>(pastUnsigned));
    const long long blocks = zeqkel_test::LiveAllocations();
    for (int n : counts)
    {
        TypeParam a = TestFixture::Filled(3);
        EXPECT_FALSE(a.ChangeCapacity(n)) << n;
        EXPECT_EQ(TestFixture::Texts(a), TestFixture::Expected({0, 1, 2})) << n;
        // Refused like ChangeCapacity, but the array ends up empty, since Prepare gives up the old
        // contents for another capacity.
        EXPECT_FALSE(a.Prepare(n)) << n;
        EXPECT_EQ(a.capacity(), 0) << n;
        TypeParam b = TestFixture::Filled(3);
        EXPECT_FALSE(b.Initialize(n, nullptr)) << n;
        EXPECT_EQ(b.size(), 0) << n;
        // Index n - 1 needs n places, so this reaches the same limit through the growth in
        // SetAtIndex.
        EXPECT_FALSE(b.SetAtIndex(n - 1, Value<T>(0))) << n;
        EXPECT_EQ(b.size(), 0) << n;

        // An array that claims n elements of storage holding one: CopyArray
        // must refuse before it reads any of them.
        TypeParam claiming;
        // Initialize cannot tell how long the given block is and takes the count as stated, so
        // nothing here may index this array beyond element 0.
        ASSERT_TRUE(claiming.Initialize(n, new T[1]));
        T* out = claiming.DirectAccessArray();
        claiming.CopyArray(out);
        EXPECT_EQ(out, nullptr) << n;
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks);
}

// push_back on a full array below 10 grows to exactly 10 whatever the
// capacity (1 to 9), keeping every element; from 10 it doubles.
TYPED_TEST(FixedArray, GrowthFromEverySmallCapacity)
{
    using T = typename TestFixture::T;
    for (int capacity = 1; capacity <= 10; ++capacity)
    {
        TypeParam a(capacity);
        for (int i = 0; i < capacity; ++i)
            ASSERT_TRUE(a.push_back(Value<T>(i)));
        // Filling the room given to the constructor must not grow it, so the next push is the
        // first to need new storage.
        ASSERT_EQ(a.capacity(), capacity);
        ASSERT_TRUE(a.push_back(Value<T>(capacity)));
        EXPECT_EQ(a.capacity(), capacity < 10 ? 10 : 20) << capacity;
        EXPECT_EQ(a.size(), capacity + 1) << capacity;
        std::vector<std::string> expected;
        for (int i = 0; i <= capacity; ++i)
            expected.push_back(Text(Value<T>(i)));
        EXPECT_EQ(TestFixture::Texts(a), expected) << capacity;
    }
}

// Indices at the edges: GetAtIndex(0) of a one-element array, SetAtIndex at
// exactly the capacity (past the size), and CopyArray in every element.
TYPED_TEST(FixedArray, EdgeIndicesAndCompleteCopies)
{
    using T = typename TestFixture::T;
    TypeParam one = TestFixture::Filled(1);
    T out = Value<T>(9);
    EXPECT_TRUE(one.GetAtIndex(0, out));
    EXPECT_EQ(Text(out), Text(Value<T>(0)));
    EXPECT_FALSE(one.GetAtIndex(1, out));

    TypeParam a(4);
    a.push_back(Value<T>(0));
    // Index 4 is past the size of 1, so the growth is exact: capacity 5, not 10.
    EXPECT_TRUE(a.SetAtIndex(4, Value<T>(4))); // size 1, capacity 4
    EXPECT_EQ(a.capacity(), 5);
    EXPECT_EQ(a.size(), 5);
    EXPECT_EQ(Text(a[0]), Text(Value<T>(0)));
    EXPECT_EQ(Text(a[4]), Text(Value<T>(4)));
    // Now size and capacity are both 5 and the index equals the size, so push_back's growth
    // applies and gives 10.
    EXPECT_TRUE(a.SetAtIndex(5, Value<T>(5))); // at the size and the capacity
    EXPECT_EQ(a.capacity(), 10);
    EXPECT_EQ(a.size(), 6);

    TypeParam source = TestFixture::Filled(12);
    T* copy = nullptr;
    source.CopyArray(copy);
    ASSERT_NE(copy, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < 12; ++i)
        texts.push_back(Text(copy[i]));
    EXPECT_EQ(texts, TestFixture::Texts(source));
    delete[] copy;
    EXPECT_EQ(source.data(), source.DirectAccessArray());
    // The const reference selects the const form of data(), which must return the same address.
    const TypeParam& view = source;
    EXPECT_EQ(view.data(), source.DirectAccessArray());
}
