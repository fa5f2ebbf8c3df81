/// \file ZEQKelVector.h
/// The pointer vector and its typed form.
///
/// Both keep three pointers: the storage runs from the first slot to the limit,
/// the elements from the first slot to the end. Storage comes from the tracked
/// allocation pair and no operation throws: a failure to get storage is a result
/// (0, or end() for the single-value insert) and leaves a defined state.
///
/// Growth is part of the contract, since callers see capacities and the
/// pointers that insert returns:
///   - push_back on a full vector doubles the size (1 slot when empty);
///   - an insertion of n that does not fit grows to size + max(size, n);
///   - reserve(n) grows to exactly n; constructors, assign and operator= build
///     exactly what they need; nothing else changes the capacity.
///
/// Moves and swaps exchange the three pointers and never allocate: a moved-
/// from vector is empty and without storage, ready for reuse. The typed vector
/// moves its elements into grown storage when T's move cannot throw (else it
/// copies them), and shifts them by block moves when T is trivially copyable.
#ifndef ZEQKEL_VECTOR_H
#define ZEQKEL_VECTOR_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"
#include "ZEQKelTrace.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

/// Base of the typed vector. Holds no data; gives the typed vector its storage
/// helpers, so that the byte-count checks and the growth rule live in one place.
class ZEQKEL_EXPORT ZEQKelVectorBase : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelVectorBase)
public:
    /// Copies nothing: the base holds no data.
    ZEQKelVectorBase(const ZEQKelVectorBase& other) = default;
    /// \copydoc ZEQKelVectorBase(const ZEQKelVectorBase&)
    ZEQKelVectorBase& operator=(const ZEQKelVectorBase& other) = default;

    /// The source-file object of the vector's source file.
    static const ZEQKelSourceFile& GetSourceFile();

protected:
    /// Only the typed vector makes and destroys a base.
    ZEQKelVectorBase() = default;
    /// \copydoc ZEQKelVectorBase()
    ~ZEQKelVectorBase() = default;

    /// Zero-filled storage for `count` elements of `elementSize` bytes; null when
    /// count is 0, when the byte count does not fit the allocation pair's size,
    /// or when no memory is left.
    static void* TakeStorage(std::size_t count, std::size_t elementSize);
    /// Gives storage from TakeStorage back; null is ignored.
    static void GiveStorage(void* storage);
    /// The capacity after inserting n elements into a vector of `size` that has
    /// no room for them: size + max(size, n). False when that exceeds the range
    /// of an unsigned int.
    static bool GrownCapacity(std::size_t size, std::size_t n, unsigned int& capacity);
};

// The layout is fixed and has no virtual destructor: an object is deleted
// as its own class, never through a pointer to ZEQKelRoot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// A growable array of untyped pointers. It never dereferences, owns or frees
/// what the pointers point to; it owns only its storage. Existing elements move
/// by block memory moves.
///
/// Positions are not checked: operator[], front, back, pop_back, erase and
/// insert expect positions inside the vector (insert: begin() to end()). A range
/// given to insert must not lie inside this vector.
class ZEQKEL_EXPORT ZEQKelPVoidVector : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelPVoidVector)
public:
    /// Empty, without storage.
    ZEQKelPVoidVector();
    /// n null pointers in storage of exactly n slots (empty when none can be had).
    explicit ZEQKelPVoidVector(unsigned int n);
    /// n copies of value in storage of exactly n slots (empty when none can be had).
    ZEQKelPVoidVector(unsigned int n, void* value);
    /// The pointers of [first, last) in storage of exactly their number.
    ZEQKelPVoidVector(void* const* first, void* const* last);
    /// A copy with storage of exactly other's size (empty when none can be had).
    ZEQKelPVoidVector(const ZEQKelPVoidVector& other);
    /// Takes other's elements and storage; other is left empty without storage.
    ZEQKelPVoidVector(ZEQKelPVoidVector&& other) noexcept
        : ZEQKelRoot(other), mBegin(other.mBegin), mEnd(other.mEnd), mLimit(other.mLimit)
    {
        other.mBegin = other.mEnd = other.mLimit = nullptr;
    }
    /// Gives the storage back (never what the pointers point to).
    ~ZEQKelPVoidVector();

    /// \name Types
    //@{
    /// The element and iterator types: positions are plain pointers, so the
    /// iterators are random access.
    using value_type = void*;
    using size_type = unsigned int;
    using difference_type = std::ptrdiff_t;
    using reference = void*&;
    using const_reference = void* const&;
    using pointer = void**;
    using const_pointer = void* const*;
    using iterator = void**;
    using const_iterator = void* const*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    //@}

    /// The number of elements.
    unsigned int size() const { return static_cast<unsigned int>(mEnd - mBegin); }
    /// The number of slots in the storage.
    unsigned int capacity() const { return static_cast<unsigned int>(mLimit - mBegin); }
    /// 1 when there are no elements, else 0.
    int empty() const { return mBegin == mEnd ? 1 : 0; }

    /// \name Iteration
    //@{
    /// The first slot and one past the last element, forwards, read-only and
    /// backwards (null for a vector without storage).
    void** begin() { return mBegin; }
    void* const* begin() const { return mBegin; }
    void** end() { return mEnd; }
    void* const* end() const { return mEnd; }
    void* const* cbegin() const { return mBegin; }
    void* const* cend() const { return mEnd; }
    reverse_iterator rbegin() { return reverse_iterator(mEnd); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(mEnd); }
    reverse_iterator rend() { return reverse_iterator(mBegin); }
    const_reverse_iterator rend() const { return const_reverse_iterator(mBegin); }
    const_reverse_iterator crbegin() const { return const_reverse_iterator(mEnd); }
    const_reverse_iterator crend() const { return const_reverse_iterator(mBegin); }
    //@}

    /// \name Element access
    //@{
    /// The first, the last and the i-th element; unchecked.
    void*& front() { return *mBegin; }
    void* const& front() const { return *mBegin; }
    void*& back() { return *(mEnd - 1); }
    void* const& back() const { return *(mEnd - 1); }
    void*& operator[](unsigned int i) { return mBegin[i]; }
    void* const& operator[](unsigned int i) const { return mBegin[i]; }
    //@}

    /// Appends value: 1, or 0 when the storage could not grow (vector
    /// unchanged). A full vector doubles its capacity (1 slot when empty).
    int push_back(void* value)
    {
        if (mEnd == mLimit)
            return GrowAndPushBack(value);
        *mEnd++ = value;
        return 1;
    }
    /// Removes the last element; the vector must not be empty.
    void pop_back() { --mEnd; }

    /// Inserts value (n copies of it) before pos. Returns a pointer to the last
    /// inserted element; with n = 0 the position before pos; end() of the
    /// unchanged vector when the storage could not grow.
    void** insert(void** pos, void* value);
    /// \copydoc insert(void**, void*)
    void** insert(void** pos, unsigned int n, void* value);
    /// Inserts the pointers of [first, last) before pos: 1, or 0 when the
    /// storage could not grow (vector unchanged).
    int insert(void** pos, void* const* first, void* const* last);

    /// Removes the element at pos; keeps the storage and returns pos.
    void** erase(void** pos);
    /// Removes [first, last); keeps the storage and returns first.
    void** erase(void** first, void** last);

    /// Makes the size n, appending copies of value (null pointers) or removing
    /// from the end: 1, or 0 when the storage could not grow (vector unchanged).
    int resize(unsigned int n, void* value);
    /// \copydoc resize(unsigned int, void*)
    int resize(unsigned int n);
    /// Removes every element and keeps the storage.
    void clear() { mEnd = mBegin; }
    /// Exchanges contents and storage with other; allocates nothing.
    void swap(ZEQKelPVoidVector& other) noexcept;
    /// The same, found by argument-dependent lookup.
    friend void swap(ZEQKelPVoidVector& a, ZEQKelPVoidVector& b) noexcept { a.swap(b); }
    /// Grows the capacity to exactly n when it is below n: 1, or 0 when the
    /// storage could not grow (vector unchanged).
    int reserve(unsigned int n);

    /// Replaces the contents with n copies of value, in storage of exactly n
    /// slots: 1 on success, else 0 with the vector empty and without storage.
    int assign(unsigned int n, void* value);
    /// The same with the pointers of [first, last).
    int assign(void* const* first, void* const* last);
    /// A copy of other's elements in storage of exactly their number; leaves
    /// the vector empty and without storage when the copy fails.
    ZEQKelPVoidVector& operator=(const ZEQKelPVoidVector& other);
    /// Takes other's elements and storage and gives this vector's storage
    /// back; other is left empty without storage.
    ZEQKelPVoidVector& operator=(ZEQKelPVoidVector&& other) noexcept
    {
        ZEQKelPVoidVector taken(std::move(other));
        swap(taken);
        return *this;
    }

    /// The storage itself (null for a vector without storage).
    void** data() { return mBegin; }
    /// \copydoc data()
    void* const* data() const { return mBegin; }

    /// 1 for the same size and the same pointer values in the same slots.
    int operator==(const ZEQKelPVoidVector& other) const;
    /// 1 when operator== gives 0.
    int operator!=(const ZEQKelPVoidVector& other) const;

private:
    // push_back on a full vector: doubles the storage, then appends.
    int GrowAndPushBack(void* value);
    // Fresh storage of n slots for a vector that has none; the first slot, or
    // null when n is 0 or the storage could not be had.
    void** allocate(unsigned int n);
    // Moves the elements into fresh storage of exactly n slots (n >= size).
    int reallocate(unsigned int n);
    // Append at the end without checking the capacity.
    void construct(void* const* first, void* const* last);
    void fill(unsigned int n, void* value);
    // Overlap-safe moves of a range to start at dest / to end at destEnd.
    void copy(void* const* first, void* const* last, void** dest);
    void copy_backward(void* const* first, void* const* last, void** destEnd);

    void** mBegin;
    void** mEnd;
    void** mLimit;
};
#pragma GCC diagnostic pop

// The layout is fixed and has no virtual destructor: an object is deleted
// as its own class, never through a pointer to ZEQKelRoot.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
/// The typed vector: the pointer vector's interface, results and growth for
/// elements of type T. New elements are copies (copy construction into fresh
/// slots, assignment into live ones), so T may be any copyable type of
/// ordinary alignment. Existing elements are shifted and carried into grown
/// storage by block moves when T is trivially copyable, else one at a time by
/// moves (by copies into grown storage when T's move may throw).
/// IsA() answers "ZEQKelVectorBase".
template <typename T> class ZEQKelVector : public ZEQKelVectorBase
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned element type");

public:
    /// Empty, without storage.
    ZEQKelVector() : mBegin(nullptr), mEnd(nullptr), mLimit(nullptr) {}
    /// n value-initialised elements in storage of exactly n slots (empty when
    /// none can be had).
    explicit ZEQKelVector(unsigned int n) : ZEQKelVector()
    {
        if (allocate(n))
            fill(n, T());
    }
    /// n copies of value in storage of exactly n slots (empty when none can be had).
    ZEQKelVector(unsigned int n, const T& value) : ZEQKelVector()
    {
        if (allocate(n))
            fill(n, value);
    }
    /// Copies of [first, last) in storage of exactly their number.
    ZEQKelVector(const T* first, const T* last) : ZEQKelVector()
    {
        if (allocate(static_cast<std::size_t>(last - first)))
            construct(first, last);
    }
    /// A copy with storage of exactly other's size (empty when none can be had).
    ZEQKelVector(const ZEQKelVector& other)
        : ZEQKelVectorBase(other), mBegin(nullptr), mEnd(nullptr), mLimit(nullptr)
    {
        if (allocate(other.size()))
            construct(other.begin(), other.end());
    }
    /// Takes other's elements and storage; other is left empty without storage.
    ZEQKelVector(ZEQKelVector&& other) noexcept
        : ZEQKelVectorBase(other), mBegin(other.mBegin), mEnd(other.mEnd), mLimit(other.mLimit)
    {
        other.mBegin = other.mEnd = other.mLimit = nullptr;
    }
    /// Destroys the elements and gives the storage back.
    ~ZEQKelVector()
    {
        DestroyRange(mBegin, mEnd);
        GiveStorage(mBegin);
        mBegin = mEnd = mLimit = nullptr;
    }

    /// \name Types
    //@{
    /// The element and iterator types: positions are plain pointers, so the
    /// iterators are random access.
    using value_type = T;
    using size_type = unsigned int;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    //@}

    /// The number of elements.
    unsigned int size() const { return static_cast<unsigned int>(mEnd - mBegin); }
    /// The number of slots in the storage.
    unsigned int capacity() const { return static_cast<unsigned int>(mLimit - mBegin); }
    /// 1 when there are no elements, else 0.
    int empty() const { return mBegin == mEnd ? 1 : 0; }

    /// \name Iteration
    //@{
    /// The first slot and one past the last element, forwards, read-only and
    /// backwards (null for a vector without storage).
    T* begin() { return mBegin; }
    const T* begin() const { return mBegin; }
    T* end() { return mEnd; }
    const T* end() const { return mEnd; }
    const T* cbegin() const { return mBegin; }
    const T* cend() const { return mEnd; }
    reverse_iterator rbegin() { return reverse_iterator(mEnd); }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(mEnd); }
    reverse_iterator rend() { return reverse_iterator(mBegin); }
    const_reverse_iterator rend() const { return const_reverse_iterator(mBegin); }
    const_reverse_iterator crbegin() const { return const_reverse_iterator(mEnd); }
    const_reverse_iterator crend() const { return const_reverse_iterator(mBegin); }
    //@}

    /// \name Element access
    //@{
    /// The first, the last and the i-th element; unchecked.
    T& front() { return *mBegin; }
    const T& front() const { return *mBegin; }
    T& back() { return *(mEnd - 1); }
    const T& back() const { return *(mEnd - 1); }
    T& operator[](unsigned int i) { return mBegin[i]; }
    const T& operator[](unsigned int i) const { return mBegin[i]; }
    //@}

    /// Appends a copy of value: 1, or 0 when the storage could not grow
    /// (vector unchanged). A full vector doubles its capacity (1 when empty).
    int push_back(const T& value)
    {
        if (mEnd == mLimit)
            return GrowAndPushBack(value);
        ::new (static_cast<void*>(mEnd)) T(value);
        ++mEnd;
        return 1;
    }
    /// Destroys the last element; the vector must not be empty.
    void pop_back()
    {
        --mEnd;
        Destroy(mEnd);
    }

    /// Inserts a copy of value (n copies) before pos. Returns a pointer to the
    /// last inserted element; with n = 0 the position before pos; end() of
    /// the unchanged vector when the storage could not grow.
    T* insert(T* pos, const T& value) { return insert(pos, 1, value); }
    /// \copydoc insert(T*, const T&)
    T* insert(T* pos, unsigned int n, const T& value)
    {
        if (n == 0)
            return SlotBefore(pos);
        const T copyOfValue(value);
        const std::size_t index = static_cast<std::size_t>(pos - mBegin);
        if (static_cast<std::size_t>(mLimit - mEnd) >= n)
        {
            InsertValueInPlace(pos, n, copyOfValue);
            return pos + (n - 1);
        }
        ZEQKelVector grown;
        if (!grown.allocate(size(), n))
            return mEnd;
        grown.relocate(mBegin, pos);
        grown.fill(n, copyOfValue);
        grown.relocate(pos, mEnd);
        swap(grown);
        return mBegin + index + (n - 1);
    }
    /// Inserts copies of [first, last) before pos: 1, or 0 when the storage
    /// could not grow (vector unchanged). The range must not lie in this vector.
    int insert(T* pos, const T* first, const T* last)
    {
        const std::size_t n = static_cast<std::size_t>(last - first);
        if (n == 0)
            return 1;
        if (static_cast<std::size_t>(mLimit - mEnd) < n)
            return InsertRangeGrowing(pos, first, last);
        InsertRangeInPlace(pos, first, last);
        return 1;
    }

    /// Removes the element at pos; keeps the storage and returns pos.
    T* erase(T* pos) { return erase(pos, pos + 1); }
    /// Removes [first, last); keeps the storage and returns first.
    T* erase(T* first, T* last)
    {
        if (first == last)
            return first;
        T* newEnd;
        if constexpr (cBlockMoves)
        {
            const std::size_t kept = static_cast<std::size_t>(mEnd - last);
            if (kept != 0)
                std::memmove(static_cast<void*>(first), last, kept * sizeof(T));
            newEnd = first + kept;
        }
        else
        {
            newEnd = MoveDown(last, mEnd, first);
        }
        DestroyRange(newEnd, mEnd);
        mEnd = newEnd;
        return first;
    }

    /// Makes the size n, appending copies of value (value-initialised
    /// elements) or removing from the end: 1, or 0 when the storage could not
    /// grow (vector unchanged).
    int resize(unsigned int n, const T& value)
    {
        if (n < size())
        {
            erase(mBegin + n, mEnd);
            return 1;
        }
        const unsigned int added = n - size();
        if (added == 0)
            return 1;
        return insert(mEnd, added, value) == mEnd ? 0 : 1;
    }
    /// \copydoc resize(unsigned int, const T&)
    int resize(unsigned int n) { return resize(n, T()); }
    /// Destroys every element and keeps the storage.
    void clear() { erase(mBegin, mEnd); }
    /// Exchanges contents and storage with other; allocates nothing.
    void swap(ZEQKelVector& other) noexcept
    {
        T* begin = mBegin;
        T* end = mEnd;
        T* limit = mLimit;
        mBegin = other.mBegin;
        mEnd = other.mEnd;
        mLimit = other.mLimit;
        other.mBegin = begin;
        other.mEnd = end;
        other.mLimit = limit;
    }
    /// The same, found by argument-dependent lookup.
    friend void swap(ZEQKelVector& a, ZEQKelVector& b) noexcept { a.swap(b); }
    /// Grows the capacity to exactly n when it is below n: 1, or 0 when the
    /// storage could not grow (vector unchanged).
    int reserve(unsigned int n) { return capacity() >= n ? 1 : reallocate(n); }

    /// Replaces the contents with n copies of value, in storage of exactly n
    /// slots: 1 on success, else 0 with the vector empty and without storage.
    int assign(unsigned int n, const T& value)
    {
        ZEQKelVector replacement(n, value);
        swap(replacement);
        return size() == n ? 1 : 0;
    }
    /// The same with copies of [first, last).
    int assign(const T* first, const T* last)
    {
        ZEQKelVector replacement(first, last);
        swap(replacement);
        return size() == static_cast<std::size_t>(last - first) ? 1 : 0;
    }
    /// A copy of other's elements in storage of exactly their number; leaves
    /// the vector empty and without storage when the copy fails.
    ZEQKelVector& operator=(const ZEQKelVector& other)
    {
        ZEQKelVector replacement(other);
        swap(replacement);
        return *this;
    }
    /// Takes other's elements and storage and destroys this vector's; other
    /// is left empty without storage.
    ZEQKelVector& operator=(ZEQKelVector&& other) noexcept
    {
        ZEQKelVector taken(std::move(other));
        swap(taken);
        return *this;
    }

    /// The storage itself (null for a vector without storage).
    T* data() { return mBegin; }
    /// \copydoc data()
    const T* data() const { return mBegin; }

    /// 1 for the same size and equal elements (T's operator==) in order.
    int operator==(const ZEQKelVector& other) const
    {
        if (size() != other.size())
            return 0;
        for (unsigned int i = size(); i-- > 0;)
            if (!(mBegin[i] == other.mBegin[i]))
                return 0;
        return 1;
    }
    /// 1 when operator== gives 0.
    int operator!=(const ZEQKelVector& other) const { return *this == other ? 0 : 1; }

private:
    // Whole elements may be moved as bytes.
    static constexpr bool cBlockMoves = std::is_trivially_copyable<T>::value;
    // Carrying elements into grown storage moves them when that cannot fail.
    static constexpr bool cMoveIntoGrown = std::is_nothrow_move_constructible<T>::value;

    // push_back on a full vector: doubles the storage, then appends.
    int GrowAndPushBack(const T& value)
    {
        // A doubled size is at most 2^33 and so never wraps in 64 bits; the
        // storage helper refuses counts past the 32-bit byte size.
        const std::uint64_t doubled = mBegin == mEnd ? 1u : 2u * static_cast<std::uint64_t>(size());
        ZEQKelVector grown;
        if (doubled > static_cast<std::size_t>(-1) ||
            !grown.allocate(static_cast<std::size_t>(doubled)))
            return 0;
        // The new element first: value may live in the old storage, which
        // stays intact until the swap.
        ::new (static_cast<void*>(grown.mBegin + size())) T(value);
        grown.relocate(mBegin, mEnd);
        ++grown.mEnd;
        swap(grown);
        return 1;
    }
    // The slot before pos, computed on the address so that it is defined for
    // the first slot and for a vector without storage.
    static T* SlotBefore(T* pos)
    {
        return reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(pos) - sizeof(T));
    }
    // Fresh storage of n slots for a vector that has none.
    T* allocate(std::size_t n)
    {
        if (n == 0)
            return mBegin;
        mBegin = mEnd = static_cast<T*>(TakeStorage(n, sizeof(T)));
        if (mBegin)
            mLimit = mBegin + n;
        return mBegin;
    }
    // Fresh storage with room to insert n into a vector of `size`.
    T* allocate(std::size_t size, std::size_t n)
    {
        unsigned int slots = 0;
        return GrownCapacity(size, n, slots) ? allocate(slots) : nullptr;
    }
    int reallocate(std::size_t n)
    {
        ZEQKelVector moved;
        if (!moved.allocate(n))
            return 0;
        moved.relocate(mBegin, mEnd);
        swap(moved);
        return 1;
    }
    // Copies [first, last) to the end; no capacity check.
    void construct(const T* first, const T* last)
    {
        if constexpr (cBlockMoves)
        {
            const std::size_t n = static_cast<std::size_t>(last - first);
            if (n != 0)
                std::memcpy(static_cast<void*>(mEnd), first, n * sizeof(T));
            mEnd += n;
        }
        else
        {
            for (; first != last; ++first, ++mEnd)
                ::new (static_cast<void*>(mEnd)) T(*first);
        }
    }
    // Carries the elements [first, last) of another vector to the end: by
    // moves when they cannot fail, else by copies; no capacity check.
    void relocate(T* first, T* last)
    {
        if constexpr (cBlockMoves || !cMoveIntoGrown)
        {
            construct(first, last);
        }
        else
        {
            for (; first != last; ++first, ++mEnd)
                ::new (static_cast<void*>(mEnd)) T(std::move(*first));
        }
    }
    void fill(std::size_t n, const T& value)
    {
        for (; n > 0; --n, ++mEnd)
            ::new (static_cast<void*>(mEnd)) T(value);
    }
    // Assigns the range to live slots starting at dest; returns dest's end.
    static T* copy(const T* first, const T* last, T* dest)
    {
        for (; first != last; ++first, ++dest)
            *dest = *first;
        return dest;
    }
    // Moves live elements [first, last) down to dest (dest before first);
    // returns dest's end.
    static T* MoveDown(T* first, T* last, T* dest)
    {
        for (; first != last; ++first, ++dest)
            *dest = std::move(*first);
        return dest;
    }
    // Moves live elements [first, last) up so that they end at destEnd.
    static void MoveUp(T* first, T* last, T* destEnd)
    {
        while (last != first)
            *--destEnd = std::move(*--last);
    }
    // Moves [first, last) of this vector to the end; no capacity check.
    void MoveToEnd(T* first, T* last)
    {
        for (; first != last; ++first, ++mEnd)
            ::new (static_cast<void*>(mEnd)) T(std::move(*first));
    }
    // Ends one element's life. The element is a T itself, never an object of
    // a class derived from T, so T's own destructor is the right one even
    // where it is not virtual (as the library's value classes have it), and
    // Clang's warning about such calls does not apply.
    static void Destroy(T* element)
    {
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wdelete-non-abstract-non-virtual-dtor"
#endif
        element->~T();
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
    }
    static void DestroyRange(T* first, T* last)
    {
        if constexpr (!std::is_trivially_destructible<T>::value)
            for (; first != last; ++first)
                Destroy(first);
    }

    // Insertion into spare room: the elements moved past the old end are
    // constructed there, those that stay inside are assigned.
    void InsertValueInPlace(T* pos, std::size_t n, const T& value)
    {
        T* oldEnd = mEnd;
        const std::size_t after = static_cast<std::size_t>(oldEnd - pos);
        if constexpr (cBlockMoves)
        {
            // Byte-copyable elements have trivial destructors: the gap's
            // slots, live or not, are simply built anew.
            OpenGap(pos, n);
            for (T* slot = pos; slot != pos + n; ++slot)
                ::new (static_cast<void*>(slot)) T(value);
        }
        else if (after > n)
        {
            MoveToEnd(oldEnd - n, oldEnd);
            MoveUp(pos, oldEnd - n, oldEnd);
            for (T* slot = pos; slot != pos + n; ++slot)
                *slot = value;
        }
        else
        {
            fill(n - after, value);
            MoveToEnd(pos, oldEnd);
            for (T* slot = pos; slot != oldEnd; ++slot)
                *slot = value;
        }
    }
    // The spare room holds the range; the range is not in this vector.
    void InsertRangeInPlace(T* pos, const T* first, const T* last)
    {
        T* oldEnd = mEnd;
        const std::size_t n = static_cast<std::size_t>(last - first);
        const std::size_t after = static_cast<std::size_t>(oldEnd - pos);
        if constexpr (cBlockMoves)
        {
            OpenGap(pos, n);
            std::memcpy(static_cast<void*>(pos), first, n * sizeof(T));
        }
        else if (after > n)
        {
            MoveToEnd(oldEnd - n, oldEnd);
            MoveUp(pos, oldEnd - n, oldEnd);
            copy(first, last, pos);
        }
        else
        {
            construct(first + after, last);
            MoveToEnd(pos, oldEnd);
            copy(first, first + after, pos);
        }
    }
    // Block moves only: shifts [pos, end) up by n slots within the spare
    // room, leaving n slots at pos to be written.
    void OpenGap(T* pos, std::size_t n)
    {
        const std::size_t after = static_cast<std::size_t>(mEnd - pos);
        if (after != 0)
            std::memmove(static_cast<void*>(pos + n), pos, after * sizeof(T));
        mEnd += n;
    }
    // Range insertion without room: the elements before pos, the range and
    // the rest, in new storage.
    int InsertRangeGrowing(T* pos, const T* first, const T* last)
    {
        ZEQKelVector grown;
        if (!grown.allocate(size(), static_cast<std::size_t>(last - first)))
            return 0;
        grown.relocate(mBegin, pos);
        grown.construct(first, last);
        grown.relocate(pos, mEnd);
        swap(grown);
        return 1;
    }

    T* mBegin;
    T* mEnd;
    T* mLimit;
};
#pragma GCC diagnostic pop

/// Helpers for lists of integers.
class ZEQKEL_EXPORT ZEQKelVectorUtils
{
public:
    /// Condenses `in` from index `start` into runs: an element joins the run
    /// while it is at most the run's latest value + 1 (unsigned, wrapping); each
    /// run appends its first and its latest value to `out`, which is emptied
    /// first. False, with `out` untouched, when start is not below in.size();
    /// false also when `out` cannot grow (it then holds the runs found so far).
    static bool IdentifySequences(const ZEQKelVector<int>& in, ZEQKelVector<int>& out,
                                  unsigned int start);
};

#endif
