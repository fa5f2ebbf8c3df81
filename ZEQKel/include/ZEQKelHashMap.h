// Hashed sets and maps on the hash table engine.
//
// ZEQKelHashSet<Key> and ZEQKelHashMap<Key, Value> hold unique keys. They are
// thin: a node type that knows its key, a hash and an equality, and the few
// operations that need a key (insert, find, count, erase by key). Everything
// else (buckets, rehash, copies, iteration) is the engine's.
//
// Each insertion first grows the bucket array for one more element than the
// table holds, so a table never holds more elements than buckets. Nothing
// throws: an insertion that cannot get memory returns {end(), false}; a copy
// that cannot get memory is empty (compare the sizes to tell).
//
//     ZEQKelHashMap<int, double> weights;
//     if (weights.insert(7, 0.5).first == weights.end()) { /* out of memory */ }
//     auto it = weights.find(7);
//     if (it != weights.end()) it->second += 1.0;
#ifndef ZEQKEL_HASHMAP_H
#define ZEQKEL_HASHMAP_H

#include "ZEQKelHashTable.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>
#include <utility>

// An empty polymorphic base for hashed container templates. Its public static
// cThisFile is the source-file object of the hash map source file.
class ZEQKEL_EXPORT ZEQKelHashMultiSetBase
{
public:
    ZEQKelHashMultiSetBase() = default;
    ZEQKelHashMultiSetBase(const ZEQKelHashMultiSetBase&) = default;
    ZEQKelHashMultiSetBase& operator=(const ZEQKelHashMultiSetBase&) = default;
    virtual ~ZEQKelHashMultiSetBase();

    static const ZEQKelSourceFile cThisFile;
};

// ---- default hash and equality ------------------------------------------------

template <typename Key, typename Enable = void> struct ZEQKelHash;

// Integers and enumerations hash to their value: the prime bucket counts
// spread consecutive and strided keys alike.
template <typename Key>
struct ZEQKelHash<
    Key, typename std::enable_if<std::is_integral<Key>::value || std::is_enum<Key>::value>::type>
{
    std::size_t operator()(Key key) const { return static_cast<std::size_t>(key); }
};

// Pointers hash to their address.
template <typename T> struct ZEQKelHash<T*>
{
    std::size_t operator()(const T* key) const { return reinterpret_cast<std::uintptr_t>(key); }
};

// Strings hash to their HashValue.
template <> struct ZEQKelHash<ZEQKelString>
{
    std::size_t operator()(const ZEQKelString& key) const
    {
        return static_cast<unsigned int>(key.HashValue());
    }
};

template <typename T> struct ZEQKelEqualTo
{
    bool operator()(const T& a, const T& b) const { return a == b; }
};

namespace detail
{

template <typename Key> struct ZEQKelKeyOfKey
{
    const Key& operator()(const Key& key) const { return key; }
};

template <typename Pair> struct ZEQKelKeyOfPair
{
    const typename Pair::first_type& operator()(const Pair& pair) const { return pair.first; }
};

// Forward iterator over the entries of a hashed container; `Value` is the
// entry type, const for constant iteration.
template <typename Node, typename Value>
class ZEQKelHashIterator : public ZEQKelHashTableBase::Iterator
{
public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = typename std::remove_const<Value>::type;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    ZEQKelHashIterator() : Iterator(nullptr, nullptr) {}
    ZEQKelHashIterator(ZEQKelHashTableNode* node, const ZEQKelHashTableBase* table)
        : Iterator(node, table)
    {
    }
    ZEQKelHashIterator(const ZEQKelHashIterator& other) = default;
    ZEQKelHashIterator& operator=(const ZEQKelHashIterator& other) = default;
    // A mutable iterator converts to a constant one.
    template <typename Other,
              typename = typename std::enable_if<std::is_same<const Other, Value>::value &&
                                                 !std::is_same<Other, Value>::value>::type>
    ZEQKelHashIterator(const ZEQKelHashIterator<Node, Other>& other)
        : Iterator(other.MyNode(), other.Table())
    {
    }

    reference operator*() const { return static_cast<Node*>(mNode)->mEntry; }
    pointer operator->() const { return &static_cast<Node*>(mNode)->mEntry; }
    ZEQKelHashIterator& operator++()
    {
        Inc();
        return *this;
    }
    ZEQKelHashIterator operator++(int)
    {
        ZEQKelHashIterator before(*this);
        Inc();
        return before;
    }
    const ZEQKelHashTableBase* Table() const { return mTable; }
};

// The typed layer shared by the set and the map. `Entry` is what a node
// stores (the key, or a key and value pair), `KeyOf` reads the key of an entry.
template <typename Entry, typename Key, typename KeyOf, typename Hash, typename Equal>
class ZEQKelHashedContainer : public ZEQKelHashTableBase, public ZEQKelHashMultiSetBase
{
    class Node final : public ZEQKelHashTableNode
    {
    public:
        explicit Node(const Entry& entry) : mEntry(entry) {}
        ZEQKelHashTableNode* CloneNode() const override { return new Node(mEntry); }
        unsigned int BucketIndex(const ZEQKelHashTableBase* table) const override
        {
            return static_cast<const ZEQKelHashedContainer*>(table)->BucketOf(KeyOf()(mEntry));
        }
        Entry mEntry;
    };

    // The entries of a set are its keys and may not change in place.
    using MutableEntry =
        typename std::conditional<std::is_same<Entry, Key>::value, const Entry, Entry>::type;

public:
    using key_type = Key;
    using value_type = Entry;
    using iterator = ZEQKelHashIterator<Node, MutableEntry>;
    using const_iterator = ZEQKelHashIterator<Node, const Entry>;

    // An empty container with buckets for n elements (at least 7).
    explicit ZEQKelHashedContainer(unsigned int n = 0, const Hash& hash = Hash(),
                                   const Equal& equal = Equal())
        : ZEQKelHashTableBase(n), mHash(hash), mEqual(equal)
    {
    }
    ZEQKelHashedContainer(const ZEQKelHashedContainer& other)
        : ZEQKelHashTableBase(other), ZEQKelHashMultiSetBase(other), mHash(other.mHash),
          mEqual(other.mEqual)
    {
    }
    ZEQKelHashedContainer& operator=(const ZEQKelHashedContainer& other)
    {
        ZEQKelHashTableBase::operator=(other);
        mHash = other.mHash;
        mEqual = other.mEqual;
        return *this;
    }

    iterator begin() { return iterator(FirstNode(), this); }
    iterator end() { return iterator(nullptr, this); }
    const_iterator begin() const { return const_iterator(FirstNode(), this); }
    const_iterator end() const { return const_iterator(nullptr, this); }

    // {position of the new entry, true}; {position of the entry with the same
    // key, false}; {end(), false} when memory could not be had.
    std::pair<iterator, bool> insert(const Entry& entry)
    {
        const Key& key = KeyOf()(entry);
        const unsigned int buckets = bucket_count();
        unsigned int bucket = buckets ? BucketOf(key) : 0;
        if (ZEQKelHashTableNode* found = buckets ? FindInBucket(bucket, key) : nullptr)
            return std::pair<iterator, bool>(iterator(found, this), false);
        if (mElementCount == max_size() || !resize(mElementCount + 1))
            return std::pair<iterator, bool>(end(), false);
        Node* node = new Node(entry);
        if (!node)
            return std::pair<iterator, bool>(end(), false);
        if (bucket_count() != buckets)
            bucket = BucketOf(key);
        node->mNext = BucketHead(bucket);
        mBuckets[bucket] = node;
        ++mElementCount;
        return std::pair<iterator, bool>(iterator(node, this), true);
    }

    iterator find(const Key& key) { return iterator(FindNode(key), this); }
    const_iterator find(const Key& key) const { return const_iterator(FindNode(key), this); }
    unsigned int count(const Key& key) const { return FindNode(key) ? 1u : 0u; }

    // The number of entries removed (0 or 1).
    unsigned int erase(const Key& key)
    {
        if (bucket_count() == 0)
            return 0;
        const unsigned int bucket = BucketOf(key);
        ZEQKelHashTableNode* node = FindInBucket(bucket, key);
        if (!node)
            return 0;
        EraseInBucket(node, bucket);
        return 1;
    }
    // Removes the entry at pos (not end()); returns the position after it.
    iterator erase(const_iterator pos)
    {
        const_iterator next = pos;
        ++next;
        Erase(pos.MyNode());
        return iterator(next.MyNode(), this);
    }

    void swap(ZEQKelHashedContainer& other)
    {
        Swap(other);
        std::swap(mHash, other.mHash);
        std::swap(mEqual, other.mEqual);
    }

private:
    // Callers make sure the table has buckets. The hash is folded to 32 bits
    // first: bucket counts are 32-bit, and the narrower division is faster.
    unsigned int BucketOf(const Key& key) const
    {
        const std::uint64_t hash = static_cast<std::uint64_t>(mHash(key));
        return static_cast<unsigned int>(hash ^ (hash >> 32)) % bucket_count();
    }
    ZEQKelHashTableNode* FindInBucket(unsigned int bucket, const Key& key) const
    {
        for (ZEQKelHashTableNode* node = BucketHead(bucket); node; node = node->mNext)
            if (mEqual(KeyOf()(static_cast<Node*>(node)->mEntry), key))
                return node;
        return nullptr;
    }
    ZEQKelHashTableNode* FindNode(const Key& key) const
    {
        return bucket_count() == 0 ? nullptr : FindInBucket(BucketOf(key), key);
    }

    Hash mHash;
    Equal mEqual;
};

} // namespace detail

// ---- the containers --------------------------------------------------------------

// A set of unique keys.
template <typename Key, typename Hash = ZEQKelHash<Key>, typename Equal = ZEQKelEqualTo<Key>>
class ZEQKelHashSet
    : public detail::ZEQKelHashedContainer<Key, Key, detail::ZEQKelKeyOfKey<Key>, Hash, Equal>
{
    using Base = detail::ZEQKelHashedContainer<Key, Key, detail::ZEQKelKeyOfKey<Key>, Hash, Equal>;

public:
    using Base::Base;
};

// A map from unique keys to values; entries are std::pair<const Key, Value>.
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

public:
    using mapped_type = Value;
    using Base::Base;
    using Base::insert;

    std::pair<typename Base::iterator, bool> insert(const Key& key, const Value& value)
    {
        return Base::insert(std::pair<const Key, Value>(key, value));
    }
};

#endif
