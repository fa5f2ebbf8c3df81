/// \file ZEQKelHashTable.h
/// The chained hash table engine.
///
/// ZEQKelHashTableBase owns a bucket array (a pointer vector of chain heads)
/// and the element count, and does everything that needs no key: clearing,
/// growing with rehash, erasing a given node, deep copies, swapping, bucket
/// statistics and iteration. It never hashes: a node tells which bucket it
/// belongs to through its virtual BucketIndex, and copies itself through
/// CloneNode. Making nodes, hashing keys, inserting and looking up belong to a
/// typed layer on top (ZEQKelHashSet and ZEQKelHashMap in ZEQKelHashMap.h, or a
/// caller's own), which links new nodes into mBuckets and counts them in
/// mElementCount.
///
/// Bucket counts come from a fixed list of 29 primes from 7 to 4294967291. A
/// table whose bucket array could not be had has 0 buckets; every operation
/// handles that (nothing is hashed into it), and resize gives it real buckets.
///
/// Threads: the const operations (bucket_count, elems_in_bucket, size,
/// empty, iteration) only read the table, and ask nodes only for their
/// BucketIndex, which a typed layer keeps free of writes too; so any number
/// of threads may use one table at once while none changes it. A change
/// (insertion, erasure, clear, resize, assignment, swap, move) needs the
/// table to itself. Tables that share nothing are independent on any thread.
#ifndef ZEQKEL_HASHTABLE_H
#define ZEQKEL_HASHTABLE_H

#include "ZEQKelExport.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRoot.h"
#include "ZEQKelVector.h"

class ZEQKelHashTableBase;

/// A node of a chain. Made by the typed layer with ZEQKelRoot's operator new
/// (or in storage of its own, whose class-level operator delete then gives
/// nothing back, as the library's hashed containers do) and destroyed by the
/// table through the virtual destructor.
class ZEQKEL_EXPORT ZEQKelHashTableNode : public ZEQKelNonCopyable
{
    ZEQKEL_CLASS_PATTERN(ZEQKelHashTableNode)
public:
    /// A new node of the same type with a copy of this node's contents and a
    /// null next link; null when none can be made.
    virtual ZEQKelHashTableNode* CloneNode() const = 0;

protected:
    /// Sets the next link to null; the memory goes back through the
    /// allocation operators of the node's class.
    virtual ~ZEQKelHashTableNode();

public:
    /// The bucket of this node in `table` with its current bucket count; below
    /// table->bucket_count(), which the table guarantees is not 0 when it asks.
    virtual unsigned int BucketIndex(const ZEQKelHashTableBase* table) const = 0;

    /// The next node of the same bucket; null at the end of the chain.
    ZEQKelHashTableNode* mNext;

protected:
    /// A node whose next link is `next`.
    explicit ZEQKelHashTableNode(ZEQKelHashTableNode* next = nullptr) : mNext(next) {}

    friend class ZEQKelHashTableBase;
};

/// The engine of the chained hash table: the bucket array, the count, and
/// everything that needs no key (see the top of this file).
class ZEQKEL_EXPORT ZEQKelHashTableBase : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelHashTableBase)
protected:
    /// Destroys every node, then the bucket array.
    virtual ~ZEQKelHashTableBase();

public:
    /// Walks the buckets in ascending order and each chain front to back; an
    /// iterator on null is the end. Typed layers derive their iterators from it.
    class ZEQKEL_EXPORT Iterator : public ZEQKelRoot
    {
        ZEQKEL_CLASS_PATTERN(Iterator)
    protected:
        /// Clears both fields. Inline, so that the typed iterators made and
        /// dropped by every lookup cost no call into the library.
        virtual ~Iterator()
        {
            mNode = nullptr;
            mTable = nullptr;
        }

    public:
        /// 1 when the two stand on the same node (iterators compare by their
        /// node only).
        int operator==(const Iterator& other) const { return mNode == other.mNode ? 1 : 0; }
        /// 1 when the two stand on different nodes.
        int operator!=(const Iterator& other) const { return mNode != other.mNode ? 1 : 0; }
        /// The current node; null at the end.
        ZEQKelHashTableNode* MyNode() const { return mNode; }

    protected:
        /// Stands on node of table.
        Iterator(ZEQKelHashTableNode* node, const ZEQKelHashTableBase* table)
            : mNode(node), mTable(table)
        {
        }
        /// Stands where other stands.
        Iterator(const Iterator& other)
            : ZEQKelRoot(other), mNode(other.mNode), mTable(other.mTable)
        {
        }
        /// Copies both fields.
        Iterator& operator=(const Iterator& other)
        {
            mNode = other.mNode;
            mTable = other.mTable;
            return *this;
        }
        /// Steps to the next node: along the chain, else to the head of the next
        /// non-empty bucket, else to the end.
        void Inc();

        ZEQKelHashTableNode* mNode;         ///< The current node; null at the end.
        const ZEQKelHashTableBase* mTable;  ///< The table walked.
    };

    /// Replaces the contents with a deep copy of other. When a node or the
    /// bucket array cannot be copied, the table is left empty (with other's
    /// bucket count when the array could be had, else with 0 buckets).
    ZEQKelHashTableBase& operator=(const ZEQKelHashTableBase& other);

    /// Destroys every node; the bucket count stays.
    void clear();
    /// Grows the bucket array to the table's prime for n and relinks every node
    /// into its bucket; only grows. 1, or 0 when the new array could not be had
    /// (table unchanged).
    int resize(unsigned int n);

    /// The length of the bucket array.
    unsigned int bucket_count() const { return mBuckets.size(); }
    /// 4294967291, the largest bucket count of the table.
    unsigned int max_bucket_count() const { return 4294967291u; }
    /// The length of bucket i's chain (0 for an index past the last bucket).
    unsigned int elems_in_bucket(unsigned int i) const;
    /// The number of nodes.
    unsigned int size() const { return mElementCount; }
    /// 4294967295, the most nodes a table can count.
    unsigned int max_size() const { return 0xFFFFFFFFu; }
    /// 1 when the table holds no node, else 0.
    int empty() const { return mElementCount == 0 ? 1 : 0; }

protected:
    /// An empty table with the table's prime for n buckets (0 buckets when the
    /// array cannot be had).
    explicit ZEQKelHashTableBase(unsigned int n);
    /// A deep copy: the same bucket count and copies of the same nodes in the
    /// same order in every bucket; empty as after a failed assignment when a
    /// copy cannot be made.
    ZEQKelHashTableBase(const ZEQKelHashTableBase& other);

    /// Unlinks and destroys node when it is in this table; else nothing.
    void Erase(ZEQKelHashTableNode* node);
    /// The same for a caller that already knows node's bucket (below the
    /// bucket count): saves asking the node again.
    void EraseInBucket(ZEQKelHashTableNode* node, unsigned int bucket);
    /// Exchanges the bucket arrays and the counts.
    void Swap(ZEQKelHashTableBase& other);

    /// Takes other's bucket array and nodes; other is left empty, without
    /// buckets. Allocates nothing.
    ZEQKelHashTableBase(ZEQKelHashTableBase&& other) noexcept;

    /// Makes a copy of `node` for CopyChainsWith (with its next link null);
    /// null when none can be made. `context` is what the caller passed on.
    using NodeCopier = ZEQKelHashTableNode* (*)(const ZEQKelHashTableNode& node, void* context);
    /// Fills this empty table with copies of other's chains, made by `copy`:
    /// first gives it exactly other's bucket count (0 included), then copies
    /// each bucket from the last, each chain in order. False when the array or
    /// a node could not be had; what was copied stays linked and counted, for
    /// the caller's clear.
    bool CopyChainsWith(const ZEQKelHashTableBase& other, NodeCopier copy, void* context);
    /// Takes node out of the chain of `bucket` (below the bucket count) and
    /// lowers the count, without destroying it; false when it is not there.
    bool UnlinkInBucket(ZEQKelHashTableNode* node, unsigned int bucket);
    /// The head of the first non-empty bucket from `bucket` on; null when
    /// there is none.
    ZEQKelHashTableNode* FirstNodeFrom(unsigned int bucket) const;
    /// The bucket count the table chooses for a request of n: the smallest of
    /// its primes that is at least n, or the largest when n exceeds them all.
    static unsigned int BucketCountFor(unsigned int n);

    /// The head of bucket i's chain; null for an empty bucket or an index past
    /// the last bucket.
    ZEQKelHashTableNode* BucketHead(unsigned int i) const
    {
        return i < mBuckets.size() ? static_cast<ZEQKelHashTableNode*>(mBuckets[i]) : nullptr;
    }
    /// The first node of the walk (lowest non-empty bucket); null when empty.
    ZEQKelHashTableNode* FirstNode() const;

    unsigned int mElementCount;  ///< The number of nodes in the table.
    ZEQKelPVoidVector mBuckets;  ///< The chain heads, one per bucket.

private:
    /// `link` (the head or a predecessor's next) takes node's next; node is
    /// destroyed and the count lowered.
    void Erase(ZEQKelHashTableNode* node, ZEQKelHashTableNode*& link);
    /// Destroys every node of every bucket, last bucket first; count to 0.
    void DestroyAllNodes();
    /// Fills this table (all heads null, count 0, other's bucket count) with
    /// CloneNode copies of other's chains; false when a node could not be
    /// copied.
    bool CopyChainsFrom(const ZEQKelHashTableBase& other);
};

#endif
