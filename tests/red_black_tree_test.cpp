// The red-black tree: structure after known insertions and removals, stepping
// both ways, a seeded differential run against std::set with every invariant
// checked after each change, copies, the map and multi-key forms, Dump, and
// the out-of-memory paths (node, header, clone).
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace
{

using IntSet = ZEQKelSet<int>;
using Node = ZEQKelRbtBase::Node;

// Opens the engine's protected members to the tests.
template <typename Tree> class Exposed final : public Tree
{
public:
    using Tree::BlackCount;
    using Tree::End;
    using Tree::LeftMost;
    using Tree::Link;
    using Tree::Remove;
    using Tree::RightMost;
    using Tree::Root;
};
using TestSet = Exposed<IntSet>;

int ValueOf(const Node* node)
{
    return static_cast<const IntSet::Node*>(node)->mValue;
}

// The tree's shape with colours, e.g. "(B2 (R1) (R3))"; children that are the
// sentinel are left out, a lone right child is marked by an empty left "()".
std::string Shape(const Node* node)
{
    if (node == ZEQKelRbtBase::Nil())
        return "()";
    std::string text = "(";
    text += node->IsBlack() ? 'B' : 'R';
    text += std::to_string(ValueOf(node));
    const bool hasLeft = node->mLeft != ZEQKelRbtBase::Nil();
    const bool hasRight = node->mRight != ZEQKelRbtBase::Nil();
    if (hasLeft || hasRight)
        text += " " + Shape(node->mLeft);
    if (hasRight)
        text += " " + Shape(node->mRight);
    return text + ")";
}

std::vector<int> Forward(const IntSet& set)
{
    std::vector<int> values;
    for (IntSet::const_iterator it = set.begin(); it != set.end(); ++it)
        values.push_back(*it);
    return values;
}

std::vector<int> Backward(const IntSet& set)
{
    std::vector<int> values;
    for (IntSet::const_iterator it = set.end(); it != set.begin();)
        values.push_back(*--it);
    return values;
}

void InsertAll(IntSet& set, const std::vector<int>& values)
{
    for (int value : values)
        ASSERT_TRUE(set.insert(value).second) << value;
}

std::vector<int> Range(int first, int last)
{
    std::vector<int> values;
    for (int value = first; value <= last; ++value)
        values.push_back(value);
    return values;
}

} // namespace

TEST(RedBlackTree, NewTreeIsEmpty)
{
    TestSet set;
    EXPECT_EQ(set.size(), 0u);
    EXPECT_EQ(set.empty(), 1);
    EXPECT_EQ(set.max_size(), 0xFFFFFFFFu);
    EXPECT_TRUE(set.begin() == set.end());
    EXPECT_EQ(set.LeftMost(), set.End());
    EXPECT_EQ(set.RightMost(), set.End());
    EXPECT_EQ(set.Root(), ZEQKelRbtBase::Nil());
    EXPECT_EQ(set.End()->IsBlack(), 0);
    EXPECT_EQ(set.IsValid(), 1);
}

TEST(RedBlackTree, ClassDescriptions)
{
    IntSet set;
    set.insert(1);
    EXPECT_STREQ(set.IsA(), "ZEQKelRbtBase");
    EXPECT_STREQ(set.begin().IsA(), "ZEQKelRbtBase::Iterator");
    EXPECT_EQ(set.begin().IsAKindOf("ZEQKelRoot"), 1);
    IntSet::Node node(ZEQKelRbtBase::Nil(), ZEQKelRbtBase::red, 5);
    EXPECT_STREQ(node.IsA(), "ZEQKelRbtBase::Node");
    EXPECT_EQ(node.IsAKindOf("ZEQKelNonCopyable"), 1);
    EXPECT_EQ(ZEQKelRbtBase::Node::MetaObject()->IsAKindOf(ZEQKelNonCopyable::MetaObject()), 1);
    EXPECT_STREQ(ZEQKelRbtBase::GetSourceFile().Name(),
                 "ZEQKel/Source/local/code/ZEQKelRedBlackTree.cpp");
}

TEST(RedBlackTree, SentinelIsSharedAndBlack)
{
    Node* nil = ZEQKelRbtBase::Nil();
    EXPECT_EQ(nil, ZEQKelRbtBase::Nil());
    EXPECT_EQ(nil->IsBlack(), 1);
    EXPECT_EQ(nil->mLeft, nil);
    EXPECT_EQ(nil->mRight, nil);
    EXPECT_EQ(nil->Valid(), 0);
    IntSet::Node node(nil, ZEQKelRbtBase::red, 1);
    EXPECT_EQ(node.Valid(), 1);
    EXPECT_EQ(node.Min(), &node);
    EXPECT_EQ(node.Max(), &node);
    Node* copy = node.Clone(nil);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ValueOf(copy), 1);
    EXPECT_EQ(copy->IsBlack(), 0);
    delete copy;
}

TEST(RedBlackTree, ColoursAfterInsertingOneTwoThree)
{
    TestSet set;
    set.insert(1);
    EXPECT_EQ(Shape(set.Root()), "(B1)");
    set.insert(2);
    EXPECT_EQ(Shape(set.Root()), "(B1 () (R2))");
    set.insert(3);
    EXPECT_EQ(Shape(set.Root()), "(B2 (R1) (R3))");
    EXPECT_EQ(ValueOf(set.LeftMost()), 1);
    EXPECT_EQ(ValueOf(set.RightMost()), 3);
    EXPECT_EQ(set.Root()->mParent, set.End());
    EXPECT_EQ(set.BlackCount(nullptr), 0);
    EXPECT_EQ(set.BlackCount(set.Root()), 0);
    EXPECT_EQ(set.BlackCount(set.LeftMost()), 0);

    // Seven ascending values: the red uncle case recolours, then rotations.
    InsertAll(set, {4, 5, 6, 7});
    EXPECT_EQ(Shape(set.Root()), "(B2 (B1) (R4 (B3) (B6 (R5) (R7))))");
    EXPECT_EQ(set.BlackCount(set.RightMost()), 1);
    EXPECT_EQ(set.IsValid(), 1);
}

TEST(RedBlackTree, InsertingAnEqualValueFindsTheStoredOne)
{
    IntSet set;
    InsertAll(set, {5, 3, 8});
    for (int value : {3, 5, 8})
    {
        std::pair<IntSet::iterator, bool> result = set.insert(value);
        EXPECT_FALSE(result.second);
        ASSERT_TRUE(result.first != set.end());
        EXPECT_EQ(*result.first, value);
        EXPECT_TRUE(result.first == set.find(value));
    }
    EXPECT_EQ(set.size(), 3u);
}

TEST(RedBlackTree, SteppingReachesTheEndsBothWays)
{
    TestSet one;
    one.insert(42);
    IntSet::iterator it = one.begin();
    EXPECT_EQ(*it, 42);
    EXPECT_TRUE(++it == one.end());
    EXPECT_EQ(*--it, 42);

    TestSet set;
    InsertAll(set, {50, 20, 80, 10, 30, 70, 90, 25, 35, 85});
    IntSet::iterator last = set.end();
    --last;
    EXPECT_EQ(*last, 90);
    EXPECT_TRUE(++last == set.end());
    EXPECT_EQ(Forward(set), (std::vector<int>{10, 20, 25, 30, 35, 50, 70, 80, 85, 90}));
    EXPECT_EQ(Backward(set), (std::vector<int>{90, 85, 80, 70, 50, 35, 30, 25, 20, 10}));
}

TEST(RedBlackTree, RemovingTheOnlyNodeEmptiesTheTree)
{
    TestSet set;
    set.insert(7);
    EXPECT_TRUE(set.erase(set.begin()) == set.end());
    EXPECT_EQ(set.size(), 0u);
    EXPECT_EQ(set.Root(), ZEQKelRbtBase::Nil());
    EXPECT_EQ(set.LeftMost(), set.End());
    EXPECT_EQ(set.RightMost(), set.End());
    EXPECT_EQ(set.IsValid(), 1);
    EXPECT_TRUE(set.insert(8).second);
    EXPECT_EQ(Forward(set), std::vector<int>{8});
}

// Each key of a full tree of 1..31 removed on its own: leaves, nodes with one
// child, nodes with two children, the root, the smallest and the largest.
TEST(RedBlackTree, RemovingAnyNodeKeepsOrderAndInvariants)
{
    for (int removed = 1; removed <= 31; ++removed)
    {
        TestSet set;
        InsertAll(set, Range(1, 31));
        ASSERT_EQ(set.erase(removed), 1u);
        std::vector<int> expected = Range(1, 31);
        expected.erase(expected.begin() + (removed - 1));
        EXPECT_EQ(Forward(set), expected) << removed;
        EXPECT_EQ(Backward(set), std::vector<int>(expected.rbegin(), expected.rend())) << removed;
        EXPECT_EQ(set.IsValid(), 1) << removed;
        EXPECT_EQ(ValueOf(set.LeftMost()), expected.front());
        EXPECT_EQ(ValueOf(set.RightMost()), expected.back());
    }
}

TEST(RedBlackTree, EraseDuringAWalkVisitsEveryValueOnce)
{
    IntSet set;
    InsertAll(set, Range(1, 100));
    std::vector<int> visited;
    for (IntSet::iterator it = set.begin(); it != set.end();)
    {
        visited.push_back(*it);
        it = (*it % 3 == 0) ? set.erase(it) : ++it;
    }
    EXPECT_EQ(visited, Range(1, 100));
    EXPECT_EQ(set.size(), 67u);
    EXPECT_EQ(set.count(3), 0u);
    EXPECT_EQ(set.count(4), 1u);
    EXPECT_EQ(set.IsValid(), 1);
}

// A seeded random run of insertions and erasures against std::set, checking
// every invariant after each change and the lookups now and then.
TEST(RedBlackTree, RandomOperationsMatchTheStandardSet)
{
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> keys(0, 400);
    std::uniform_int_distribution<int> action(0, 9);
    IntSet set;
    std::set<int> reference;
    for (int step = 0; step < 12000; ++step)
    {
        const int key = keys(random);
        const int what = action(random);
        if (what < 5)
        {
            const bool inserted = set.insert(key).second;
            ASSERT_EQ(inserted, reference.insert(key).second) << step;
        }
        else if (what < 8)
        {
            ASSERT_EQ(set.erase(key), reference.erase(key)) << step;
        }
        else
        {
            // Erase through a position, from the lower bound of the key.
            IntSet::iterator at = set.lower_bound(key);
            std::set<int>::iterator expected = reference.lower_bound(key);
            ASSERT_EQ(at == set.end(), expected == reference.end()) << step;
            if (expected != reference.end())
            {
                IntSet::iterator next = set.erase(at);
                expected = reference.erase(expected);
                ASSERT_EQ(next == set.end(), expected == reference.end()) << step;
                if (expected != reference.end())
                {
                    ASSERT_EQ(*next, *expected) << step;
                }
            }
        }
        ASSERT_EQ(set.size(), reference.size()) << step;
        ASSERT_EQ(set.IsValid(), 1) << step;
        if (step % 500 == 0)
        {
            ASSERT_EQ(Forward(set), std::vector<int>(reference.begin(), reference.end())) << step;
            for (int probe = -1; probe <= 401; probe += 7)
            {
                std::set<int>::iterator upper = reference.upper_bound(probe);
                ASSERT_EQ(set.upper_bound(probe) == set.end(), upper == reference.end());
                if (upper != reference.end())
                {
                    ASSERT_EQ(*set.upper_bound(probe), *upper);
                }
                ASSERT_EQ(set.count(probe), reference.count(probe));
            }
        }
    }
}

TEST(RedBlackTree, CopiesHaveTheSameValuesAndColours)
{
    TestSet empty;
    TestSet emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.begin() == emptyCopy.end());
    EXPECT_EQ(emptyCopy.LeftMost(), emptyCopy.End());
    EXPECT_EQ(emptyCopy.IsValid(), 1);

    TestSet set;
    InsertAll(set, {40, 20, 60, 10, 30, 50, 70, 5, 15, 25, 65, 75, 80});
    set.erase(50);
    TestSet copy(set);
    EXPECT_EQ(Shape(copy.Root()), Shape(set.Root()));
    EXPECT_EQ(copy.Root()->mParent, copy.End());
    EXPECT_EQ(copy.size(), set.size());
    EXPECT_EQ(copy.IsValid(), 1);
    EXPECT_EQ(ValueOf(copy.LeftMost()), 5);
    EXPECT_EQ(ValueOf(copy.RightMost()), 80);

    // The copy is independent of its source.
    copy.erase(40);
    copy.insert(1);
    EXPECT_EQ(set.count(40), 1u);
    EXPECT_EQ(set.count(1), 0u);

    IntSet assigned;
    InsertAll(assigned, {1000, 2000});
    assigned = set;
    EXPECT_EQ(Forward(assigned), Forward(set));
    assigned = static_cast<IntSet&>(assigned);
    EXPECT_EQ(Forward(assigned), Forward(set));
    assigned = IntSet();
    EXPECT_EQ(assigned.size(), 0u);
    EXPECT_EQ(assigned.IsValid(), 1);

    IntSet other;
    InsertAll(other, {1, 2});
    other.swap(assigned);
    EXPECT_EQ(other.size(), 0u);
    EXPECT_EQ(Forward(assigned), (std::vector<int>{1, 2}));
}

namespace
{

// A tree of untyped nodes, which cannot be cloned.
class PlainTree final : public ZEQKelRbtBase
{
public:
    ~PlainTree() override {}
    void AddRoot() { Link(new Node(End(), red), End(), 1); }
    PlainTree() = default;
    PlainTree(const PlainTree& other) : ZEQKelRbtBase(other) {}
};

} // namespace

TEST(RedBlackTree, CopyOfUntypedNodesIsEmpty)
{
    PlainTree tree;
    tree.AddRoot();
    EXPECT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree.IsValidStructure(), 1);
    PlainTree copy(tree);
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_EQ(copy.IsValidStructure(), 1);
    copy.clear();
    tree.clear();
    EXPECT_EQ(tree.empty(), 1);
    EXPECT_EQ(tree.IsValidStructure(), 1);
}

TEST(RedBlackTree, MapKeepsOneValuePerKey)
{
    ZEQKelMap<int, std::string> map;
    EXPECT_TRUE(map.insert({2, "two"}).second);
    EXPECT_TRUE(map.insert({1, "one"}).second);
    std::pair<ZEQKelMap<int, std::string>::iterator, bool> again = map.insert({2, "zwei"});
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, "two");
    map.find(1)->second = "uno";
    EXPECT_EQ(map.find(1)->second, "uno");
    EXPECT_TRUE(map.find(3) == map.end());
    EXPECT_EQ(map.begin()->first, 1);
    EXPECT_EQ(map.erase(2), 1u);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.IsValid(), 1);
}

TEST(RedBlackTree, MultiKeyTreeKeepsEqualKeysInInsertionOrder)
{
    using Entry = std::pair<int, int>; // key, insertion number
    using Multi =
        ZEQKelRedBlackTree<int, Entry, detail::ZEQKelSelectFirst<Entry>, ZEQKelLess<int>, 0>;
    Multi tree;
    const int keys[] = {5, 3, 5, 1, 5, 3, 9};
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(tree.insert(Entry(keys[i], i)).second);
    std::vector<Entry> walk;
    for (Multi::iterator it = tree.begin(); it != tree.end(); ++it)
        walk.push_back(*it);
    EXPECT_EQ(walk, (std::vector<Entry>{{1, 3}, {3, 1}, {3, 5}, {5, 0}, {5, 2}, {5, 4}, {9, 6}}));
    EXPECT_EQ(tree.count(5), 3u);
    EXPECT_EQ(tree.find(3)->second, 1);
    EXPECT_EQ(tree.erase(5), 3u);
    EXPECT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree.IsValid(), 1);
}

TEST(RedBlackTree, DumpPrintsAddressColourAndLinks)
{
    TestSet set;
    InsertAll(set, {1, 2, 3});
    char expected[160];
    std::snprintf(expected, sizeof expected, "%016lX: B P:%016lX L:%016lX R:%016lX\n",
                  reinterpret_cast<unsigned long>(set.Root()),
                  reinterpret_cast<unsigned long>(set.End()),
                  reinterpret_cast<unsigned long>(set.LeftMost()),
                  reinterpret_cast<unsigned long>(set.RightMost()));
    testing::internal::CaptureStdout();
    set.Root()->Dump();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), expected);

    testing::internal::CaptureStdout();
    set.begin().Dump();
    IntSet::iterator().Dump();
    const std::string red = testing::internal::GetCapturedStdout();
    EXPECT_EQ(red.substr(16, 4), ": R ");
    EXPECT_EQ(red.size(), std::string(expected).size()) << "one line, nothing for no node";
}

TEST(RedBlackTreeMemory, FailedNodeLeavesTheTreeUnchanged)
{
    IntSet set;
    InsertAll(set, {1, 2, 3});
    const long long live = zeqkel_test::LiveAllocations();
    {
        zeqkel_test::FailNthAllocation failure(1);
        std::pair<IntSet::iterator, bool> result = set.insert(4);
        EXPECT_TRUE(failure.Fired());
        EXPECT_FALSE(result.second);
        EXPECT_TRUE(result.first == set.end());
    }
    EXPECT_EQ(Forward(set), (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(set.IsValid(), 1);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
    EXPECT_TRUE(set.insert(4).second);
}

// A tree whose header could not be had acts empty; an insertion that cannot
// take a header either is refused, the next one that can takes it.
TEST(RedBlackTreeMemory, TreeWithoutHeaderActsEmptyUntilItTakesOne)
{
    const long long live = zeqkel_test::LiveAllocations();
    {
        zeqkel_test::FailNthAllocation failure(1);
        IntSet set;
        ASSERT_TRUE(failure.Fired());
        EXPECT_EQ(set.size(), 0u);
        EXPECT_EQ(set.empty(), 1);
        EXPECT_TRUE(set.begin() == set.end());
        EXPECT_TRUE(set.find(1) == set.end());
        EXPECT_FALSE(set.contains(1));
        EXPECT_EQ(set.erase(1), 0u);
        EXPECT_EQ(set.count(1), 0u);
        EXPECT_EQ(set.IsValid(), 1);
        set.clear();
        IntSet copy(set);
        EXPECT_EQ(copy.size(), 0u);
        EXPECT_TRUE(copy.insert(2).second);
        IntSet target;
        target.insert(5);
        target = set;
        EXPECT_EQ(target.size(), 0u);
        EXPECT_TRUE(target.insert(6).second);

        {
            zeqkel_test::FailNthAllocation headerFails(1);
            const std::pair<IntSet::iterator, bool> refused = set.insert(1);
            EXPECT_TRUE(headerFails.Fired());
            EXPECT_FALSE(refused.second);
            EXPECT_TRUE(refused.first == set.end());
            EXPECT_EQ(set.size(), 0u);
        }
        ASSERT_TRUE(set.insert(1).second);
        EXPECT_FALSE(set.insert(1).second);
        EXPECT_EQ(Forward(set), (std::vector<int>{1}));
        EXPECT_EQ(set.IsValid(), 1);
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

// Every allocation of a copy fails in turn: the copy is then empty and valid,
// and nothing leaks.
TEST(RedBlackTreeMemory, FailedCloneLeavesAnEmptyValidCopy)
{
    IntSet source;
    InsertAll(source, Range(1, 40));
    const long long live = zeqkel_test::LiveAllocations();
    const long rounds = zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation& failure)
        {
            IntSet copy(source);
            EXPECT_EQ(copy.IsValid(), 1);
            if (failure.Fired())
                EXPECT_EQ(copy.size(), 0u);
            else
                EXPECT_EQ(Forward(copy), Range(1, 40));

            IntSet assigned;
            assigned.insert(99);
            assigned = source;
            EXPECT_EQ(assigned.IsValid(), 1);
            EXPECT_TRUE(assigned.size() == 0 || Forward(assigned) == Range(1, 40));
        });
    EXPECT_GE(rounds, 41);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
    EXPECT_EQ(Forward(source), Range(1, 40));
}

namespace
{

using StringSet = ZEQKelSet<ZEQKelString>;

using zeqkel_test::BlockCount;

std::vector<std::string> Texts(const StringSet& set)
{
    std::vector<std::string> texts;
    for (StringSet::const_iterator it = set.begin(); it != set.end(); ++it)
        texts.push_back(it->c_str());
    return texts;
}

} // namespace

// String keys are ordered byte-wise, bytes unsigned; the set's entries share
// the blocks of the strings put in, and let go of them when erased.
TEST(RedBlackTreeStrings, OrderIsByteWiseAndEntriesShareBlocks)
{
    const ZEQKelString high("\xE9t\xE9");
    StringSet set;
    for (const char* text : {"b", "ab", "a", "", "z", "abc"})
        EXPECT_TRUE(set.insert(ZEQKelString(text)).second) << text;
    EXPECT_TRUE(set.insert(high).second);
    EXPECT_FALSE(set.insert(ZEQKelString("ab")).second);
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"", "a", "ab", "abc", "b", "z", "\xE9t\xE9"}));
    EXPECT_EQ(set.IsValid(), 1);

    EXPECT_EQ(BlockCount(high), 2u);
    StringSet copy(set);
    EXPECT_EQ(BlockCount(high), 3u) << "a copied set shares the blocks";
    EXPECT_EQ(Texts(copy), Texts(set));
    EXPECT_EQ(set.erase(high), 1u);
    copy.clear();
    EXPECT_EQ(BlockCount(high), 1u);
    EXPECT_TRUE(set.find(ZEQKelString("abc")) != set.end());
    EXPECT_TRUE(set.find(ZEQKelString("abd")) == set.end());
}

TEST(RedBlackTreeStrings, RandomOperationsMatchTheStandardSet)
{
    std::mt19937 random(5);
    std::uniform_int_distribution<int> keys(0, 300);
    StringSet set;
    std::set<std::string> reference;
    for (int step = 0; step < 4000; ++step)
    {
        const std::string text = "k" + std::to_string(keys(random));
        if (random() % 3 != 0)
            ASSERT_EQ(set.insert(ZEQKelString(text.c_str())).second, reference.insert(text).second);
        else
            ASSERT_EQ(set.erase(ZEQKelString(text.c_str())), reference.erase(text));
        ASSERT_EQ(set.IsValid(), 1) << step;
    }
    EXPECT_EQ(Texts(set), std::vector<std::string>(reference.begin(), reference.end()));
}

TEST(RedBlackTreeStrings, MapFromStrings)
{
    ZEQKelMap<ZEQKelString, int> map;
    map.insert({ZEQKelString("metre"), 1});
    map.insert({ZEQKelString("kilogram"), 2});
    map.insert({ZEQKelString("second"), 3});
    EXPECT_EQ(map.find(ZEQKelString("kilogram"))->second, 2);
    EXPECT_EQ(map.begin()->first, "kilogram");
    EXPECT_EQ(map.count(ZEQKelString("ampere")), 0u);
    EXPECT_EQ(map.IsValid(), 1);
}
