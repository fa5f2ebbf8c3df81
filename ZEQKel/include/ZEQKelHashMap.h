/// \file ZEQKelHashMap.h
/// Hashed sets and maps on the hash table engine.
///
/// ZEQKelHashSet<Key> and ZEQKelHashMap<Key, Value> hold unique keys. They are
/// thin: a node type that knows its key, a hash and an equality, and the
/// operations that need a key (insertion, lookup, erasure by key or position,
/// copies and comparison). Buckets, rehashing and iteration are the engine's.
///
/// Each insertion first grows the bucket array for one more element than the
/// table holds, so a table never holds more elements than buckets. Nothing
/// throws: an insertion that cannot get memory returns {end(), false}; a copy
/// that cannot get memory is empty (compare the sizes to tell).
///
///     ZEQKelHashMap<int, double> weights;
///     weights.reserve(1000);
///     auto [it, inserted] = weights.try_emplace(7, 0.5);
///     if (it == weights.end()) { /* out of memory */ }
///     else if (!inserted) it->second += 1.0;
///
/// With a hash and an equality that both name an `is_transparent` member type,
/// find, count, contains and erase take any key the two accept. The string
/// hash and equality below are such a pair, and the defaults for ZEQKelString
/// keys, so a lookup by a text or a std::string_view makes no string:
///
///     ZEQKelHashMap<ZEQKelString, int> counts;
///     if (counts.contains("bolt")) ...
///
/// Nodes live in slabs that each container takes from the tracked allocation
/// pair, so that an insertion rarely asks the heap; erased nodes are reused,
/// and the slabs go back when the container is cleared or destroyed. Moves
/// and swaps hand the buckets and slabs over and allocate nothing (`swap(a,
/// b)` is found by argument-dependent lookup, and std::swap moves).
///
/// Threads: the const operations (find, count, contains by key or text,
/// iteration, bucket_count, elems_in_bucket, load_factor, size, ==) read the
/// container and write nothing, so any number of threads may use one
/// container at once while no thread changes it. Every other operation needs
/// the container to itself. Containers that share nothing are independent on
/// any thread (a string key shares its text by count; the string's own rules
/// apply to copies of it).
#ifndef ZEQKEL_HASHMAP_H
#define ZEQKEL_HASHMAP_H

#include "ZEQKelExport.h"
#include "ZEQKelHashTable.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"
#include "ZEQKelTrace.h"
#include "ZEQKelVector.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

/// An empty polymorphic base for hashed container templates. Its public static
/// cThisFile is the source-file object of the hash map source file.
class ZEQKEL_EXPORT ZEQKelHashMultiSetBase
{
public:
    /// Sets up nothing.
    ZEQKelHashMultiSetBase() = default;
    /// Copies nothing.
    ZEQKelHashMultiSetBase(const ZEQKelHashMultiSetBase&) = default;
    /// Assigns nothing.
    ZEQKelHashMultiSetBase& operator=(const ZEQKelHashMultiSetBase&) = default;
    /// Does nothing; virtual, so that derived containers are destroyed whole.
    virtual ~ZEQKelHashMultiSetBase();

    /// The source-file object of the hash map source file.
    static const ZEQKelSourceFile cThisFile;
};

// ---- hashes and equalities --------------------------------------------------

namespace detail
{

/// The length of a view's text: up to its first NUL, as a string made from
/// the view would hold it.
inline std::size_t ZEQKelTextLength(std::string_view text) noexcept
{
    if (text.empty())
        return 0;
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())
               : text.size();
}

/// True when the NUL-terminated `chars` are the text of `view` (up to its
/// first NUL).
inline bool ZEQKelSameText(const char* chars, std::string_view view) noexcept
{
    const std::size_t length = ZEQKelTextLength(view);
    for (std::size_t i = 0; i < length; ++i, ++chars)
        if (*chars != view[i]) // a NUL in chars ends it early: no match
            return false;
    return *chars == '\0';
}

} // namespace detail

/// The default hash of the hashed containers; specialised below for integers,
/// enumerations, pointers and strings.
template <typename Key, typename Enable = void> struct ZEQKelHash;

/// Integers and enumerations hash to their value: the prime bucket counts
/// spread consecutive and strided keys alike.
template <typename Key>
struct ZEQKelHash<
    Key, typename std::enable_if<std::is_integral<Key>::value || std::is_enum<Key>::value>::type>
{
    /// The key's value.
    std::size_t operator()(Key key) const { return static_cast<std::size_t>(key); }
};

/// Pointers hash to their address.
template <typename T> struct ZEQKelHash<T*>
{
    /// The address.
    std::size_t operator()(const T* key) const { return reinterpret_cast<std::uintptr_t>(key); }
};

/// The transparent hash of string keys: a ZEQKelString, a text and a view
/// with the same characters hash alike, to the string's HashValue (as an
/// unsigned number). A null text hashes as the empty text; a view's text ends
/// at its first NUL.
struct ZEQKelStringHash
{
    /// Marks the hash as accepting texts and views as well as strings.
    using is_transparent = void;

    /// The string's HashValue.
    std::size_t operator()(const ZEQKelString& key) const
    {
        return static_cast<unsigned int>(key.HashValue());
    }
    /// The HashValue of a text.
    std::size_t operator()(const char* text) const
    {
        return static_cast<unsigned int>(ZEQKelString::HashValue(text ? text : ""));
    }
    /// The HashValue of a view's text.
    std::size_t operator()(std::string_view text) const
    {
        return static_cast<unsigned int>(
            detail::ZEQKelHashText(text.data(), detail::ZEQKelTextLength(text)));
    }
};

/// The transparent equality of string keys: byte for byte on the characters
/// up to the first NUL, as ZEQKelString's operator== compares. A null text is
/// the empty text.
struct ZEQKelStringEqual
{
    /// Marks the equality as accepting texts and views as well as strings.
    using is_transparent = void;

    /// Two strings.
    bool operator()(const ZEQKelString& a, const ZEQKelString& b) const { return a == b; }
    /// A string and a text.
    bool operator()(const ZEQKelString& a, const char* b) const
    {
        return std::strcmp(a.c_str(), b ? b : "") == 0;
    }
    /// A text and a string.
    bool operator()(const char* a, const ZEQKelString& b) const { return (*this)(b, a); }
    /// A string and a view.
    bool operator()(const ZEQKelString& a, std::string_view b) const
    {
        return detail::ZEQKelSameText(a.c_str(), b);
    }
    /// A view and a string.
    bool operator()(std::string_view a, const ZEQKelString& b) const
    {
        return detail::ZEQKelSameText(b.c_str(), a);
    }
};

/// Strings hash through the transparent string hash.
template <> struct ZEQKelHash<ZEQKelString> : ZEQKelStringHash
{
};

/// The default equality of the hashed containers: operator==.
template <typename T> struct ZEQKelEqualTo
{
    /// a == b.
    bool operator()(const T& a, const T& b) const { return a == b; }
};

/// Strings compare through the transparent string equality.
template <> struct ZEQKelEqualTo<ZEQKelString> : ZEQKelStringEqual
{
};

namespace detail
{

/// The key of a set's entry: the entry itself.
template <typename Key> struct ZEQKelKeyOfKey
{
    /// The entry.
    const Key& operator()(const Key& key) const { return key; }
};

/// The key of a map's entry: its first member.
template <typename Pair> struct ZEQKelKeyOfPair
{
    /// pair.first.
    const typename Pair::first_type& operator()(const Pair& pair) const { return pair.first; }
};

/// True when both the hash and the equality are transparent.
template <typename Hash, typename Equal, typename = void>
struct ZEQKelIsTransparent : std::false_type
{
};
template <typename Hash, typename Equal>
struct ZEQKelIsTransparent<
    Hash, Equal, std::void_t<typename Hash::is_transparent, typename Equal::is_transparent>>
    : std::true_type
{
};

/// The remainder of a 32-bit number by a divisor fixed at run time, without a
/// division: with c = ceil(2^64 / d), n mod d is the top 64 bits of
/// ((c * n) mod 2^64) * d, exact for every 32-bit n and d. Setting a divisor
/// costs one division; each remainder three multiplications.
class ZEQKelBucketDivisor
{
public:
    /// The divisor in use (0 before the first Set).
    unsigned int Divisor() const { return mDivisor; }
    /// Prepares remainders by `divisor` (not 0).
    void Set(unsigned int divisor)
    {
        mDivisor = divisor;
        mInverse = ~std::uint64_t(0) / divisor + 1;
    }
    /// n mod the divisor.
    unsigned int Remainder(unsigned int n) const
    {
        const std::uint64_t fraction = mInverse * n;
        const std::uint64_t d = mDivisor;
        // The top 64 bits of the 96-bit fraction * d, from 32-bit halves.
        const std::uint64_t low = ((fraction & 0xFFFFFFFFu) * d) >> 32;
        return static_cast<unsigned int>(((fraction >> 32) * d + low) >> 32);
    }

private:
    unsigned int mDivisor = 0;
    std::uint64_t mInverse = 0;
};

/// Forward iterator over the entries of a hashed container; `Value` is the
/// entry type, const for constant iteration.
template <typename Node, typename Value>
class ZEQKelHashIterator : public ZEQKelHashTableBase::Iterator
{
public:
    using iterator_category = std::forward_iterator_tag; ///< Forward only.
    using value_type = typename std::remove_const<Value>::type; ///< The entry type.
    using difference_type = std::ptrdiff_t;                      ///< Distances.
    using pointer = Value*;                                      ///< To an entry.
    using reference = Value&;                                    ///< To an entry.

    /// An iterator on no container; equal to every end().
    ZEQKelHashIterator() : Iterator(nullptr, nullptr) {}
    /// Stands on node of table (null: the end).
    ZEQKelHashIterator(ZEQKelHashTableNode* node, const ZEQKelHashTableBase* table)
        : Iterator(node, table)
    {
    }
    /// Stands where other stands.
    ZEQKelHashIterator(const ZEQKelHashIterator& other) = default;
    /// Stands where other stands.
    ZEQKelHashIterator& operator=(const ZEQKelHashIterator& other) = default;
    /// A mutable iterator converts to a constant one.
    template <typename Other,
              typename = typename std::enable_if<std::is_same<const Other, Value>::value &&
                                                 !std::is_same<Other, Value>::value>::type>
    ZEQKelHashIterator(const ZEQKelHashIterator<Node, Other>& other)
        : Iterator(other.MyNode(), other.Table())
    {
    }

    /// The entry; not at the end.
    reference operator*() const { return static_cast<Node*>(mNode)->mEntry; }
    /// The entry's address; not at the end.
    pointer operator->() const { return &static_cast<Node*>(mNode)->mEntry; }
    /// Steps to the next entry (the end stays the end).
    ZEQKelHashIterator& operator++()
    {
        Inc();
        return *this;
    }
    /// Steps to the next entry; returns the position before the step.
    ZEQKelHashIterator operator++(int)
    {
        ZEQKelHashIterator before(*this);
        Inc();
        return before;
    }
    /// The container walked.
    const ZEQKelHashTableBase* Table() const { return mTable; }
};

/// The typed layer shared by the set and the map. `Entry` is what a node
/// stores (the key, or a key and value pair), `KeyOf` reads the key of an
/// entry.
template <typename Entry, typename Key, typename KeyOf, typename Hash, typename Equal>
class ZEQKelHashedContainer : public ZEQKelHashTableBase, public ZEQKelHashMultiSetBase
{
    struct InPlace
    {
    };

    // A node with its entry. Nodes come in two kinds: those the container
    // builds in its pool, and the copies CloneNode makes on the heap for the
    // engine's own copies. Dispose gives either back where it came from.
    class Node : public ZEQKelHashTableNode
    {
    public:
        template <typename... Args>
        explicit Node(InPlace, Args&&... args) : mEntry(std::forward<Args>(args)...)
        {
        }
        ZEQKelHashTableNode* CloneNode() const override;
        unsigned int BucketIndex(const ZEQKelHashTableBase* table) const override
        {
            const auto* container = static_cast<const ZEQKelHashedContainer*>(table);
            return container->BucketFor(container->HashOf(KeyOf()(mEntry)));
        }
        // Destroys the node and gives its memory back.
        virtual void Dispose(ZEQKelNodePool& pool) = 0;

        Entry mEntry;
    };

    // A node in a slot of the container's pool. The engine's own deletions
    // (clear, assignment through the engine) end here with the destructor
    // only: the slot stays the pool's until the pool releases its slabs.
    class PoolNode final : public Node
    {
    public:
        using Node::Node;
        static void* operator new(std::size_t, void* slot) noexcept { return slot; }
        static void operator delete(void*, void*) noexcept {}
        static void operator delete(void*) noexcept {}
        void Dispose(ZEQKelNodePool& pool) override
        {
            this->~PoolNode();
            pool.Give(this);
        }
    };

    // A node on the heap, through ZEQKelRoot's allocation operators.
    class HeapNode final : public Node
    {
    public:
        using Node::Node;
        void Dispose(ZEQKelNodePool&) override { delete this; }
    };

    static_assert(alignof(PoolNode) <= alignof(std::max_align_t),
                  "hashed containers hold entries of ordinary alignment only");

    // The entries of a set are its keys and may not change in place.
    using MutableEntry =
        typename std::conditional<std::is_same<Entry, Key>::value, const Entry, Entry>::type;

    // Lets a member template take part only with a transparent hash and
    // equality; H stands for Hash, so that the test waits for the call.
    template <typename H>
    using TransparentOnly =
        typename std::enable_if<ZEQKelIsTransparent<H, Equal>::value>::type;

public:
    using key_type = Key;                                          ///< The key type.
    using value_type = Entry;                                      ///< The entry type.
    using size_type = unsigned int;                                ///< Counts.
    using hasher = Hash;                                           ///< The hash.
    using key_equal = Equal;                                       ///< The equality.
    using iterator = ZEQKelHashIterator<Node, MutableEntry>;       ///< Walks the entries.
    using const_iterator = ZEQKelHashIterator<Node, const Entry>; ///< Walks them read-only.

    /// An empty container with buckets for n elements (at least 7).
    explicit ZEQKelHashedContainer(unsigned int n = 0, const Hash& hash = Hash(),
                                   const Equal& equal = Equal())
        : ZEQKelHashTableBase(n), mHash(hash), mEqual(equal), mPool(sizeof(PoolNode))
    {
        FollowBucketCount();
    }
    /// A copy with the same bucket count (0 included) and the same entries in
    /// each bucket; empty when memory runs out.
    ZEQKelHashedContainer(const ZEQKelHashedContainer& other)
        : ZEQKelHashTableBase(other.bucket_count()), ZEQKelHashMultiSetBase(other),
          mHash(other.mHash), mEqual(other.mEqual), mPool(sizeof(PoolNode))
    {
        if (bucket_count() != 0) // else the array was refused: empty, without buckets
            CopyEntriesFrom(other);
    }
    /// Takes other's entries, buckets and node slabs without allocating;
    /// other is left empty, without buckets, and fit for any use.
    ZEQKelHashedContainer(ZEQKelHashedContainer&& other) noexcept(cNothrowMove)
        : ZEQKelHashTableBase(static_cast<ZEQKelHashTableBase&&>(other)),
          ZEQKelHashMultiSetBase(other), mHash(std::move(other.mHash)),
          mEqual(std::move(other.mEqual)), mPool(sizeof(PoolNode)), mDivisor(other.mDivisor)
    {
        mPool.Swap(other.mPool);
    }
    /// Replaces the entries with copies of other's, with other's hash and
    /// equality and in other's bucket count (0 included) when that array can
    /// be had; empty when memory runs out.
    ZEQKelHashedContainer& operator=(const ZEQKelHashedContainer& other)
    {
        if (&other == this)
            return *this;
        clear();
        mHash = other.mHash;
        mEqual = other.mEqual;
        CopyEntriesFrom(other);
        return *this;
    }
    /// Destroys the entries and takes other's as the move constructor does.
    ZEQKelHashedContainer& operator=(ZEQKelHashedContainer&& other) noexcept(cNothrowMove)
    {
        if (&other != this)
        {
            ZEQKelHashedContainer taken(std::move(other));
            swap(taken);
        } // the old entries go with `taken`
        return *this;
    }
    /// Destroys every entry and gives the memory back.
    ~ZEQKelHashedContainer() override { clear(); }

    /// The first entry of the walk (buckets in ascending order, each chain
    /// front to back); end() when empty.
    iterator begin() { return iterator(FirstNode(), this); }
    /// The position after the last entry.
    iterator end() { return iterator(nullptr, this); }
    /// The first entry, read-only.
    const_iterator begin() const { return const_iterator(FirstNode(), this); }
    /// The position after the last entry.
    const_iterator end() const { return const_iterator(nullptr, this); }
    /// The first entry, read-only.
    const_iterator cbegin() const { return begin(); }
    /// The position after the last entry.
    const_iterator cend() const { return end(); }

    /// Destroys every entry and gives the nodes' memory back; the bucket
    /// count stays.
    void clear()
    {
        ZEQKelHashTableBase::clear();
        mPool.Release();
    }
    /// Grows the bucket array to the table's prime for n and relinks every
    /// entry; only grows. 1, or 0 when the new array could not be had
    /// (container unchanged).
    int resize(unsigned int n)
    {
        const unsigned int before = bucket_count();
        if (before >= n)
            return 1;
        const unsigned int after = BucketCountFor(n);
        if (before >= after)
            return 1;
        mDivisor.Set(after); // the engine relinks through BucketIndex at the new count
        const int grown = ZEQKelHashTableBase::resize(n);
        FollowBucketCount(); // back to the old count when the array was refused
        return grown;
    }
    /// Grows the bucket array for at least n elements (see resize); 1, or 0
    /// when the new array could not be had (container unchanged).
    int reserve(unsigned int n) { return resize(n); }
    /// Elements per bucket: size() / bucket_count(), 0 without buckets.
    float load_factor() const
    {
        return bucket_count() == 0
                   ? 0.0f
                   : static_cast<float>(size()) / static_cast<float>(bucket_count());
    }

    /// {position of the new entry, true}; {position of the entry with the
    /// same key, false}; {end(), false} when memory could not be had.
    std::pair<iterator, bool> insert(const Entry& entry)
    {
        return FindOrAdd(KeyOf()(entry), entry);
    }

    /// The entry with a key equal to key; end() when there is none.
    iterator find(const Key& key) { return iterator(FindNode(key), this); }
    /// The entry with a key equal to key, read-only; end() when none.
    const_iterator find(const Key& key) const { return const_iterator(FindNode(key), this); }
    /// The number of entries with a key equal to key (0 or 1).
    unsigned int count(const Key& key) const { return FindNode(key) ? 1u : 0u; }
    /// True when an entry has a key equal to key.
    bool contains(const Key& key) const { return FindNode(key) != nullptr; }

    /// find by any key the transparent hash and equality accept.
    template <typename K, typename H = Hash, typename = TransparentOnly<H>>
    iterator find(const K& key)
    {
        return iterator(FindNode(key), this);
    }
    /// find by any key the transparent hash and equality accept, read-only.
    template <typename K, typename H = Hash, typename = TransparentOnly<H>>
    const_iterator find(const K& key) const
    {
        return const_iterator(FindNode(key), this);
    }
    /// count by any key the transparent hash and equality accept.
    template <typename K, typename H = Hash, typename = TransparentOnly<H>>
    unsigned int count(const K& key) const
    {
        return FindNode(key) ? 1u : 0u;
    }
    /// contains by any key the transparent hash and equality accept.
    template <typename K, typename H = Hash, typename = TransparentOnly<H>>
    bool contains(const K& key) const
    {
        return FindNode(key) != nullptr;
    }

    /// Removes the entry with a key equal to key; the number removed (0 or 1).
    unsigned int erase(const Key& key) { return EraseKey(key); }
    /// erase by any key the transparent hash and equality accept (other than
    /// an iterator).
    template <typename K, typename H = Hash, typename = TransparentOnly<H>,
              typename = typename std::enable_if<
                  !std::is_convertible<const K&, const_iterator>::value>::type>
    unsigned int erase(const K& key)
    {
        return EraseKey(key);
    }
    /// Removes the entry at pos (not end(); a mutable iterator converts);
    /// returns the position after it.
    iterator erase(const_iterator pos)
    {
        Node* node = static_cast<Node*>(pos.MyNode());
        if (!node || bucket_count() == 0)
            return end();
        const unsigned int bucket = BucketFor(HashOf(KeyOf()(node->mEntry)));
        ZEQKelHashTableNode* next = node->mNext ? node->mNext : FirstNodeFrom(bucket + 1);
        if (UnlinkInBucket(node, bucket))
            node->Dispose(mPool);
        return iterator(next, this);
    }

    /// Exchanges the entries, buckets, node slabs, hashes and equalities;
    /// allocates nothing.
    void swap(ZEQKelHashedContainer& other) noexcept(cNothrowMove)
    {
        Swap(other);
        mPool.Swap(other.mPool);
        std::swap(mHash, other.mHash);
        std::swap(mEqual, other.mEqual);
        std::swap(mDivisor, other.mDivisor);
    }

protected:
    /// Finds the entry of key, else adds one made from args: one lookup.
    template <typename... Args>
    std::pair<iterator, bool> FindOrAdd(const Key& key, Args&&... args)
    {
        unsigned int hash = 0;
        if (Node* found = FindWithHash(key, hash))
            return std::pair<iterator, bool>(iterator(found, this), false);
        return Added(Add(hash, std::forward<Args>(args)...));
    }

    /// The node of key (any key the hash and equality accept), with key's
    /// hash in `hash` for a following Add; null when there is none.
    template <typename K> Node* FindWithHash(const K& key, unsigned int& hash) const
    {
        hash = HashOf(key);
        return bucket_count() == 0 ? nullptr : FindInChain(Head(BucketFor(hash)), key);
    }

    /// The result of an insertion that made `added` (null: no memory).
    std::pair<iterator, bool> Added(Node* added)
    {
        return std::pair<iterator, bool>(added ? iterator(added, this) : end(), added != nullptr);
    }

    /// A new node made from args, linked into the bucket of `hash` (a key
    /// that is not in the container yet); null when memory runs out.
    template <typename... Args> Node* Add(unsigned int hash, Args&&... args)
    {
        if (mElementCount == max_size())
            return nullptr;
        if (mElementCount >= bucket_count() && !resize(mElementCount + 1))
            return nullptr;
        void* slot = mPool.Take();
        if (!slot)
            return nullptr;
        Node* node = new (slot) PoolNode(InPlace(), std::forward<Args>(args)...);
        const unsigned int bucket = BucketFor(hash);
        node->mNext = Head(bucket);
        mBuckets[bucket] = node;
        ++mElementCount;
        return node;
    }

    /// The node of key; null when there is none.
    template <typename K> Node* FindNode(const K& key) const
    {
        return bucket_count() == 0 ? nullptr : FindInChain(Head(BucketFor(HashOf(key))), key);
    }

    /// Same size, and every entry of this container is in other, equal by
    /// the entries' operator==.
    bool HasSameEntries(const ZEQKelHashedContainer& other) const
    {
        if (size() != other.size())
            return false;
        for (const Entry& entry : *this)
        {
            const Node* found = other.FindNode(KeyOf()(entry));
            if (!found || !(found->mEntry == entry))
                return false;
        }
        return true;
    }

private:
    // Moves and swaps are noexcept when the hash's and the equality's are.
    static constexpr bool cNothrowMove =
        std::is_nothrow_move_constructible<Hash>::value &&
        std::is_nothrow_move_constructible<Equal>::value &&
        std::is_nothrow_swappable<Hash>::value && std::is_nothrow_swappable<Equal>::value;

    // The key's hash folded to 32 bits: bucket counts are 32-bit.
    template <typename K> unsigned int HashOf(const K& key) const
    {
        const std::uint64_t hash = static_cast<std::uint64_t>(mHash(key));
        return static_cast<unsigned int>(hash ^ (hash >> 32));
    }
    // The bucket of a hash; the container has buckets. Reads only: every
    // change of the bucket count through this container prepares the divisor
    // (FollowBucketCount). A count changed through the engine's own interface
    // (resize or assignment on a ZEQKelHashTableBase&) is still served, by
    // the division, until this container next changes its count.
    unsigned int BucketFor(unsigned int hash) const
    {
        const unsigned int buckets = bucket_count();
        return mDivisor.Divisor() == buckets ? mDivisor.Remainder(hash) : hash % buckets;
    }
    // Prepares the divisor for the present bucket count (none for 0).
    void FollowBucketCount() noexcept
    {
        const unsigned int buckets = bucket_count();
        if (buckets != 0 && mDivisor.Divisor() != buckets)
            mDivisor.Set(buckets);
    }
    ZEQKelHashTableNode* Head(unsigned int bucket) const
    {
        return static_cast<ZEQKelHashTableNode*>(mBuckets[bucket]);
    }
    template <typename K> Node* FindInChain(ZEQKelHashTableNode* node, const K& key) const
    {
        for (; node; node = node->mNext)
            if (mEqual(KeyOf()(static_cast<Node*>(node)->mEntry), key))
                return static_cast<Node*>(node);
        return nullptr;
    }
    template <typename K> unsigned int EraseKey(const K& key)
    {
        if (bucket_count() == 0)
            return 0;
        const unsigned int bucket = BucketFor(HashOf(key));
        Node* node = FindInChain(Head(bucket), key);
        if (!node || !UnlinkInBucket(node, bucket))
            return 0;
        node->Dispose(mPool);
        return 1;
    }
    // A pool node of `container` holding a copy of node's entry (the engine's
    // node copier); null when memory runs out.
    static ZEQKelHashTableNode* CopyIntoPool(const ZEQKelHashTableNode& node, void* container)
    {
        ZEQKelNodePool& pool = static_cast<ZEQKelHashedContainer*>(container)->mPool;
        void* slot = pool.Take();
        return slot ? new (slot) PoolNode(InPlace(), static_cast<const Node&>(node).mEntry)
                    : nullptr;
    }
    // Copies other's chains into this empty container, in other's bucket
    // count; leaves it empty when that count or a node could not be had.
    void CopyEntriesFrom(const ZEQKelHashedContainer& other)
    {
        if (!CopyChainsWith(other, &CopyIntoPool, this))
            clear();
        FollowBucketCount();
    }

    Hash mHash;
    Equal mEqual;
    ZEQKelNodePool mPool;
    ZEQKelBucketDivisor mDivisor; // prepared for bucket_count() (see BucketFor)
};

template <typename Entry, typename Key, typename KeyOf, typename Hash, typename Equal>
ZEQKelHashTableNode*
ZEQKelHashedContainer<Entry, Key, KeyOf, Hash, Equal>::Node::CloneNode() const
{
    return new HeapNode(InPlace(), mEntry);
}

} // namespace detail

// ---- the containers --------------------------------------------------------------

/// A set of unique keys on the chained hash table.
template <typename Key, typename Hash = ZEQKelHash<Key>, typename Equal = ZEQKelEqualTo<Key>>
class ZEQKelHashSet
    : public detail::ZEQKelHashedContainer<Key, Key, detail::ZEQKelKeyOfKey<Key>, Hash, Equal>
{
    using Base = detail::ZEQKelHashedContainer<Key, Key, detail::ZEQKelKeyOfKey<Key>, Hash, Equal>;

public:
    using Base::Base;

    /// The same keys, in whatever order.
    friend bool operator==(const ZEQKelHashSet& a, const ZEQKelHashSet& b)
    {
        return a.HasSameEntries(b);
    }
    /// Not the same keys.
    friend bool operator!=(const ZEQKelHashSet& a, const ZEQKelHashSet& b) { return !(a == b); }
    /// Exchanges the two sets (a.swap(b)); allocates nothing.
    friend void swap(ZEQKelHashSet& a, ZEQKelHashSet& b) noexcept(noexcept(a.swap(b)))
    {
        a.swap(b);
    }
};

/// A map from unique keys to values on the chained hash table; entries are
/// std::pair<const Key, Value>.
template <typename Key, typename Value, typename Hash = ZEQKelHash<Key>,
          typename Equal = ZEQKelEqualTo<Key>>
class ZEQKelHashMap
    : public detail::ZEQKelHashedContainer<std::pair<const Key, Value>, Key,
                                           detail::ZEQKelKeyOfPair<std::pair<const Key, Value>>,
                                           Hash, Equal>
{
    using Base = detail::ZEQKelHashedContainer<std::pair<const Key, Value>, Key,
                                               detail::ZEQKelKeyOfPair<std::pair<const Key, Value>>,
                                               Hash, Equal>;

    // Lets the text forms take part only for string keys with a hash and an
    // equality that accept texts; K stands for Key, so that the test waits
    // for the call.
    template <typename K>
    using TextKeysOnly = typename std::enable_if<
        std::is_same<K, ZEQKelString>::value &&
        detail::ZEQKelIsTransparent<Hash, Equal>::value>::type;

public:
    using iterator = typename Base::iterator; ///< Walks the entries.
    using mapped_type = Value;                ///< The value type.
    using Base::Base;
    using Base::insert;

    /// insert of the entry {key, value}.
    std::pair<iterator, bool> insert(const Key& key, const Value& value)
    {
        return this->FindOrAdd(key, key, value);
    }

    /// The entry of key; when there is none, a new one whose value is made
    /// from args ({position, true}). With one lookup; args are left alone when
    /// the key is there. {end(), false} when memory could not be had.
    template <typename... Args> std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args)
    {
        return this->FindOrAdd(key, std::piecewise_construct, std::forward_as_tuple(key),
                               std::forward_as_tuple(std::forward<Args>(args)...));
    }

    /// try_emplace by a text, for ZEQKelString keys: the key string is made
    /// only when the entry is new, so finding a present key allocates
    /// nothing. A null text is the empty text. {end(), false} when memory
    /// (for the key or the entry) could not be had.
    template <typename... Args, typename K = Key, typename = TextKeysOnly<K>>
    std::pair<iterator, bool> try_emplace(const char* text, Args&&... args)
    {
        const char* chars = text ? text : "";
        return TryEmplaceText(chars, std::strlen(chars), std::forward<Args>(args)...);
    }
    /// try_emplace by a view's text (up to its first NUL, as the string made
    /// from it holds), for ZEQKelString keys; the key is made only when the
    /// entry is new.
    template <typename... Args, typename K = Key, typename = TextKeysOnly<K>>
    std::pair<iterator, bool> try_emplace(std::string_view text, Args&&... args)
    {
        return TryEmplaceText(text, detail::ZEQKelTextLength(text), std::forward<Args>(args)...);
    }

    /// Assigns value to the entry of key ({position, false}), or adds the
    /// entry {key, value} ({position, true}); with one lookup. {end(), false}
    /// when memory could not be had.
    template <typename V> std::pair<iterator, bool> insert_or_assign(const Key& key, V&& value)
    {
        return AssignIfPresent(try_emplace(key, std::forward<V>(value)), std::forward<V>(value));
    }
    /// insert_or_assign by a text, for ZEQKelString keys; the key is made
    /// only when the entry is new.
    template <typename V, typename K = Key, typename = TextKeysOnly<K>>
    std::pair<iterator, bool> insert_or_assign(const char* text, V&& value)
    {
        return AssignIfPresent(try_emplace(text, std::forward<V>(value)), std::forward<V>(value));
    }
    /// insert_or_assign by a view's text, for ZEQKelString keys; the key is
    /// made only when the entry is new.
    template <typename V, typename K = Key, typename = TextKeysOnly<K>>
    std::pair<iterator, bool> insert_or_assign(std::string_view text, V&& value)
    {
        return AssignIfPresent(try_emplace(text, std::forward<V>(value)), std::forward<V>(value));
    }

    /// The same keys with equal values, in whatever order.
    friend bool operator==(const ZEQKelHashMap& a, const ZEQKelHashMap& b)
    {
        return a.HasSameEntries(b);
    }
    /// Not the same keys with equal values.
    friend bool operator!=(const ZEQKelHashMap& a, const ZEQKelHashMap& b) { return !(a == b); }
    /// Exchanges the two maps (a.swap(b)); allocates nothing.
    friend void swap(ZEQKelHashMap& a, ZEQKelHashMap& b) noexcept(noexcept(a.swap(b)))
    {
        a.swap(b);
    }

private:
    // Finds the entry of a text of `length` characters, else adds one with a
    // key made from the text and a value made from args.
    template <typename Text, typename... Args>
    std::pair<iterator, bool> TryEmplaceText(Text text, std::size_t length, Args&&... args)
    {
        unsigned int hash = 0;
        if (auto* found = this->FindWithHash(text, hash))
            return std::pair<iterator, bool>(iterator(found, this), false);
        const Key key(text);
        if (key.length() != length) // the string's block could not be had
            return std::pair<iterator, bool>(this->end(), false);
        return this->Added(this->Add(hash, std::piecewise_construct, std::forward_as_tuple(key),
                                     std::forward_as_tuple(std::forward<Args>(args)...)));
    }

    // The result of a try_emplace, with value assigned when the key was there.
    template <typename V>
    static std::pair<iterator, bool> AssignIfPresent(std::pair<iterator, bool> result, V&& value)
    {
        if (!result.second && result.first != iterator())
            result.first->second = std::forward<V>(value);
        return result;
    }
};

#endif
