/*
 * Checks two growable arrays, one of void pointers and one generic over its element type, and a
 * helper that condenses runs of integers. Small helpers build vectors with known contents and no
 * spare room, so that the next insertion has to take new storage, and a std::vector serves as the
 * reference for contents. RunDifferential drives either array and a std::vector through the same
 * random steps while it predicts the capacity. Several storage tests arm a failing allocation only
 * after their setup, then compare results, contents, storage address and allocation counters with
 * values taken before. That order matters, because an allocation made during the setup could use
 * up the failure.
 */
#include "ZEQKelTestSupport.h"
#include "ZEQKelVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace
{

// Distinct, recognisable pointer values; never dereferenced.
void* P(std::uintptr_t n)
{
    // The base keeps P(0) apart from nullptr, so a cleared or default element cannot pass for
    // element 0. The step of 16 keeps the values distinct: P(2) is 0x1020.
    return reinterpret_cast<void*>(0x1000 + 16 * n);
}

// Reads through begin() and end() only, so spare capacity is left out. A vector without storage
// gives an empty result.
std::vector<void*> Contents(const ZEQKelPVoidVector& v)
{
    return std::vector<void*>(v.begin(), v.end());
}

// Builds the expected contents from element numbers: Ps({0, 50}) holds P(0) and P(50).
std::vector<void*> Ps(std::initializer_list<int> ns)
{
    std::vector<void*> out;
    for (int n : ns)
        out.push_back(P(static_cast<std::uintptr_t>(n)));
    return out;
}

// A full vector of `size` elements 0 .. size-1 (capacity equals size).
ZEQKelPVoidVector Full(unsigned int size)
{
    // The range constructor takes just the storage the range needs, and the tests rely on this:
    // after Full(5) an insertion of one element already has to grow. Full(0) gives a vector
    // without storage.
    std::vector<void*> values;
    for (unsigned int i = 0; i < size; ++i)
        values.push_back(P(i));
    return ZEQKelPVoidVector(values.data(), values.data() + values.size());
}

} // namespace

TEST(PointerVector, RegistersAndNamesItsSourceFile)
{
    ZEQKelPVoidVector v;
    EXPECT_STREQ(v.IsA(), "ZEQKelPVoidVector");
    EXPECT_EQ(ZEQKelPVoidVector::MetaObject()->IsAKindOf(ZEQKelRoot::MetaObject()), 1);
    ZEQKelVector<int> typed;
    // The typed vector is expected to answer with the name of its base class, not with one of its
    // own.
    EXPECT_STREQ(typed.IsA(), "ZEQKelVectorBase");
    EXPECT_STREQ(ZEQKelVectorBase::GetSourceFile().Name(),
                 "ZEQKel/Source/local/code/ZEQKelVector.cpp");
}

TEST(PointerVector, ConstructorsTakeExactlyTheNeededStorage)
{
    ZEQKelPVoidVector empty;
    EXPECT_EQ(empty.begin(), nullptr);
    EXPECT_EQ(empty.capacity(), 0u);
    EXPECT_EQ(empty.empty(), 1);

    ZEQKelPVoidVector nulls(3);
    EXPECT_EQ(Contents(nulls), std::vector<void*>(3, nullptr));
    EXPECT_EQ(nulls.capacity(), 3u);

    ZEQKelPVoidVector copies(4, P(9));
    EXPECT_EQ(Contents(copies), std::vector<void*>(4, P(9)));

    // Full(2) has capacity 2, so the third element doubles it to 4. The copy is sized by the three
    // elements and not by the source's capacity.
    ZEQKelPVoidVector withRoom(Full(2));
    ASSERT_EQ(withRoom.push_back(P(2)), 1); // capacity 4, size 3
    ZEQKelPVoidVector copy(withRoom);
    EXPECT_EQ(Contents(copy), Ps({0, 1, 2}));
    EXPECT_EQ(copy.capacity(), 3u);

    // Three ways to construct from nothing: a zero count, an empty range and an empty source. In
    // each the vector holds no storage, which a null begin() shows.
    EXPECT_EQ(ZEQKelPVoidVector(0u, P(1)).begin(), nullptr);
    EXPECT_EQ(ZEQKelPVoidVector(copy.begin(), copy.begin()).begin(), nullptr);
    EXPECT_EQ(ZEQKelPVoidVector(empty).begin(), nullptr);
}

TEST(PointerVector, GrowthFollowsTheCapacityRules)
{
    // push_back doubles from 1.
    ZEQKelPVoidVector pushed;
    std::vector<unsigned int> capacities;
    for (int i = 0; i < 9; ++i)
    {
        ASSERT_EQ(pushed.push_back(P(i)), 1);
        capacities.push_back(pushed.capacity());
    }
    // The capacity changes only when the vector is full: at the third element from 2 to 4, at the
    // fifth from 4 to 8 and at the ninth from 8 to 16.
    EXPECT_EQ(capacities, (std::vector<unsigned int>{1, 2, 4, 4, 8, 8, 8, 8, 16}));

    // An insertion that does not fit grows to size + max(size, n), whichever
    // form inserts; resize inserts at the end.
    struct Case
    {
        // With 5 elements, inserting 2 gives 5 + max(5, 2) = 10, while inserting 8 gives 5 + 8 =
        // 13. An empty vector takes just what is inserted, so 0 and 3 give 3.
        unsigned int size, n, expected;
    } cases[] = {{5, 2, 10}, {5, 8, 13}, {5, 5, 10}, {0, 3, 3}, {1, 1, 2}};
    // Twenty elements are more than the largest n, 8, so source.data() + c.n stays inside the
    // source.
    const std::vector<void*> source(20, P(7));
    for (const Case& c : cases)
    {
        ZEQKelPVoidVector byValue = Full(c.size);
        byValue.insert(byValue.begin(), c.n, P(7));
        EXPECT_EQ(byValue.capacity(), c.expected) << c.size << "+" << c.n;

        ZEQKelPVoidVector byRange = Full(c.size);
        ASSERT_EQ(byRange.insert(byRange.end(), source.data(), source.data() + c.n), 1);
        EXPECT_EQ(byRange.capacity(), c.expected) << c.size << "+" << c.n;

        ZEQKelPVoidVector resized = Full(c.size);
        ASSERT_EQ(resized.resize(c.size + c.n, P(7)), 1);
        EXPECT_EQ(resized.capacity(), c.expected) << c.size << "+" << c.n;
    }

    // reserve grows to exactly n and never shrinks.
    ZEQKelPVoidVector reserved = Full(3);
    // Keeping the address shows that reserve(2) and reserve(3) did not reallocate; equal contents
    // alone would not show it.
    void** storage = reserved.begin();
    EXPECT_EQ(reserved.reserve(2), 1);
    EXPECT_EQ(reserved.reserve(3), 1);
    EXPECT_EQ(reserved.begin(), storage);
    EXPECT_EQ(reserved.reserve(11), 1);
    EXPECT_EQ(reserved.capacity(), 11u);
    EXPECT_EQ(Contents(reserved), Ps({0, 1, 2}));

    // Removing keeps the storage.
    reserved.erase(reserved.begin());
    reserved.pop_back();
    // The size goes from 3 through 2 and 1 to 0 here, while the 11 reserved slots stay.
    ASSERT_EQ(reserved.resize(0), 1);
    EXPECT_EQ(reserved.capacity(), 11u);
    reserved.clear();
    EXPECT_EQ(reserved.empty(), 1);
    EXPECT_EQ(reserved.capacity(), 11u);
}

TEST(PointerVector, InsertionResultsPointAtTheLastInsertedElement)
{
    // Positions and counts into [0 1 2 3 4], with spare room (capacity 20) and
    // without (capacity 5): the contents match std::vector's and the result
    // is pos + n - 1 in the storage after the insertion.
    for (bool spare : {true, false})
        for (unsigned int index = 0; index <= 5; ++index)
            for (unsigned int n : {1u, 2u, 4u, 7u})
            {
                // Without the spare room each of these insertions moves to new storage: n = 4
                // grows to 5 + max(5, 4) = 10 and n = 7 to 5 + 7 = 12.
                ZEQKelPVoidVector v = Full(5);
                if (spare)
                    v.reserve(20);
                std::vector<void*> expected = Contents(v);
                expected.insert(expected.begin() + index, n, P(99));

                // The position is an address in the old storage, the result one in the new. That
                // is why the check calls begin() again after the insertion. With index 2 and n 4
                // the result is element 5.
                void** result = v.insert(v.begin() + index, n, P(99));
                EXPECT_EQ(Contents(v), expected) << index << " " << n;
                EXPECT_EQ(result, v.begin() + index + n - 1) << index << " " << n;
            }

    // Capacity 8 leaves room for both single insertions, which bring the size to 6 and then 7.
    ZEQKelPVoidVector v = Full(5);
    v.reserve(8);
    void** x = v.insert(v.begin() + 1, P(50));
    EXPECT_EQ(Contents(v), Ps({0, 50, 1, 2, 3, 4}));
    EXPECT_EQ(x, v.begin() + 1);
    void** appended = v.insert(v.end(), P(51));
    EXPECT_EQ(appended, v.end() - 1);
    EXPECT_EQ(*appended, P(51));

    // Nothing to insert: the position before pos, or 1 for a range.
    void** pos = v.begin() + 3;
    // The result pos + n - 1 also holds for n = 0, where it gives pos - 1. A caller must not read
    // through it without knowing that something was inserted.
    EXPECT_EQ(v.insert(pos, 0, P(1)), pos - 1);
    EXPECT_EQ(v.insert(pos, pos, pos), 1);
    EXPECT_EQ(v.size(), 7u);
    // Without storage begin() is null, and subtracting from a null pointer is undefined in C++.
    // The expected address is therefore computed on integers, where the step below zero wraps in a
    // defined way.
    ZEQKelPVoidVector none;
    EXPECT_EQ(
        none.insert(none.begin(), 0, P(1)),
        reinterpret_cast<void**>(reinterpret_cast<std::uintptr_t>(none.begin()) - sizeof(void*)));
}

TEST(PointerVector, RangeInsertionWithAndWithoutRoomAgree)
{
    const std::vector<void*> range = Ps({70, 71, 72, 73, 74, 75});
    for (unsigned int index = 0; index <= 4; ++index)
        for (std::size_t n = 1; n <= range.size(); ++n)
        {
            // At most 4 + 6 = 10 elements are needed, so the roomy vector shifts its elements in
            // place, while the tight one has to move to new storage for each n. Both have to end
            // with what std::vector gives.
            ZEQKelPVoidVector roomy = Full(4);
            roomy.reserve(16);
            ZEQKelPVoidVector tight = Full(4);
            ASSERT_EQ(roomy.insert(roomy.begin() + index, range.data(), range.data() + n), 1);
            ASSERT_EQ(tight.insert(tight.begin() + index, range.data(), range.data() + n), 1);
            std::vector<void*> expected = Contents(Full(4));
            expected.insert(expected.begin() + index, range.begin(), range.begin() + n);
            EXPECT_EQ(Contents(roomy), expected);
            EXPECT_EQ(Contents(tight), expected);
            EXPECT_EQ(roomy.capacity(), 16u);
        }
}

TEST(PointerVector, EraseResizeAssignAndSwap)
{
    ZEQKelPVoidVector v = Full(6);
    // erase answers with the position where the element after the removed ones now stands, here
    // the slot that held P(1) and now holds P(2).
    EXPECT_EQ(v.erase(v.begin() + 1), v.begin() + 1);
    EXPECT_EQ(Contents(v), Ps({0, 2, 3, 4, 5}));
    EXPECT_EQ(v.erase(v.begin() + 1, v.begin() + 3), v.begin() + 1);
    EXPECT_EQ(Contents(v), Ps({0, 4, 5}));

    ASSERT_EQ(v.resize(5), 1);
    EXPECT_EQ(Contents(v), (std::vector<void*>{P(0), P(4), P(5), nullptr, nullptr}));
    ASSERT_EQ(v.resize(6, P(8)), 1);
    EXPECT_EQ(v.back(), P(8));
    // A resize to the present size adds nothing, so the fill value P(9) is ignored and P(8) stays
    // last.
    EXPECT_EQ(v.resize(6, P(9)), 1);
    EXPECT_EQ(v.back(), P(8));

    // assign does not reuse the old storage: the capacity was 6 and becomes 3, the count assigned.
    // Assigning nothing leaves no storage at all.
    EXPECT_EQ(v.assign(3, P(1)), 1);
    EXPECT_EQ(Contents(v), Ps({1, 1, 1}));
    EXPECT_EQ(v.capacity(), 3u);
    const std::vector<void*> range = Ps({4, 5});
    EXPECT_EQ(v.assign(range.data(), range.data() + 2), 1);
    EXPECT_EQ(Contents(v), range);
    EXPECT_EQ(v.assign(0, P(1)), 1);
    EXPECT_EQ(v.begin(), nullptr);

    ZEQKelPVoidVector a = Full(3);
    ZEQKelPVoidVector b;
    b.reserve(10);
    // b has capacity 10 but no elements. Assignment goes by the elements, so a gives up its own
    // storage and takes none.
    a = b;
    EXPECT_EQ(a.begin(), nullptr);
    ZEQKelPVoidVector c = Full(2);
    a = c;
    // Assigning a vector to itself must not release the elements before they are read.
    const ZEQKelPVoidVector& same = a;
    a = same;
    EXPECT_EQ(Contents(a), Ps({0, 1}));

    void** storage = c.begin();
    // The first swap gives a the 10 reserved slots of b, and the second gives b the storage of c.
    // The address and the capacity show that storage changed hands and that no elements were
    // copied.
    a.swap(b);
    b.swap(c);
    EXPECT_EQ(b.begin(), storage);
    EXPECT_EQ(a.capacity(), 10u);
}

TEST(PointerVector, EqualityComparesPointerValuesOnly)
{
    ZEQKelPVoidVector a = Full(4);
    ZEQKelPVoidVector b = Full(4);
    // A different capacity must not make equal contents unequal. After pop_back below, b is a
    // prefix of a, so only the sizes differ.
    b.reserve(30);
    EXPECT_EQ(a == b, 1);
    EXPECT_EQ(a != b, 0);
    b[0] = P(40);
    EXPECT_EQ(a == b, 0);
    b[0] = P(0);
    b.pop_back();
    EXPECT_EQ(a != b, 1);
    EXPECT_EQ(ZEQKelPVoidVector() == ZEQKelPVoidVector(), 1);
}

// Runs the same seeded operations on a library vector and a std::vector and
// compares contents, results and the capacity the growth rules predict.
template <typename Vector, typename Element, typename MakeElement>
void RunDifferential(unsigned int seed, MakeElement make)
{
    // The standard fixes the output of std::mt19937 for a given seed, so a failing step can be
    // repeated. The numbers are reduced with a plain remainder, because the results of the
    // standard distributions are not fixed in that way.
    std::mt19937 random(seed);
    // Gives a number from 0 to n - 1. For n = 0 it gives 0, since a remainder by zero is
    // undefined.
    auto below = [&](std::size_t n) { return static_cast<unsigned int>(random() % (n ? n : 1)); };
    Vector v;
    std::vector<Element> model;
    std::size_t capacity = 0;
    auto grow = [&](std::size_t n)
    {
        // Applies the insertion growth rule to the predicted capacity. With size 5 and capacity 8,
        // three slots are free, so n = 4 gives 5 + max(5, 4) = 10 while n = 3 changes nothing. It
        // must run before the model grows, because it needs the old size, and the subtraction
        // relies on the size not exceeding the capacity.
        if (capacity - model.size() < n)
            capacity = model.size() + std::max(model.size(), n);
    };
    for (int step = 0; step < 3000; ++step)
    {
        // Three of the ten operation numbers push, so the vector tends to fill. Erase and pop do
        // nothing on an empty vector, since both need an element.
        const unsigned int op = below(10);
        const Element value = make(step);
        // The bound is size + 1 so that the end is also a valid position.
        const unsigned int pos = below(model.size() + 1);
        if (op <= 2)
        {
            if (model.size() == capacity)
                capacity = capacity ? 2 * capacity : 1;
            ASSERT_EQ(v.push_back(value), 1);
            model.push_back(value);
        }
        else if (op == 3)
        {
            // n may be 0. The result is then pos - 1, and the check on it is left out here.
            const unsigned int n = below(6);
            if (n > 0)
                grow(n);
            Element* result = v.insert(v.begin() + pos, n, value);
            model.insert(model.begin() + pos, n, value);
            if (n > 0)
            {
                ASSERT_EQ(result, v.begin() + pos + n - 1);
            }
        }
        else if (op == 4)
        {
            std::vector<Element> range;
            // Gives 0 to 7 distinct values in falling order: three of them at step 2 are 23, 22
            // and 21. An empty range still has to answer 1.
            for (unsigned int i = below(8); i > 0; --i)
                range.push_back(make(step * 10 + static_cast<int>(i)));
            grow(range.size());
            ASSERT_EQ(v.insert(v.begin() + pos, range.data(), range.data() + range.size()), 1);
            model.insert(model.begin() + pos, range.begin(), range.end());
        }
        else if (op == 5 && !model.empty())
        {
            const unsigned int first = below(model.size());
            // last lies between first and the size, both included. With size 5 and first 3 it is
            // 3, 4 or 5, and 3 erases nothing.
            const unsigned int last = first + below(model.size() - first + 1);
            ASSERT_EQ(v.erase(v.begin() + first, v.begin() + last), v.begin() + first);
            model.erase(model.begin() + first, model.begin() + last);
        }
        else if (op == 6 && !model.empty())
        {
            v.pop_back();
            model.pop_back();
        }
        else if (op == 7)
        {
            // n reaches from 0 to size + 11, so a resize may shrink, keep or extend. Shrinking
            // leaves the predicted capacity alone.
            const unsigned int n = below(model.size() + 12);
            if (n > model.size())
                grow(n - model.size());
            ASSERT_EQ(v.resize(n, value), 1);
            model.resize(n, value);
        }
        else if (op == 8)
        {
            // The range goes beyond the present capacity, so both outcomes occur: growth to
            // exactly n, and no change when n is already covered.
            const unsigned int n = below(2 * capacity + 4);
            capacity = std::max<std::size_t>(capacity, n);
            ASSERT_EQ(v.reserve(n), 1);
        }
        else if (op == 9 && below(20) == 0)
        {
            // Copying and assigning back drops the spare room, so the capacity falls to the size.
            // This occurs in about one step of 200, which leaves long stretches in which spare
            // room can build up.
            Vector copy(v);
            v = copy;
            capacity = model.size();
        }
        ASSERT_EQ(std::vector<Element>(v.begin(), v.end()), model) << "step " << step;
        ASSERT_EQ(v.capacity(), capacity) << "step " << step;
    }
}

TEST(PointerVector, MatchesStdVectorUnderRandomOperations)
{
    for (unsigned int seed : {1u, 2u, 3u})
        RunDifferential<ZEQKelPVoidVector, void*>(seed, [](int i)
                                                  { return P(static_cast<std::uintptr_t>(i)); });
}

TEST(PointerVector, StorageFailuresLeaveTheVectorUnchanged)
{
    const std::vector<void*> range = Ps({7, 8, 9});
    struct Operation
    {
        // run answers 0 when storage fails. The insertion of a value returns a position instead,
        // so its lambda turns the failure answer, the end position, into 0.
        const char* name;
        int (*run)(ZEQKelPVoidVector&, const std::vector<void*>&);
    } operations[] = {
        {"push_back",
         [](ZEQKelPVoidVector& v, const std::vector<void*>&) { return v.push_back(P(1)); }},
        {"reserve", [](ZEQKelPVoidVector& v, const std::vector<void*>&) { return v.reserve(9); }},
        {"resize", [](ZEQKelPVoidVector& v, const std::vector<void*>&) { return v.resize(9); }},
        {"insert range", [](ZEQKelPVoidVector& v, const std::vector<void*>& r)
         { return v.insert(v.begin(), r.data(), r.data() + 3); }},
        {"insert value",
         [](ZEQKelPVoidVector& v, const std::vector<void*>&)
         {
             // The end is taken before the call. A failed insertion has to return this same
             // address, which also requires that the storage has not moved.
             void** end = v.end();
             return v.insert(v.begin() + 1, 3, P(1)) == end ? 0 : 1;
         }},
    };
    for (const Operation& operation : operations)
    {
        // Full(4) has no spare room, so each operation has to request storage and meets the
        // failure.
        ZEQKelPVoidVector v = Full(4);
        void** storage = v.begin();
        const long long live = zeqkel_test::LiveAllocations();
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(operation.run(v, range), 0) << operation.name;
        // Without this check an operation that answered 0 without asking for storage would pass.
        EXPECT_TRUE(failure.Fired()) << operation.name;
        EXPECT_EQ(v.begin(), storage) << operation.name;
        EXPECT_EQ(Contents(v), Ps({0, 1, 2, 3})) << operation.name;
        EXPECT_EQ(v.capacity(), 4u) << operation.name;
        EXPECT_EQ(zeqkel_test::LiveAllocations(), live) << operation.name;
    }

    // Constructors, assign and operator= end up empty and without storage.
    ZEQKelPVoidVector source = Full(4);
    {
        // A failed copy is reported by an empty vector, not by a return value, so a caller has to
        // compare sizes to notice it.
        zeqkel_test::FailNthAllocation failure(1);
        ZEQKelPVoidVector copy(source);
        EXPECT_TRUE(failure.Fired());
        EXPECT_EQ(copy.begin(), nullptr);
        EXPECT_EQ(copy.size(), 0u);
    }
    ZEQKelPVoidVector target = Full(2);
    {
        // Unlike the operations above, assign gives up the old contents even when it fails: the
        // two elements of target are gone.
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(target.assign(5, P(1)), 0);
        EXPECT_EQ(target.begin(), nullptr);
    }
    target = Full(2);
    {
        zeqkel_test::FailNthAllocation failure(1);
        target = source;
        EXPECT_EQ(target.begin(), nullptr);
        EXPECT_EQ(target.capacity(), 0u);
    }
}

TEST(PointerVector, ByteCountsBeyondThirtyTwoBitsAreStorageFailures)
{
    // The fewest pointers whose bytes are past what the allocation pair can be
    // asked for: 2^29 of 8 bytes, or 2^30 of 4 bytes on a 32-bit layout, 2^32
    // bytes either way. No request may be made with a wrapped count.
    const unsigned int tooMany = static_cast<unsigned int>(UINT_MAX / sizeof(void*) + 1);
    // For 8-byte pointers tooMany is 536870912, and its byte count, 2^32, would wrap to 0 in 32
    // bits. A request made with that count could succeed and leave far too little storage.
    ZEQKelPVoidVector v = Full(3);
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    EXPECT_EQ(v.reserve(tooMany), 0);
    EXPECT_EQ(v.resize(tooMany), 0);
    EXPECT_EQ(v.insert(v.begin(), tooMany, P(1)), v.end());
    // Here the element count itself would overflow: 3 + UINT_MAX wraps to 2 in 32 bits. The
    // insertion has to be refused and answer with the end.
    EXPECT_EQ(v.insert(v.begin(), UINT_MAX, P(1)), v.end());
    // assign drops the three elements here too, although no storage was requested, so it has to
    // come after the checks that need them.
    EXPECT_EQ(v.assign(tooMany, P(1)), 0);
    EXPECT_EQ(v.begin(), nullptr);
    EXPECT_EQ(ZEQKelPVoidVector(UINT_MAX).begin(), nullptr);
    // The unchanged counter shows that the refusals happened before any request, and were not the
    // allocator turning down a huge one.
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);

    ZEQKelVector<int> ints(3, 1);
    // With 4-byte ints, 2^30 elements are 2^32 bytes, the same limit as for the pointers.
    EXPECT_EQ(ints.reserve(1u << 30), 0);
    EXPECT_EQ(ints.insert(ints.begin(), UINT_MAX, 1), ints.end());
    EXPECT_EQ(ints.size(), 3u);
}

// ---- typed vector -----------------------------------------------------------------

namespace
{

// Counts live instances, so that every constructed element is seen destroyed.
struct Tracked
{
    // Each constructor adds one and the destructor takes one away, while assignment leaves the
    // count alone. An element destroyed twice would make it too low, one never destroyed too high.
    static int live;
    std::string text;
    Tracked(std::string t = "") : text(std::move(t)) { ++live; }
    // Declaring the copy constructor suppresses the implicit move operations, so shifting these
    // elements copies them. The std::string run of the differential test covers elements that
    // move.
    Tracked(const Tracked& other) : text(other.text) { ++live; }
    Tracked& operator=(const Tracked& other) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& other) const { return text == other.text; }
};
int Tracked::live = 0;

} // namespace

TEST(TypedVector, MatchesStdVectorUnderRandomOperations)
{
    // The three element types differ in what shifting them takes: int can be copied as bytes,
    // Tracked has to be copied by its own operations, and std::string can be moved.
    RunDifferential<ZEQKelVector<int>, int>(7u, [](int i) { return i; });
    RunDifferential<ZEQKelVector<Tracked>, Tracked>(8u, [](int i)
                                                    { return Tracked(std::to_string(i)); });
    // Elements that move (and are not byte-copyable) shift by moves.
    RunDifferential<ZEQKelVector<std::string>, std::string>(9u,
                                                            [](int i) { return std::to_string(i); });
    // The vectors and models are gone when RunDifferential returns, so a count other than 0 means
    // an element destroyed too rarely or too often.
    EXPECT_EQ(Tracked::live, 0);
}

TEST(TypedVector, SameGrowthAndResultsAsThePointerVector)
{
    ZEQKelVector<int> v;
    for (int i = 0; i < 5; ++i)
        v.push_back(i);
    EXPECT_EQ(v.capacity(), 8u);
    v.reserve(5);
    // The copy holds 5 elements with capacity 5, so inserting two grows it to 5 + max(5, 2) = 10.
    // The result points at the second 9.
    ZEQKelVector<int> full(v);
    EXPECT_EQ(full.capacity(), 5u);
    EXPECT_EQ(*full.insert(full.begin() + 1, 2, 9), 9);
    EXPECT_EQ(full.capacity(), 10u);
    EXPECT_EQ(full.insert(full.begin() + 2, 0, 7), full.begin() + 1);
    EXPECT_EQ(full.assign(0, 1), 1);
    EXPECT_EQ(full.begin(), nullptr);
    EXPECT_EQ(ZEQKelVector<int>(2, 3) == ZEQKelVector<int>(2, 3), 1);
    EXPECT_EQ(ZEQKelVector<int>(2, 3) != ZEQKelVector<int>(3, 3), 1);
}

TEST(TypedVector, InsertingAnElementOfItselfCopiesItFirst)
{
    ZEQKelVector<Tracked> v;
    v.push_back(Tracked("a"));
    v.push_back(Tracked("b"));
    v.push_back(v.front()); // reallocates while reading the old first slot
    // The argument refers to the last element of the same vector. With size 3 and capacity 4 the
    // three copies do not fit, so the storage moves while the value is still needed; shifting in
    // place would also overwrite it. Three copies of "a" in front of a, b, a give the expected
    // list.
    v.insert(v.begin(), 3, v.back());
    std::vector<std::string> texts;
    for (const Tracked& t : v)
        texts.push_back(t.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"a", "a", "a", "a", "b", "a"}));
}

TEST(TypedVector, StorageFailuresDestroyNothingTwice)
{
    const int liveBefore = Tracked::live;
    zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation&)
        {
            ZEQKelVector<Tracked> v;
            for (int i = 0; i < 6; ++i)
            {
                if (!v.push_back(Tracked(std::to_string(i))))
                {
                    // Expects that the pushes before this one all succeeded, so a refused push at
                    // i leaves exactly i elements. The loop goes on, and later pushes have to work
                    // on the vector left behind.
                    EXPECT_EQ(v.size(), static_cast<unsigned int>(i));
                }
            }
            const unsigned int size = v.size();
            // A refused insertion answers with the end, and none of the four elements may have
            // gone in.
            if (v.insert(v.begin(), 4, Tracked("x")) == v.end())
            {
                EXPECT_EQ(v.size(), size);
            }
            ZEQKelVector<Tracked> copy(v);
            // A copy is either complete or without storage, never partly filled.
            EXPECT_TRUE(copy.size() == v.size() || copy.begin() == nullptr);
        });
    EXPECT_EQ(Tracked::live, liveBefore);
}

// The typed vector's own forms, each with its exact result.
TEST(TypedVector, EqualityComparesEveryElement)
{
    const int values[] = {1, 2, 3};
    const ZEQKelVector<int> a(values, values + 3);
    for (int at = 0; at < 3; ++at)
    {
        // Only one position differs at a time, so a comparison that skipped the first or the last
        // element would fail for that value of at. The shorter vector below is a prefix of a and
        // must differ by its size.
        ZEQKelVector<int> b(values, values + 3);
        EXPECT_EQ(a == b, 1);
        b[static_cast<unsigned int>(at)] = 9;
        EXPECT_EQ(a == b, 0) << at;
    }
    EXPECT_EQ(a == ZEQKelVector<int>(values, values + 2), 0);
}

TEST(TypedVector, EveryFormWithExactResults)
{
    // A count alone gives zeros for int elements, not indeterminate values.
    ZEQKelVector<int> counted(3);
    EXPECT_EQ(std::vector<int>(counted.begin(), counted.end()), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(counted.capacity(), 3u);
    ZEQKelVector<int> v(2, 7);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{7, 7}));
    EXPECT_EQ(v.capacity(), 2u);

    ZEQKelVector<int> one(1, 5);
    EXPECT_EQ(one.empty(), 0);
    const ZEQKelVector<int>& view = one;
    EXPECT_EQ(view.back(), 5);
    EXPECT_EQ(view.front(), 5);
    EXPECT_EQ(*view.data(), 5);

    int* x = v.insert(v.begin() + 1, 9); // grows: 2 + max(2, 1)
    EXPECT_EQ(x, v.begin() + 1);
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{7, 9, 7}));
    EXPECT_EQ(v.erase(v.begin()), v.begin());
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{9, 7}));
    const ZEQKelVector<int>& constant = v;
    EXPECT_EQ(std::vector<int>(constant.rbegin(), constant.rend()), (std::vector<int>{7, 9}));
    EXPECT_EQ(std::vector<int>(constant.crbegin(), constant.crend()), (std::vector<int>{7, 9}));
    EXPECT_EQ(constant.back(), 7);

    // A range that exactly fills the spare room goes in place.
    int* storage = v.begin();
    // The vector holds 2 elements with capacity 4, so two more just fit. An unchanged address
    // shows that a full fit does not reallocate.
    const int range[] = {1, 2};
    EXPECT_EQ(v.insert(v.begin() + 1, range, range + 2), 1);
    EXPECT_EQ(v.begin(), storage);
    EXPECT_EQ(v.capacity(), 4u);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{9, 1, 2, 7}));
    EXPECT_EQ(v.reserve(v.capacity()), 1);
    EXPECT_EQ(v.begin(), storage);

    v.clear();
    EXPECT_EQ(v.empty(), 1);
    EXPECT_EQ(v.size(), 0u);
    EXPECT_EQ(v.capacity(), 4u);

    const int values[] = {4, 5, 6};
    // The three values would fit into capacity 4, yet assign takes exact storage and leaves 3. The
    // empty range after it releases the storage.
    EXPECT_EQ(v.assign(values, values + 3), 1);
    EXPECT_EQ(std::vector<int>(v.begin(), v.end()), (std::vector<int>{4, 5, 6}));
    EXPECT_EQ(v.capacity(), 3u);
    EXPECT_EQ(v.assign(values, values), 1);
    EXPECT_EQ(v.begin(), nullptr);

    // Swap exchanges the storage both ways.
    ZEQKelVector<int> roomy(1, 1);
    roomy.reserve(10);
    ZEQKelVector<int> tight(3, 2);
    roomy.swap(tight);
    EXPECT_EQ(roomy.capacity(), 3u);
    EXPECT_EQ(tight.capacity(), 10u);
    EXPECT_EQ(roomy.size(), 3u);
    EXPECT_EQ(tight.size(), 1u);
}

// Pointer vector forms not reached elsewhere.
TEST(PointerVector, OneElementSwapAndFillingInsertResults)
{
    ZEQKelPVoidVector one(1u, P(3));
    EXPECT_EQ(one.empty(), 0);
    const ZEQKelPVoidVector& view = one;
    EXPECT_EQ(view.back(), P(3));
    EXPECT_EQ(view.data()[0], P(3));
    EXPECT_EQ(std::vector<void*>(view.crbegin(), view.crend()), Ps({3}));

    ZEQKelPVoidVector roomy = Full(2);
    roomy.reserve(10);
    ZEQKelPVoidVector tight = Full(3);
    roomy.swap(tight);
    EXPECT_EQ(roomy.capacity(), 3u);
    EXPECT_EQ(tight.capacity(), 10u);
    EXPECT_EQ(Contents(roomy), Ps({0, 1, 2}));
    EXPECT_EQ(Contents(tight), Ps({0, 1}));

    // A range that exactly fills the spare room goes in place.
    void** storage = tight.begin();
    // After the swap this vector holds 2 elements with capacity 10, so the eight values fill the 8
    // free slots exactly.
    const std::vector<void*> range = Ps({7, 8, 9, 10, 11, 12, 13, 14});
    EXPECT_EQ(tight.insert(tight.begin() + 1, range.data(), range.data() + 8), 1);
    EXPECT_EQ(tight.begin(), storage);
    EXPECT_EQ(Contents(tight), Ps({0, 7, 8, 9, 10, 11, 12, 13, 14, 1}));
    EXPECT_EQ(tight.reserve(tight.capacity()), 1);
    EXPECT_EQ(tight.begin(), storage);
}

// Every storage failure of the typed vector, with the exact result and the
// state it leaves; the same operations without the failure answer exactly 1.
TEST(TypedVector, StorageFailuresGiveExactResults)
{
    const int range[] = {7, 8, 9};
    struct Operation
    {
        const char* name;
        int (*run)(ZEQKelVector<int>&, const int*);
        // The two assign forms are the ones that give up the old contents when storage fails.
        bool keeps; // the vector unchanged, else empty and without storage
    } operations[] = {
        {"push_back", [](ZEQKelVector<int>& v, const int*) { return v.push_back(1); }, true},
        {"reserve", [](ZEQKelVector<int>& v, const int*) { return v.reserve(9); }, true},
        {"resize", [](ZEQKelVector<int>& v, const int*) { return v.resize(9); }, true},
        {"insert range",
         [](ZEQKelVector<int>& v, const int* r) { return v.insert(v.begin() + 2, r, r + 3); }, true},
        {"insert value",
         [](ZEQKelVector<int>& v, const int*)
         {
             int* end = v.end();
             return v.insert(v.begin() + 1, 7) == end ? 0 : 1;
         },
         true},
        {"assign range", [](ZEQKelVector<int>& v, const int* r) { return v.assign(r, r + 3); },
         false},
        {"assign count", [](ZEQKelVector<int>& v, const int*) { return v.assign(5, 1); }, false},
    };
    const std::vector<int> before = {0, 1, 2, 3};
    for (const Operation& operation : operations)
    {
        ZEQKelVector<int> v(before.data(), before.data() + 4);
        int* storage = v.begin();
        const long long live = zeqkel_test::LiveAllocations();
        {
            // The block ends the failure before the checks below, whose std::vector copies need
            // memory of their own.
            zeqkel_test::FailNthAllocation failure(1);
            EXPECT_EQ(operation.run(v, range), 0) << operation.name;
            EXPECT_TRUE(failure.Fired()) << operation.name;
        }
        if (operation.keeps)
        {
            EXPECT_EQ(v.begin(), storage) << operation.name;
            EXPECT_EQ(std::vector<int>(v.begin(), v.end()), before) << operation.name;
            EXPECT_EQ(zeqkel_test::LiveAllocations(), live) << operation.name;
        }
        else
        {
            EXPECT_EQ(v.begin(), nullptr) << operation.name;
            EXPECT_EQ(v.capacity(), 0u) << operation.name;
        }
        // The same operation on an equal vector has to answer 1 once storage is available, so the
        // 0 above came from the failure and not from the arguments.
        ZEQKelVector<int> fresh(before.data(), before.data() + 4);
        EXPECT_EQ(operation.run(fresh, range), 1) << operation.name;
    }
}

// An insertion whose new size would pass 32 bits is refused before any
// request, even where the byte count alone would fit.
TEST(TypedVector, InsertionsPastThirtyTwoBitSizesAreRefused)
{
    // The counts are read at run time: a constant one lets the compiler
    // inline the never-taken fill loops and warn about their bound.
    volatile unsigned int below = 10u;
    // The vector holds 10 elements, so largest + 10 is UINT_MAX, the greatest size 32 bits can
    // hold. One more wraps the new size to 0, and largest + 5 wraps it to 4. With char elements
    // the inserted byte counts themselves still fit, so only a check of the total size can refuse
    // them.
    const unsigned int largest = UINT_MAX - below;
    ZEQKelVector<char> text(10, 'a');
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    EXPECT_EQ(text.insert(text.begin(), largest + 1u, 'b'), text.end());
    EXPECT_EQ(text.insert(text.end(), largest + 5u, 'b'), text.end());
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    EXPECT_EQ(text.size(), 10u);
    EXPECT_EQ(text.capacity(), 10u);
    // The largest that still fits asks for storage (and is refused here).
    zeqkel_test::FailNthAllocation failure(1);
    EXPECT_EQ(text.insert(text.begin(), largest, 'b'), text.end());
    EXPECT_TRUE(failure.Fired());
}

// ---- sequences ---------------------------------------------------------------------

TEST(VectorSequences, IdentifySequencesCondensesRuns)
{
    struct Case
    {
        // Each run in the input becomes its first and last value in the output, and a single value
        // appears twice: 10 gives 10, 10. The expected outputs fit a run that goes on while the
        // next value, taken as unsigned, is at most the last one plus 1. So 4, 4, 5 is one run,
        // and so is 10, 2, 3, which gives 10, 3.
        std::vector<int> in;
        unsigned int start;
        std::vector<int> expected;
    } cases[] = {
        {{1, 2, 3, 7, 8, 10}, 0, {1, 3, 7, 8, 10, 10}},
        {{1, 2, 3, 7, 8, 10}, 3, {7, 8, 10, 10}},
        {{4, 4, 5}, 0, {4, 5}},
        {{5, 3}, 0, {5, 3}},
        {{10, 2, 3}, 0, {10, 3}},
        {{-2, -1, 0, 1}, 0, {-2, 1}}, // unsigned: -1 + 1 wraps to 0, which joins
        {{-1, 0}, 0, {-1, 0}},
        {{INT_MAX, INT_MIN}, 0, {INT_MAX, INT_MIN}},
    };
    for (const Case& c : cases)
    {
        ZEQKelVector<int> in(c.in.data(), c.in.data() + c.in.size());
        // The old contents show that the output is replaced and not appended to.
        ZEQKelVector<int> out(3, 42);
        EXPECT_TRUE(ZEQKelVectorUtils::IdentifySequences(in, out, c.start));
        EXPECT_EQ(std::vector<int>(out.begin(), out.end()), c.expected);
    }

    const std::vector<int> values = {1, 2, 3, 7, 8, 10};
    ZEQKelVector<int> in(values.data(), values.data() + values.size());
    ZEQKelVector<int> out(2, 42);
    // A start equal to the size leaves nothing to read. The answer is false and the output keeps
    // its two values.
    EXPECT_FALSE(ZEQKelVectorUtils::IdentifySequences(in, out, 6));
    EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{42, 42}));

    // Armed after the input is built, so the failure falls on the output. That vector has no
    // storage yet, so its first value already needs some, and the lack of it has to come back as
    // false.
    zeqkel_test::FailNthAllocation failure(1);
    ZEQKelVector<int> empty;
    EXPECT_FALSE(ZEQKelVectorUtils::IdentifySequences(in, empty, 0));
}
