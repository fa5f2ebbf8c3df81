// Run-time class descriptions (ZEQKelMetaClass) and the user message classes.
#ifndef ZEQKEL_METACLASS_H
#define ZEQKEL_METACLASS_H

#include "ZEQKelExport.h"

#include <cstddef>

// The run-time description of one registered class: its name and the
// description of its parent. Meta classes only exist as static members
// (mMetaObject) and are initialised by the loader; they are never made or
// destroyed on the heap.
class ZEQKEL_EXPORT ZEQKelMetaClass
{
public:
    constexpr ZEQKelMetaClass(const char* name, const ZEQKelMetaClass* parent) noexcept
        : mName(name), mParent(parent)
    {
    }

    const char* IsA() const noexcept { return mName; }

    // 1 when `name` names this class or one of its ancestors (case-sensitive).
    int IsAKindOf(const char* name) const noexcept;
    // 1 when `other` is this meta class or one of its ancestors (by address).
    int IsAKindOf(const ZEQKelMetaClass* other) const noexcept;

private:
    static void* operator new(std::size_t) noexcept { return nullptr; }
    static void operator delete(void*) noexcept {}

    const char* mName;
    const ZEQKelMetaClass* mParent;
};

#endif
