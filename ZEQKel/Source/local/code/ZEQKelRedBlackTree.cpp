// The red-black tree engine: linking with rebalancing, removal with
// rebalancing, in-order stepping, whole-tree copy and destruction, checks.
//
// The algorithms are the classic ones over a header node and a shared black
// sentinel for missing children. The sentinel keeps the loops free of null
// tests: a missing child is black and has a parent link that rotations and
// removals may write. Removal relies on that link: when the node that moves
// up is the sentinel, its parent link says where the rebalancing starts. One
// rotation of the removal (at the sibling) must therefore not overwrite it.
//
// Insertion, removal and stepping loop without recursion and allocate
// nothing. Copying and destruction loop along left spines and recurse only
// into right subtrees, so their depth is bounded by the tree's height.
#include "ZEQKelRedBlackTree.h"

#include "ZEQKelTrace.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelRedBlackTree.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelRbtBase, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelRbtBase::Node, ZEQKelNonCopyable)
ZEQKEL_REGISTER_CLASS(ZEQKelRbtBase::Iterator, ZEQKelRoot)

using Node = ZEQKelRbtBase::Node;

// ---- the sentinel ---------------------------------------------------------

// The sentinel lives in static storage, so that building it cannot fail and
// takes nothing from the tracked heap. It is built on first use and destroyed
// by an exit handler registered when it is built.
namespace
{

alignas(Node) unsigned char gSentinelStorage[sizeof(Node)];
Node* gSentinel = nullptr;

void DestroySentinel()
{
    gSentinel->~Node();
}

} // namespace

Node* ZEQKelRbtBase::Nil()
{
    if (!gSentinel)
    {
        gSentinel = ::new (static_cast<void*>(gSentinelStorage)) Node();
        std::atexit(DestroySentinel);
    }
    return gSentinel;
}

const ZEQKelSourceFile& ZEQKelRbtBase::GetSourceFile()
{
    return cThisFile;
}

// ---- nodes ----------------------------------------------------------------

namespace
{

Node* SubtreeMin(Node* node, Node* nil)
{
    while (node->mLeft != nil)
        node = node->mLeft;
    return node;
}

Node* SubtreeMax(Node* node, Node* nil)
{
    while (node->mRight != nil)
        node = node->mRight;
    return node;
}

bool IsRed(const Node* node)
{
    return node->mColor == ZEQKelRbtBase::red;
}

} // namespace

ZEQKelRbtBase::Node::Node() : mParent(nullptr), mLeft(this), mRight(this), mColor(black) {}

ZEQKelRbtBase::Node::Node(Node* parent, RedOrBlack colour)
    : mParent(parent), mLeft(Nil()), mRight(Nil()), mColor(colour)
{
}

ZEQKelRbtBase::Node::~Node()
{
    mParent = nullptr;
    mLeft = nullptr;
    mRight = nullptr;
}

Node* ZEQKelRbtBase::Node::Clone(Node*) const
{
    return nullptr;
}

Node* ZEQKelRbtBase::Node::Min()
{
    return SubtreeMin(this, Nil());
}

Node* ZEQKelRbtBase::Node::Max()
{
    return SubtreeMax(this, Nil());
}

int ZEQKelRbtBase::Node::Valid() const
{
    return this != Nil() ? 1 : 0;
}

// The addresses are printed with all the digits of a pointer.
void ZEQKelRbtBase::Node::Dump() const
{
    std::printf("%016" PRIXPTR ": %c P:%016" PRIXPTR " L:%016" PRIXPTR " R:%016" PRIXPTR "\n",
                reinterpret_cast<std::uintptr_t>(this), IsBlack() ? 'B' : 'R',
                reinterpret_cast<std::uintptr_t>(mParent), reinterpret_cast<std::uintptr_t>(mLeft),
                reinterpret_cast<std::uintptr_t>(mRight));
}

// ---- stepping -------------------------------------------------------------

namespace
{

// The in-order successor of `node`; the header after the largest node.
Node* Successor(Node* node, Node* nil)
{
    if (node->mRight != nil)
        return SubtreeMin(node->mRight, nil);
    Node* parent = node->mParent;
    while (node == parent->mRight)
    {
        node = parent;
        parent = parent->mParent;
    }
    // Climbing from the root of a tree whose root is also its largest node
    // ends on the header, whose right link is that root: stay there (end).
    return node->mRight != parent ? parent : node;
}

} // namespace

void ZEQKelRbtBase::Iterator::Inc()
{
    mNode = Successor(mNode, Nil());
}

void ZEQKelRbtBase::Iterator::Dec()
{
    Node* node = mNode;
    // Only the header is red and its own grandparent.
    if (node->mColor == red && node->mParent->mParent == node)
    {
        mNode = node->mRight;
        return;
    }
    Node* const nil = Nil();
    if (node->mLeft != nil)
    {
        mNode = SubtreeMax(node->mLeft, nil);
        return;
    }
    Node* parent = node->mParent;
    while (node == parent->mLeft)
    {
        node = parent;
        parent = parent->mParent;
    }
    mNode = parent;
}

void ZEQKelRbtBase::Iterator::Dump() const
{
    if (mNode)
        mNode->Dump();
}

// ---- rotations ------------------------------------------------------------

namespace
{

// `replacement` takes the place of `node` under node's parent; the header's
// root link when node was the root. Sets replacement's parent link even when
// it is the sentinel.
void Transplant(Node* header, Node* node, Node* replacement)
{
    replacement->mParent = node->mParent;
    if (node == header->mParent)
        header->mParent = replacement;
    else if (node == node->mParent->mLeft)
        node->mParent->mLeft = replacement;
    else
        node->mParent->mRight = replacement;
}

// The child that moves across a rotation gets its new parent, the sentinel
// too, unless `guardSentinel` asks to leave the sentinel's parent link alone.
void SetParentOfMovedChild(Node* child, Node* parent, Node* nil, bool guardSentinel)
{
    if (!guardSentinel || child != nil)
        child->mParent = parent;
}

void RotateLeft(Node* header, Node* node, Node* nil, bool guardSentinel = false)
{
    Node* pivot = node->mRight;
    node->mRight = pivot->mLeft;
    SetParentOfMovedChild(pivot->mLeft, node, nil, guardSentinel);
    Transplant(header, node, pivot);
    pivot->mLeft = node;
    node->mParent = pivot;
}

void RotateRight(Node* header, Node* node, Node* nil, bool guardSentinel = false)
{
    Node* pivot = node->mLeft;
    node->mLeft = pivot->mRight;
    SetParentOfMovedChild(pivot->mRight, node, nil, guardSentinel);
    Transplant(header, node, pivot);
    pivot->mRight = node;
    node->mParent = pivot;
}

} // namespace

// ---- linking --------------------------------------------------------------

void ZEQKelRbtBase::Link(Node* node, Node* parent, int asLeft)
{
    Node* const header = mHeaderNode;
    Node* const nil = Nil();
    ++mNodeCount;

    if (asLeft)
    {
        parent->mLeft = node;
        if (parent == header)
        {
            header->mParent = node;
            header->mRight = node;
        }
        else if (parent == header->mLeft)
        {
            header->mLeft = node;
        }
    }
    else
    {
        parent->mRight = node;
        if (parent == header->mRight)
            header->mRight = node;
    }

    // A red node under a red parent: recolour while the uncle is red, else
    // rotate once or twice and stop.
    while (node != header->mParent && IsRed(node->mParent))
    {
        Node* grandparent = node->mParent->mParent;
        if (node->mParent == grandparent->mLeft)
        {
            Node* uncle = grandparent->mRight;
            if (IsRed(uncle))
            {
                node->mParent->mColor = black;
                uncle->mColor = black;
                grandparent->mColor = red;
                node = grandparent;
                continue;
            }
            if (node == node->mParent->mRight)
            {
                node = node->mParent;
                RotateLeft(header, node, nil);
            }
            node->mParent->mColor = black;
            grandparent->mColor = red;
            RotateRight(header, grandparent, nil);
        }
        else
        {
            Node* uncle = grandparent->mLeft;
            if (IsRed(uncle))
            {
                node->mParent->mColor = black;
                uncle->mColor = black;
                grandparent->mColor = red;
                node = grandparent;
                continue;
            }
            if (node == node->mParent->mLeft)
            {
                node = node->mParent;
                RotateRight(header, node, nil);
            }
            node->mParent->mColor = black;
            grandparent->mColor = red;
            RotateLeft(header, grandparent, nil);
        }
    }
    header->mParent->mColor = black;
}

// ---- removal --------------------------------------------------------------

namespace
{

// Restores the black heights after a black node left the position now held by
// `node` (possibly the sentinel, whose parent link then names the position).
void RebalanceAfterRemoval(Node* header, Node* node, Node* nil)
{
    while (node != header->mParent && !IsRed(node))
    {
        Node* parent = node->mParent;
        if (node == parent->mLeft)
        {
            Node* sibling = parent->mRight;
            if (IsRed(sibling))
            {
                sibling->mColor = ZEQKelRbtBase::black;
                parent->mColor = ZEQKelRbtBase::red;
                RotateLeft(header, parent, nil);
                sibling = parent->mRight;
            }
            if (!IsRed(sibling->mLeft) && !IsRed(sibling->mRight))
            {
                sibling->mColor = ZEQKelRbtBase::red;
                node = parent;
                continue;
            }
            if (!IsRed(sibling->mRight))
            {
                sibling->mLeft->mColor = ZEQKelRbtBase::black;
                sibling->mColor = ZEQKelRbtBase::red;
                RotateRight(header, sibling, nil, true);
                sibling = parent->mRight;
            }
            sibling->mColor = parent->mColor;
            parent->mColor = ZEQKelRbtBase::black;
            sibling->mRight->mColor = ZEQKelRbtBase::black;
            RotateLeft(header, parent, nil);
            break;
        }
        else
        {
            Node* sibling = parent->mLeft;
            if (IsRed(sibling))
            {
                sibling->mColor = ZEQKelRbtBase::black;
                parent->mColor = ZEQKelRbtBase::red;
                RotateRight(header, parent, nil);
                sibling = parent->mLeft;
            }
            if (!IsRed(sibling->mLeft) && !IsRed(sibling->mRight))
            {
                sibling->mColor = ZEQKelRbtBase::red;
                node = parent;
                continue;
            }
            if (!IsRed(sibling->mLeft))
            {
                sibling->mRight->mColor = ZEQKelRbtBase::black;
                sibling->mColor = ZEQKelRbtBase::red;
                RotateLeft(header, sibling, nil, true);
                sibling = parent->mLeft;
            }
            sibling->mColor = parent->mColor;
            parent->mColor = ZEQKelRbtBase::black;
            sibling->mLeft->mColor = ZEQKelRbtBase::black;
            RotateRight(header, parent, nil);
            break;
        }
    }
    node->mColor = ZEQKelRbtBase::black;
}

} // namespace

void ZEQKelRbtBase::Remove(Node* node)
{
    Node* const header = mHeaderNode;
    Node* const nil = Nil();
    Node* moved; // the node (or sentinel) that now holds the vacated position

    if (node->mLeft == nil || node->mRight == nil)
    {
        moved = node->mLeft == nil ? node->mRight : node->mLeft;
        Transplant(header, node, moved);
        if (node == header->mLeft)
            header->mLeft = node->mRight != nil ? SubtreeMin(moved, nil) : node->mParent;
        if (node == header->mRight)
            header->mRight = node->mLeft != nil ? SubtreeMax(moved, nil) : node->mParent;
    }
    else
    {
        // Two children: the successor takes the node's place and colour, and
        // the node keeps the colour that left the successor's old position.
        Node* successor = SubtreeMin(node->mRight, nil);
        moved = successor->mRight;
        successor->mLeft = node->mLeft;
        successor->mLeft->mParent = successor;
        if (successor == node->mRight)
        {
            moved->mParent = successor;
        }
        else
        {
            moved->mParent = successor->mParent;
            successor->mParent->mLeft = moved;
            successor->mRight = node->mRight;
            successor->mRight->mParent = successor;
        }
        Transplant(header, node, successor);
        RedOrBlack colour = successor->mColor;
        successor->mColor = node->mColor;
        node->mColor = colour;
    }

    if (!IsRed(node))
        RebalanceAfterRemoval(header, moved, nil);
    delete node;
    --mNodeCount;
}

// ---- the tree -------------------------------------------------------------

namespace
{

// A header for an empty tree, or null when no memory is left.
Node* NewHeader()
{
    Node* header = new Node(ZEQKelRbtBase::Nil(), ZEQKelRbtBase::red);
    if (header)
    {
        header->mLeft = header;
        header->mRight = header;
    }
    return header;
}

// Destroys the subtree rooted at `node`: right subtrees by recursion, left
// spines by the loop.
void DestroySubtree(Node* node, Node* nil)
{
    while (node != nil)
    {
        DestroySubtree(node->mRight, nil);
        Node* left = node->mLeft;
        delete node;
        node = left;
    }
}

// Copies the subtree rooted at `source` under `parent`; returns its copy, or
// the sentinel when not even its root could be cloned. On a failed clone it
// sets `failed` and returns at once: every link made so far points to a real
// node or to the sentinel, so the partial copy can be destroyed as a tree.
Node* CopySubtree(const Node* source, Node* parent, Node* nil, bool& failed)
{
    Node* top = source->Clone(parent);
    if (!top)
    {
        failed = true;
        return nil;
    }
    if (source->mRight != nil)
    {
        top->mRight = CopySubtree(source->mRight, top, nil, failed);
        if (failed)
            return top;
    }
    parent = top;
    for (source = source->mLeft; source != nil; source = source->mLeft)
    {
        Node* copy = source->Clone(parent);
        if (!copy)
        {
            failed = true;
            return top;
        }
        parent->mLeft = copy;
        if (source->mRight != nil)
        {
            copy->mRight = CopySubtree(source->mRight, copy, nil, failed);
            if (failed)
                return top;
        }
        parent = copy;
    }
    return top;
}

} // namespace

ZEQKelRbtBase::ZEQKelRbtBase() : mHeaderNode(NewHeader()), mNodeCount(0) {}

ZEQKelRbtBase::ZEQKelRbtBase(const ZEQKelRbtBase& other)
    : ZEQKelRoot(), mHeaderNode(NewHeader()), mNodeCount(0)
{
    if (!mHeaderNode || !other.mHeaderNode || other.mNodeCount == 0)
        return;
    Node* const nil = Nil();
    bool failed = false;
    Root() = CopySubtree(other.Root(), mHeaderNode, nil, failed);
    if (failed)
    {
        clear();
        return;
    }
    mNodeCount = other.mNodeCount;
    LeftMost() = Root()->Min();
    RightMost() = Root()->Max();
}

// The header moves, not the nodes: the root's parent link already points to
// it, so nothing inside the tree is touched.
ZEQKelRbtBase::ZEQKelRbtBase(ZEQKelRbtBase&& other) noexcept
    : ZEQKelRoot(), mHeaderNode(other.mHeaderNode), mNodeCount(other.mNodeCount)
{
    other.mHeaderNode = nullptr;
    other.mNodeCount = 0;
}

bool ZEQKelRbtBase::TakeHeader()
{
    mHeaderNode = NewHeader();
    return mHeaderNode != nullptr;
}

ZEQKelRbtBase::~ZEQKelRbtBase()
{
    if (mHeaderNode)
    {
        DestroySubtree(Root(), Nil());
        delete mHeaderNode;
    }
    mHeaderNode = nullptr;
    mNodeCount = 0;
}

void ZEQKelRbtBase::clear()
{
    if (!mHeaderNode)
        return;
    DestroySubtree(Root(), Nil());
    Root() = Nil();
    mNodeCount = 0;
    RightMost() = mHeaderNode;
    LeftMost() = mHeaderNode;
}

int ZEQKelRbtBase::BlackCount(const Node* node) const
{
    int count = 0;
    for (; node && node != Root(); node = node->mParent)
        count += node->IsBlack();
    return count;
}

void ZEQKelRbtBase::Swap(ZEQKelRbtBase& other) noexcept
{
    Node* header = mHeaderNode;
    mHeaderNode = other.mHeaderNode;
    other.mHeaderNode = header;
    unsigned int count = mNodeCount;
    mNodeCount = other.mNodeCount;
    other.mNodeCount = count;
}

// ---- checks ---------------------------------------------------------------

namespace
{

// Black nodes from `node` up to `root`, both included.
int BlackDepth(const Node* node, const Node* root)
{
    int depth = 0;
    for (;; node = node->mParent)
    {
        depth += node->IsBlack();
        if (node == root)
            return depth;
    }
}

} // namespace

// Visits the nodes in order and checks at each one its children's parent
// links, that a red node has no red child, and, where a path ends at the
// sentinel, that it passed as many black nodes as every other path. The walk
// stops after the recorded count, so a cycle cannot hold it.
int ZEQKelRbtBase::IsValidStructure() const
{
    Node* const nil = Nil();
    if (!mHeaderNode)
        return mNodeCount == 0 ? 1 : 0;
    Node* const header = mHeaderNode;
    if (!IsRed(header) || nil->mColor != black || nil->mLeft != nil || nil->mRight != nil)
        return 0;
    Node* const root = header->mParent;
    if (root == nil)
        return (mNodeCount == 0 && header->mLeft == header && header->mRight == header) ? 1 : 0;
    if (root->mParent != header || IsRed(root))
        return 0;
    if (header->mLeft != root->Min() || header->mRight != root->Max())
        return 0;

    unsigned int visited = 0;
    int blackHeight = -1;
    for (Node* node = header->mLeft; node != header; node = Successor(node, nil))
    {
        if (++visited > mNodeCount)
            return 0;
        if ((node->mLeft != nil && node->mLeft->mParent != node) ||
            (node->mRight != nil && node->mRight->mParent != node))
            return 0;
        if (IsRed(node) && (IsRed(node->mLeft) || IsRed(node->mRight)))
            return 0;
        if (node->mLeft == nil || node->mRight == nil)
        {
            const int depth = BlackDepth(node, root);
            if (blackHeight < 0)
                blackHeight = depth;
            else if (depth != blackHeight)
                return 0;
        }
    }
    return visited == mNodeCount ? 1 : 0;
}
