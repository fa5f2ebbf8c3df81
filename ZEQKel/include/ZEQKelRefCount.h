/// \file ZEQKelRefCount.h
/// The base of reference-counted objects.
#ifndef ZEQKEL_REFCOUNT_H
#define ZEQKEL_REFCOUNT_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"

// The layout fixes a public destructor that is not virtual (the object has the
// root's three virtual slots and the count, nothing else), so the warning about
// it is silenced here. A class derived from this one gets GCC's warning about
// its base; see the README for a derived class.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

/// Holds a count of declared references. The count belongs to the object, not
/// to its value: a copy starts at 0 and assignment leaves the target's count.
/// The object never deletes itself; the holder that sees 0 decides. The count
/// is not synchronised.
class ZEQKEL_EXPORT ZEQKelCountable : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelCountable)
public:
    /// A count of 0.
    ZEQKelCountable() noexcept : mRefCount(0) {}
    /// A count of 0: nothing is taken from the source.
    ZEQKelCountable(const ZEQKelCountable&) noexcept : ZEQKelRoot(), mRefCount(0) {}
    /// Changes nothing; returns the object itself.
    ZEQKelCountable& operator=(const ZEQKelCountable&) noexcept { return *this; }
    /// Public and not virtual, as the layout fixes.
    ~ZEQKelCountable() = default;

    /// Adds 1 to the count; returns the new count.
    int IncRef() noexcept { return ++mRefCount; }
    /// Subtracts 1 from the count (it may go below 0); returns the new count.
    int DecRef() noexcept { return --mRefCount; }
    /// The current count.
    int GetRef() const noexcept { return mRefCount; }

    /// A hook for checking a pointer to a countable object; does nothing.
    static void CheckPtr(const void* p);

private:
    int mRefCount;
};

#pragma GCC diagnostic pop
#endif
