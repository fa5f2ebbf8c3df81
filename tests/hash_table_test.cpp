/*
 * Checks the hash table engine first through a small test node and table, then through the typed
 * maps and sets built on it. The test table links nodes by hand and shows its chains, so that
 * bucket order, relinking, copying and erasing can be compared with results worked out on paper.
 * The typed tests compare against standard containers, or count live objects and memory blocks, to
 * see that contents match and nothing is kept. Counters are shared by the whole program, so a test
 * reads them before the step under test and compares afterwards. Allocation failures are armed
 * just before the request meant to fail, and the tables are then examined and used again.
 */
#include "ZEQKelHashMap.h"
#include "ZEQKelHashTable.h"
#include "ZEQKelHashTableInternal.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

// ---- the engine, through a small node type --------------------------------------

namespace
{

// A node whose bucket is its key modulo the bucket count; counts live nodes.
class KeyNode final : public ZEQKelHashTableNode
{
public:
    // Raised by the constructor and lowered by the destructor, so a difference between two
    // readings is the number of nodes made and not destroyed in between. Tests compare with an
    // earlier reading instead of zero.
    static int live;
    explicit KeyNode(unsigned int key) : mKey(key) { ++live; }
    ~KeyNode() override { --live; }
    ZEQKelHashTableNode* CloneNode() const override { return new KeyNode(mKey); }
    // The bucket depends on the table's present size: key 54 goes to bucket 5 of 7 but to bucket 1
    // of 53. The table must have buckets, since a count of zero would be a division by zero.
    unsigned int BucketIndex(const ZEQKelHashTableBase* table) const override
    {
        return mKey % table->bucket_count();
    }
    unsigned int mKey;
};
int KeyNode::live = 0;

// The typed layer of the tests: links nodes at the front of their bucket.
class KeyTable : public ZEQKelHashTableBase
{
public:
    // Brings the base iterator's stepping function into public view, so tests can start from a
    // chosen node and step by hand.
    class Walker : public Iterator
    {
    public:
        Walker(ZEQKelHashTableNode* node, const ZEQKelHashTableBase* table) : Iterator(node, table)
        {
        }
        using Iterator::Inc;
    };

    explicit KeyTable(unsigned int n = 0) : ZEQKelHashTableBase(n) {}
    KeyTable(const KeyTable& other) = default;
    KeyTable(KeyTable&& other) noexcept = default;
    KeyTable& operator=(const KeyTable& other) = default;
    // Copies other through the engine's chain copy with a maker of our own;
    // the maker fails after `budget` nodes.
    bool CopyWithMaker(const KeyTable& other, int budget)
    {
        // The maker captures nothing and gets its state through the untyped pointer, here the
        // address of the local budget. That address stays valid because the copy is finished
        // before this method returns.
        return CopyChainsWith(
            other,
            [](const ZEQKelHashTableNode& node, void* left) -> ZEQKelHashTableNode*
            {
                int& budgetLeft = *static_cast<int*>(left);
                // The budget is tested before it is lowered: with 3 the calls see 3, 2 and 1 and
                // make nodes, and the fourth sees 0 and returns null to signal failure.
                if (budgetLeft-- <= 0)
                    return nullptr;
                // The added 1000 shows that a node came from this maker and not from CloneNode.
                // Copies stay in the source's bucket whatever their new key: 1001 % 53 is 47, yet
                // the test below expects it in bucket 1.
                return new KeyNode(static_cast<const KeyNode&>(node).mKey + 1000);
            },
            &budget);
    }
    void Erase(ZEQKelHashTableNode* node) { ZEQKelHashTableBase::Erase(node); }
    using ZEQKelHashTableBase::BucketCountFor;
    using ZEQKelHashTableBase::FirstNode;
    using ZEQKelHashTableBase::FirstNodeFrom;
    using ZEQKelHashTableBase::Swap;
    using ZEQKelHashTableBase::UnlinkInBucket;

    // Null without buckets or memory.
    KeyNode* Add(unsigned int key)
    {
        // Without buckets no node is made, so the remainder below is never taken by zero and the
        // caller gets null.
        KeyNode* node = bucket_count() ? new KeyNode(key) : nullptr;
        if (!node)
            return nullptr;
        const unsigned int bucket = node->BucketIndex(this);
        // The new node must point at the old head before the head is overwritten, or the rest of
        // the chain would be lost. Adding 3, 10 and 17 to seven buckets therefore gives the chain
        // 17, 10, 3.
        node->mNext = BucketHead(bucket);
        mBuckets[bucket] = node;
        // The node is linked by writing to the bucket array directly, so the element count has to
        // be raised here. Nothing grows the table, which lets tests build chains as long as they
        // need.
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
        // The end is a walker with a null node. Iterators compare by node, so the loop stops when
        // stepping finds no further node.
        for (Walker it(FirstNode(), this); it != Walker(nullptr, this); it.Inc())
            keys.push_back(static_cast<KeyNode*>(it.MyNode())->mKey);
        return keys;
    }
    // Searches every bucket instead of computing one, so a node is found by its key even when it
    // sits in the wrong bucket, and the placement can be judged separately.
    KeyNode* Find(unsigned int key) const
    {
        for (unsigned int b = 0; b < bucket_count(); ++b)
            for (ZEQKelHashTableNode* node = BucketHead(b); node; node = node->mNext)
                if (static_cast<KeyNode*>(node)->mKey == key)
                    return static_cast<KeyNode*>(node);
        return nullptr;
    }
};

// The bucket counts a table chooses, as documented.
const unsigned int cBucketPrimes[] = {
    7u,         53u,        97u,         193u,        389u,       769u,      1543u,      3079u,
    6151u,      12289u,     24593u,      49157u,      98317u,     196613u,   393241u,    786433u,
    1572869u,   3145739u,   6291469u,    12582917u,   25165843u,  50331653u, 100663319u, 201326611u,
    402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

// Trial division up to the square root. The divisor has 64 bits because for numbers close to 2^32
// the loop ends at 65536, whose square would wrap to 0 in 32 bits and never exceed n.
bool IsPrime(unsigned int n)
{
    if (n < 2)
        return false;
    for (unsigned long long d = 2; d * d <= n; ++d)
        if (n % d == 0)
            return false;
    return true;
}

// Every node sits in the bucket it names, and the count is the number of nodes.
void ExpectConsistent(const KeyTable& table)
{
    // Counts nodes by walking the chains, so a node lost or linked twice shows against the stored
    // size, and a misplaced one shows by its remainder. It suits tables filled by Add, whose
    // buckets come from the keys.
    unsigned int nodes = 0;
    for (unsigned int b = 0; b < table.bucket_count(); ++b)
        for (unsigned int key : table.Chain(b))
        {
            EXPECT_EQ(key % table.bucket_count(), b) << key;
            ++nodes;
        }
    EXPECT_EQ(nodes, table.size());
}

} // namespace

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
    // Requests go up to the next listed prime: 7 stays 7 while 8 needs 53. Requests above the
    // largest prime, such as 4294967292, get that largest one instead of failing.
    for (const Case& c : cases)
        EXPECT_EQ(detail::HashBucketCountFor(c.request), c.expected) << c.request;
    for (const Case& c : cases)
    {
        // Real tables are built just for the small counts; the larger ones are checked through the
        // function alone, without allocating arrays of millions of heads.
        if (c.expected <= 97)
        {
            EXPECT_EQ(KeyTable(c.request).bucket_count(), c.expected) << c.request;
        }
    }

    // The whole list: primes, ascending, doubling within 2.5% from 97 up to
    // the largest prime of 32 bits, and each the choice for every request
    // from just above the one before it.
    unsigned int previous = 0;
    for (unsigned int prime : cBucketPrimes)
    {
        EXPECT_TRUE(IsPrime(prime)) << prime;
        EXPECT_GT(prime, previous);
        // The steps 7 to 53 and 53 to 97 are not near doublings, nor is the last, which is cut off
        // by the 32-bit limit. In between the bounds apply: after 97 the next prime must lie
        // between 191.6 and 196.4, and 193 does.
        if (previous >= 97 && prime != 4294967291u)
        {
            EXPECT_GT(prime, previous * 1.975) << prime;
            EXPECT_LT(prime, previous * 2.025) << prime;
        }
        // Tests both edges of the range a prime serves. For 53 these are 8, one above the previous
        // prime, then 52 and 53 itself.
        EXPECT_EQ(detail::HashBucketCountFor(previous + 1), prime) << prime;
        EXPECT_EQ(detail::HashBucketCountFor(prime - 1), prime) << prime;
        EXPECT_EQ(detail::HashBucketCountFor(prime), prime) << prime;
        EXPECT_EQ(KeyTable::BucketCountFor(prime), prime) << prime;
        previous = prime;
    }
    EXPECT_EQ(std::size(cBucketPrimes), 29u);
    // Tries the four numbers left above the largest prime. The loop ends when the increment wraps
    // from 4294967295 to 0, which is well defined for unsigned values.
    for (unsigned int above = 4294967292u; above != 0; ++above)
        EXPECT_FALSE(IsPrime(above)) << above;

    KeyTable table;
    EXPECT_EQ(table.max_bucket_count(), 4294967291u);
    EXPECT_EQ(table.max_size(), 4294967295u);
    // The answer is compared with the number 1, and with 0 once a node is in, so it has to be
    // exactly one of these.
    EXPECT_EQ(table.empty(), 1);
    EXPECT_STREQ(table.IsA(), "ZEQKelHashTableBase");
    EXPECT_STREQ(table.Add(3)->IsA(), "ZEQKelHashTableNode");
    EXPECT_EQ(table.empty(), 0);
    EXPECT_STREQ(KeyTable::Walker(nullptr, &table).IsA(), "ZEQKelHashTableBase::Iterator");
    EXPECT_STREQ(ZEQKelHashMultiSetBase::cThisFile.Name(),
                 "ZEQKel/Source/local/code/ZEQKelHashMap.cpp");
}

TEST(HashTableEngine, ResizeRelinksEveryNodeIntoItsNewBucket)
{
    KeyTable table(7);
    for (unsigned int key = 0; key < 30; ++key)
        table.Add(key);
    table.Add(54);
    // The address is kept, not the key, because the check after resizing is that the very same
    // node is still in use.
    const KeyNode* moved = table.Find(54);

    // Requests that the seven buckets already satisfy, including 0, report success and leave the
    // count alone.
    EXPECT_EQ(table.resize(7), 1);
    EXPECT_EQ(table.resize(0), 1);
    EXPECT_EQ(table.bucket_count(), 7u);

    // Asking for 8 picks 53 buckets. All 31 nodes, keys 0 to 29 and 54, must move to new
    // remainders, and 54 changes from bucket 5 to bucket 1.
    EXPECT_EQ(table.resize(8), 1);
    EXPECT_EQ(table.bucket_count(), 53u);
    EXPECT_EQ(table.size(), 31u);
    ExpectConsistent(table);
    EXPECT_EQ(table.Find(54), moved); // relinked, not copied
    // Old bucket 1 (key 1) is emptied before old bucket 5 (key 54), and both
    // go to the front of new bucket 1.
    EXPECT_EQ(table.Chain(1), (std::vector<unsigned int>{54, 1}));

    // 50 is below 53, so nothing changes and the result is still 1.
    EXPECT_EQ(table.resize(50), 1); // within the present count
    EXPECT_EQ(table.bucket_count(), 53u);
}

TEST(HashTableEngine, EraseUnlinksHeadMiddleAndLastNodes)
{
    // Keys 3, 10, 17, 24 share bucket 3 of 7; the chain is 24 17 10 3.
    struct Case
    {
        // The cases take the head (24), two inner nodes (17 and 10) and the last node (3), because
        // the head is held by the bucket array and the others by the node before them.
        unsigned int erased;
        std::vector<unsigned int> rest;
    } cases[] = {{24, {17, 10, 3}}, {17, {24, 10, 3}}, {10, {24, 17, 3}}, {3, {24, 17, 10}}};
    for (const Case& c : cases)
    {
        KeyTable table(7);
        // Key 5 goes to a bucket of its own, so the checks can see that erasing from bucket 3
        // leaves another bucket untouched.
        for (unsigned int key : {3u, 10u, 17u, 24u, 5u})
            table.Add(key);
        const int live = KeyNode::live;
        table.Erase(table.Find(c.erased));
        EXPECT_EQ(table.Chain(3), c.rest) << c.erased;
        EXPECT_EQ(table.size(), 4u);
        // One live node fewer means that Erase destroys the node, unlike the unlinking tested
        // further down.
        EXPECT_EQ(KeyNode::live, live - 1);
        EXPECT_EQ(table.elems_in_bucket(3), 3u);
        EXPECT_EQ(table.elems_in_bucket(5), 1u);
    }

    // Nodes that are not in the table are left alone.
    KeyTable table(7);
    table.Add(3);
    KeyTable other(7);
    KeyNode* sameBucket = other.Add(10);
    KeyNode* emptyBucket = other.Add(4);
    table.Erase(nullptr);
    // Key 10 also belongs to bucket 3 of this table, which holds key 3. The node must be looked
    // for by its address there, not found, and left to the table that owns it.
    table.Erase(sameBucket);
    // Key 4 leads to an empty bucket in this table, the case where there is no chain to search at
    // all.
    table.Erase(emptyBucket);
    EXPECT_EQ(table.size(), 1u);
    EXPECT_EQ(other.size(), 2u);
    EXPECT_EQ(other.Chain(3), (std::vector<unsigned int>{10}));
}

TEST(HashTableEngine, UnlinkLeavesTheNodeAliveAndTheRestInOrder)
{
    struct Case
    {
        unsigned int unlinked;
        std::vector<unsigned int> rest;
    } cases[] = {{24, {17, 10, 3}}, {17, {24, 10, 3}}, {3, {24, 17, 10}}};
    for (const Case& c : cases)
    {
        KeyTable table(7);
        for (unsigned int key : {3u, 10u, 17u, 24u})
            table.Add(key);
        KeyNode* node = table.Find(c.unlinked);
        const int live = KeyNode::live;
        // The caller names the bucket itself. The result tells whether the node was found there,
        // and the element count drops only when it was.
        EXPECT_TRUE(table.UnlinkInBucket(node, 3)) << c.unlinked;
        EXPECT_EQ(KeyNode::live, live);
        EXPECT_EQ(table.size(), 3u);
        EXPECT_EQ(table.Chain(3), c.rest);
        EXPECT_FALSE(table.UnlinkInBucket(node, 3)); // no longer there
        EXPECT_FALSE(table.UnlinkInBucket(node, 4)); // an empty bucket
        EXPECT_FALSE(table.UnlinkInBucket(nullptr, 3));
        EXPECT_EQ(table.size(), 3u);
        // Once unlinked, the node no longer belongs to the table, whose clearing will not reach
        // it, so the test has to destroy it.
        delete node;
    }
}

TEST(HashTableEngine, ChainCopiesWithAMakerTakeTheOthersBucketCount)
{
    // Keys 1, 54 and 107 all leave 1 when divided by 53, so one chain of three, in the order 107,
    // 54, 1, shows whether the copy keeps the order within a bucket.
    KeyTable source(53);
    for (unsigned int key : {1u, 54u, 107u, 2u, 52u})
        source.Add(key);
    // The targets start with as many, fewer and more buckets than the source. Two budgets are too
    // small for its five nodes, and one of them fails at the first node.
    struct Case
    {
        unsigned int ownBuckets;
        int budget;
        bool copied;
    } cases[] = {{53, 100, true}, {7, 100, true}, {193, 100, true}, {7, 3, false}, {53, 0, false}};
    for (const Case& c : cases)
    {
        KeyTable copy(c.ownBuckets);
        EXPECT_EQ(copy.CopyWithMaker(source, c.budget), c.copied) << c.budget;
        // The source's bucket count is taken over even when the maker fails, so this check stands
        // outside the branches.
        EXPECT_EQ(copy.bucket_count(), 53u);
        if (c.copied)
        {
            // Bucket by bucket, in order, through the maker (keys + 1000).
            EXPECT_EQ(copy.Chain(1), (std::vector<unsigned int>{1107, 1054, 1001}));
            EXPECT_EQ(copy.Chain(52), (std::vector<unsigned int>{1052}));
            EXPECT_EQ(copy.size(), 5u);
        }
        else
        {
            // What was made stays linked and counted, for the caller's clear;
            // the last bucket is copied first.
            EXPECT_EQ(copy.size(), static_cast<unsigned int>(c.budget));
            EXPECT_EQ(copy.elems_in_bucket(52), c.budget > 0 ? 1u : 0u);
        }
        copy.clear();
    }

    // Into a table without buckets and from one: the other's count, 0 too.
    zeqkel_test::FailNthAllocation failure(1);
    // The armed failure hits this table's bucket array and leaves it with none. The failure is
    // then used up, so the copies that follow get their memory.
    KeyTable none(7);
    ASSERT_TRUE(failure.Fired());
    KeyTable intoNone(none);
    EXPECT_TRUE(intoNone.CopyWithMaker(source, 100));
    EXPECT_EQ(intoNone.bucket_count(), 53u);
    EXPECT_EQ(intoNone.size(), 5u);
    KeyTable fromNone(7);
    // The target starts with seven buckets and ends with none, and this still counts as a
    // successful copy because there is nothing to make.
    EXPECT_TRUE(fromNone.CopyWithMaker(none, 100));
    EXPECT_EQ(fromNone.bucket_count(), 0u);
}

TEST(HashTableEngine, AMoveTakesTheBucketsAndNodes)
{
    KeyTable table(53);
    for (unsigned int key = 0; key < 40; ++key)
        table.Add(key);
    const std::vector<unsigned int> walk = table.Walk();
    const KeyNode* node = table.Find(17);
    // Read after the walk was recorded and compared right after the move, so the difference
    // belongs to the move alone.
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    KeyTable moved(std::move(table));
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    EXPECT_EQ(moved.Walk(), walk);
    // The same address for key 17 shows that the nodes were handed over and not cloned.
    EXPECT_EQ(moved.Find(17), node);
    EXPECT_EQ(moved.bucket_count(), 53u);
    EXPECT_EQ(table.bucket_count(), 0u);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.FirstNode(), nullptr);
    // The emptied source has no buckets, so Add would return null. Resizing gives it an array
    // again and makes it usable.
    EXPECT_EQ(table.resize(1), 1);
    EXPECT_NE(table.Add(3), nullptr);
}

TEST(HashTableEngine, IterationVisitsBucketsInOrderAndChainsFrontToBack)
{
    KeyTable table(7);
    EXPECT_EQ(table.FirstNode(), nullptr);
    // The remainders by 7 are 6, 2, 2, 6 and 6, and each new node goes to the front, which gives
    // the two chains noted below.
    for (unsigned int key : {13u, 2u, 9u, 6u, 20u})
        table.Add(key);
    // Buckets: 2 -> [9, 2], 6 -> [20, 6, 13].
    EXPECT_EQ(table.Walk(), (std::vector<unsigned int>{9, 2, 20, 6, 13}));

    // Key 13 ends the chain of bucket 6, the last bucket, so a step finds nothing more and reaches
    // the end.
    KeyTable::Walker last(table.Find(13), &table);
    last.Inc();
    EXPECT_EQ(last.MyNode(), nullptr);
    last.Inc(); // stepping the end stays at the end
    EXPECT_EQ(last.MyNode(), nullptr);
    // Key 2 ends the chain of bucket 2. The step has to pass the empty buckets 3, 4 and 5 and land
    // on 20, the front of bucket 6.
    KeyTable::Walker endOfChain(table.Find(2), &table);
    endOfChain.Inc();
    EXPECT_EQ(endOfChain.MyNode(), table.Find(20));
    EXPECT_EQ(table.FirstNodeFrom(0), table.Find(9));
    EXPECT_EQ(table.FirstNodeFrom(2), table.Find(9));
    EXPECT_EQ(table.FirstNodeFrom(3), table.Find(20));
    EXPECT_EQ(table.FirstNodeFrom(6), table.Find(20));
    // Valid buckets are 0 to 6, so a start at 7 or far beyond must give null without reading
    // outside the array.
    EXPECT_EQ(table.FirstNodeFrom(7), nullptr);
    EXPECT_EQ(table.FirstNodeFrom(UINT_MAX), nullptr);
    // Iterators compare by node, answering exactly 1 or 0.
    const KeyTable::Walker a(table.Find(6), &table), b(table.Find(6), &table), c(nullptr, &table);
    EXPECT_EQ(a == b, 1);
    EXPECT_EQ(a != b, 0);
    EXPECT_EQ(a == c, 0);
    EXPECT_EQ(a != c, 1);
    // The two walkers stand on the same node and differ just in their table pointer, which plays
    // no part in the comparison.
    EXPECT_EQ(KeyTable::Walker(table.Find(2), nullptr) == KeyTable::Walker(table.Find(2), &table),
              1);
    // Without its table a walker follows the chain and stops at its end.
    KeyTable::Walker alone(table.Find(20), nullptr);
    alone.Inc();
    EXPECT_EQ(alone.MyNode(), table.Find(6));
    alone.Inc();
    alone.Inc();
    EXPECT_EQ(alone.MyNode(), nullptr);
}

TEST(HashTableEngine, ClearDestroysEveryNodeAndKeepsTheBuckets)
{
    KeyTable table(54);
    const int live = KeyNode::live;
    // 200 nodes in 97 buckets force chains longer than one, so clearing has to follow the links
    // and not merely destroy the heads.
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
    // Held by pointer so that it can be destroyed while its copies live. A copy sharing nodes or
    // buckets with it would then be walking freed memory.
    KeyTable* original = new KeyTable(53);
    for (unsigned int key = 0; key < 120; ++key)
        original->Add(key * 3);

    KeyTable copy(*original);
    // Starts with another bucket count and a node of its own, both of which the assignment must
    // replace.
    KeyTable assigned(7);
    assigned.Add(1);
    assigned = *original;
    for (const KeyTable* table : {&copy, &assigned})
    {
        EXPECT_EQ(table->bucket_count(), 53u);
        EXPECT_EQ(table->size(), 120u);
        for (unsigned int b = 0; b < 53; ++b)
            EXPECT_EQ(table->Chain(b), original->Chain(b)) << b;
        // The chains are equal in content and order, yet key 9 must be a different node, which
        // shows that the copy is deep.
        EXPECT_NE(table->Find(9), original->Find(9));
    }
    const std::vector<unsigned int> walk = original->Walk();
    delete original;
    EXPECT_EQ(copy.Walk(), walk);
    const KeyTable& same = assigned;
    // Assigning a table to itself must keep its contents; clearing the target first and then
    // copying would leave it empty.
    assigned = same;
    EXPECT_EQ(assigned.Walk(), walk);

    KeyTable small(7);
    small.Add(5);
    // The swap exchanges whole tables, so the one with seven buckets and key 5 ends up in the
    // other variable, bucket count included.
    small.Swap(copy);
    EXPECT_EQ(small.size(), 120u);
    EXPECT_EQ(copy.bucket_count(), 7u);
    EXPECT_EQ(copy.Walk(), (std::vector<unsigned int>{5}));
    ExpectConsistent(small);

    copy.clear();
    small.clear();
    assigned.clear();
    // The original is deleted and the three remaining tables are cleared, so each node made since
    // the first reading must be gone.
    EXPECT_EQ(KeyNode::live, liveBefore);
}

TEST(HashTableEngine, ATableWithoutBucketsIsSafeToUse)
{
    // The stranger's BucketIndex divides by the bucket count: asking it about
    // a table without buckets would end the test.
    KeyNode stranger(1);
    zeqkel_test::FailNthAllocation failure(1);
    // The constructor cannot report failure. A table whose bucket array was refused has a bucket
    // count of zero, and that is what callers have to look at.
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
    // The target holds a node and seven buckets, and both must go: it ends as bare as its source.
    assigned = table;
    EXPECT_EQ(assigned.bucket_count(), 0u);
    EXPECT_EQ(assigned.size(), 0u);
    table.clear();

    // Memory is available again, so a plain resize is enough to make the table usable.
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
        zeqkel_test::FailNthAllocation failure(1);
        // The failure object lives just inside this block. Growth reports 0, and the old buckets
        // with all 20 nodes must still be in place afterwards.
        EXPECT_EQ(table.resize(100), 0);
    }
    EXPECT_EQ(table.bucket_count(), 7u);
    EXPECT_EQ(table.size(), 20u);
    ExpectConsistent(table);

    // A bucket array of 805306457 heads is more than the allocation pair's
    // 32-bit size: a failure, not a wrapped request.
    EXPECT_EQ(table.resize(805306457u), 0);
    EXPECT_EQ(table.bucket_count(), 7u);

    const int live = KeyNode::live;
    const long long blocks = zeqkel_test::LiveAllocations();
    // Runs the copy and the assignment again and again with a different request failing, so that a
    // stop at each stage of building is examined.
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
                // A table that did not get all 20 nodes must have none: a partial copy is cleared.
                // It may have lost its bucket array or kept an empty one of seven.
                if (t->size() != table.size())
                {
                    EXPECT_EQ(t->size(), 0u);
                    EXPECT_EQ(t->FirstNode(), nullptr);
                    EXPECT_TRUE(t->bucket_count() == 0 || t->bucket_count() == 7u);
                }
            }
        });
    // Copying 20 nodes twice takes 40 requests, and the bucket arrays come on top, so a sweep that
    // ended early would fall short of this number.
    EXPECT_GT(rounds, 40);
    EXPECT_EQ(KeyNode::live, live);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks);
}

// ---- the typed containers ---------------------------------------------------------

TEST(HashContainers, MapMatchesStdUnorderedMapUnderRandomOperations)
{
    std::mt19937 random(11);
    ZEQKelHashMap<int, int> map;
    std::unordered_map<int, int> model;
    for (int step = 0; step < 20000; ++step)
    {
        // Keys lie between -1000 and 999. The range is small against 20000 steps, so repeated
        // insertions and erasures of present keys are common, and negative keys are hashed too.
        const int key = static_cast<int>(random() % 2000) - 1000;
        switch (random() % 4)
        {
        case 0:
        case 1:
        {
            const auto result = map.insert(key, step);
            const auto expected = model.insert({key, step});
            ASSERT_EQ(result.second, expected.second);
            ASSERT_EQ(result.first->first, key);
            // On a repeated key both containers keep the old value, so the comparison is with the
            // model's stored value and not with the step.
            ASSERT_EQ(result.first->second, expected.first->second);
            break;
        }
        case 2:
            // Erasures alternate between the two forms: by key on even steps, by iterator on odd
            // ones. On odd steps the model is asked first, because an iterator may be erased only
            // if the key is there.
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
                // Writes through the iterator and repeats the change in the model, so a later
                // lookup notices if the iterator referred to a copy.
                found->second += 1;
                model[key] += 1;
            }
            else
                ASSERT_TRUE(found == map.end());
        }
        }
        ASSERT_EQ(map.size(), model.size());
        // Checked after every step: there are at least as many buckets as entries, so the average
        // chain never exceeds one node.
        ASSERT_GE(map.bucket_count(), map.size());
    }
    using Ordered = std::map<int, int>;
    const Ordered expected(model.begin(), model.end());
    EXPECT_EQ(Ordered(map.begin(), map.end()), expected);

    // The copy is compared after the original has been cleared, so any node shared between them
    // would show.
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
    // 97 buckets are too few for 100 entries at one per bucket on average, so the next prime, 193,
    // is in use.
    EXPECT_EQ(set.bucket_count(), 193u);

    // Erasing while walking visits every element once.
    unsigned int visited = 0;
    // The keys are 11 times 0 to 99, and half of them are even. Taking the position from erase
    // visits all 100 and leaves the 50 odd ones.
    for (auto it = set.begin(); it != set.end(); ++visited)
        it = (*it % 2 == 0) ? set.erase(it) : std::next(it);
    EXPECT_EQ(visited, 100u);
    EXPECT_EQ(set.size(), 50u);
    for (unsigned int key : set)
        EXPECT_EQ(key % 2, 1u);

    ZEQKelHashSet<unsigned int> other;
    other = set;
    // 2 is no multiple of 11, so it is new to the copy, and the original must not gain it. After
    // the swap below the sizes 50 and 51 change places.
    other.insert(2);
    EXPECT_EQ(set.count(2), 0u);
    EXPECT_EQ(other.count(2), 1u);
    other.swap(set);
    EXPECT_EQ(set.size(), 51u);
    EXPECT_EQ(other.size(), 50u);

    // Pointer and enumeration keys hash by value.
    int a = 0, b = 0;
    ZEQKelHashSet<const int*> pointers;
    // Both integers are 0, so just their addresses tell them apart. The lookup for the second must
    // fail, which shows that the pointer itself is the key.
    pointers.insert(&a);
    EXPECT_EQ(pointers.count(&a), 1u);
    EXPECT_EQ(pointers.count(&b), 0u);
}

namespace
{
// Hashes everything to one bucket, to exercise long chains.
struct Collide
{
    // With a constant hash the bucket says nothing about the key, so lookups and erasures in the
    // chain depend wholly on the equality.
    std::size_t operator()(int) const { return 5; }
};
} // namespace

TEST(HashContainers, CollidingKeysShareAChain)
{
    ZEQKelHashMap<int, std::string, Collide> map;
    for (int key = 0; key < 20; ++key)
        ASSERT_TRUE(map.insert(key, std::to_string(key)).second);
    EXPECT_EQ(map.elems_in_bucket(5 % map.bucket_count()), 20u);
    // Takes out the first, the last and a middle key inserted, and then the middle one again,
    // which must give 0. 17 of the 20 entries remain.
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
        // Filled exactly to the edge: the insertion after this loop is the one that needs new
        // memory, and it needs it for one purpose at a time.
        for (int key = 0; key < c.held; ++key)
            ASSERT_TRUE(map.insert(key, key).second);
        const unsigned int buckets = map.bucket_count();
        const long long blocks = zeqkel_test::LiveAllocations();
        {
            zeqkel_test::FailNthAllocation failure(1);
            const auto result = map.insert(100, 1);
            EXPECT_TRUE(failure.Fired()) << c.needs;
            EXPECT_FALSE(result.second);
            EXPECT_TRUE(result.first == map.end());
        }
        // The same number of live blocks shows that the failed insertion kept nothing, and the
        // bucket count below shows that it did not half grow.
        EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks) << c.needs;
        EXPECT_EQ(map.size(), static_cast<unsigned int>(c.held));
        EXPECT_EQ(map.bucket_count(), buckets);
        EXPECT_EQ(map.count(100), 0u);
        // The same insertion succeeds once memory is back, so the failure left the map fit for
        // use.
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
    // With no buckets the quotient of size and bucket count would be 0 / 0, so the empty case has
    // to answer 0 by itself.
    EXPECT_EQ(set.load_factor(), 0.0f);
    EXPECT_TRUE(set.begin() == set.end());
    const ZEQKelHashSet<int> copy(set);
    EXPECT_EQ(copy.size(), 0u);
    EXPECT_TRUE(copy == set);
    EXPECT_TRUE(set.insert(3).second);
    // The first insertion fetches an array by itself. It is sized for the entries held, hence 7
    // and not the 53 that the original request of 20 would have given.
    EXPECT_EQ(set.bucket_count(), 7u);
}

TEST(HashContainers, BucketRemaindersNeedNoDivisionAndMatchIt)
{
    std::mt19937 random(5);
    for (unsigned int d : cBucketPrimes)
    {
        detail::ZEQKelBucketDivisor divisor;
        // The divisor must be set before a remainder is asked for, since Set prepares what
        // Remainder uses in place of a division.
        divisor.Set(d);
        // Values where a rounding error would show first: both sides of the divisor, the top of
        // the range, and the largest multiple that fits. For 7 the last is 613566756 * 7 =
        // 4294967292, whose remainder is 0.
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
    // Each constructor shown adds one and the destructor takes one away, so the number equals the
    // entries alive, provided no temporary exists when it is read.
    static int live;
    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& other) : value(other.value) { ++live; }
    // Assignment changes a value but creates no object, so the count stays as it is.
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
    // Both sides have the base type here, so the base's own assignment operator is chosen and not
    // the typed container's.
    table = other;
}
} // namespace

TEST(HashContainers, NodesAreReusedAndGivenBackWhicheverWayTheyGo)
{
    const long long blocks = zeqkel_test::LiveAllocations();
    {
        ZEQKelHashMap<int, Tracked> map;
        for (int key = 0; key < 100; ++key)
            ASSERT_TRUE(map.insert(key, Tracked(key)).second);
        // Each insertion also makes a temporary, destroyed at the end of its statement, so exactly
        // the 100 stored values remain.
        EXPECT_EQ(Tracked::live, 100);

        // Erased nodes are taken again before any new memory.
        for (int key = 0; key < 50; ++key)
            ASSERT_EQ(map.erase(key), 1u);
        EXPECT_EQ(Tracked::live, 50);
        // 50 slots were freed above and 50 entries follow, and the size returns to 100, so neither
        // a slab nor a bucket array may be requested.
        const unsigned long long requests = zeqkel_test::AllocationRequests();
        for (int key = 100; key < 150; ++key)
            ASSERT_TRUE(map.try_emplace(key, key).second);
        EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);

        // Copies made by the engine itself live on the heap; erasing them,
        // clearing and destroying give everything back.
        ZEQKelHashMap<int, Tracked> other;
        other.insert(7, Tracked(7));
        AssignThroughTheEngine(other, map);
        EXPECT_EQ(other.size(), 100u);
        EXPECT_TRUE(other == map);
        // The keys are now 50 to 149, and 33 of them, 51 to 147, are multiples of 3, which leaves
        // 67. The erased nodes came from the heap and not from the pool, so erase must give each
        // back the right way.
        for (auto it = other.begin(); it != other.end();)
            it = it->first % 3 == 0 ? other.erase(it) : std::next(it);
        EXPECT_EQ(other.count(51), 0u);
        EXPECT_EQ(other.count(52), 1u);
        EXPECT_EQ(other.size(), 67u);
        ClearThroughTheEngine(map);
        EXPECT_EQ(map.size(), 0u);
        EXPECT_TRUE(map.insert(1, Tracked(1)).second);
    }
    // Checked after the inner block has ended and both maps are destroyed. Any value or block
    // still counted was lost on one of the ways above.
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
        // 7919 shares no factor with 1000, so the remainders for 0 to 299 are all different and
        // give 300 distinct texts. Step 0 makes "part-0", which is erased at the end.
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
    struct Case
    {
        const char* text;
        unsigned int hash;
    } known[] = {{"", 0xFFFFFFFFu},
                 {"a", 0x39D3D2F3u},
                 {"abc", 0xE79F6E0Eu},
                 {"abcd", 0x21A25959u},
                 {"abcde", 0x06997DD6u}};
    // The length is passed separately, so the empty text is hashed with length 0 and gives the
    // first value of the table.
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

// ---- moves, swaps, copies and the heap ----------------------------------------------

namespace
{

using Labels = ZEQKelHashMap<ZEQKelString, int>;

// Keys are the decimal texts of consecutive numbers, each with its number as value. An offset of
// 1000 thus gives "1000", "1001" and so on, which share no key with a map starting at 0.
Labels LabelsOf(int count, int offset)
{
    Labels labels;
    for (int i = 0; i < count; ++i)
        labels.insert(ZEQKelString(std::to_string(offset + i).c_str()), offset + i);
    return labels;
}

// The entries of a map, in key order.
std::map<std::string, int> Contents(const Labels& labels)
{
    // An ordered map does not depend on bucket order, so two results compare equal whenever keys
    // and values agree, whatever the bucket counts.
    std::map<std::string, int> contents;
    for (const auto& entry : labels)
        contents[entry.first.c_str()] = entry.second;
    return contents;
}

// The standard vector moves its elements when it grows only if their move cannot throw; otherwise
// it copies copyable ones. The test with a vector of maps depends on this.
static_assert(std::is_nothrow_move_constructible<Labels>::value, "");
static_assert(std::is_nothrow_move_assignable<Labels>::value, "");
static_assert(std::is_nothrow_swappable<Labels>::value, "");
static_assert(std::is_nothrow_move_constructible<ZEQKelHashSet<int>>::value, "");
static_assert(std::is_nothrow_move_assignable<ZEQKelHashSet<int>>::value, "");
static_assert(std::is_nothrow_swappable<ZEQKelHashSet<int>>::value, "");

} // namespace

TEST(HashContainers, MovesAndSwapsKeepEveryEntryAndAllocateNothing)
{
    Labels hundred = LabelsOf(100, 0), fifty = LabelsOf(50, 1000);
    const auto hundredContents = Contents(hundred), fiftyContents = Contents(fifty);
    // The bucket counts 193 and 53 differ, so the checks below can tell which table a variable
    // holds.
    ASSERT_EQ(hundred.bucket_count(), 193u);
    ASSERT_EQ(fifty.bucket_count(), 53u);
    // With the heap refusing, none of these may ask it for anything.
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    // Held by pointer so that it can be ended in mid-test. The contents maps built while it is
    // armed must leave the request count unchanged, so it is the library's own requests that are
    // watched, not each C++ allocation.
    auto failure = std::make_unique<zeqkel_test::FailNthAllocation>(1);
    Labels moved(std::move(hundred));
    {
        EXPECT_EQ(Contents(moved), hundredContents);
        EXPECT_EQ(moved.bucket_count(), 193u);
        EXPECT_EQ(hundred.size(), 0u);
        EXPECT_EQ(hundred.bucket_count(), 0u);
        EXPECT_TRUE(hundred.begin() == hundred.end());
        EXPECT_FALSE(hundred.contains("7"));

        // At this point the first map is empty and its contents are in the moved one. This swap
        // exchanges them with the fifty, and the next one brings them back.
        std::swap(moved, fifty); // through the moves
        EXPECT_EQ(Contents(fifty), hundredContents);
        EXPECT_EQ(Contents(moved), fiftyContents);
        using std::swap;
        swap(moved, fifty); // the containers' own, found by lookup
        EXPECT_EQ(Contents(moved), hundredContents);
        EXPECT_EQ(fifty.bucket_count(), 53u);

        hundred = std::move(moved); // into the emptied one
        EXPECT_EQ(Contents(hundred), hundredContents);
        EXPECT_EQ(moved.size(), 0u);
        Labels& self = hundred;
        // Moving a map onto itself must keep its entries; emptying the target before taking from
        // the source would lose all 100.
        hundred = std::move(self);
        EXPECT_EQ(Contents(hundred), hundredContents);

        EXPECT_FALSE(failure->Fired());
        EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    }
    // The failure has to end here, since the emptied map needs a bucket array and a slab for its
    // next entry.
    failure.reset();
    // Moved-from containers take entries again.
    EXPECT_TRUE(moved.try_emplace("new", 1).second);
    EXPECT_EQ(moved.find("new")->second, 1);
    EXPECT_EQ(moved.bucket_count(), 7u);
    EXPECT_EQ(Contents(fifty), fiftyContents);
}

TEST(HashContainers, AGrowingVectorOfMapsKeepsItsRows)
{
    std::vector<ZEQKelHashMap<int, int>> rows;
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    for (int row = 0; row < 64; ++row)
    {
        rows.emplace_back();
        // Row r receives r + 1 entries with values r * 100 + column, so a row that was lost,
        // exchanged or cut short is seen in the last loop.
        for (int column = 0; column <= row; ++column)
            ASSERT_TRUE(rows.back().insert(column, row * 100 + column).second);
    }
    const unsigned long long filling = zeqkel_test::AllocationRequests() - requests;
    // Growing the vector moves the rows: no request beyond the filling's.
    std::vector<ZEQKelHashMap<int, int>> grown;
    const unsigned long long before = zeqkel_test::AllocationRequests();
    {
        // Armed while the second vector grows several times. A copy of a row would ask for memory,
        // trip the failure and raise the count.
        zeqkel_test::FailNthAllocation failure(1);
        for (auto& row : rows)
            grown.push_back(std::move(row));
        EXPECT_FALSE(failure.Fired());
    }
    EXPECT_EQ(zeqkel_test::AllocationRequests(), before);
    // The 64 rows each needed memory while filling, so this shows that the counter does see such
    // requests and that the zero above means something.
    EXPECT_GT(filling, 64u);
    for (int row = 0; row < 64; ++row)
    {
        ASSERT_EQ(grown[row].size(), static_cast<unsigned int>(row + 1));
        for (int column = 0; column <= row; ++column)
            ASSERT_EQ(grown[row].find(column)->second, row * 100 + column);
    }
}

TEST(HashContainers, SwappedContainersKeepTheirOwnNodePools)
{
    // Each pool follows its nodes: after the swap, destroying one container
    // frees only the slabs of the nodes it now holds (the sanitizer build
    // sees a node used after its slab was freed).
    ZEQKelHashSet<int> kept(1000);
    {
        ZEQKelHashSet<int> other;
        for (int key = 0; key < 300; ++key)
            other.insert(key);
        for (int key = 0; key < 5; ++key)
            kept.insert(-key);
        ASSERT_NE(kept.bucket_count(), other.bucket_count());
        swap(kept, other);
        // The 150 even keys are erased from nodes that the other set created. Their slots must go
        // to the pool that came along with them, which outlives the inner block.
        for (int key = 0; key < 300; key += 2)
            ASSERT_EQ(kept.erase(key), 1u); // into the free slots of its pool
        EXPECT_EQ(other.size(), 5u);
        EXPECT_EQ(other.bucket_count(), 1543u);
    }
    for (int key = 1000; key < 1150; ++key)
        ASSERT_TRUE(kept.insert(key).second); // the slots erased above
    {
        // A move takes the pool along too: the emptied source dies first.
        ZEQKelHashSet<int> source(std::move(kept));
        // The pool goes into the temporary set and back again, and the temporary is destroyed
        // right after. If it still held the pool, the 300 nodes would go with it.
        kept = std::move(source);
    }
    EXPECT_EQ(kept.size(), 300u);
    EXPECT_EQ(kept.bucket_count(), 389u);
    long sum = 0;
    for (int key : kept)
        sum += key;
    // The odd keys 1 to 299 add up to 150 * 150 = 22500, and the keys 1000 to 1149 to 2149 * 75 =
    // 161175, so any lost or foreign key changes the sum.
    EXPECT_EQ(sum, 150L * 150 + (1000 + 1149) * 75L);
}

TEST(HashContainers, ATableWithoutBucketsIsCopiedAndAssignedAsItIs)
{
    ZEQKelHashSet<int> none(0xFFFFFFFFu); // an array beyond any heap: refused
    ASSERT_EQ(none.bucket_count(), 0u);
    const ZEQKelHashSet<int> copy(none);
    EXPECT_EQ(copy.bucket_count(), 0u);
    EXPECT_EQ(copy.size(), 0u);

    ZEQKelHashSet<int> assigned;
    for (int key = 0; key < 20; ++key)
        assigned.insert(key);
    // Assignment takes over the missing buckets too, so the 20 entries go and the set must look
    // empty to a walk and to a lookup.
    assigned = none;
    EXPECT_EQ(assigned.bucket_count(), 0u);
    EXPECT_EQ(assigned.size(), 0u);
    EXPECT_TRUE(assigned.begin() == assigned.end());
    EXPECT_EQ(assigned.count(3), 0u);
    EXPECT_TRUE(assigned.insert(3).second);
    EXPECT_EQ(assigned.bucket_count(), 7u);

    // And a table with buckets assigned into one without.
    none = assigned;
    EXPECT_EQ(none.bucket_count(), 7u);
    EXPECT_EQ(none.count(3), 1u);
}

namespace
{
// A hash with a seed, and an equality that accepts near keys: state that
// must travel with copies, assignments, moves and swaps.
struct SeededHash
{
    std::size_t seed;
    // Whole tens share a hash, so 40 to 49 all give 4 plus the seed. Keys that the equality below
    // accepts as equal must have equal hashes, or they would be searched for in different buckets.
    std::size_t operator()(int key) const { return static_cast<std::size_t>(key / 10) + seed; }
};
struct WithinTolerance
{
    int tolerance;
    // The tolerance counts only within the same ten, which keeps equality in step with the hash:
    // 39 and 40 differ by 1 but hash differently and so are not equal.
    bool operator()(int a, int b) const { return a / 10 == b / 10 && std::abs(a - b) <= tolerance; }
};
using Tolerant = ZEQKelHashSet<int, SeededHash, WithinTolerance>;
} // namespace

TEST(HashContainers, StatefulHashesAndEqualitiesTravelWithTheContents)
{
    Tolerant loose(0, SeededHash{3}, WithinTolerance{5});
    loose.insert(40); // bucket (4 + 3) % 7 = 0
    ASSERT_EQ(loose.elems_in_bucket(0), 1u);

    Tolerant assigned(0, SeededHash{0}, WithinTolerance{0});
    // If the contents came without the seed, a lookup of 43 would go to bucket 4 and not to bucket
    // 0, where 40 lies. Without the tolerance it would reach 40 and reject it.
    assigned = loose;
    Tolerant copied(loose);
    Tolerant moved(0, SeededHash{0}, WithinTolerance{0});
    Tolerant source(loose);
    moved = std::move(source);
    Tolerant swapped(0, SeededHash{0}, WithinTolerance{0});
    Tolerant other(loose);
    swap(swapped, other);
    for (Tolerant* set : {&assigned, &copied, &moved, &swapped})
    {
        EXPECT_TRUE(set->contains(43));  // the tolerance came along
        // 49 hashes to the same bucket as 40 but is 9 away, more than the tolerance of 5, so the
        // equality alone decides this case.
        EXPECT_FALSE(set->contains(49)); // but not beyond it
        EXPECT_FALSE(set->insert(44).second);
        // With the seed left at 0 this key would go to bucket 1, so the count in bucket 4 shows
        // that insertion uses the hash that was carried over.
        EXPECT_TRUE(set->insert(12).second); // bucket (1 + 3) % 7 = 4
        EXPECT_EQ(set->elems_in_bucket(4), 1u);
    }
}

TEST(HashContainers, AfterClearNoFreedSlotIsTakenAgain)
{
    ZEQKelHashMap<int, std::string> map;
    for (int key = 0; key < 100; ++key)
        map.insert(key, std::to_string(key));
    for (int key = 0; key < 100; key += 2)
        map.erase(key); // freed slots wait in the pool
    map.clear();        // and their slabs go back to the heap
    const long long blocks = zeqkel_test::LiveAllocations();
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    EXPECT_TRUE(map.insert(5, "five").second);
    // One request and no more: the bucket array was kept by the clear, so just the slab is new. No
    // request at all would mean that a slot in a freed slab had been handed out.
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests + 1); // a new slab
    EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks + 1);
    for (int key = 0; key < 100; ++key)
        map.insert(key, std::to_string(key));
    // Key 5 was present when the loop reached it, so its insertion changed nothing. A replaced
    // value would read "5" and not "five".
    EXPECT_EQ(map.find(5)->second, "five");
    EXPECT_EQ(map.size(), 100u);
}

#if defined(__SANITIZE_ADDRESS__)
#define ZEQKEL_HEAP_COUNTED_BY_TOOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has an #if of its own, so compilers without __has_feature do not have to parse
// the call.
#define ZEQKEL_HEAP_COUNTED_BY_TOOL 1
#endif
#endif

#ifndef ZEQKEL_HEAP_COUNTED_BY_TOOL
namespace
{
// Bytes in use in the C heap, as the C library itself counts them. Its
// per-thread cache of small freed chunks counts as in use, so a comparison
// allows for that much (a few KiB); the slabs of 20000 nodes are far more.
std::size_t HeapBytesInUse()
{
    // mallinfo2 comes from the GNU C library, and uordblks is its number of allocated bytes. A
    // tool that replaces the allocator would leave this figure meaningless, hence the guard around
    // it.
    return mallinfo2().uordblks;
}
// A key and a long take at least 16 bytes per node on a 64-bit system, so the slabs of 20000 nodes
// exceed 320000 bytes and cannot hide within this allowance.
constexpr std::size_t cHeapCacheSlack = 8192;
} // namespace
#endif

TEST(HashContainers, TheNodeSlabsGoBackToTheHeap)
{
#ifdef ZEQKEL_HEAP_COUNTED_BY_TOOL
    GTEST_SKIP() << "the sanitizer's heap keeps its own counts; its leak check covers this";
#else
    struct Case
    {
        const char* how;
        void (*use)(ZEQKelHashMap<int, long>&);
    } cases[] = {
        {"destroyed", [](ZEQKelHashMap<int, long>&) {}},
        {"cleared", [](ZEQKelHashMap<int, long>& map) { map.clear(); }},
        {"assigned from an empty one",
         [](ZEQKelHashMap<int, long>& map) { map = ZEQKelHashMap<int, long>(); }},
        {"erased and moved away",
         [](ZEQKelHashMap<int, long>& map)
         {
             // The erased slot is waiting in the pool when the map is moved, so the new owner has
             // to free a pool with both used and free slots when it goes.
             map.erase(3);
             ZEQKelHashMap<int, long> taken(std::move(map));
         }},
    };
    for (const Case& c : cases)
    {
        const std::size_t before = HeapBytesInUse();
        {
            ZEQKelHashMap<int, long> map;
            for (int key = 0; key < 20000; ++key)
                map.insert(key, key);
            c.use(map);
            // In the "destroyed" case the map is still full here, so nothing can be checked until
            // the block ends. The other cases must have given their slabs back already, while the
            // map still exists.
            if (std::strcmp(c.how, "destroyed") != 0)
            {
                // Only the bucket array (if any) is left.
                EXPECT_LE(HeapBytesInUse(),
                          before + map.bucket_count() * sizeof(void*) + cHeapCacheSlack)
                    << c.how;
            }
        }
        // Here the map itself is gone, so the bucket array is no longer allowed for and just the
        // cache allowance remains.
        EXPECT_LE(HeapBytesInUse(), before + cHeapCacheSlack) << c.how;
    }
#endif
}
