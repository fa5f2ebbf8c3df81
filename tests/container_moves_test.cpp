// Moves and swaps of the vectors, the fixed arrays and the trees: with the
// allocator refusing, each hands storage over without a request, keeps every
// element, and leaves the source empty and reusable. A std::vector of vectors
// that grows carries its rows over instead of copying them.
#include "ZEQKel3DVector.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"
#include "ZEQKelTestSupport.h"
#include "ZEQKelVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

// Per container: how to fill one with n numbered elements, read its elements
// as texts, and add one more after the moves.
struct PointerVectorKind
{
    using Container = ZEQKelPVoidVector;
    static void Fill(Container& c, int n)
    {
        for (int i = 0; i < n; ++i)
            c.push_back(reinterpret_cast<void*>(static_cast<std::uintptr_t>(16 * (i + 1))));
    }
    static std::vector<std::string> Read(const Container& c)
    {
        std::vector<std::string> out;
        for (void* p : c)
            out.push_back(std::to_string(reinterpret_cast<std::uintptr_t>(p)));
        return out;
    }
    static bool Add(Container& c) { return c.push_back(nullptr) == 1; }
};

template <typename T> T Numbered(int i);
template <> int Numbered<int>(int i)
{
    return i;
}
template <> float Numbered<float>(int i)
{
    return static_cast<float>(i) + 0.5f;
}
template <> std::string Numbered<std::string>(int i)
{
    return "element " + std::to_string(i);
}
template <> ZEQKelString Numbered<ZEQKelString>(int i)
{
    return ZEQKelString(Numbered<std::string>(i).c_str());
}

std::string TextOf(int v)
{
    return std::to_string(v);
}
std::string TextOf(float v)
{
    return std::to_string(v);
}
std::string TextOf(const std::string& v)
{
    return v;
}
std::string TextOf(const ZEQKelString& v)
{
    return v.c_str();
}
template <typename First, typename Second> std::string TextOf(const std::pair<First, Second>& v)
{
    return TextOf(v.first) + "=" + TextOf(v.second);
}

// A vector or fixed array of T.
template <typename Sequence, typename T> struct SequenceKind
{
    using Container = Sequence;
    static void Fill(Container& c, int n)
    {
        for (int i = 0; i < n; ++i)
            c.push_back(Numbered<T>(i));
    }
    static std::vector<std::string> Read(const Container& c)
    {
        std::vector<std::string> out;
        for (const T& v : c)
            out.push_back(TextOf(v));
        return out;
    }
    static bool Add(Container& c) { return c.push_back(Numbered<T>(-1)) != 0; }
};
template <typename Vector> using TypedVectorKind = SequenceKind<Vector, typename Vector::value_type>;
template <typename Array>
using FixedArrayKind =
    SequenceKind<Array, typename std::remove_reference<decltype(std::declval<Array&>()[0])>::type>;

struct SetKind
{
    using Container = ZEQKelSet<int>;
    static void Fill(Container& c, int n)
    {
        for (int i = 0; i < n; ++i)
            c.insert(i);
    }
    static std::vector<std::string> Read(const Container& c)
    {
        std::vector<std::string> out;
        for (int v : c)
            out.push_back(TextOf(v));
        return c.IsValid() ? out : std::vector<std::string>{"invalid"};
    }
    static bool Add(Container& c) { return c.insert(-1).second; }
};

struct MapKind
{
    using Container = ZEQKelMap<ZEQKelString, int>;
    static void Fill(Container& c, int n)
    {
        for (int i = 0; i < n; ++i)
            c.insert(Container::value_type(Numbered<ZEQKelString>(i), i));
    }
    static std::vector<std::string> Read(const Container& c)
    {
        std::vector<std::string> out;
        for (const auto& v : c)
            out.push_back(TextOf(v));
        return c.IsValid() ? out : std::vector<std::string>{"invalid"};
    }
    static bool Add(Container& c) { return c.try_emplace(ZEQKelString("added"), 1).second; }
};

// The string, whose elements are its characters.
struct StringKind
{
    using Container = ZEQKelString;
    static void Fill(Container& c, int n)
    {
        std::string text;
        for (int i = 0; i < n; ++i)
            text += static_cast<char>('a' + i % 26);
        c = text.c_str();
    }
    static std::vector<std::string> Read(const Container& c)
    {
        std::vector<std::string> out;
        for (const char ch : c)
            out.push_back(std::string(1, ch));
        return out;
    }
    static bool Add(Container& c)
    {
        c += "x";
        return c.length() > 0;
    }
};

template <typename Kind> class ContainerMoves : public ::testing::Test
{
};

using Kinds = ::testing::Types<PointerVectorKind, TypedVectorKind<ZEQKelVector<int>>,
                               TypedVectorKind<ZEQKelVector<std::string>>,
                               FixedArrayKind<ZEQKelArrayint>, FixedArrayKind<ZEQKelArrayfloat>,
                               FixedArrayKind<ZEQKelArrayZEQKelString>, SetKind, MapKind,
                               StringKind>;
struct KindNames
{
    template <typename Kind> static std::string GetName(int index)
    {
        const char* names[] = {"PointerVector", "VectorOfInt", "VectorOfString", "Arrayint",
                               "Arrayfloat",    "ArrayString", "Set",           "Map",
                               "String"};
        return names[index];
    }
};
TYPED_TEST_SUITE(ContainerMoves, Kinds, KindNames);

} // namespace

TYPED_TEST(ContainerMoves, MovesAndSwapsAllocateNothingAndKeepEveryElement)
{
    using Kind = TypeParam;
    using Container = typename Kind::Container;
    static_assert(std::is_nothrow_move_constructible<Container>::value, "move construction");
    static_assert(std::is_nothrow_move_assignable<Container>::value, "move assignment");
    static_assert(std::is_nothrow_swappable<Container>::value, "swap");

    // Everything is built before the allocator starts refusing: a tree's
    // default construction takes its header.
    Container hundred, fifty, target, spare;
    Kind::Fill(hundred, 100);
    Kind::Fill(fifty, 50);
    Kind::Fill(target, 7); // its elements are destroyed by the move assignment
    const std::vector<std::string> ofHundred = Kind::Read(hundred);
    const std::vector<std::string> ofFifty = Kind::Read(fifty);
    ASSERT_EQ(ofHundred.size(), 100u);
    const std::vector<std::string> none;

    const unsigned long long requests = zeqkel_test::AllocationRequests();
    {
        zeqkel_test::FailNthAllocation refuse(1);
        Container moved(std::move(hundred));
        EXPECT_EQ(Kind::Read(moved), ofHundred);
        EXPECT_EQ(Kind::Read(hundred), none);

        target = std::move(moved);
        EXPECT_EQ(Kind::Read(target), ofHundred);
        EXPECT_EQ(Kind::Read(moved), none);

        std::swap(target, fifty);
        EXPECT_EQ(Kind::Read(target), ofFifty);
        EXPECT_EQ(Kind::Read(fifty), ofHundred);

        swap(target, fifty); // the container's own, by argument-dependent lookup
        EXPECT_EQ(Kind::Read(target), ofHundred);
        EXPECT_EQ(Kind::Read(fifty), ofFifty);

        target = std::move(target); // a self-move keeps the contents
        EXPECT_EQ(Kind::Read(target), ofHundred);

        spare = std::move(moved); // from an empty one
        EXPECT_EQ(Kind::Read(spare), none);
        EXPECT_FALSE(refuse.Fired());
    }
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);

    // The moved-from containers take elements again.
    EXPECT_TRUE(Kind::Add(hundred));
    EXPECT_EQ(Kind::Read(hundred).size(), 1u);
    EXPECT_TRUE(Kind::Add(spare));
    EXPECT_EQ(Kind::Read(spare).size(), 1u);
}

// Growth of a std::vector of vectors moves the rows: each row keeps its
// storage, so nothing is copied and nothing is requested.
TEST(ContainerMoves, GrowingAStdVectorOfVectorsKeepsItsRows)
{
    std::vector<ZEQKelVector<int>> rows;
    std::vector<const int*> storage;
    for (int row = 0; row < 64; ++row)
    {
        ZEQKelVector<int> values;
        for (int i = 0; i <= row; ++i)
            values.push_back(row * 1000 + i);
        storage.push_back(values.data());
        const unsigned long long requests = zeqkel_test::AllocationRequests();
        rows.push_back(std::move(values));
        EXPECT_EQ(zeqkel_test::AllocationRequests(), requests) << "row " << row;
        EXPECT_EQ(values.data(), nullptr);
    }
    for (int row = 0; row < 64; ++row)
    {
        ASSERT_EQ(rows[row].size(), static_cast<unsigned int>(row + 1));
        EXPECT_EQ(rows[row].data(), storage[row]) << "row " << row;
        EXPECT_EQ(rows[row].back(), row * 1000 + row);
    }
}

namespace
{

// Counts copies; moves are free and cannot fail.
struct Counted
{
    static int copies;
    int value;
    explicit Counted(int v) : value(v) {}
    Counted(const Counted& other) : value(other.value) { ++copies; }
    Counted(Counted&& other) noexcept : value(other.value) { other.value = -1; }
    Counted& operator=(const Counted& other)
    {
        value = other.value;
        ++copies;
        return *this;
    }
    Counted& operator=(Counted&& other) noexcept
    {
        value = other.value;
        other.value = -1;
        return *this;
    }
};
int Counted::copies = 0;

} // namespace

// Grown storage receives the elements by moves when they cannot throw, so a
// vector of strings growing by push_back copies only what is pushed.
TEST(ContainerMoves, TypedVectorMovesItsElementsWhenItGrows)
{
    ZEQKelVector<Counted> v;
    for (int i = 0; i < 100; ++i)
        ASSERT_EQ(v.push_back(Counted(i)), 1);
    EXPECT_EQ(Counted::copies, 100) << "one copy per push_back, none per growth";

    // Insertions shift by moves too: only the inserted copies are copies.
    const Counted range[] = {Counted(500), Counted(501), Counted(502)};
    Counted::copies = 0;
    ASSERT_EQ(v.insert(v.begin() + 10, range, range + 3), 1); // grows
    v.reserve(v.size() + 10);
    ASSERT_EQ(v.insert(v.begin() + 1, range, range + 3), 1); // in place
    ASSERT_NE(v.insert(v.begin() + 50, 2, Counted(7)), v.end());
    v.erase(v.begin(), v.begin() + 5);
    EXPECT_EQ(Counted::copies, 3 + 3 + 2 + 1) << "the two ranges, two values and one value copy";

    std::vector<int> values;
    for (const Counted& c : v)
        values.push_back(c.value);
    std::vector<int> expected;
    for (int i = 0; i < 100; ++i)
        expected.push_back(i);
    expected.insert(expected.begin() + 10, {500, 501, 502});
    expected.insert(expected.begin() + 1, {500, 501, 502});
    expected.insert(expected.begin() + 50, {7, 7});
    expected.erase(expected.begin(), expected.begin() + 5);
    EXPECT_EQ(values, expected);
}

namespace
{

// A move that may throw: grown storage must receive copies instead.
struct MayThrowOnMove
{
    static int moves;
    int value;
    explicit MayThrowOnMove(int v) : value(v) {}
    MayThrowOnMove(const MayThrowOnMove& other) = default;
    MayThrowOnMove(MayThrowOnMove&& other) noexcept(false) : value(other.value)
    {
        other.value = -1;
        ++moves;
    }
    MayThrowOnMove& operator=(const MayThrowOnMove& other) = default;
    MayThrowOnMove& operator=(MayThrowOnMove&& other) = default;
};
int MayThrowOnMove::moves = 0;

} // namespace

TEST(ContainerMoves, TypedVectorCopiesIntoGrownStorageWhenAMoveMayThrow)
{
    ZEQKelVector<MayThrowOnMove> v;
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(v.push_back(MayThrowOnMove(i)), 1);
    ASSERT_EQ(v.reserve(100), 1);
    EXPECT_EQ(MayThrowOnMove::moves, 0);
    for (int i = 0; i < 40; ++i)
        ASSERT_EQ(v[static_cast<unsigned int>(i)].value, i);
}
