// The pointer vector.
//
// Design: every change that needs more room builds the new storage in a
// temporary vector, fills it, swaps it in and lets the temporary's destructor
// give the old block back. A failure to get storage therefore always leaves
// the vector as it was (the temporary is simply dropped). Insertion into spare
// room follows the classic three-step scheme: the elements that end up past
// the old end are appended first, then the ones that stay inside are moved
// with an overlap-safe block move, and last the new elements are written.
//
// Byte counts are computed from slot counts in the pointer size of this
// platform and checked against the allocation pair's unsigned int before any
// request: a count that would wrap is a storage failure, never a short block.
#include "ZEQKelVector.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelTrace.h"

#include <climits>
#include <cstdint>
#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelVector.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelVectorBase, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelPVoidVector, ZEQKelRoot)

// ---- storage helpers --------------------------------------------------------
// Shared by the pointer vector and the typed vector (through the base).

static void* TakeElementStorage(std::size_t count, std::size_t elementSize)
{
    unsigned int bytes = 0;
    if (count == 0 || !detail::ByteCount(count, elementSize, 0, bytes))
        return nullptr;
    return ZEQKelMalloc_F(bytes, 0, nullptr);
}

// The sum is checked before it is formed: with a 32-bit std::size_t it
// would wrap to a small count.
static bool GrownSlotCount(std::size_t size, std::size_t n, unsigned int& capacity)
{
    const std::size_t larger = size > n ? size : n;
    if (size > UINT_MAX || larger > UINT_MAX - size)
        return false;
    capacity = static_cast<unsigned int>(size + larger);
    return true;
}

const ZEQKelSourceFile& ZEQKelVectorBase::GetSourceFile()
{
    return cThisFile;
}

void* ZEQKelVectorBase::TakeStorage(std::size_t count, std::size_t elementSize)
{
    return TakeElementStorage(count, elementSize);
}

void ZEQKelVectorBase::GiveStorage(void* storage)
{
    ZEQKelFree_F(&storage, 0, nullptr);
}

bool ZEQKelVectorBase::GrownCapacity(std::size_t size, std::size_t n, unsigned int& capacity)
{
    return GrownSlotCount(size, n, capacity);
}

// Block moves; memmove is undefined for null pointers even with no bytes.
static void MoveSlots(void** dest, void* const* source, std::size_t count)
{
    if (count != 0)
        std::memmove(dest, source, count * sizeof(void*));
}

// ---- construction -------------------------------------------------------------

ZEQKelPVoidVector::ZEQKelPVoidVector() : mBegin(nullptr), mEnd(nullptr), mLimit(nullptr) {}

ZEQKelPVoidVector::ZEQKelPVoidVector(unsigned int n) : ZEQKelPVoidVector()
{
    if (allocate(n))
        fill(n, nullptr);
}

ZEQKelPVoidVector::ZEQKelPVoidVector(unsigned int n, void* value) : ZEQKelPVoidVector()
{
    if (allocate(n))
        fill(n, value);
}

ZEQKelPVoidVector::ZEQKelPVoidVector(void* const* first, void* const* last) : ZEQKelPVoidVector()
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n <= UINT_MAX && allocate(static_cast<unsigned int>(n)))
        construct(first, last);
}

ZEQKelPVoidVector::ZEQKelPVoidVector(const ZEQKelPVoidVector& other)
    : ZEQKelRoot(other), mBegin(nullptr), mEnd(nullptr), mLimit(nullptr)
{
    if (allocate(other.size()))
        construct(other.begin(), other.end());
}

ZEQKelPVoidVector::~ZEQKelPVoidVector()
{
    void* storage = mBegin;
    ZEQKelFree_F(&storage, 0, nullptr);
    mBegin = mEnd = mLimit = nullptr;
}

// ---- private operations ---------------------------------------------------------

void** ZEQKelPVoidVector::allocate(unsigned int n)
{
    if (n == 0)
        return mBegin;
    mBegin = mEnd = static_cast<void**>(TakeElementStorage(n, sizeof(void*)));
    if (mBegin)
        mLimit = mBegin + n;
    return mBegin;
}

int ZEQKelPVoidVector::reallocate(unsigned int n)
{
    ZEQKelPVoidVector moved;
    if (!moved.allocate(n))
        return 0;
    moved.construct(mBegin, mEnd);
    swap(moved);
    return 1;
}

void ZEQKelPVoidVector::construct(void* const* first, void* const* last)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    MoveSlots(mEnd, first, n);
    mEnd += n;
}

void ZEQKelPVoidVector::fill(unsigned int n, void* value)
{
    for (; n > 0; --n)
        *mEnd++ = value;
}

void ZEQKelPVoidVector::copy(void* const* first, void* const* last, void** dest)
{
    MoveSlots(dest, first, static_cast<std::size_t>(last - first));
}

void ZEQKelPVoidVector::copy_backward(void* const* first, void* const* last, void** destEnd)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    MoveSlots(destEnd - n, first, n);
}

// ---- changes ----------------------------------------------------------------------

int ZEQKelPVoidVector::GrowAndPushBack(void* value)
{
    // Counted in 64 bits, so that doubling cannot wrap on any layout.
    const std::uint64_t doubled = mBegin == mEnd ? 1u : 2u * static_cast<std::uint64_t>(size());
    if (doubled > UINT_MAX || !reallocate(static_cast<unsigned int>(doubled)))
        return 0;
    *mEnd++ = value;
    return 1;
}

// push_back is inline now; callers built when it was out of line still find
// it in the library.
[[maybe_unused]] __attribute__((used)) static int (ZEQKelPVoidVector::*const cOutOfLinePushBack)(
    void*) = &ZEQKelPVoidVector::push_back;

void** ZEQKelPVoidVector::insert(void** pos, void* value)
{
    return insert(pos, 1, value);
}

void** ZEQKelPVoidVector::insert(void** pos, unsigned int n, void* value)
{
    // The slot before pos, computed on the address: defined for the first slot
    // and for a vector without storage.
    if (n == 0)
        return reinterpret_cast<void**>(reinterpret_cast<std::uintptr_t>(pos) - sizeof(void*));

    if (static_cast<std::size_t>(mLimit - mEnd) >= n)
    {
        void** oldEnd = mEnd;
        const std::size_t after = static_cast<std::size_t>(oldEnd - pos);
        void** written = pos + n; // one past the new elements inside the old end
        if (after > n)
        {
            construct(oldEnd - n, oldEnd);
            copy_backward(pos, oldEnd - n, oldEnd);
        }
        else
        {
            fill(static_cast<unsigned int>(n - after), value);
            construct(pos, oldEnd);
            written = oldEnd;
        }
        for (void** slot = pos; slot != written; ++slot)
            *slot = value;
        return pos + (n - 1);
    }

    unsigned int slots = 0;
    ZEQKelPVoidVector grown;
    if (!GrownSlotCount(size(), n, slots) || !grown.allocate(slots))
        return mEnd;
    const std::size_t index = static_cast<std::size_t>(pos - mBegin);
    grown.construct(mBegin, pos);
    grown.fill(n, value);
    grown.construct(pos, mEnd);
    swap(grown);
    return mBegin + index + (n - 1);
}

int ZEQKelPVoidVector::insert(void** pos, void* const* first, void* const* last)
{
    const std::size_t n = static_cast<std::size_t>(last - first);
    if (n == 0)
        return 1;

    if (static_cast<std::size_t>(mLimit - mEnd) >= n)
    {
        void** oldEnd = mEnd;
        const std::size_t after = static_cast<std::size_t>(oldEnd - pos);
        if (after > n)
        {
            construct(oldEnd - n, oldEnd);
            copy_backward(pos, oldEnd - n, oldEnd);
            copy(first, last, pos);
        }
        else
        {
            construct(first + after, last);
            construct(pos, oldEnd);
            copy(first, first + after, pos);
        }
        return 1;
    }

    unsigned int slots = 0;
    ZEQKelPVoidVector grown;
    if (!GrownSlotCount(size(), n, slots) || !grown.allocate(slots))
        return 0;
    grown.construct(mBegin, pos);
    grown.construct(first, last);
    grown.construct(pos, mEnd);
    swap(grown);
    return 1;
}

void** ZEQKelPVoidVector::erase(void** pos)
{
    return erase(pos, pos + 1);
}

void** ZEQKelPVoidVector::erase(void** first, void** last)
{
    copy(last, mEnd, first);
    mEnd -= last - first;
    return first;
}

int ZEQKelPVoidVector::resize(unsigned int n, void* value)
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

int ZEQKelPVoidVector::resize(unsigned int n)
{
    return resize(n, nullptr);
}

void ZEQKelPVoidVector::swap(ZEQKelPVoidVector& other) noexcept
{
    void** begin = mBegin;
    void** end = mEnd;
    void** limit = mLimit;
    mBegin = other.mBegin;
    mEnd = other.mEnd;
    mLimit = other.mLimit;
    other.mBegin = begin;
    other.mEnd = end;
    other.mLimit = limit;
}

int ZEQKelPVoidVector::reserve(unsigned int n)
{
    return capacity() >= n ? 1 : reallocate(n);
}

int ZEQKelPVoidVector::assign(unsigned int n, void* value)
{
    ZEQKelPVoidVector replacement(n, value);
    swap(replacement);
    return size() == n ? 1 : 0;
}

int ZEQKelPVoidVector::assign(void* const* first, void* const* last)
{
    ZEQKelPVoidVector replacement(first, last);
    swap(replacement);
    return size() == static_cast<std::size_t>(last - first) ? 1 : 0;
}

ZEQKelPVoidVector& ZEQKelPVoidVector::operator=(const ZEQKelPVoidVector& other)
{
    ZEQKelPVoidVector replacement(other);
    swap(replacement);
    return *this;
}

// ---- comparison ---------------------------------------------------------------------

int ZEQKelPVoidVector::operator==(const ZEQKelPVoidVector& other) const
{
    if (size() != other.size())
        return 0;
    for (unsigned int i = size(); i-- > 0;)
        if (mBegin[i] != other.mBegin[i])
            return 0;
    return 1;
}

int ZEQKelPVoidVector::operator!=(const ZEQKelPVoidVector& other) const
{
    return *this == other ? 0 : 1;
}

// ---- sequences of integers ------------------------------------------------------------

bool ZEQKelVectorUtils::IdentifySequences(const ZEQKelVector<int>& in, ZEQKelVector<int>& out,
                                          unsigned int start)
{
    const unsigned int count = in.size();
    if (start >= count)
        return false;
    out.erase(out.begin(), out.end());

    unsigned int i = start;
    while (i < count)
    {
        const int first = in[i++];
        unsigned int latest = static_cast<unsigned int>(first);
        while (i < count && static_cast<unsigned int>(in[i]) <= latest + 1u)
            latest = static_cast<unsigned int>(in[i++]);
        if (!out.push_back(first) || !out.push_back(static_cast<int>(latest)))
            return false;
    }
    return true;
}
