// The base of reference-counted objects.
#ifndef ZEQKEL_REFCOUNT_H
#define ZEQKEL_REFCOUNT_H

#include "ZEQKelRoot.h"

// Holds a count of declared references. The count belongs to the object, not
// to its value: a copy starts at 0 and assignment leaves the target's count.
// The object never deletes itself; the holder that sees 0 decides.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
class ZEQKEL_EXPORT ZEQKelCountable : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelCountable)
public:
    ZEQKelCountable() noexcept : mRefCount(0) {}
    ZEQKelCountable(const ZEQKelCountable&) noexcept : ZEQKelRoot(), mRefCount(0) {}
    ZEQKelCountable& operator=(const ZEQKelCountable&) noexcept { return *this; }
    ~ZEQKelCountable() = default;

    int IncRef() noexcept { return ++mRefCount; }
    int DecRef() noexcept { return --mRefCount; }
    int GetRef() const noexcept { return mRefCount; }

    // A hook for checking a pointer to a countable object; does nothing.
    static void CheckPtr(const void* p);

private:
    int mRefCount;
};

#pragma GCC diagnostic pop
#endif
