/// \file ZEQKelRedBlackTree.h
/// The red-black tree engine and its typed trees, sets and maps.
///
/// Design. All balancing lives in the non-template ZEQKelRbtBase, which works
/// on untyped nodes: Link attaches a new node and rebalances, Remove detaches
/// one, rebalances and destroys it, Iterator::Inc/Dec step in order, and the
/// copy constructor clones a whole tree through the nodes' virtual Clone. The
/// templates on top (ZEQKelRedBlackTree, ZEQKelSet, ZEQKelMap) add the stored
/// value, the key extraction and the order, and nothing else: each of their
/// operations is a descent from Root() followed by one engine call.
///
/// Two structural choices shape the engine:
///  - Each tree owns a header node. Its parent link is the root, its left link
///    the smallest node and its right link the largest; the root's parent is
///    the header. The header is the end position. It is red, which is how
///    stepping back from the end recognises it.
///  - Missing children are not null: they point to one black sentinel shared
///    by every tree, Nil(). The sentinel's parent link is scratch space that
///    insertion and removal write, so no two trees may change at the same time.
///
/// Moves and swaps hand the header over (with it the nodes, whose root points
/// to it) and allocate nothing. A moved-from tree has no header: it is empty,
/// valid, and takes a header again on its next insertion.
///
/// Nothing throws. A tree without a header (its header could not be
/// allocated, or it was moved from) holds nothing and behaves as an empty
/// tree; an insertion first tries to take a header and fails when it cannot.
///
/// Const operations write nothing (the sentinel is written only by changes),
/// so any number of threads may read one tree that nobody changes.
#ifndef ZEQKEL_REDBLACKTREE_H
#define ZEQKEL_REDBLACKTREE_H

#include "ZEQKelExport.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRoot.h"
#include "ZEQKelTrace.h"

#include <cstddef>
#include <iterator>
#include <tuple>
#include <type_traits>
#include <utility>

class ZEQKelSourceFile;

/// The non-template red-black tree engine: a header node, the node count and
/// all balancing, on untyped nodes (see the design notes above).
class ZEQKEL_EXPORT ZEQKelRbtBase : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelRbtBase)
protected:
    /// Destroys every node and the header.
    virtual ~ZEQKelRbtBase();

public:
    /// Node colours, stored as a 32-bit integer.
    enum RedOrBlack : int
    {
        red = 0,
        black = 1
    };

    /// The untyped node: three links and a colour. The links are public fields,
    /// as the engine's free-standing algorithms and the typed layer use them.
    class ZEQKEL_EXPORT Node : public ZEQKelNonCopyable
    {
        ZEQKEL_CLASS_PATTERN(Node)
    public:
        /// Sets the three links to null.
        virtual ~Node();

        /// Parent link and colour as given; both children the sentinel.
        Node(Node* parent, RedOrBlack colour);

        /// A copy of this node under `parent` with this node's colour and sentinel
        /// children; null when no memory is left. The untyped node has nothing to
        /// copy and always returns null.
        virtual Node* Clone(Node* parent) const;

        /// The leftmost real node of the subtree rooted here.
        Node* Min();
        /// The rightmost real node of the subtree rooted here.
        Node* Max();

        /// 1 when the node is black, else 0.
        int IsBlack() const { return mColor == black ? 1 : 0; }
        /// 1 for a real node, 0 for the sentinel.
        int Valid() const;
        /// One line: the node's address, its colour letter and its three links.
        void Dump() const;

        Node* mParent;     ///< The parent; the header above the root.
        Node* mLeft;       ///< The left child, or the sentinel.
        Node* mRight;      ///< The right child, or the sentinel.
        RedOrBlack mColor; ///< The node's colour.

    private:
        // The sentinel: no parent, black, both children itself.
        Node();
        friend class ZEQKelRbtBase;
    };

    /// A position in a tree: the node it stands on, the header for the end.
    class ZEQKEL_EXPORT Iterator : public ZEQKelRoot
    {
        ZEQKEL_CLASS_PATTERN(Iterator)
    protected:
        /// Forgets the node.
        virtual ~Iterator() { mNode = nullptr; }

    public:
        /// 1 when both stand on the same node, else 0.
        int operator==(const Iterator& other) const { return mNode == other.mNode ? 1 : 0; }
        /// 1 when they stand on different nodes, else 0.
        int operator!=(const Iterator& other) const { return mNode != other.mNode ? 1 : 0; }
        /// The node's Dump, or nothing when the iterator stands on no node.
        void Dump() const;

    protected:
        /// Stands on node (null: on no tree).
        explicit Iterator(Node* node) : mNode(node) {}
        /// Stands where other stands.
        Iterator(const Iterator& other) : ZEQKelRoot(), mNode(other.mNode) {}
        /// \copydoc Iterator(const Iterator&)
        Iterator& operator=(const Iterator& other)
        {
            mNode = other.mNode;
            return *this;
        }

        /// In-order successor; from the last node to the header (end). Not at end.
        void Inc();
        /// In-order predecessor; from the header to the last node. Not at begin.
        void Dec();

        Node* mNode; ///< The node it stands on: the header at the end, null on no tree.
    };

    /// The sentinel shared by every tree, built on first use.
    static Node* Nil();
    /// The source-file object of the tree's source file.
    static const ZEQKelSourceFile& GetSourceFile();

    /// The number of values.
    unsigned int size() const { return mNodeCount; }
    /// The most values a tree can count.
    unsigned int max_size() const { return 0xFFFFFFFFu; }
    /// 1 when the tree holds no value, else 0.
    int empty() const { return mNodeCount == 0 ? 1 : 0; }
    /// Destroys every node; the tree is then empty.
    void clear();

    /// 1 when the links, colours, counts and the header's links satisfy every
    /// structural rule of the tree (the order of the values is the typed
    /// layer's to check).
    int IsValidStructure() const;

protected:
    /// An empty tree with a fresh header.
    ZEQKelRbtBase();
    /// A deep copy through the nodes' Clone; empty when any clone fails.
    ZEQKelRbtBase(const ZEQKelRbtBase& other);
    /// Takes other's header, and with it every node; other is left empty and
    /// without a header. Allocates nothing.
    ZEQKelRbtBase(ZEQKelRbtBase&& other) noexcept;
    /// Copying is done by the typed layer; the engine's header is not shared.
    ZEQKelRbtBase& operator=(const ZEQKelRbtBase&) = delete;

    /// The header node, which is the end position (null when it could not be had).
    Node* End() const { return mHeaderNode; }
    /// The root, the smallest and the largest node: the header's links.
    Node*& Root() const { return mHeaderNode->mParent; }
    /// \copydoc Root()
    Node*& LeftMost() const { return mHeaderNode->mLeft; }
    /// \copydoc Root()
    Node*& RightMost() const { return mHeaderNode->mRight; }

    /// Attaches `node`, built with Node(parent, red) and sentinel children, as
    /// the left (asLeft nonzero) or right child of `parent`, and rebalances.
    /// Under the header (an empty tree) asLeft must be nonzero.
    void Link(Node* node, Node* parent, int asLeft);
    /// Detaches a node of this tree, rebalances and destroys the node.
    void Remove(Node* node);
    /// The black nodes from `node` up to the root, the root not counted.
    int BlackCount(const Node* node) const;
    /// Exchanges the whole node structure with `other`.
    void Swap(ZEQKelRbtBase& other) noexcept;
    /// True when the tree has a header, taking one first when it has none
    /// (a moved-from tree, or one whose header could not be had); false when
    /// no memory is left for it.
    bool EnsureHeader() { return mHeaderNode != nullptr || TakeHeader(); }

private:
    // Takes a header for a tree that has none; false when no memory is left.
    bool TakeHeader();

protected:

private:
    Node* mHeaderNode;
    unsigned int mNodeCount;
};

/// The key of a value that is its own key: a copy of the value.
template <typename T> struct ZEQKelIdentity
{
    /// A copy of value.
    T operator()(const T& value) const { return value; }
};

/// Orders two keys with the key type's operator<.
template <typename T> struct ZEQKelLess
{
    /// a < b.
    bool operator()(const T& a, const T& b) const { return a < b ? true : false; }
};

namespace detail
{

/// The key of a map's pair: a copy of its first member.
template <typename Pair> struct ZEQKelSelectFirst
{
    /// A copy of pair.first.
    typename std::remove_const<typename Pair::first_type>::type operator()(const Pair& pair) const
    {
        return pair.first;
    }
};

/// Whether `KeyOfValue` is one of the library's own extractions, which give
/// a copy of a key stored whole in the value: the trees then compare the
/// stored key in place instead of a copy.
template <typename Key, typename Value, typename KeyOfValue>
struct ZEQKelKeyStoredInValue : std::false_type
{
};
template <typename Key>
struct ZEQKelKeyStoredInValue<Key, Key, ZEQKelIdentity<Key>> : std::true_type
{
};
template <typename Key, typename T>
struct ZEQKelKeyStoredInValue<Key, std::pair<const Key, T>,
                              ZEQKelSelectFirst<std::pair<const Key, T>>> : std::true_type
{
};

} // namespace detail

/// A tree of `Value`s ordered by the `Key` that `KeyOfValue` extracts and that
/// `Compare` orders. `Unique` 1: at most one value per key; 0: equal keys are
/// kept in insertion order.
template <typename Key, typename Value, typename KeyOfValue, typename Compare, int Unique>
class ZEQKelRedBlackTree : public ZEQKelRbtBase
{
    using BaseNode = ZEQKelRbtBase::Node;
    using BaseIterator = ZEQKelRbtBase::Iterator;

public:
    /// A reference to a value through the iterators: read-only in a set, whose
    /// values are its keys.
    using reference =
        typename std::conditional<std::is_same<Key, Value>::value, const Value&, Value&>::type;
    /// A pointer to a value through the iterators: read-only in a set.
    using pointer =
        typename std::conditional<std::is_same<Key, Value>::value, const Value*, Value*>::type;

    /// A node holding a value.
    class Node : public BaseNode
    {
    public:
        /// Links and colour as the engine's node, with a copy of value.
        Node(BaseNode* parent, RedOrBlack colour, const Value& value)
            : BaseNode(parent, colour), mValue(value)
        {
        }
        /// Links and colour as the engine's node, with a value built from args.
        template <typename... Args>
        Node(BaseNode* parent, RedOrBlack colour, std::in_place_t, Args&&... args)
            : BaseNode(parent, colour), mValue(std::forward<Args>(args)...)
        {
        }
        /// Destroys the value.
        ~Node() override {}

        /// A node with a copy of the value under parent; null when no memory is left.
        BaseNode* Clone(BaseNode* parent) const override
        {
            return new Node(parent, mColor, mValue);
        }

        Value mValue; ///< The stored value.
    };

    /// A position in the tree, stepping both ways in key order.
    class iterator : public BaseIterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag; ///< Steps both ways.
        using value_type = Value;                                  ///< The stored value.
        using difference_type = std::ptrdiff_t;                    ///< A distance in steps.
        using pointer = ZEQKelRedBlackTree::pointer;               ///< Points to the value.
        using reference = ZEQKelRedBlackTree::reference;           ///< Refers to the value.

        /// On no tree; only assignment makes it useful.
        iterator() : BaseIterator(nullptr) {}
        /// Stands on node (the header: end).
        explicit iterator(BaseNode* node) : BaseIterator(node) {}
        /// Stands where other stands.
        iterator(const iterator& other) : BaseIterator(other) {}
        /// Stands where other stands.
        iterator& operator=(const iterator& other)
        {
            BaseIterator::operator=(other);
            return *this;
        }
        /// Leaves the tree alone.
        ~iterator() override {}

        /// The value it stands on (read-only in a set); not at end().
        reference operator*() const { return static_cast<Node*>(this->mNode)->mValue; }
        /// \copydoc operator*()
        pointer operator->() const { return &static_cast<Node*>(this->mNode)->mValue; }
        /// \name Stepping
        //@{
        /// To the next (++) or previous (--) value in key order; prefix forms
        /// return the new position, postfix forms the old one. Not past end(),
        /// not before begin().
        iterator& operator++()
        {
            this->Inc();
            return *this;
        }
        iterator operator++(int)
        {
            iterator before(*this);
            this->Inc();
            return before;
        }
        iterator& operator--()
        {
            this->Dec();
            return *this;
        }
        iterator operator--(int)
        {
            iterator before(*this);
            this->Dec();
            return before;
        }
        //@}

    private:
        friend class ZEQKelRedBlackTree;
    };

    /// A read-only position in the tree, stepping both ways in key order.
    class const_iterator : public BaseIterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag; ///< Steps both ways.
        using value_type = Value;                                  ///< The stored value.
        using difference_type = std::ptrdiff_t;                    ///< A distance in steps.
        using pointer = const Value*;                              ///< Points to the value.
        using reference = const Value&;                            ///< Refers to the value.

        /// On no tree; only assignment makes it useful.
        const_iterator() : BaseIterator(nullptr) {}
        /// Stands on node (the header: end).
        explicit const_iterator(BaseNode* node) : BaseIterator(node) {}
        /// Stands where the writable iterator stands.
        const_iterator(const iterator& other) : BaseIterator(other) {}
        /// Stands where other stands.
        const_iterator(const const_iterator& other) : BaseIterator(other) {}
        /// Stands where other stands.
        const_iterator& operator=(const const_iterator& other)
        {
            BaseIterator::operator=(other);
            return *this;
        }
        /// Leaves the tree alone.
        ~const_iterator() override {}

        /// The value it stands on, read-only; not at end().
        const Value& operator*() const { return static_cast<const Node*>(this->mNode)->mValue; }
        /// \copydoc operator*()
        const Value* operator->() const { return &static_cast<const Node*>(this->mNode)->mValue; }
        /// \name Stepping
        //@{
        /// To the next (++) or previous (--) value in key order; prefix forms
        /// return the new position, postfix forms the old one. Not past end(),
        /// not before begin().
        const_iterator& operator++()
        {
            this->Inc();
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before(*this);
            this->Inc();
            return before;
        }
        const_iterator& operator--()
        {
            this->Dec();
            return *this;
        }
        const_iterator operator--(int)
        {
            const_iterator before(*this);
            this->Dec();
            return before;
        }
        //@}
    };

    /// \name Types
    /// The standard names of the tree's types.
    //@{
    using key_type = Key;                                     ///< The key.
    using value_type = Value;                                 ///< The stored value.
    using size_type = unsigned int;                           ///< A count of values.
    using difference_type = std::ptrdiff_t;                   ///< A distance between positions.
    using key_compare = Compare;                              ///< The order of the keys.
    using const_reference = const Value&;                     ///< A read-only reference to a value.
    using const_pointer = const Value*;                       ///< A read-only pointer to a value.
    using reverse_iterator = std::reverse_iterator<iterator>; ///< Steps backwards.
    /// Steps backwards, read-only.
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    //@}

    /// An empty tree.
    ZEQKelRedBlackTree() : mCompare() {}
    /// A deep copy; empty when memory for some node could not be obtained.
    ZEQKelRedBlackTree(const ZEQKelRedBlackTree& other)
        : ZEQKelRbtBase(other), mCompare(other.mCompare)
    {
    }
    /// Takes other's values without allocating; other is left empty.
    ZEQKelRedBlackTree(ZEQKelRedBlackTree&& other) noexcept(
        std::is_nothrow_copy_constructible<Compare>::value)
        : ZEQKelRbtBase(static_cast<ZEQKelRbtBase&&>(other)), mCompare(other.mCompare)
    {
    }
    /// Replaces the contents with a copy of other's. When the copy cannot be
    /// completed the tree ends empty (as a failed copy construction does).
    ZEQKelRedBlackTree& operator=(const ZEQKelRedBlackTree& other)
    {
        if (this == &other)
            return *this;
        ZEQKelRedBlackTree copy(other);
        if (copy.End() != nullptr && copy.size() == other.size())
        {
            Swap(copy);
            mCompare = other.mCompare;
        }
        else
        {
            clear();
        }
        return *this;
    }
    /// Destroys this tree's values and takes other's without allocating;
    /// other is left empty.
    ZEQKelRedBlackTree& operator=(ZEQKelRedBlackTree&& other) noexcept(
        std::is_nothrow_copy_assignable<Compare>::value)
    {
        if (this == &other)
            return *this;
        clear();
        Swap(other);
        mCompare = other.mCompare;
        return *this;
    }
    /// Destroys every value.
    ~ZEQKelRedBlackTree() override {}

    /// Exchanges the contents and the orders with other; allocates nothing.
    void swap(ZEQKelRedBlackTree& other) noexcept(std::is_nothrow_swappable<Compare>::value)
    {
        Swap(other);
        std::swap(mCompare, other.mCompare);
    }
    /// The same, found by argument-dependent lookup.
    friend void swap(ZEQKelRedBlackTree& a,
                     ZEQKelRedBlackTree& b) noexcept(std::is_nothrow_swappable<Compare>::value)
    {
        a.swap(b);
    }

    /// \name Iteration
    /// In key order from the smallest key, and backwards from the largest. end()
    /// is the header; a tree without a header gives equal begin() and end().
    //@{
    /// The smallest value.
    iterator begin() { return iterator(End() ? LeftMost() : nullptr); }
    /// Past the largest value.
    iterator end() { return iterator(End()); }
    /// The smallest value, read-only.
    const_iterator begin() const { return const_iterator(End() ? LeftMost() : nullptr); }
    /// Past the largest value, read-only.
    const_iterator end() const { return const_iterator(End()); }
    const_iterator cbegin() const { return begin(); } ///< The smallest value, read-only.
    const_iterator cend() const { return end(); }     ///< Past the largest value, read-only.
    /// The largest value, stepping backwards.
    reverse_iterator rbegin() { return reverse_iterator(end()); }
    /// The largest value, stepping backwards, read-only.
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    /// Before the smallest value, stepping backwards.
    reverse_iterator rend() { return reverse_iterator(begin()); }
    /// Before the smallest value, stepping backwards, read-only.
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    /// The largest value, stepping backwards, read-only.
    const_reverse_iterator crbegin() const { return rbegin(); }
    /// Before the smallest value, stepping backwards, read-only.
    const_reverse_iterator crend() const { return rend(); }
    //@}

    /// Inserts a copy of value. Returns the position of the value with that key
    /// and whether this call inserted it; end() and false when no node could be
    /// obtained (the tree is then unchanged).
    std::pair<iterator, bool> insert(const Value& value)
    {
        if (!EnsureHeader())
            return Refused();
        const InsertPoint point = FindInsertPoint(KeyOfStored(value));
        if (point.equal)
            return std::pair<iterator, bool>(iterator(point.equal), false);
        Node* node = new Node(point.parent, red, value);
        if (!node)
            return Refused();
        return Attach(node, point);
    }

    /// Inserts a value built in place from args. Returns the position of the
    /// value with that key and whether this call inserted it (an unused value
    /// is destroyed); end() and false when memory runs out.
    template <typename... Args> std::pair<iterator, bool> emplace(Args&&... args)
    {
        if (!EnsureHeader())
            return Refused();
        Node* node = new Node(End(), red, std::in_place, std::forward<Args>(args)...);
        if (!node)
            return Refused();
        const InsertPoint point = FindInsertPoint(KeyOf(node));
        if (point.equal)
        {
            delete node;
            return std::pair<iterator, bool>(iterator(point.equal), false);
        }
        node->mParent = point.parent;
        return Attach(node, point);
    }

    /// Whether a value with this key is stored; one descent.
    bool contains(const Key& key) const
    {
        BaseNode* found = FindNode(key);
        return found != nullptr && found != End();
    }

    /// Removes the value at `position`; returns the position that followed it.
    iterator erase(iterator position)
    {
        iterator next(position);
        ++next;
        Remove(position.mNode);
        return next;
    }

    /// Removes every value with this key; returns how many there were.
    unsigned int erase(const Key& key)
    {
        iterator position = lower_bound(key);
        unsigned int removed = 0;
        while (position != end() && !mCompare(key, KeyOf(position.mNode)))
        {
            position = erase(position);
            ++removed;
        }
        return removed;
    }

    /// The first value with this key, or end().
    iterator find(const Key& key) { return iterator(FindNode(key)); }
    /// \copydoc find(const Key&)
    const_iterator find(const Key& key) const { return const_iterator(FindNode(key)); }

    /// The first value whose key is not less than `key`, or end().
    iterator lower_bound(const Key& key) { return iterator(LowerBoundNode(key)); }
    /// \copydoc lower_bound(const Key&)
    const_iterator lower_bound(const Key& key) const { return const_iterator(LowerBoundNode(key)); }
    /// The first value whose key is greater than `key`, or end().
    iterator upper_bound(const Key& key) { return iterator(UpperBoundNode(key)); }
    /// \copydoc upper_bound(const Key&)
    const_iterator upper_bound(const Key& key) const { return const_iterator(UpperBoundNode(key)); }

    /// The number of values with this key.
    unsigned int count(const Key& key) const
    {
        unsigned int found = 0;
        for (const_iterator position = lower_bound(key), last = upper_bound(key); position != last;
             ++position)
            ++found;
        return found;
    }

    /// 1 when the structure is sound and an in-order walk meets the keys in
    /// order (strictly increasing for unique keys).
    int IsValid() const
    {
        if (!IsValidStructure())
            return 0;
        if (size() < 2)
            return 1;
        const_iterator previous = begin();
        for (const_iterator position = ++begin(); position != end(); ++position, ++previous)
        {
            const KeyView before = KeyOfStored(*previous);
            const KeyView after = KeyOfStored(*position);
            if (mCompare(after, before) || (Unique && !mCompare(before, after)))
                return 0;
        }
        return 1;
    }

protected:
    /// Where a value with a given key goes: under `parent`, on its left when
    /// `left` is set; `equal` is the node already holding that key in a tree
    /// of unique keys, else null.
    struct InsertPoint
    {
        BaseNode* parent; ///< The node the new one hangs under (the header: root).
        bool left;        ///< Whether it becomes parent's left child.
        BaseNode* equal;  ///< The node holding the key already, else null.
    };

    /// The one descent behind every insertion. The tree has a header.
    InsertPoint FindInsertPoint(const Key& key) const
    {
        BaseNode* const nil = Nil();
        InsertPoint point{End(), true, nullptr};
        for (BaseNode* node = Root(); node != nil;)
        {
            point.parent = node;
            point.left = mCompare(key, KeyOf(node));
            node = point.left ? node->mLeft : node->mRight;
        }
        if (Unique && (!point.left || point.parent != LeftMost()))
        {
            // The only candidate for an equal key is the in-order predecessor
            // of the insertion point.
            iterator before(point.parent);
            if (point.left)
                --before;
            if (!mCompare(KeyOf(before.mNode), key))
                point.equal = before.mNode;
        }
        return point;
    }

    /// Links a node built for `point` into the tree.
    std::pair<iterator, bool> Attach(Node* node, const InsertPoint& point)
    {
        Link(node, point.parent, point.left ? 1 : 0);
        return std::pair<iterator, bool>(iterator(node), true);
    }

    /// The result of an insertion that ran out of memory.
    std::pair<iterator, bool> Refused() { return std::pair<iterator, bool>(end(), false); }

    /// Whether descents compare the key stored in the value in place.
    static constexpr bool cKeyInPlace =
        detail::ZEQKelKeyStoredInValue<Key, Value, KeyOfValue>::value;
    /// What a descent compares: the stored key itself when the extraction is
    /// the library's own, else the copy the extraction makes.
    using KeyView = typename std::conditional<cKeyInPlace, const Key&, Key>::type;

    /// The key of a value: the stored key when the extraction is the
    /// library's own, else what `KeyOfValue` returns.
    static KeyView KeyOfStored(const Value& value)
    {
        if constexpr (!cKeyInPlace)
            return KeyOfValue()(value);
        else if constexpr (std::is_same<Key, Value>::value)
            return value;
        else
            return value.first;
    }

    /// The key stored in a value node (see KeyOfStored).
    static KeyView KeyOf(const BaseNode* node)
    {
        return KeyOfStored(static_cast<const Node*>(node)->mValue);
    }

    /// The node lower_bound stands on (null without a header).
    BaseNode* LowerBoundNode(const Key& key) const
    {
        if (!End())
            return nullptr;
        BaseNode* const nil = Nil();
        BaseNode* bound = End();
        for (BaseNode* node = Root(); node != nil;)
        {
            if (!mCompare(KeyOf(node), key))
            {
                bound = node;
                node = node->mLeft;
            }
            else
            {
                node = node->mRight;
            }
        }
        return bound;
    }

    /// The node upper_bound stands on (null without a header).
    BaseNode* UpperBoundNode(const Key& key) const
    {
        if (!End())
            return nullptr;
        BaseNode* const nil = Nil();
        BaseNode* bound = End();
        for (BaseNode* node = Root(); node != nil;)
        {
            if (mCompare(key, KeyOf(node)))
            {
                bound = node;
                node = node->mLeft;
            }
            else
            {
                node = node->mRight;
            }
        }
        return bound;
    }

    /// The node find stands on (null without a header).
    BaseNode* FindNode(const Key& key) const
    {
        BaseNode* bound = LowerBoundNode(key);
        if (bound == End() || mCompare(key, KeyOf(bound)))
            return End();
        return bound;
    }

    Compare mCompare; ///< The order of the keys.
};

/// A set of unique keys.
template <typename Key, typename Compare = ZEQKelLess<Key>>
class ZEQKelSet : public ZEQKelRedBlackTree<Key, Key, ZEQKelIdentity<Key>, Compare, 1>
{
public:
    /// An empty set.
    ZEQKelSet() = default;
    /// A deep copy; empty when memory for some key could not be obtained.
    ZEQKelSet(const ZEQKelSet&) = default;
    /// Takes other's keys without allocating; other is left empty.
    ZEQKelSet(ZEQKelSet&&) = default;
    /// A copy of other's keys; empty when the copy cannot be completed.
    ZEQKelSet& operator=(const ZEQKelSet&) = default;
    /// Takes other's keys without allocating; other is left empty.
    ZEQKelSet& operator=(ZEQKelSet&&) = default;
    /// Destroys every key.
    ~ZEQKelSet() override {}

    /// Exchanges two sets without allocating; found by argument-dependent lookup.
    friend void swap(ZEQKelSet& a, ZEQKelSet& b) noexcept(noexcept(a.swap(b))) { a.swap(b); }
};

/// A map from unique keys to values, over pairs whose key cannot be changed.
template <typename Key, typename T, typename Compare = ZEQKelLess<Key>>
class ZEQKelMap
    : public ZEQKelRedBlackTree<Key, std::pair<const Key, T>,
                                detail::ZEQKelSelectFirst<std::pair<const Key, T>>, Compare, 1>
{
    using Tree = ZEQKelRedBlackTree<Key, std::pair<const Key, T>,
                                    detail::ZEQKelSelectFirst<std::pair<const Key, T>>, Compare, 1>;

public:
    /// The stored pair.
    using value_type = std::pair<const Key, T>;
    /// The mapped value.
    using mapped_type = T;
    /// Positions in the map.
    using iterator = typename Tree::iterator;

    /// An empty map.
    ZEQKelMap() = default;
    /// A deep copy; empty when memory for some pair could not be obtained.
    ZEQKelMap(const ZEQKelMap&) = default;
    /// Takes other's pairs without allocating; other is left empty.
    ZEQKelMap(ZEQKelMap&&) = default;
    /// A copy of other's pairs; empty when the copy cannot be completed.
    ZEQKelMap& operator=(const ZEQKelMap&) = default;
    /// Takes other's pairs without allocating; other is left empty.
    ZEQKelMap& operator=(ZEQKelMap&&) = default;
    /// Destroys every pair.
    ~ZEQKelMap() override {}

    /// Exchanges two maps without allocating; found by argument-dependent lookup.
    friend void swap(ZEQKelMap& a, ZEQKelMap& b) noexcept(noexcept(a.swap(b))) { a.swap(b); }

    /// \name Insertion by key
    /// One descent each. Return the position of the pair with that key and
    /// whether this call inserted it; end() and false when memory runs out
    /// (the map is then unchanged).
    //@{
    /// Inserts (key, T(args...)) when the key is absent; otherwise changes
    /// nothing and builds nothing.
    template <typename... Args> std::pair<iterator, bool> try_emplace(const Key& key, Args&&... args)
    {
        return TryEmplace(key, key, std::forward<Args>(args)...);
    }
    /// The same with a key that is moved into the new pair (only when one is made).
    template <typename... Args> std::pair<iterator, bool> try_emplace(Key&& key, Args&&... args)
    {
        return TryEmplace(key, std::move(key), std::forward<Args>(args)...);
    }
    /// Inserts (key, value) when the key is absent, else assigns value to the
    /// stored pair's second (the result's flag is then false).
    template <typename M> std::pair<iterator, bool> insert_or_assign(const Key& key, M&& value)
    {
        return InsertOrAssign(key, key, std::forward<M>(value));
    }
    /// The same with a key that is moved into the new pair (only when one is made).
    template <typename M> std::pair<iterator, bool> insert_or_assign(Key&& key, M&& value)
    {
        return InsertOrAssign(key, std::move(key), std::forward<M>(value));
    }
    //@}

private:
    using typename Tree::InsertPoint;
    // The tree's node, under a name of its own here: a private alias named
    // Node would hide the tree's public Node from users of the map.
    using PairNode = typename Tree::Node;

    // `lookup` is the key compared in the descent, `key` what the new pair's
    // key is built from (the same object, perhaps to be moved from).
    template <typename K, typename... Args>
    std::pair<iterator, bool> TryEmplace(const Key& lookup, K&& key, Args&&... args)
    {
        if (!this->EnsureHeader())
            return this->Refused();
        const InsertPoint point = this->FindInsertPoint(lookup);
        if (point.equal)
            return std::pair<iterator, bool>(iterator(point.equal), false);
        PairNode* node = new PairNode(point.parent, Tree::red, std::in_place, std::piecewise_construct,
                              std::forward_as_tuple(std::forward<K>(key)),
                              std::forward_as_tuple(std::forward<Args>(args)...));
        if (!node)
            return this->Refused();
        return this->Attach(node, point);
    }

    template <typename K, typename M>
    std::pair<iterator, bool> InsertOrAssign(const Key& lookup, K&& key, M&& value)
    {
        if (!this->EnsureHeader())
            return this->Refused();
        const InsertPoint point = this->FindInsertPoint(lookup);
        if (point.equal)
        {
            static_cast<PairNode*>(point.equal)->mValue.second = std::forward<M>(value);
            return std::pair<iterator, bool>(iterator(point.equal), false);
        }
        PairNode* node = new PairNode(point.parent, Tree::red, std::in_place, std::forward<K>(key),
                              std::forward<M>(value));
        if (!node)
            return this->Refused();
        return this->Attach(node, point);
    }
};

#endif
