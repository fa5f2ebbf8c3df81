/*
 * Tests a chained hash table on two levels: the engine that moves nodes between buckets, and the
 * typed map and set built on it. The engine tests use a node whose bucket is plain arithmetic and
 * link nodes by hand, so the chains that a resize, erase, walk or copy must leave can be worked
 * out on paper. The container tests compare with standard containers or count live objects. Both
 * levels use allocation hooks that make a chosen request fail and show whether memory came back; a
 * failure has to be armed right before the call it should hit.
 */
#include "ZEQKelHashMap.h"
#include "ZEQKelHashTable.h"
#include "ZEQKelHashTableInternal.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

// ---- the engine, through a small node type --------------------------------------

namespace
{

// A node whose bucket is its key modulo the bucket count; counts live nodes.
class KeyNode final : public ZEQKelHashTableNode
{
public:
    // Shared by all tables of the process, so a test saves the value first and compares with that,
    // not with zero.
    static int live;
    explicit KeyNode(unsigned int key) : mKey(key) { ++live; }
    ~KeyNode() override { --live; }
    // Hands on the key but not mNext: whoever copies a chain has to link the clones itself.
    ZEQKelHashTableNode* CloneNode() const override { return new KeyNode(mKey); }
    unsigned int BucketIndex(const ZEQKelHashTableBase* table) const override
    {
        // Needs a table with at least one bucket, since a count of 0 would make this a division by
        // zero. The result changes with the count: key 54 is in bucket 5 of 7 but in bucket 1 of
        // 53.
        return mKey % table->bucket_count();
    }
    unsigned int mKey;
};
int KeyNode::live = 0;

// The typed layer of the tests: links nodes at the front of their bucket.
class KeyTable : public ZEQKelHashTableBase
{
public:
    // Makes the engine's stepping callable from a test. A walker with a null node is the end
    // position.
    class Walker : public Iterator
    {
    public:
        Walker(ZEQKelHashTableNode* node, const ZEQKelHashTableBase* table) : Iterator(node, table)
        {
        }
        using Iterator::Inc;
    };

    explicit KeyTable(unsigned int n = 0) : ZEQKelHashTableBase(n) {}
    // The class adds no data of its own, so the defaulted copy operations leave all the work to
    // the base, which is what the copy tests measure.
    KeyTable(const KeyTable& other) = default;
    KeyTable& operator=(const KeyTable& other) = default;
    // Takes the node itself, not a key; tests get it from Find or from the return value of Add.
    void Erase(ZEQKelHashTableNode* node) { ZEQKelHashTableBase::Erase(node); }
    using ZEQKelHashTableBase::FirstNode;
    using ZEQKelHashTableBase::Swap;

    // Null without buckets or memory.
    KeyNode* Add(unsigned int key)
    {
        // The bucket count is checked before a node is made, because BucketIndex below divides by
        // it.
        KeyNode* node = bucket_count() ? new KeyNode(key) : nullptr;
        if (!node)
            return nullptr;
        const unsigned int bucket = node->BucketIndex(this);
        // The old head is saved in the new node before the bucket is overwritten; the other order
        // would lose the chain. Adding 3 and then 10 to 7 buckets gives the chain 10, 3.
        node->mNext = BucketHead(bucket);
        mBuckets[bucket] = node;
        // Counted by hand because the node was linked without the engine. Add neither looks for
        // duplicates nor grows the table, so a test can put 30 keys into 7 buckets.
        ++mElementCount;
        return node;
    }
    // The keys of bucket b, front to back.
    std::vector<unsigned int> Chain(unsigned int b) const
    {
        std::vector<unsigned int> keys;
        for (ZEQKelHashTableNode* node = BucketHead(b); node; node = node->mNext)
            keys.push_back(static_cast<KeyNode*>(node)->mKey);
        return keys;
    }
    // Every key in the order of the walk.
    std::vector<unsigned int> Walk() const
    {
        std::vector<unsigned int> keys;
        // Steps with the engine's own Inc, whereas Chain and Find follow the links directly, so a
        // stepping error shows up as a difference between them.
        for (Walker it(FirstNode(), this); it != Walker(nullptr, this); it.Inc())
            keys.push_back(static_cast<KeyNode*>(it.MyNode())->mKey);
        return keys;
    }
    // Searches all buckets instead of computing the right one, so a node is found even if it was
    // linked into the wrong bucket. With duplicate keys the first one in bucket order is returned.
    KeyNode* Find(unsigned int key) const
    {
        for (unsigned int b = 0; b < bucket_count(); ++b)
            for (ZEQKelHashTableNode* node = BucketHead(b); node; node = node->mNext)
                if (static_cast<KeyNode*>(node)->mKey == key)
                    return static_cast<KeyNode*>(node);
        return nullptr;
    }
};

// Every node sits in the bucket it names, and the count is the number of nodes.
void ExpectConsistent(const KeyTable& table)
{
    unsigned int nodes = 0;
    for (unsigned int b = 0; b < table.bucket_count(); ++b)
        for (unsigned int key : table.Chain(b))
        {
            EXPECT_EQ(key % table.bucket_count(), b) << key;
            ++nodes;
        }
    // The check in the loop cannot notice a node that was dropped from its chain; comparing the
    // total with the stored count does.
    EXPECT_EQ(nodes, table.size());
}

} // namespace

// A request is rounded up to the next count the table offers, so 8 gives 53 and 54 gives 97.
// Requests above the largest count get that largest one instead of failing.
TEST(HashTableEngine, BucketCountsComeFromThePrimeTable)
{
    struct Case
    {
        unsigned int request, expected;
    } cases[] = {{0, 7},
                 {1, 7},
                 {7, 7},
                 {8, 53},
                 {53, 53},
                 {54, 97},
                 {3145740, 6291469},
                 {4294967291u, 4294967291u},
                 {4294967292u, 4294967291u},
                 {UINT_MAX, 4294967291u}};
    for (const Case& c : cases)
        EXPECT_EQ(detail::HashBucketCountFor(c.request), c.expected) << c.request;
    for (const Case& c : cases)
    {
        // Real tables are built only for the small counts; the others would need arrays of
        // millions or billions of heads, so for them only the computed number is checked.
        if (c.expected <= 97)
        {
            EXPECT_EQ(KeyTable(c.request).bucket_count(), c.expected) << c.request;
        }
    }

    // The default request of 0 still gives 7 buckets, which is why Add further down can return a
    // node to call IsA on.
    KeyTable table;
    EXPECT_EQ(table.max_bucket_count(), 4294967291u);
    EXPECT_EQ(table.max_size(), 4294967295u);
    EXPECT_EQ(table.empty(), 1);
    EXPECT_STREQ(table.IsA(), "ZEQKelHashTableBase");
    EXPECT_STREQ(table.Add(3)->IsA(), "ZEQKelHashTableNode");
    EXPECT_STREQ(KeyTable::Walker(nullptr, &table).IsA(), "ZEQKelHashTableBase::Iterator");
    EXPECT_STREQ(ZEQKelHashMultiSetBase::cThisFile.Name(),
                 "ZEQKel/Source/local/code/ZEQKelHashMap.cpp");
}

TEST(HashTableEngine, ResizeRelinksEveryNodeIntoItsNewBucket)
{
    KeyTable table(7);
    for (unsigned int key = 0; key < 30; ++key)
        table.Add(key);
    // Chosen to change its bucket: 54 % 7 is 5 but 54 % 53 is 1, where key 1 goes as well, so the
    // two meet in one chain after the growth.
    table.Add(54);
    const KeyNode* moved = table.Find(54);

    // Requests that the 7 buckets already cover count as success and change nothing; in
    // particular, asking for 0 does not shrink the table.
    EXPECT_EQ(table.resize(7), 1);
    EXPECT_EQ(table.resize(0), 1);
    EXPECT_EQ(table.bucket_count(), 7u);

    // One more than the present count is enough to move to the next size, 53.
    EXPECT_EQ(table.resize(8), 1);
    EXPECT_EQ(table.bucket_count(), 53u);
    EXPECT_EQ(table.size(), 31u);
    ExpectConsistent(table);
    EXPECT_EQ(table.Find(54), moved); // relinked, not copied
    // Old bucket 1 (key 1) is emptied before old bucket 5 (key 54), and both
    // go to the front of new bucket 1.
    EXPECT_EQ(table.Chain(1), (std::vector<unsigned int>{54, 1}));

    EXPECT_EQ(table.resize(50), 1); // within the present count
    EXPECT_EQ(table.bucket_count(), 53u);
}

TEST(HashTableEngine, EraseUnlinksHeadMiddleAndLastNodes)
{
    // Keys 3, 10, 17, 24 share bucket 3 of 7; the chain is 24 17 10 3.
    struct Case
    {
        unsigned int erased;
        std::vector<unsigned int> rest;
    } cases[] = {{24, {17, 10, 3}}, {17, {24, 10, 3}}, {10, {24, 17, 3}}, {3, {24, 17, 10}}};
    for (const Case& c : cases)
    {
        KeyTable table(7);
        for (unsigned int key : {3u, 10u, 17u, 24u, 5u})
            table.Add(key);
        // Taken after the five nodes exist, so the difference shows that Erase destroys the node
        // as well as unlinking it.
        const int live = KeyNode::live;
        table.Erase(table.Find(c.erased));
        EXPECT_EQ(table.Chain(3), c.rest) << c.erased;
        EXPECT_EQ(table.size(), 4u);
        EXPECT_EQ(KeyNode::live, live - 1);
        EXPECT_EQ(table.elems_in_bucket(3), 3u);
        EXPECT_EQ(table.elems_in_bucket(5), 1u);
    }

    // Nodes that are not in the table are left alone.
    KeyTable table(7);
    // Key 10 belongs to bucket 3, which this table uses for key 3, so the chain there has to be
    // searched without a match. Key 4 belongs to a bucket that is empty here.
    table.Add(3);
    KeyTable other(7);
    KeyNode* sameBucket = other.Add(10);
    KeyNode* emptyBucket = other.Add(4);
    table.Erase(nullptr);
    table.Erase(sameBucket);
    table.Erase(emptyBucket);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(other.size(), 2u);
    // Reading the chain of the other table shows that its node was neither destroyed nor unlinked.
    EXPECT_EQ(other.Chain(3), (std::vector<unsigned int>{10}));
}

TEST(HashTableEngine, IterationVisitsBucketsInOrderAndChainsFrontToBack)
{
    KeyTable table(7);
    EXPECT_EQ(table.FirstNode(), nullptr);
    // 13, 6 and 20 all leave remainder 6, while 2 and 9 leave 2. Each goes to the front, so a
    // chain reads in the reverse order of insertion.
    for (unsigned int key : {13u, 2u, 9u, 6u, 20u})
        table.Add(key);
    // Buckets: 2 -> [9, 2], 6 -> [20, 6, 13].
    EXPECT_EQ(table.Walk(), (std::vector<unsigned int>{9, 2, 20, 6, 13}));

    // 13 ends the chain of bucket 6, the last bucket, so the step has nowhere left to go.
    KeyTable::Walker last(table.Find(13), &table);
    last.Inc();
    EXPECT_EQ(last.MyNode(), nullptr);
    last.Inc(); // stepping the end stays at the end
    EXPECT_EQ(last.MyNode(), nullptr);
    // 2 ends the chain of bucket 2, so the step has to pass the empty buckets 3 to 5 and stop at
    // the head of bucket 6.
    KeyTable::Walker endOfChain(table.Find(2), &table);
    endOfChain.Inc();
    EXPECT_EQ(endOfChain.MyNode(), table.Find(20));
    // Walkers are equal when their nodes are; the table they were given does not count.
    EXPECT_EQ(KeyTable::Walker(table.Find(2), nullptr) == KeyTable::Walker(table.Find(2), &table),
              1);
}

TEST(HashTableEngine, ClearDestroysEveryNodeAndKeepsTheBuckets)
{
    KeyTable table(54);
    const int live = KeyNode::live;
    // 7 and 97 have no common factor, so the 200 keys reach all 97 buckets, with two or three
    // nodes in each chain.
    for (unsigned int key = 0; key < 200; ++key)
        table.Add(key * 7);
    table.clear();
    EXPECT_EQ(KeyNode::live, live);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.empty(), 1);
    EXPECT_EQ(table.bucket_count(), 97u);
    EXPECT_EQ(table.Walk(), std::vector<unsigned int>{});
}

TEST(HashTableEngine, CopiesAreDeepAndIndependent)
{
    const int liveBefore = KeyNode::live;
    KeyTable* original = new KeyTable(53);
    for (unsigned int key = 0; key < 120; ++key)
        original->Add(key * 3);

    KeyTable copy(*original);
    KeyTable assigned(7);
    // The target starts with a node and a bucket count of its own. Assignment has to destroy that
    // node, or the live count at the end is one too high.
    assigned.Add(1);
    assigned = *original;
    for (const KeyTable* table : {&copy, &assigned})
    {
        EXPECT_EQ(table->bucket_count(), 53u);
        EXPECT_EQ(table->size(), 120u);
        for (unsigned int b = 0; b < 53; ++b)
            EXPECT_EQ(table->Chain(b), original->Chain(b)) << b;
        // The same key at another address proves that the node was cloned and not shared.
        EXPECT_NE(table->Find(9), original->Find(9));
    }
    const std::vector<unsigned int> walk = original->Walk();
    // The copies are walked after the original is gone; a node still shared with it would by then
    // be destroyed.
    delete original;
    EXPECT_EQ(copy.Walk(), walk);
    const KeyTable& same = assigned;
    // Self-assignment: clearing the target before copying from it would lose all 120 elements.
    assigned = same;
    EXPECT_EQ(assigned.Walk(), walk);

    KeyTable small(7);
    small.Add(5);
    // Bucket count and element count have to change hands together with the nodes, since a chain
    // is only valid for the count it was built with.
    small.Swap(copy);
    EXPECT_EQ(small.size(), 120u);
    EXPECT_EQ(copy.bucket_count(), 7u);
    EXPECT_EQ(copy.Walk(), (std::vector<unsigned int>{5}));
    ExpectConsistent(small);

    // The three tables are still in scope at the final check, so they are emptied by hand first.
    copy.clear();
    small.clear();
    assigned.clear();
    EXPECT_EQ(KeyNode::live, liveBefore);
}

TEST(HashTableEngine, ATableWithoutBucketsIsSafeToUse)
{
    // The stranger's BucketIndex divides by the bucket count: asking it about
    // a table without buckets would end the test.
    KeyNode stranger(1);
    // The stranger already exists, so the first request to fail is the table's bucket array. Later
    // requests succeed although this object stays in scope, which the copy and the resize below
    // rely on.
    zeqkel_test::FailNthAllocation failure(1);
    KeyTable table(100);
    ASSERT_TRUE(failure.Fired());
    EXPECT_EQ(table.bucket_count(), 0u);
    EXPECT_EQ(table.elems_in_bucket(0), 0u);
    EXPECT_EQ(table.FirstNode(), nullptr);
    table.Erase(&stranger);
    KeyTable::Walker walker(&stranger, &table);
    walker.Inc();
    EXPECT_EQ(walker.MyNode(), nullptr);

    KeyTable copy(table);
    EXPECT_EQ(copy.bucket_count(), 0u);
    KeyTable assigned(7);
    assigned.Add(4);
    // The target gives up its node and its 7 buckets and takes over the state without buckets.
    assigned = table;
    EXPECT_EQ(assigned.bucket_count(), 0u);
    EXPECT_EQ(assigned.size(), 0u);
    table.clear();

    // A later resize brings the table back into use: a request for 1 gives the smallest count, 7.
    EXPECT_EQ(table.resize(1), 1);
    EXPECT_EQ(table.bucket_count(), 7u);
    table.Add(1);
    EXPECT_EQ(table.Walk(), (std::vector<unsigned int>{1}));
}

TEST(HashTableEngine, FailedGrowthOrCopyLeavesSoundTables)
{
    KeyTable table(7);
    for (unsigned int key = 0; key < 20; ++key)
        table.Add(key);
    {
        // The inner scope ends the failure before the table is examined. The old buckets must stay
        // in place until the new array has been obtained.
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(table.resize(100), 0);
    }
    EXPECT_EQ(table.bucket_count(), 7u);
    EXPECT_EQ(table.size(), 20u);
    ExpectConsistent(table);

    // A bucket array of 805306457 heads is more than the allocation pair's
    // 32-bit size: a failure, not a wrapped request.
    EXPECT_EQ(table.resize(805306457u), 0);
    // With 8-byte heads the array takes 6442451656 bytes, which cut to 32 bits would be
    // 2147484360, far too short for the count.
    EXPECT_EQ(table.bucket_count(), 7u);

    const int live = KeyNode::live;
    const long long blocks = zeqkel_test::LiveAllocations();
    // The body runs again and again with the failure at another allocation, so it must build its
    // tables afresh and judge them by whether the failure struck.
    const long rounds = zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation& failure)
        {
            KeyTable copy(table);
            KeyTable assigned(53);
            assigned.Add(3);
            assigned = table;
            if (!failure.Fired())
            {
                EXPECT_EQ(copy.Walk(), table.Walk());
                EXPECT_EQ(assigned.Walk(), table.Walk());
                return;
            }
            for (const KeyTable* t : {&copy, &assigned})
            {
                // A copy is complete or empty, never partial. One of the two may well be complete,
                // because a round breaks only one allocation.
                if (t->size() != table.size())
                {
                    EXPECT_EQ(t->size(), 0u);
                    EXPECT_EQ(t->FirstNode(), nullptr);
                    EXPECT_TRUE(t->bucket_count() == 0 || t->bucket_count() == 7u);
                }
            }
        });
    // Two copies of 20 nodes already need 40 clones besides the bucket arrays, so a shorter sweep
    // would have left some clone untested.
    EXPECT_GT(rounds, 40);
    EXPECT_EQ(KeyNode::live, live);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks);
}

// ---- the typed containers ---------------------------------------------------------

TEST(HashContainers, MapMatchesStdUnorderedMapUnderRandomOperations)
{
    // The fixed seed repeats the same sequence in each run, so a failing step can be reproduced.
    std::mt19937 random(11);
    ZEQKelHashMap<int, int> map;
    std::unordered_map<int, int> model;
    for (int step = 0; step < 20000; ++step)
    {
        // 2000 possible keys, from -1000 to 999, against 20000 steps: keys come back often enough
        // to hit duplicates and erased entries.
        const int key = static_cast<int>(random() % 2000) - 1000;
        switch (random() % 4)
        {
        case 0:
        case 1:
        {
            // The step number serves as value, so a duplicate insertion that overwrote the old
            // entry would show: both containers must keep the first value and return false.
            const auto result = map.insert(key, step);
            const auto expected = model.insert({key, step});
            ASSERT_EQ(result.second, expected.second);
            ASSERT_EQ(result.first->first, key);
            ASSERT_EQ(result.first->second, expected.first->second);
            break;
        }
        case 2:
            // Even steps erase by key, odd ones through an iterator. On odd steps the condition
            // itself erases from the model, and its result tells whether the map must hold the
            // key.
            if (step % 2 == 0)
            {
                ASSERT_EQ(map.erase(key), model.erase(key));
            }
            else if (model.erase(key) == 1)
            {
                auto found = map.find(key);
                ASSERT_TRUE(found != map.end());
                map.erase(found);
            }
            break;
        default:
        {
            auto found = map.find(key);
            ASSERT_EQ(map.count(key), model.count(key));
            if (model.count(key))
            {
                ASSERT_EQ(found->second, model[key]);
                // Writes through the iterator into the stored entry; a later lookup of the key
                // would reveal an iterator that refers to a copy.
                found->second += 1;
                model[key] += 1;
            }
            else
                ASSERT_TRUE(found == map.end());
        }
        }
        ASSERT_EQ(map.size(), model.size());
        // There is never more than one element per bucket on average, so an insertion beyond that
        // has to grow the table first.
        ASSERT_GE(map.bucket_count(), map.size());
    }
    using Ordered = std::map<int, int>;
    // The two containers walk in different orders, so both are sorted into a std::map before they
    // are compared.
    const Ordered expected(model.begin(), model.end());
    EXPECT_EQ(Ordered(map.begin(), map.end()), expected);

    const ZEQKelHashMap<int, int> copy(map);
    map.clear();
    EXPECT_EQ(Ordered(copy.begin(), copy.end()), expected);
}

TEST(HashContainers, SetEraseByIteratorAndCopies)
{
    ZEQKelHashSet<unsigned int> set;
    EXPECT_EQ(set.bucket_count(), 7u);
    for (unsigned int key = 0; key < 100; ++key)
        EXPECT_TRUE(set.insert(key * 11).second);
    EXPECT_FALSE(set.insert(22).second);
    EXPECT_EQ(set.size(), 100u);
    // The counts go 7, 53, 97, 193; the 98th element no longer fits 97 buckets.
    EXPECT_EQ(set.bucket_count(), 193u);

    // Erasing while walking visits every element once.
    unsigned int visited = 0;
    // An erased node cannot be stepped from, so erase returns the position after it. 11 * key is
    // even for 50 of the 100 keys, which leaves the 50 odd ones.
    for (auto it = set.begin(); it != set.end(); ++visited)
        it = (*it % 2 == 0) ? set.erase(it) : std::next(it);
    EXPECT_EQ(visited, 100u);
    EXPECT_EQ(set.size(), 50u);
    for (unsigned int key : set)
        EXPECT_EQ(key % 2, 1u);

    ZEQKelHashSet<unsigned int> other;
    other = set;
    // 2 is no multiple of 11, so it is new, and it must appear in the copy alone.
    other.insert(2);
    EXPECT_EQ(set.count(2), 0u);
    EXPECT_EQ(other.count(2), 1u);
    other.swap(set);
    EXPECT_EQ(set.size(), 51u);
    EXPECT_EQ(other.size(), 50u);

    // Pointer and enumeration keys hash by value.
    int a = 0, b = 0;
    // a and b hold the same value, so finding &a but not &b shows that the address is the key, not
    // what it points to.
    ZEQKelHashSet<const int*> pointers;
    pointers.insert(&a);
    EXPECT_EQ(pointers.count(&a), 1u);
    EXPECT_EQ(pointers.count(&b), 0u);
}

namespace
{
// Hashes everything to one bucket, to exercise long chains.
struct Collide
{
    std::size_t operator()(int) const { return 5; }
};
} // namespace

TEST(HashContainers, CollidingKeysShareAChain)
{
    ZEQKelHashMap<int, std::string, Collide> map;
    for (int key = 0; key < 20; ++key)
        ASSERT_TRUE(map.insert(key, std::to_string(key)).second);
    // 20 entries have moved the map to 53 buckets, and 5 % 53 is still 5, so one bucket holds them
    // all.
    EXPECT_EQ(map.elems_in_bucket(5 % map.bucket_count()), 20u);
    // Takes out the oldest, the newest and a middle key. 17 remain, and lookup of 11 must still
    // get through the mended chain.
    EXPECT_EQ(map.erase(0), 1u);
    EXPECT_EQ(map.erase(19), 1u);
    EXPECT_EQ(map.erase(10), 1u);
    EXPECT_EQ(map.erase(10), 0u);
    EXPECT_EQ(map.find(11)->second, "11");
    EXPECT_EQ(map.size(), 17u);
}

TEST(HashContainers, OutOfMemoryInsertionsReportEndAndChangeNothing)
{
    // Nodes come from slabs of 8, then 16, ... nodes. The 8th insertion needs
    // new buckets (7 are full) but has a slot; the 9th fits the 53 buckets
    // but needs a new slab.
    struct Case
    {
        int held; // entries before the failing insertion
        const char* needs;
    } cases[] = {{7, "buckets"}, {8, "a slab"}};
    for (const Case& c : cases)
    {
        ZEQKelHashMap<int, int> map;
        for (int key = 0; key < c.held; ++key)
            ASSERT_TRUE(map.insert(key, key).second);
        const unsigned int buckets = map.bucket_count();
        const long long blocks = zeqkel_test::LiveAllocations();
        {
            zeqkel_test::FailNthAllocation failure(1);
            // Key 100 is not in the map, so an end iterator together with false can only mean
            // failure here; for a duplicate, the iterator would point to the entry.
            const auto result = map.insert(100, 1);
            EXPECT_TRUE(failure.Fired()) << c.needs;
            EXPECT_FALSE(result.second);
            EXPECT_TRUE(result.first == map.end());
        }
        // Whatever the insertion obtained before it failed has been given back.
        EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks) << c.needs;
        EXPECT_EQ(map.size(), static_cast<unsigned int>(c.held));
        EXPECT_EQ(map.bucket_count(), buckets);
        EXPECT_EQ(map.count(100), 0u);
        // The failure has gone out of scope, so the same insertion now succeeds, which shows that
        // the map was left usable.
        EXPECT_TRUE(map.insert(100, 1).second);
    }

    // Built without buckets, every operation still works.
    zeqkel_test::FailNthAllocation failure(1);
    ZEQKelHashSet<int> set(20);
    ASSERT_EQ(set.bucket_count(), 0u);
    EXPECT_TRUE(set.find(3) == set.end());
    EXPECT_EQ(set.count(3), 0u);
    EXPECT_FALSE(set.contains(3));
    EXPECT_EQ(set.erase(3), 0u);
    // Zero elements over zero buckets has to be answered without dividing.
    EXPECT_EQ(set.load_factor(), 0.0f);
    EXPECT_TRUE(set.begin() == set.end());
    const ZEQKelHashSet<int> copy(set);
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_TRUE(copy == set);
    // The first insertion makes the missing buckets itself, starting at 7 and not at the 20 once
    // asked for.
    EXPECT_TRUE(set.insert(3).second);
    EXPECT_EQ(set.bucket_count(), 7u);
}

TEST(HashContainers, BucketRemaindersNeedNoDivisionAndMatchIt)
{
    const unsigned int primes[] = {7u,         53u,        97u,        193u,       389u,
                                   769u,       1543u,      3079u,      6151u,      12289u,
                                   24593u,     49157u,     98317u,     196613u,    393241u,
                                   786433u,    1572869u,   3145739u,   6291469u,   12582917u,
                                   25165843u,  50331653u,  100663319u, 201326611u, 402653189u,
                                   805306457u, 1610612741u, 3221225473u, 4294967291u};
    std::mt19937 random(5);
    for (unsigned int d : primes)
    {
        detail::ZEQKelBucketDivisor divisor;
        divisor.Set(d);
        // Values next to a multiple of d are where a rounding error would show. 2 * d - 1 wraps
        // for the largest divisors, which is well defined for unsigned and still a valid
        // numerator. UINT_MAX / d * d is the largest multiple that fits, with remainder 0.
        std::vector<unsigned int> numerators = {0u, 1u, d - 1, d, d + 1, 2 * d - 1, UINT_MAX,
                                                UINT_MAX - 1, UINT_MAX / d * d};
        for (int i = 0; i < 2000; ++i)
            numerators.push_back(static_cast<unsigned int>(random()));
        for (unsigned int n : numerators)
            ASSERT_EQ(divisor.Remainder(n), n % d) << n << " mod " << d;
    }
}

namespace
{
// Counts live entries, to see every copy and erasure destroy what it made.
struct Tracked
{
    static int live;
    explicit Tracked(int v) : value(v) { ++live; }
    // Written out because a defaulted copy constructor would not count, and the destructor would
    // then take live below zero.
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    // Assignment neither makes nor ends an object, so the default is right and the count stays.
    Tracked& operator=(const Tracked& other) = default;
    ~Tracked() { --live; }
    bool operator==(const Tracked& other) const { return value == other.value; }
    int value;
};
int Tracked::live = 0;

// The engine's interface, as a caller holding only the base sees it.
void ClearThroughTheEngine(ZEQKelHashTableBase& table)
{
    table.clear();
}
void AssignThroughTheEngine(ZEQKelHashTableBase& table, const ZEQKelHashTableBase& other)
{
    // Both sides are known only as the base, so the base's assignment runs and clones the nodes
    // without the map taking part.
    table = other;
}
} // namespace

TEST(HashContainers, NodesAreReusedAndGivenBackWhicheverWayTheyGo)
{
    const long long blocks = zeqkel_test::LiveAllocations();
    {
        // The block destroys both maps before the totals are compared at the end.
        ZEQKelHashMap<int, Tracked> map;
        for (int key = 0; key < 100; ++key)
            ASSERT_TRUE(map.insert(key, Tracked(key)).second);
        EXPECT_EQ(Tracked::live, 100);

        // Erased nodes are taken again before any new memory.
        for (int key = 0; key < 50; ++key)
            ASSERT_EQ(map.erase(key), 1u);
        EXPECT_EQ(Tracked::live, 50);
        // 50 erased nodes wait for the 50 new keys, and the size only returns to 100, so neither
        // nodes nor buckets need memory.
        const unsigned long long requests = zeqkel_test::AllocationRequests();
        for (int key = 100; key < 150; ++key)
            ASSERT_TRUE(map.try_emplace(key, key).second);
        EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);

        // Copies made by the engine itself live on the heap; erasing them,
        // clearing and destroying give everything back.
        ZEQKelHashMap<int, Tracked> other;
        // Gives the target a node of its own kind, which the assignment has to release before it
        // takes clones.
        other.insert(7, Tracked(7));
        AssignThroughTheEngine(other, map);
        EXPECT_EQ(other.size(), 100u);
        EXPECT_TRUE(other == map);
        // The keys are 50 to 149, with 33 multiples of 3 from 51 to 147, so 67 are left.
        for (auto it = other.begin(); it != other.end();)
            it = it->first % 3 == 0 ? other.erase(it) : std::next(it);
        EXPECT_EQ(other.count(51), 0u);
        EXPECT_EQ(other.count(52), 1u);
        EXPECT_EQ(other.size(), 67u);
        ClearThroughTheEngine(map);
        EXPECT_EQ(map.size(), 0u);
        EXPECT_TRUE(map.insert(1, Tracked(1)).second);
    }
    EXPECT_EQ(Tracked::live, 0);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks);
}

TEST(HashContainers, StringKeysHashByTheirText)
{
    const ZEQKelString word("gear");
    EXPECT_EQ(ZEQKelHash<ZEQKelString>()(word), static_cast<unsigned int>(word.HashValue()));

    ZEQKelHashMap<ZEQKelString, int> lengths;
    std::unordered_map<std::string, int> model;
    for (int i = 0; i < 300; ++i)
    {
        // 7919 and 1000 have no common factor, so the 300 texts are all different. i = 0 gives
        // part-0, the key erased at the end.
        const std::string text = "part-" + std::to_string(i * 7919 % 1000);
        const ZEQKelString key(text.c_str());
        EXPECT_EQ(lengths.insert(key, i).second, model.insert({text, i}).second);
    }
    EXPECT_EQ(lengths.size(), model.size());
    for (const auto& entry : model)
    {
        // A separate block with the same text finds the entry.
        const auto found = lengths.find(ZEQKelString(entry.first.c_str()));
        ASSERT_TRUE(found != lengths.end()) << entry.first;
        EXPECT_EQ(found->second, entry.second);
    }
    EXPECT_EQ(lengths.erase(ZEQKelString("part-0")), 1u);
    EXPECT_EQ(lengths.count(ZEQKelString("part-0")), 0u);
}

TEST(HashContainers, ACountedTextHashesAsTheStringDoes)
{
    // Fixed results pin the function itself; the random comparison further down would still pass
    // if both ways of hashing changed alike.
    struct Case
    {
        const char* text;
        unsigned int hash;
    } known[] = {{"", 0xFFFFFFFFu},
                 {"a", 0x39D3D2F3u},
                 {"abc", 0xE79F6E0Eu},
                 {"abcd", 0x21A25959u},
                 {"abcde", 0x06997DD6u}};
    for (const Case& c : known)
        EXPECT_EQ(static_cast<unsigned int>(detail::ZEQKelHashText(c.text, std::strlen(c.text))),
                  c.hash)
            << c.text;

    // Every length around the groups of four, bytes of all values but NUL.
    std::mt19937 random(3);
    for (std::size_t length = 0; length < 70; ++length)
        for (int round = 0; round < 20; ++round)
        {
            std::string text(length, ' ');
            for (char& c : text)
                c = static_cast<char>(1 + random() % 255);
            // Counted from inside a longer buffer: nothing past the range is read.
            const std::string buffer = text + "tail";
            ASSERT_EQ(detail::ZEQKelHashText(buffer.data(), length),
                      ZEQKelString::HashValue(text.c_str()))
                << length;
        }
}
