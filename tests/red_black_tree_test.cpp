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

// The cast is unchecked, so the node has to be a real value node of an int set. Callers must rule
// out the shared sentinel and the tree's header first.
int ValueOf(const Node* node)
{
    return static_cast<const IntSet::Node*>(node)->mValue;
}

// The tree's shape with colours, e.g. "(B2 (R1) (R3))"; children that are the
// sentinel are left out, a lone right child is marked by an empty left "()".
std::string Shape(const Node* node)
{
    // The sentinel's text doubles as the mark for an absent left child. An empty tree, whose root
    // is the sentinel, therefore gives "()" as well.
    if (node == ZEQKelRbtBase::Nil())
        return "()";
    std::string text = "(";
    text += node->IsBlack() ? 'B' : 'R';
    text += std::to_string(ValueOf(node));
    // The left part is written whenever there is a child on either side, the right part only for a
    // real right child. So 1 with a right child 2 gives "(B1 () (R2))", while 2 with a left child
    // 1 gives "(B2 (R1))", and the two cannot be confused.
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

// Walks from end() and steps back before each read, so the end position is never dereferenced. On
// an empty set end() equals begin() and the loop does not run.
std::vector<int> Backward(const IntSet& set)
{
    std::vector<int> values;
    for (IntSet::const_iterator it = set.end(); it != set.begin();)
        values.push_back(*--it);
    return values;
}

// The values must be distinct and not yet in the set. A refused insertion fails the assertion,
// which leaves this helper at once; the calling test goes on with the values inserted so far.
void InsertAll(IntSet& set, const std::vector<int>& values)
{
    for (int value : values)
        ASSERT_TRUE(set.insert(value).second) << value;
}

// Both ends are included, so Range(1, 31) has 31 values and value k sits at index k - 1. A last
// below first gives an empty vector.
std::vector<int> Range(int first, int last)
{
    std::vector<int> values;
    for (int value = first; value <= last; ++value)
        values.push_back(value);
    return values;
}

} // namespace

// In an empty tree the leftmost and rightmost links lead back to the header and the root is the
// sentinel, not null. Other tests restore exactly this state by hand or expect it after the last
// removal.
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
    // The header is red, and the structure check depends on it: BrokenLinksAndCountsAreRefused
    // paints it black and expects a refusal.
    EXPECT_EQ(set.End()->IsBlack(), 0);
    EXPECT_EQ(set.IsValid(), 1);
}

// A typed set, its iterator and its node all report the names of the untyped base classes, so the
// descriptions do not tell one element type from another.
TEST(RedBlackTree, ClassDescriptions)
{
    IntSet set;
    set.insert(1);
    EXPECT_STREQ(set.IsA(), "ZEQKelRbtBase");
    EXPECT_STREQ(set.begin().IsA(), "ZEQKelRbtBase::Iterator");
    EXPECT_EQ(set.begin().IsAKindOf("ZEQKelRoot"), 1);
    // A node can live on the stack as long as it is not linked into a tree; its parent here is
    // just the sentinel.
    IntSet::Node node(ZEQKelRbtBase::Nil(), ZEQKelRbtBase::red, 5);
    EXPECT_STREQ(node.IsA(), "ZEQKelRbtBase::Node");
    EXPECT_EQ(node.IsAKindOf("ZEQKelNonCopyable"), 1);
    EXPECT_EQ(ZEQKelRbtBase::Node::MetaObject()->IsAKindOf(ZEQKelNonCopyable::MetaObject()), 1);
    EXPECT_STREQ(ZEQKelRbtBase::GetSourceFile().Name(),
                 "ZEQKel/Source/local/code/ZEQKelRedBlackTree.cpp");
}

// The sentinel's children are the sentinel itself, so following a link from it stays on it instead
// of reaching null. Valid() is what tells it from a real node.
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
    // A fresh node has no children, so the descent to the smallest and to the largest node both
    // stop where they start.
    EXPECT_EQ(node.Min(), &node);
    EXPECT_EQ(node.Max(), &node);
    // Clone takes the parent for the new node and carries over value and colour. The copy is
    // linked nowhere, so the test owns it and deletes it.
    Node* copy = node.Clone(nil);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(ValueOf(copy), 1);
    EXPECT_EQ(copy->IsBlack(), 0);
    delete copy;
}

// Follows the smallest rebalancing. 1 becomes the black root and 2 hangs red to its right. 3 would
// be red below red 2 with no red uncle, so a rotation lifts 2 to the root, black, with 1 and 3 red
// below it.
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
    // A null node counts as zero. The next line expects zero for the black root too, so the root's
    // own colour is not part of the count.
    EXPECT_EQ(set.BlackCount(nullptr), 0);
    EXPECT_EQ(set.BlackCount(set.Root()), 0);
    EXPECT_EQ(set.BlackCount(set.LeftMost()), 0);

    // Seven ascending values: the red uncle case recolours, then rotations.
    InsertAll(set, {4, 5, 6, 7});
    // 4 finds a red uncle: 1 and 3 turn black and 2 stays black as the root. 5 rotates 4 above 3.
    // 6 again has a red uncle, so 3 and 5 turn black and 4 red. 7 rotates 6 above 5, which gives
    // the shape expected here.
    EXPECT_EQ(Shape(set.Root()), "(B2 (B1) (R4 (B3) (B6 (R5) (R7))))");
    // The way up from 7 is 7 red, 6 black, 4 red, 2 black. The answer is 1 because 6 counts and
    // the root 2 does not.
    EXPECT_EQ(set.BlackCount(set.RightMost()), 1);
    EXPECT_EQ(set.IsValid(), 1);
}

// A refused insertion still returns a usable position, that of the value already stored, and it
// must be the same one find gives.
TEST(RedBlackTree, InsertingAnEqualValueFindsTheStoredOne)
{
    IntSet set;
    InsertAll(set, {5, 3, 8});
    for (int value : {3, 5, 8})
    {
        std::pair<IntSet::iterator, bool> result = set.insert(value);
        EXPECT_FALSE(result.second);
        // Has to be an assertion that stops the test, since the next line dereferences the
        // position.
        ASSERT_TRUE(result.first != set.end());
        EXPECT_EQ(*result.first, value);
        EXPECT_TRUE(result.first == set.find(value));
    }
    EXPECT_EQ(set.size(), 3u);
}

// With a single value that node is the smallest and the largest at once, so one step forward
// leaves the tree and one step back from the end must find it again.
TEST(RedBlackTree, SteppingReachesTheEndsBothWays)
{
    TestSet one;
    one.insert(42);
    IntSet::iterator it = one.begin();
    EXPECT_EQ(*it, 42);
    EXPECT_TRUE(++it == one.end());
    EXPECT_EQ(*--it, 42);

    TestSet set;
    // Inserting in this order needs recolouring but no rotation, so 35 lies below 50 by way of 20
    // and 30. Stepping forward from 35 climbs three links to reach 50, and stepping back from 50
    // goes down the same path. Both walks below thus cross whole subtrees, not just neighbours.
    InsertAll(set, {50, 20, 80, 10, 30, 70, 90, 25, 35, 85});
    IntSet::iterator last = set.end();
    --last;
    EXPECT_EQ(*last, 90);
    EXPECT_TRUE(++last == set.end());
    EXPECT_EQ(Forward(set), (std::vector<int>{10, 20, 25, 30, 35, 50, 70, 80, 85, 90}));
    EXPECT_EQ(Backward(set), (std::vector<int>{90, 85, 80, 70, 50, 35, 30, 25, 20, 10}));
}

// After the last removal the root must be the sentinel again and the outer links must lead to the
// header. The insertion that follows shows that the emptied tree can be filled again.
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
        // A new tree for each key, so that every removal starts from the same shape and a failure
        // names the one key that caused it.
        TestSet set;
        InsertAll(set, Range(1, 31));
        ASSERT_EQ(set.erase(removed), 1u);
        std::vector<int> expected = Range(1, 31);
        // The values start at 1, so the removed value is at index removed - 1; for 31 that is the
        // last element.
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
        // The value is noted before the step below, because erase destroys the node the iterator
        // stands on.
        visited.push_back(*it);
        // Erasing returns the position after the removed one, so the walk must take that result
        // and not advance again, or it would skip a value. Erasing 3, for example, goes on at 4.
        it = (*it % 3 == 0) ? set.erase(it) : ++it;
    }
    EXPECT_EQ(visited, Range(1, 100));
    // 33 of the values 1 to 100 are multiples of 3, which leaves 67.
    EXPECT_EQ(set.size(), 67u);
    EXPECT_EQ(set.count(3), 0u);
    EXPECT_EQ(set.count(4), 1u);
    EXPECT_EQ(set.IsValid(), 1);
}

// A seeded random run of insertions and erasures against std::set, checking
// every invariant after each change and the lookups now and then.
TEST(RedBlackTree, RandomOperationsMatchTheStandardSet)
{
    // A fixed seed makes a failing step come up again on the next run with the same standard
    // library.
    std::mt19937 random(20261222);
    // Just 401 different keys for 12000 steps, so present keys are often inserted again and absent
    // ones often erased; both refusals are compared as well.
    std::uniform_int_distribution<int> keys(0, 400);
    std::uniform_int_distribution<int> action(0, 9);
    IntSet set;
    std::set<int> reference;
    for (int step = 0; step < 12000; ++step)
    {
        const int key = keys(random);
        const int what = action(random);
        // The action runs from 0 to 9: 0 to 4 inserts, 5 to 7 erases by key, 8 and 9 erase through
        // a position. Insertions and erasures are thus about equally likely.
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
            // Both sets must agree on whether there is a position before either one is erased or
            // read, since neither may be done at the end.
            ASSERT_EQ(at == set.end(), expected == reference.end()) << step;
            if (expected != reference.end())
            {
                // Both erasures return the successor of the removed value, and the lines below
                // compare whether it exists and then what it is.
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
        // Checked after every step, so a broken invariant is reported at the change that caused it
        // and not at some later lookup.
        ASSERT_EQ(set.IsValid(), 1) << step;
        // The full comparison walks all values, so it runs at steps 0, 500 and so on up to 11500,
        // 24 times in all.
        if (step % 500 == 0)
        {
            ASSERT_EQ(Forward(set), std::vector<int>(reference.begin(), reference.end())) << step;
            // The probes are -1, 6, 13 and so on up to 398. The first lies below every key that
            // can occur, so the lookups are also tried before the start of the set.
            for (int probe = -1; probe <= 401; probe += 7)
            {
                std::set<int>::iterator upper = reference.upper_bound(probe);
                ASSERT_EQ(set.upper_bound(probe) == set.end(), upper == reference.end());
                if (upper != reference.end())
                {
                    ASSERT_EQ(*set.upper_bound(probe), *upper);
                }
                ASSERT_EQ(set.count(probe), reference.count(probe));
                ASSERT_EQ(set.contains(probe), reference.count(probe) == 1);
                // Goes through a const reference so that the const forms of find and end are
                // compared too.
                const IntSet& view = set;
                ASSERT_EQ(view.find(probe) == view.end(), reference.count(probe) == 0);
            }
        }
    }
}

TEST(RedBlackTree, CopiesHaveTheSameValuesAndColours)
{
    TestSet empty;
    // A copy of an empty tree must point at its own header. Had it taken over the source's links,
    // LeftMost would not equal the copy's End.
    TestSet emptyCopy(empty);
    EXPECT_TRUE(emptyCopy.begin() == emptyCopy.end());
    EXPECT_EQ(emptyCopy.LeftMost(), emptyCopy.End());
    EXPECT_EQ(emptyCopy.IsValid(), 1);

    TestSet set;
    InsertAll(set, {40, 20, 60, 10, 30, 50, 70, 5, 15, 25, 65, 75, 80});
    set.erase(50);
    TestSet copy(set);
    // Equal shapes, colours included, show that the nodes are cloned as they stand. Inserting the
    // values again in order could give a valid tree with another shape.
    EXPECT_EQ(Shape(copy.Root()), Shape(set.Root()));
    // The cloned root has to hang below the copy's header and not below the source's.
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
    // Assigning a set to itself must keep its values. An assignment that cleared the target before
    // copying would have nothing left to copy.
    assigned = static_cast<IntSet&>(assigned);
    EXPECT_EQ(Forward(assigned), Forward(set));
    assigned = IntSet();
    EXPECT_EQ(assigned.size(), 0u);
    EXPECT_EQ(assigned.IsValid(), 1);

    IntSet other;
    InsertAll(other, {1, 2});
    // The assigned set is empty at this point, so the swap is between a filled and an empty tree,
    // and the empty state has to move across as well.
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
    // Hangs one base-class node below the header, so it is meant for an empty tree. The node is
    // made red, yet the structure check in the test accepts the tree, and that check refuses a red
    // root: linking must have turned it black.
    void AddRoot() { Link(new Node(End(), red), End(), 1); }
    PlainTree() = default;
    PlainTree(const PlainTree& other) : ZEQKelRbtBase(other) {}
};

} // namespace

// When the nodes cannot be cloned the copy ends empty and sound instead of holding part of the
// source. IsValidStructure is used since this tree has no keys or order to check.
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
    // A second insertion for key 2 is refused and returns the stored entry, whose value stays
    // "two". Replacing a value takes insert_or_assign or, as below, a write through the iterator.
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
    // The last template argument, 0, is what lets equal keys in. Each entry carries its insertion
    // number, so the order among equal keys can be seen.
    Multi tree;
    const int keys[] = {5, 3, 5, 1, 5, 3, 9};
    for (int i = 0; i < 7; ++i)
        EXPECT_TRUE(tree.insert(Entry(keys[i], i)).second);
    std::vector<Entry> walk;
    for (Multi::iterator it = tree.begin(); it != tree.end(); ++it)
        walk.push_back(*it);
    // Key 5 was inserted as numbers 0, 2 and 4 and key 3 as 1 and 5. Each group comes out in that
    // order, so a new equal key goes behind those already there.
    EXPECT_EQ(walk, (std::vector<Entry>{{1, 3}, {3, 1}, {3, 5}, {5, 0}, {5, 2}, {5, 4}, {9, 6}}));
    EXPECT_EQ(tree.count(5), 3u);
    // Among equal keys find must give the first one in the walk, here the entry with number 1 and
    // not the one with 5.
    EXPECT_EQ(tree.find(3)->second, 1);
    // Erasing by key removes the whole group: three of the seven entries go and four stay.
    EXPECT_EQ(tree.erase(5), 3u);
    EXPECT_EQ(tree.size(), 4u);
    EXPECT_EQ(tree.IsValid(), 1);
}

TEST(RedBlackTree, DumpPrintsAddressColourAndLinks)
{
    TestSet set;
    InsertAll(set, {1, 2, 3});
    char expected[160];
    // After 1, 2 and 3 the black root is 2, whose children are the leftmost and the rightmost
    // node, so all four addresses are known without following links. The expected line takes 16
    // digits per address, 77 characters in all, and fits the buffer.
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
    // A default iterator stands on no node and must print nothing. The size check below would
    // catch any extra output.
    IntSet::iterator().Dump();
    const std::string red = testing::internal::GetCapturedStdout();
    // The address takes the first 16 characters, so the colour of node 1 is read from the four
    // that follow.
    EXPECT_EQ(red.substr(16, 4), ": R ");
    EXPECT_EQ(red.size(), std::string(expected).size()) << "one line, nothing for no node";
}

// Inserting 4 into a tree that already has its header asks first for the node. If that fails, the
// answer is the end position and false, and count, links and live allocations must be as before.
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
    // The failure object is gone by now, so the same insertion succeeds, which shows that the
    // refused attempt left nothing in the way.
    EXPECT_TRUE(set.insert(4).second);
}

// A tree whose header could not be had acts empty; an insertion that cannot
// take a header either is refused, the next one that can takes it.
TEST(RedBlackTreeMemory, TreeWithoutHeaderActsEmptyUntilItTakesOne)
{
    const long long live = zeqkel_test::LiveAllocations();
    {
        // The first allocation after this line is the header the set asks for in its constructor.
        // Later ones succeed although the object is still in scope, which the copy and the target
        // below rely on.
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
        // The source has no header to copy from. The copy must still come out empty and able to
        // take a value of its own.
        IntSet copy(set);
        EXPECT_EQ(copy.size(), 0u);
        EXPECT_TRUE(copy.insert(2).second);
        IntSet target;
        target.insert(5);
        // Assigning from a tree without a header drops the target's value 5 and leaves it usable,
        // as the insertion of 6 shows.
        target = set;
        EXPECT_EQ(target.size(), 0u);
        EXPECT_TRUE(target.insert(6).second);

        {
            // A second failure, limited to this inner block, makes the renewed attempt to get a
            // header fail too. The insertion after the block then gets both header and node.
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
    // Compared after the block, once the sets in it are destroyed, so every header and node must
    // have been given back.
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
            // Asked right after the copy, so it tells whether the failure struck that copy. If
            // not, the copy must be complete, and the failure may still strike the assignment
            // below.
            if (failure.Fired())
                EXPECT_EQ(copy.size(), 0u);
            else
                EXPECT_EQ(Forward(copy), Range(1, 40));

            IntSet assigned;
            assigned.insert(99);
            // The set holds 99 beforehand. Whatever fails, it must end empty or with all 40
            // values: neither the old value nor part of the source may remain.
            assigned = source;
            EXPECT_EQ(assigned.IsValid(), 1);
            EXPECT_TRUE(assigned.size() == 0 || Forward(assigned) == Range(1, 40));
        });
    // A copy of 40 values needs a header and 40 nodes, so there are at least 41 allocations to
    // fail in turn. Fewer rounds would mean the sweep stopped early.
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
    // The first byte is 0xE9, 233 when read unsigned, above 'z' at 122. Read as a signed char it
    // would be negative and the string would sort before "a", so its place at the end of the walk
    // shows the unsigned order.
    const ZEQKelString high("\xE9t\xE9");
    StringSet set;
    for (const char* text : {"b", "ab", "a", "", "z", "abc"})
        EXPECT_TRUE(set.insert(ZEQKelString(text)).second) << text;
    EXPECT_TRUE(set.insert(high).second);
    // A separately built "ab" must be found equal to the stored one, so keys are compared by their
    // text and not by the block they share.
    EXPECT_FALSE(set.insert(ZEQKelString("ab")).second);
    EXPECT_EQ(Texts(set), (std::vector<std::string>{"", "a", "ab", "abc", "b", "z", "\xE9t\xE9"}));
    EXPECT_EQ(set.IsValid(), 1);

    // One reference is held by the local string and one by the set's entry.
    EXPECT_EQ(BlockCount(high), 2u);
    StringSet copy(set);
    EXPECT_EQ(BlockCount(high), 3u) << "a copied set shares the blocks";
    EXPECT_EQ(Texts(copy), Texts(set));
    EXPECT_EQ(set.erase(high), 1u);
    copy.clear();
    // Erasing from the set and clearing the copy each drop one reference, so the count falls from
    // 3 back to the local string's own.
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
        // The keys sort by bytes and not by number, so "k10" comes before "k9". Both sets must use
        // that order for the final walks to match.
        const std::string text = "k" + std::to_string(keys(random));
        // About two insertions for each erasure, over 301 possible keys, so the set stays well
        // filled while present and absent keys both come up.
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
    // "metre" was inserted first, but the walk starts with the smallest key in byte order.
    EXPECT_EQ(map.begin()->first, "kilogram");
    EXPECT_EQ(map.count(ZEQKelString("ampere")), 0u);
    EXPECT_EQ(map.IsValid(), 1);
}

// ---- forms and results --------------------------------------------------------

TEST(RedBlackTree, IteratorFormsAndExactResults)
{
    IntSet set;
    InsertAll(set, {1, 2, 3});
    IntSet::iterator it = set.begin();
    // The postfix step returns the old position and moves the iterator itself on.
    IntSet::iterator before = it++;
    EXPECT_EQ(*before, 1);
    EXPECT_EQ(*it, 2);
    before = it--;
    EXPECT_EQ(*before, 2);
    EXPECT_EQ(*it, 1);
    // The comparison operators are held to exactly 1 and 0, not merely to true and false.
    EXPECT_EQ(it == set.begin(), 1);
    EXPECT_EQ(it != set.begin(), 0);
    EXPECT_EQ(it == before, 0);
    EXPECT_EQ(it != before, 1);
    IntSet::iterator end = set.end();
    // Stepping back from the end by the postfix form must return the end position and leave the
    // iterator on the largest value, 3.
    before = end--;
    EXPECT_EQ(before == set.end(), 1);
    EXPECT_EQ(*end, 3);

    const IntSet& view = set;
    IntSet::const_iterator c = view.begin();
    IntSet::const_iterator cBefore = c++;
    EXPECT_EQ(*cBefore, 1);
    EXPECT_EQ(*c, 2);
    cBefore = c--;
    EXPECT_EQ(*cBefore, 2);
    EXPECT_EQ(*c, 1);
    // Filling a vector from the reverse iterators also shows that they work as standard input
    // iterators. The const, the explicitly const and the plain forms are each tried.
    EXPECT_EQ(std::vector<int>(view.rbegin(), view.rend()), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(std::vector<int>(view.crbegin(), view.crend()), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(std::vector<int>(set.rbegin(), set.rend()), (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(view.count(2), 1u);
    EXPECT_EQ(view.count(4), 0u);
}

TEST(RedBlackTree, SwapExchangesContentsAndCounts)
{
    TestSet three;
    InsertAll(three, {1, 2, 3});
    TestSet two;
    InsertAll(two, {10, 20});
    // The two sets differ in size, so a swap that exchanged the links but not the counts would
    // fail here or in IsValid.
    three.swap(two);
    EXPECT_EQ(three.size(), 2u);
    EXPECT_EQ(two.size(), 3u);
    EXPECT_EQ(Forward(three), (std::vector<int>{10, 20}));
    EXPECT_EQ(Forward(two), (std::vector<int>{1, 2, 3}));
    // Each root must name as its parent the header of the tree it now belongs to, otherwise
    // stepping past the last value would not reach that tree's end.
    EXPECT_EQ(three.Root()->mParent, three.End());
    EXPECT_EQ(two.IsValid(), 1);
    EXPECT_EQ(three.IsValid(), 1);
}

TEST(RedBlackTree, CopyOfOneValue)
{
    TestSet one;
    InsertAll(one, {7});
    TestSet copy(one);
    EXPECT_EQ(copy.size(), 1u);
    EXPECT_EQ(Forward(copy), (std::vector<int>{7}));
    EXPECT_EQ(Shape(copy.Root()), "(B7)");
    // The single cloned node has to be root, leftmost and rightmost at once, and the line after
    // next makes sure it is a new node and not the source's.
    EXPECT_EQ(copy.LeftMost(), copy.Root());
    EXPECT_EQ(copy.RightMost(), copy.Root());
    EXPECT_NE(copy.Root(), one.Root());
    EXPECT_EQ(copy.IsValid(), 1);
}

// A copy whose tenth node cannot be had ends empty and valid, by construction
// and by assignment alike, and gives back the nodes it had made.
TEST(RedBlackTreeMemory, CopyRunningOutPartWayEndsEmpty)
{
    IntSet source;
    InsertAll(source, Range(1, 40));
    IntSet assigned;
    InsertAll(assigned, {100, 200});
    const long long live = zeqkel_test::LiveAllocations();
    {
        zeqkel_test::FailNthAllocation failure(10);
        IntSet copy(source);
        ASSERT_TRUE(failure.Fired());
        EXPECT_EQ(copy.size(), 0u);
        EXPECT_TRUE(copy.begin() == copy.end());
        EXPECT_EQ(copy.IsValid(), 1);
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
    {
        // The old values 100 and 200 are not kept when the assignment fails part way: the set ends
        // empty, just as a failed copy does.
        zeqkel_test::FailNthAllocation failure(10);
        assigned = source;
        ASSERT_TRUE(failure.Fired());
    }
    EXPECT_EQ(assigned.size(), 0u);
    EXPECT_TRUE(assigned.begin() == assigned.end());
    EXPECT_EQ(assigned.IsValid(), 1);
    // The starting count included the two nodes for 100 and 200. Fewer live allocations now show
    // that these were freed along with the clones made before the failure.
    EXPECT_LT(zeqkel_test::LiveAllocations(), live);
    EXPECT_EQ(Forward(source), Range(1, 40));
}

namespace
{

// An order with state: rising, or falling once flipped.
struct FlippableLess
{
    // The flag belongs to the comparison object held by each tree, so it must be fixed before the
    // first value goes in. Flipping it on a filled tree would contradict the order its nodes
    // already have.
    bool falling = false;
    bool operator()(int a, int b) const { return falling ? b < a : a < b; }
};
using FlippableSet = ZEQKelSet<int, FlippableLess>;

class OrderedSet final : public FlippableSet
{
public:
    explicit OrderedSet(bool falling, const std::vector<int>& values)
    {
        // Set before the insertions, which compare with it from the second value on.
        mCompare.falling = falling;
        for (int value : values)
            insert(value);
    }
    bool Falling() const { return mCompare.falling; }
    std::vector<int> Values() const { return std::vector<int>(begin(), end()); }
};

} // namespace

// The order is part of the tree: assignment and swap carry it with the values,
// and an assignment that runs out of memory keeps the tree's own.
TEST(RedBlackTree, TheOrderTravelsWithTheValues)
{
    const OrderedSet falling(true, {1, 2, 3});
    OrderedSet rising(false, {5, 4});
    rising = falling;
    EXPECT_TRUE(rising.Falling());
    // New values show which order is in use. With the nodes taken over falling but comparisons
    // still rising, 0 and 9 would go to the wrong ends; the right result is 9, 3, 2, 1, 0.
    rising.insert(0);
    rising.insert(9);
    EXPECT_EQ(rising.Values(), (std::vector<int>{9, 3, 2, 1, 0}));

    OrderedSet a(false, {1, 2}), b(true, {7, 8, 9});
    a.swap(b);
    // Both the order and the values change places: a takes the falling 9, 8, 7 and b the rising 1,
    // 2.
    EXPECT_TRUE(a.Falling());
    EXPECT_FALSE(b.Falling());
    EXPECT_EQ(a.Values(), (std::vector<int>{9, 8, 7}));
    EXPECT_EQ(b.Values(), (std::vector<int>{1, 2}));
    EXPECT_EQ(b.size(), 2u);

    OrderedSet moved(false, {});
    moved = OrderedSet(true, {4, 6});
    EXPECT_TRUE(moved.Falling());
    EXPECT_EQ(moved.Values(), (std::vector<int>{6, 4}));

    std::vector<int> many;
    for (int value = 1; value <= 40; ++value)
        many.push_back(value);
    const OrderedSet source(true, many);
    OrderedSet kept(false, {100, 200});
    {
        zeqkel_test::FailNthAllocation failure(10);
        // The tenth allocation fails, long before all 40 values are copied. The set loses 100 and
        // 200 but must not take the source's falling order, since it has taken none of its values.
        kept = source;
        ASSERT_TRUE(failure.Fired());
    }
    EXPECT_EQ(kept.size(), 0u);
    EXPECT_FALSE(kept.Falling());
    // Inserted in falling sequence on purpose: they come out as 1, 2 only if the set still
    // compares rising.
    kept.insert(2);
    kept.insert(1);
    EXPECT_EQ(kept.Values(), (std::vector<int>{1, 2}));
    EXPECT_EQ(kept.IsValid(), 1);
}

// ---- the checkers on states broken on purpose ----------------------------------

namespace
{

// One node of a hand-made shape: its value, colour and children (0: none).
struct Placed
{
    // A child is named by its value and 0 stands for none, so no node in a shape may have the
    // value 0. Values must also be distinct, since they are used to find the nodes.
    int value;
    ZEQKelRbtBase::RedOrBlack colour;
    int left;
    int right;
};

constexpr ZEQKelRbtBase::RedOrBlack R = ZEQKelRbtBase::red;
constexpr ZEQKelRbtBase::RedOrBlack B = ZEQKelRbtBase::black;

// Gathers a node before its subtrees, following the child links alone. It therefore reaches nodes
// whose parent links are wrong, but not a node that has been cut off.
void Collect(Node* node, std::vector<Node*>& out)
{
    if (node == ZEQKelRbtBase::Nil())
        return;
    out.push_back(node);
    Collect(node->mLeft, out);
    Collect(node->mRight, out);
}

// Inserts the values (so the count is right), then rewrites every link and
// colour into the given shape, a state insertion may never make.
void Reshape(TestSet& set, int root, const std::vector<Placed>& shape)
{
    for (const Placed& placed : shape)
        set.insert(placed.value);
    // All node addresses are collected before any link is rewritten. Looking nodes up in the
    // half-rewritten tree could miss some that are no longer reachable.
    std::vector<Node*> nodes;
    Collect(set.Root(), nodes);
    auto at = [&](int value) -> Node*
    {
        for (Node* node : nodes)
            if (ValueOf(node) == value)
                return node;
        // Reached for the child value 0, which no node has, so an absent child becomes the
        // sentinel.
        return ZEQKelRbtBase::Nil();
    };
    for (const Placed& placed : shape)
    {
        Node* node = at(placed.value);
        node->mColor = placed.colour;
        node->mLeft = at(placed.left);
        node->mRight = at(placed.right);
        // The parent link is set for real children only. Without the test the sentinel, which all
        // trees share, would be given a parent from this set.
        if (placed.left)
            node->mLeft->mParent = node;
        if (placed.right)
            node->mRight->mParent = node;
    }
    set.Root() = at(root);
    set.Root()->mParent = set.End();
    // Min and Max follow the child links, so this has to come after the rewriting. In a shape with
    // values out of order they give the outermost nodes, not the smallest and largest values, and
    // so the outer links stay sound.
    set.LeftMost() = set.Root()->Min();
    set.RightMost() = set.Root()->Max();
}

// Searches from the root along the child links and gives null if the value is not reached. A test
// that cuts a node off must fetch its address first.
Node* NodeOf(TestSet& set, int value)
{
    std::vector<Node*> nodes;
    Collect(set.Root(), nodes);
    for (Node* node : nodes)
        if (ValueOf(node) == value)
            return node;
    return nullptr;
}

// Black 2 with red 1 and 3, the same shape that inserting 1, 2, 3 gives. It is the sound starting
// point that the broken states below differ from in one respect.
const std::vector<Placed> cSound = {{2, B, 1, 3}, {1, R, 0, 0}, {3, R, 0, 0}};

} // namespace

TEST(RedBlackTreeChecks, ShapesThatBreakARuleAreRefused)
{
    struct Case
    {
        const char* name;
        int root;
        std::vector<Placed> shape;
        // Judges links, colours, black counts and the node count without looking at values. In the
        // single-child case, the paths 2-1 and 2-4-3 pass two black nodes each, but the empty side
        // of 4 is reached by 2-4 with just one, so the shape is refused.
        int structure; // IsValidStructure
        // Also needs the values in order over the whole walk. In the deeper case 4 is rightly to
        // the right of 1, yet it lies left of the root 3, so the walk reads 1, 4, 3, 5. Comparing
        // each child with its parent alone would not notice.
        int valid;     // IsValid
    } cases[] = {
        {"sound", 2, cSound, 1, 1},
        {"sound, deeper", 4, {{4, B, 2, 5}, {2, R, 1, 3}, {1, B, 0, 0}, {3, B, 0, 0}, {5, B, 0, 0}}, 1, 1},
        // Every path passes one black node, but 1 and its child 2 are red.
        {"red child of a red node", 3, {{3, B, 1, 4}, {1, R, 0, 2}, {2, R, 0, 0}, {4, R, 0, 0}}, 0, 0},
        {"red root", 2, {{2, R, 1, 3}, {1, B, 0, 0}, {3, B, 0, 0}}, 0, 0},
        {"one black short at a leaf", 2, {{2, B, 1, 3}, {1, B, 0, 0}, {3, R, 0, 0}}, 0, 0},
        {"one black short below a full node", 4,
         {{4, B, 2, 5}, {2, B, 1, 3}, {1, B, 0, 0}, {3, B, 0, 0}, {5, B, 0, 0}}, 0, 0},
        // The leaves agree, but the path beside 4's only child passes one black fewer.
        {"one black short beside a single child", 2,
         {{2, B, 1, 4}, {1, B, 0, 0}, {4, R, 3, 0}, {3, B, 0, 0}}, 0, 0},
        // Sound links and colours, values out of order: only IsValid sees it.
        {"two values out of order", 1, {{1, B, 2, 0}, {2, R, 0, 0}}, 1, 0},
        {"values out of order", 1, {{1, B, 2, 3}, {2, R, 0, 0}, {3, R, 0, 0}}, 1, 0},
        {"values out of order deeper", 3, {{3, B, 1, 5}, {1, B, 0, 4}, {4, R, 0, 0}, {5, B, 0, 0}}, 1, 0},
    };
    for (const Case& c : cases)
    {
        TestSet set;
        Reshape(set, c.root, c.shape);
        EXPECT_EQ(set.IsValidStructure(), c.structure) << c.name;
        EXPECT_EQ(set.IsValid(), c.valid) << c.name;
    }
}

TEST(RedBlackTreeChecks, BrokenLinksAndCountsAreRefused)
{
    struct Case
    {
        const char* name;
        void (*breakIt)(TestSet&);
        // Undoes the break, so that the set is sound again when it is destroyed. It also shows
        // that the one change made was the reason for the refusal.
        void (*mendIt)(TestSet&);
    } cases[] = {
        {"leftmost not the smallest", [](TestSet& s) { s.LeftMost() = s.Root(); },
         [](TestSet& s) { s.LeftMost() = s.Root()->Min(); }},
        {"rightmost not the largest", [](TestSet& s) { s.RightMost() = s.Root(); },
         [](TestSet& s) { s.RightMost() = s.Root()->Max(); }},
        {"root's parent not the header", [](TestSet& s) { s.Root()->mParent = s.Root()->mLeft; },
         [](TestSet& s) { s.Root()->mParent = s.End(); }},
        {"a child's parent link elsewhere", [](TestSet& s) { NodeOf(s, 1)->mParent = NodeOf(s, 3); },
         [](TestSet& s) { NodeOf(s, 1)->mParent = s.Root(); }},
        {"a child's parent link to its sibling", [](TestSet& s) { NodeOf(s, 3)->mParent = NodeOf(s, 1); },
         [](TestSet& s) { NodeOf(s, 3)->mParent = s.Root(); }},
        {"header black", [](TestSet& s) { s.End()->mColor = B; },
         [](TestSet& s) { s.End()->mColor = R; }},

    };
    for (const Case& c : cases)
    {
        TestSet set;
        Reshape(set, 2, cSound);
        ASSERT_EQ(set.IsValid(), 1) << c.name;
        c.breakIt(set);
        EXPECT_EQ(set.IsValidStructure(), 0) << c.name;
        EXPECT_EQ(set.IsValid(), 0) << c.name;
        c.mendIt(set);
        EXPECT_EQ(set.IsValid(), 1) << c.name;
    }

    // One node more counted than linked: 3 is cut off (and freed here).
    {
        TestSet set;
        Reshape(set, 2, cSound);
        // Kept because NodeOf could no longer find 3 once the link to it is gone, and the node has
        // to be put back below.
        Node* three = NodeOf(set, 3);
        set.Root()->mRight = ZEQKelRbtBase::Nil();
        // The rightmost link is moved too, so that the count is the one thing wrong: black 2 with
        // red 1 is a sound shape of two nodes, but three are counted.
        set.RightMost() = set.Root();
        EXPECT_EQ(set.IsValidStructure(), 0);
        EXPECT_EQ(set.IsValid(), 0);
        set.Root()->mRight = three;
        set.RightMost() = three;
        EXPECT_EQ(set.IsValid(), 1);
    }
    // One node more linked than counted: 0 is hung below 1 by hand.
    {
        TestSet set;
        // 1 has to be black here, because a red 0 below a red 1 would break the colour rule as
        // well and hide what the count check does.
        Reshape(set, 2, {{2, B, 1, 3}, {1, B, 0, 0}, {3, B, 0, 0}});
        Node* one = NodeOf(set, 1);
        one->mLeft = new IntSet::Node(one, R, 0);
        // Keeps the leftmost link right for the added node, so the refusal can come only from four
        // linked nodes against a count of three.
        set.LeftMost() = one->mLeft;
        EXPECT_EQ(set.IsValidStructure(), 0);
        EXPECT_EQ(set.IsValid(), 0);
        EXPECT_EQ(set.size(), 3u);
    }
    // A red sentinel, under nodes that are all black, so that no red node
    // has it for a child.
    {
        TestSet set;
        Reshape(set, 2, {{2, B, 1, 3}, {1, B, 0, 0}, {3, B, 0, 0}});
        ASSERT_EQ(set.IsValid(), 1);
        ZEQKelRbtBase::Nil()->mColor = R;
        // The answer is stored first and the sentinel is painted black again before anything is
        // expected, since every other tree uses the same sentinel.
        const int structure = set.IsValidStructure();
        ZEQKelRbtBase::Nil()->mColor = B;
        EXPECT_EQ(structure, 0);
    }
    // Equal keys in a tree of unique keys.
    {
        TestSet set;
        Reshape(set, 2, cSound);
        // Changes the value in place, which no insertion would do. The walk reads 1, 2, 2: nothing
        // falls, but unique keys must rise strictly, so IsValid refuses what the structure check
        // accepts.
        static_cast<IntSet::Node*>(NodeOf(set, 3))->mValue = 2;
        EXPECT_EQ(set.IsValidStructure(), 1);
        EXPECT_EQ(set.IsValid(), 0);
    }
    // A tree that counts one value and links none.
    {
        TestSet set;
        set.insert(1);
        Node* only = set.Root();
        set.Root() = ZEQKelRbtBase::Nil();
        // With the outer links at the header and the sentinel as root, the tree looks just like an
        // empty one. The count of 1 is all that gives it away.
        set.LeftMost() = set.End();
        set.RightMost() = set.End();
        EXPECT_EQ(set.IsValidStructure(), 0);
        // Puts the node back, so that the set owns it again when it is destroyed.
        set.Root() = only;
        set.LeftMost() = only;
        set.RightMost() = only;
        EXPECT_EQ(set.IsValid(), 1);
    }
    // An empty tree whose header links are not the header.
    {
        TestSet set;
        // In an empty tree the outer links must name the header itself; the sentinel in their
        // place is refused. Each side is broken and mended on its own, so both are known to be
        // checked.
        set.LeftMost() = ZEQKelRbtBase::Nil();
        EXPECT_EQ(set.IsValidStructure(), 0);
        set.LeftMost() = set.End();
        set.RightMost() = ZEQKelRbtBase::Nil();
        EXPECT_EQ(set.IsValidStructure(), 0);
        set.RightMost() = set.End();
        EXPECT_EQ(set.IsValid(), 1);
    }
}

// ---- insertion by key -------------------------------------------------------------

namespace
{

// Counts the comparisons of every tree that orders by it.
struct CountingLess
{
    // Static, because each tree holds its own comparison object and a counter inside one of them
    // could not be read from here.
    static int calls;
    bool operator()(int a, int b) const
    {
        ++calls;
        return a < b;
    }
};
int CountingLess::calls = 0;

// Sets the shared counter to zero, runs the operation and returns how often it compared. Work done
// before the call, such as copying a map, is not counted; calls must not be nested.
template <typename Operation> int ComparisonsOf(Operation operation)
{
    CountingLess::calls = 0;
    operation();
    return CountingLess::calls;
}

} // namespace

TEST(RedBlackTreeByKey, EmplaceTryEmplaceInsertOrAssignAndContains)
{
    using Map = ZEQKelMap<int, std::string>;
    Map map;
    std::pair<Map::iterator, bool> made = map.emplace(2, "two");
    EXPECT_TRUE(made.second);
    EXPECT_EQ(made.first->second, "two");
    made = map.emplace(2, "zwei");
    EXPECT_FALSE(made.second);
    EXPECT_EQ(made.first->second, "two");

    std::string moved = "one";
    made = map.try_emplace(1, std::move(moved));
    EXPECT_TRUE(made.second);
    EXPECT_EQ(made.first->second, "one");
    std::string kept = "uno";
    made = map.try_emplace(1, std::move(kept));
    EXPECT_FALSE(made.second);
    EXPECT_EQ(kept, "uno") << "nothing is built, nothing moved from, for a present key";
    EXPECT_EQ(made.first->second, "one");
    made = map.try_emplace(3, 3u, 'x'); // the mapped value from its constructor's arguments
    EXPECT_EQ(made.first->second, "xxx");

    // The flag tells whether a new entry was made, not whether the value changed: "one" becomes
    // "eins" and the answer is still false.
    made = map.insert_or_assign(1, "eins");
    EXPECT_FALSE(made.second);
    EXPECT_EQ(made.first->second, "eins");
    made = map.insert_or_assign(0, std::string("null"));
    EXPECT_TRUE(made.second);
    EXPECT_EQ(made.first->first, 0);

    EXPECT_TRUE(map.contains(0));
    EXPECT_TRUE(map.contains(3));
    EXPECT_FALSE(map.contains(4));
    EXPECT_FALSE(map.contains(-1));
    EXPECT_EQ(map.size(), 4u);
    EXPECT_EQ(map.IsValid(), 1);
    std::vector<std::string> values;
    for (const Map::value_type& entry : map)
        values.push_back(std::to_string(entry.first) + entry.second);
    // Key and value are joined in walk order. 0 was inserted last and comes first, and 1 has the
    // assigned value while 2 has kept its first one.
    EXPECT_EQ(values, (std::vector<std::string>{"0null", "1eins", "2two", "3xxx"}));

    IntSet set;
    EXPECT_TRUE(set.emplace(5).second);
    EXPECT_FALSE(set.emplace(5).second);
    EXPECT_TRUE(set.contains(5));
    EXPECT_FALSE(set.contains(4));
    const IntSet& view = set;
    EXPECT_TRUE(view.contains(5));
}

// Each of them descends once: as many comparisons as insert for the same key.
TEST(RedBlackTreeByKey, EachOperationDescendsOnce)
{
    using Map = ZEQKelMap<int, int, CountingLess>;
    Map map;
    for (int key = 0; key < 200; key += 2)
        map.insert(Map::value_type(key, key));
    // The map holds the even keys 0 to 198. So 0, 100 and 198 are present, 57 falls between two
    // keys, and 199 and 300 lie above the largest.
    for (int key : {0, 57, 100, 199, 198, 300})
    {
        // Each operation gets its own copy, since inserting an absent key would change the tree
        // for the next one. Copies have the same shape, so the same key meets the same comparisons
        // in all of them.
        Map probe(map);
        const int byInsert = ComparisonsOf([&] { probe.insert(Map::value_type(key, 1)); });
        // If nothing were counted, all the comparisons of counts below would hold as 0 against 0.
        ASSERT_GT(byInsert, 0);
        Map other(map);
        EXPECT_EQ(ComparisonsOf([&] { other.try_emplace(key, 1); }), byInsert) << key;
        Map third(map);
        EXPECT_EQ(ComparisonsOf([&] { third.insert_or_assign(key, 1); }), byInsert) << key;
        Map fourth(map);
        EXPECT_EQ(ComparisonsOf([&] { fourth.emplace(key, 1); }), byInsert) << key;
        // Looking up changes nothing, so find and contains can both run on the map itself. They
        // are measured against each other and not against insert.
        const int byFind = ComparisonsOf([&] { (void)map.find(key); });
        EXPECT_EQ(ComparisonsOf([&] { (void)map.contains(key); }), byFind) << key;
    }
}

TEST(RedBlackTreeByKey, RunningOutOfMemoryAnswersEndAndFalse)
{
    using Map = ZEQKelMap<int, std::string>;
    Map map;
    map.try_emplace(1, "one");
    const long long live = zeqkel_test::LiveAllocations();
    struct Case
    {
        const char* name;
        std::pair<Map::iterator, bool> (*run)(Map&);
    } cases[] = {
        {"emplace", [](Map& m) { return m.emplace(2, "two"); }},
        {"try_emplace", [](Map& m) { return m.try_emplace(2, "two"); }},
        {"insert_or_assign", [](Map& m) { return m.insert_or_assign(2, "two"); }},
    };
    for (const Case& c : cases)
    {
        // A new failure for every case, so the first allocation of each operation is the one
        // refused, and the map is left with its single entry for the next case.
        zeqkel_test::FailNthAllocation failure(1);
        const std::pair<Map::iterator, bool> result = c.run(map);
        EXPECT_TRUE(failure.Fired()) << c.name;
        EXPECT_FALSE(result.second) << c.name;
        EXPECT_TRUE(result.first == map.end()) << c.name;
        EXPECT_EQ(map.size(), 1u) << c.name;
        EXPECT_FALSE(map.contains(2)) << c.name;
        EXPECT_EQ(map.IsValid(), 1) << c.name;
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);

    // A present key needs no memory for try_emplace and insert_or_assign.
    zeqkel_test::FailNthAllocation failure(1);
    EXPECT_FALSE(map.try_emplace(1, "x").second);
    EXPECT_FALSE(map.insert_or_assign(1, "uno").second);
    // The failure was armed for the very first allocation, so if it has not gone off, neither call
    // above asked for memory.
    EXPECT_FALSE(failure.Fired());
    EXPECT_EQ(map.find(1)->second, "uno");

    // A moved-from map takes a header again, or refuses when it cannot.
    Map taken(std::move(map));
    // The failure is still armed at this point: moving the map out took no allocation either, or
    // it would have gone off there. It strikes the first request made here, and as it strikes
    // once, the insertion of 6 then succeeds and is the one entry counted.
    EXPECT_FALSE(map.try_emplace(5, "five").second);
    EXPECT_TRUE(map.try_emplace(6, "six").second);
    EXPECT_EQ(map.size(), 1u);
    EXPECT_EQ(map.IsValid(), 1);
}
