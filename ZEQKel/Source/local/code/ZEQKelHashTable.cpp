// The chained hash table engine.
//
// Design: the bucket array is a pointer vector whose slots hold chain heads.
// The engine only ever moves, copies or destroys nodes; the node itself knows
// its bucket (BucketIndex) and how to copy itself (CloneNode), so no key type
// appears here. Rehashing builds the new array first and then relinks every
// node from the old chains, so it allocates nothing but the array and a
// failure leaves the table untouched. Deep copies link each copied node into
// its bucket as soon as it exists, so that a failed copy can be undone by the
// ordinary clear.
//
// A table can have 0 buckets (its array could not be had). Every operation
// checks the bucket count before it asks a node for its bucket, so nothing
// divides by zero or reads an empty array; resize then builds a real array.
#include "ZEQKelHashTable.h"

#include "ZEQKelHashTableInternal.h"
#include "ZEQKelTrace.h"

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelHashTable.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelHashTableNode, ZEQKelNonCopyable)
ZEQKEL_REGISTER_CLASS(ZEQKelHashTableBase, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelHashTableBase::Iterator, ZEQKelRoot)

// ---- bucket counts ------------------------------------------------------------

// Primes roughly doubling from 53, so that a table grown one insertion at a
// time rehashes a logarithmic number of times.
static const unsigned int cBucketCounts[] = {
    7u,         53u,        97u,         193u,        389u,       769u,      1543u,      3079u,
    6151u,      12289u,     24593u,      49157u,      98317u,     196613u,   393241u,    786433u,
    1572869u,   3145739u,   6291469u,    12582917u,   25165843u,  50331653u, 100663319u, 201326611u,
    402653189u, 805306457u, 1610612741u, 3221225473u, 4294967291u};

namespace detail
{

unsigned int HashBucketCountFor(unsigned int n)
{
    for (unsigned int count : cBucketCounts)
        if (count >= n)
            return count;
    return cBucketCounts[sizeof cBucketCounts / sizeof cBucketCounts[0] - 1];
}

} // namespace detail

// ---- node -----------------------------------------------------------------------

ZEQKelHashTableNode::~ZEQKelHashTableNode()
{
    mNext = nullptr;
}

// ---- table ----------------------------------------------------------------------

ZEQKelHashTableBase::ZEQKelHashTableBase(unsigned int n)
    : mElementCount(0), mBuckets(detail::HashBucketCountFor(n), nullptr)
{
}

ZEQKelHashTableBase::ZEQKelHashTableBase(const ZEQKelHashTableBase& other)
    : ZEQKelRoot(other), mElementCount(0), mBuckets(other.bucket_count(), nullptr)
{
    if (mBuckets.size() != other.bucket_count() || !CopyChainsFrom(other))
        DestroyAllNodes();
}

ZEQKelHashTableBase::ZEQKelHashTableBase(ZEQKelHashTableBase&& other) noexcept
    : ZEQKelRoot(other), mElementCount(other.mElementCount), mBuckets()
{
    mBuckets.swap(other.mBuckets);
    other.mElementCount = 0;
}

ZEQKelHashTableBase::~ZEQKelHashTableBase()
{
    DestroyAllNodes();
}

ZEQKelHashTableBase& ZEQKelHashTableBase::operator=(const ZEQKelHashTableBase& other)
{
    if (&other == this)
        return *this;
    DestroyAllNodes();
    ZEQKelPVoidVector fresh(other.bucket_count(), nullptr);
    mBuckets.swap(fresh); // the old array goes with `fresh`
    if (!CopyChainsFrom(other))
        DestroyAllNodes();
    return *this;
}

// The copier of the engine's own copies: the node's CloneNode.
static ZEQKelHashTableNode* CloneOf(const ZEQKelHashTableNode& node, void*)
{
    return node.CloneNode();
}

bool ZEQKelHashTableBase::CopyChainsFrom(const ZEQKelHashTableBase& other)
{
    return mBuckets.size() == other.bucket_count() && CopyChainsWith(other, &CloneOf, nullptr);
}

bool ZEQKelHashTableBase::CopyChainsWith(const ZEQKelHashTableBase& other, NodeCopier copier,
                                         void* context)
{
    if (mBuckets.size() != other.bucket_count())
    {
        ZEQKelPVoidVector exact(other.bucket_count(), nullptr);
        if (exact.size() != other.bucket_count())
            return false;
        mBuckets.swap(exact); // the empty old array goes with `exact`
    }
    for (unsigned int b = other.bucket_count(); b-- > 0;)
    {
        ZEQKelHashTableNode* last = nullptr;
        for (const ZEQKelHashTableNode* node = other.BucketHead(b); node; node = node->mNext)
        {
            ZEQKelHashTableNode* copy = copier(*node, context);
            if (!copy)
                return false;
            copy->mNext = nullptr;
            if (last)
                last->mNext = copy;
            else
                mBuckets[b] = copy;
            last = copy;
            ++mElementCount;
        }
    }
    return true;
}

void ZEQKelHashTableBase::DestroyAllNodes()
{
    for (unsigned int b = bucket_count(); b-- > 0;)
    {
        ZEQKelHashTableNode* node = BucketHead(b);
        mBuckets[b] = nullptr;
        while (node)
        {
            ZEQKelHashTableNode* next = node->mNext;
            delete node;
            node = next;
        }
    }
    mElementCount = 0;
}

void ZEQKelHashTableBase::clear()
{
    DestroyAllNodes();
}

// How many buckets ahead of the one being relinked a rehash fetches a head
// (and half as many, the head's new bucket).
static const unsigned int cRelinkLookAhead = 64;

int ZEQKelHashTableBase::resize(unsigned int n)
{
    const unsigned int current = bucket_count();
    if (current >= n)
        return 1;
    const unsigned int chosen = detail::HashBucketCountFor(n);
    if (current >= chosen)
        return 1;
    ZEQKelPVoidVector old(chosen, nullptr);
    if (old.size() != chosen)
        return 0;
    mBuckets.swap(old); // from here on BucketIndex answers for the new count

    for (unsigned int b = 0; b < current; ++b)
    {
        // Nodes and their new buckets lie anywhere in memory. Fetch ahead in
        // two stages: the head of a bucket far ahead; then, for the head half
        // as far ahead, which has arrived by now, its new bucket and the
        // node behind it.
        if (b + cRelinkLookAhead < current)
            __builtin_prefetch(old[b + cRelinkLookAhead]);
        if (b + cRelinkLookAhead / 2 < current)
            if (const ZEQKelHashTableNode* soon =
                    static_cast<const ZEQKelHashTableNode*>(old[b + cRelinkLookAhead / 2]))
            {
                __builtin_prefetch(&mBuckets[soon->BucketIndex(this)], 1);
                __builtin_prefetch(soon->mNext);
            }
        while (ZEQKelHashTableNode* node = static_cast<ZEQKelHashTableNode*>(old[b]))
        {
            old[b] = node->mNext;
            const unsigned int target = node->BucketIndex(this);
            node->mNext = BucketHead(target);
            mBuckets[target] = node;
        }
    }
    return 1;
}

unsigned int ZEQKelHashTableBase::elems_in_bucket(unsigned int i) const
{
    unsigned int length = 0;
    for (const ZEQKelHashTableNode* node = BucketHead(i); node; node = node->mNext)
        ++length;
    return length;
}

void ZEQKelHashTableBase::Erase(ZEQKelHashTableNode* node)
{
    if (!node || bucket_count() == 0)
        return;
    EraseInBucket(node, node->BucketIndex(this));
}

void ZEQKelHashTableBase::EraseInBucket(ZEQKelHashTableNode* node, unsigned int b)
{
    if (UnlinkInBucket(node, b))
        delete node;
}

bool ZEQKelHashTableBase::UnlinkInBucket(ZEQKelHashTableNode* node, unsigned int b)
{
    ZEQKelHashTableNode* head = BucketHead(b);
    if (!node || !head)
        return false;
    if (head == node)
    {
        mBuckets[b] = node->mNext;
        --mElementCount;
        return true;
    }
    for (ZEQKelHashTableNode* before = head; before->mNext; before = before->mNext)
    {
        if (before->mNext == node)
        {
            before->mNext = node->mNext;
            --mElementCount;
            return true;
        }
    }
    return false;
}

// Kept for the interface of the first release; the erasures above unlink
// first and destroy after.
void ZEQKelHashTableBase::Erase(ZEQKelHashTableNode* node, ZEQKelHashTableNode*& link)
{
    link = node->mNext;
    delete node;
    --mElementCount;
}

void ZEQKelHashTableBase::Swap(ZEQKelHashTableBase& other)
{
    mBuckets.swap(other.mBuckets);
    const unsigned int count = mElementCount;
    mElementCount = other.mElementCount;
    other.mElementCount = count;
}

ZEQKelHashTableNode* ZEQKelHashTableBase::FirstNode() const
{
    return FirstNodeFrom(0);
}

ZEQKelHashTableNode* ZEQKelHashTableBase::FirstNodeFrom(unsigned int bucket) const
{
    for (const unsigned int count = bucket_count(); bucket < count; ++bucket)
        if (ZEQKelHashTableNode* head = BucketHead(bucket))
            return head;
    return nullptr;
}

unsigned int ZEQKelHashTableBase::BucketCountFor(unsigned int n)
{
    return detail::HashBucketCountFor(n);
}

// ---- iterator -----------------------------------------------------------------------

void ZEQKelHashTableBase::Iterator::Inc()
{
    if (!mNode)
        return;
    const ZEQKelHashTableNode* left = mNode;
    mNode = left->mNext;
    if (mNode || !mTable)
        return;
    if (mTable->bucket_count() != 0)
        mNode = mTable->FirstNodeFrom(left->BucketIndex(mTable) + 1);
}
