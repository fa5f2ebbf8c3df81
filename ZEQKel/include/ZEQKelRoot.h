// The root of every registered class, and the class pattern that gives each
// registered class its run-time description.
//
// A registered class declares the pattern with one line at the top of its body
// and registers with one line in its source file:
//
//     class ZEQKEL_EXPORT ZEQKelThing : public ZEQKelRoot
//     {
//         ZEQKEL_CLASS_PATTERN(ZEQKelThing)
//     public:
//         ...
//     };
//
//     ZEQKEL_REGISTER_CLASS(ZEQKelThing, ZEQKelRoot)   // in ZEQKelThing.cpp
//
// The meta class is constant-initialised, so it is complete before any code of
// the process runs; registration only stores two addresses.
#ifndef ZEQKEL_ROOT_H
#define ZEQKEL_ROOT_H

#include "ZEQKelExport.h"
#include "ZEQKelMetaClass.h"
#include "ZEQKelTrace.h"

#include <cstddef>

// Declares the class pattern. Leaves the access at public. Every overriding
// member of a registered class is to be marked `override` (the pattern's are).
#define ZEQKEL_CLASS_PATTERN(Class)                                                                \
private:                                                                                           \
    static ZEQKelMetaClass mMetaObject;                                                            \
                                                                                                   \
public:                                                                                            \
    static constexpr const ZEQKelMetaClass* MetaObject() noexcept                                  \
    {                                                                                              \
        return &mMetaObject;                                                                       \
    }                                                                                              \
    static const char* ClassName() noexcept                                                        \
    {                                                                                              \
        return mMetaObject.IsA();                                                                  \
    }                                                                                              \
    const ZEQKelMetaClass* GetMetaObject() const override;                                         \
    const char* IsA() const override;                                                              \
    int IsAKindOf(const char* name) const override;

// Registers `Class` with the meta class of `Parent`; the registered name is the
// class's qualified name as written ("ZEQKelRbtBase::Node").
#define ZEQKEL_REGISTER_CLASS(Class, Parent)                                                       \
    ZEQKEL_CONSTINIT ZEQKelMetaClass Class::mMetaObject(#Class, Parent::MetaObject());             \
    const ZEQKelMetaClass* Class::GetMetaObject() const                                            \
    {                                                                                              \
        return &mMetaObject;                                                                       \
    }                                                                                              \
    const char* Class::IsA() const                                                                 \
    {                                                                                              \
        return mMetaObject.IsA();                                                                  \
    }                                                                                              \
    int Class::IsAKindOf(const char* name) const                                                   \
    {                                                                                              \
        return mMetaObject.IsAKindOf(name);                                                        \
    }

class ZEQKEL_EXPORT ZEQKelRoot
{
private:
    static ZEQKelMetaClass mMetaObject;

public:
    static constexpr const ZEQKelMetaClass* MetaObject() noexcept { return &mMetaObject; }
    static const char* ClassName() noexcept { return mMetaObject.IsA(); }
    virtual const ZEQKelMetaClass* GetMetaObject() const;
    virtual const char* IsA() const;
    virtual int IsAKindOf(const char* name) const;

    // Every library object on the heap comes from the tracked allocation pair:
    // zero-filled memory, or null (and no constructor run) when none is left.
    // A request larger than the pair's 32-bit size is a failure.
    static void* operator new(std::size_t size) noexcept;
    static void* operator new[](std::size_t size) noexcept;
    static void* operator new(std::size_t size, int line, const ZEQKelSourceFile& file) noexcept;
    static void* operator new[](std::size_t size, int line, const ZEQKelSourceFile& file) noexcept;
    // Construction in place, for containers that build objects in their own storage.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete(void* p, int line, const ZEQKelSourceFile& file) noexcept;
    static void operator delete[](void* p, int line, const ZEQKelSourceFile& file) noexcept;
    static void operator delete(void*, void*) noexcept {}

protected:
    ZEQKelRoot() = default;
    ZEQKelRoot(const ZEQKelRoot&) = default;
    ZEQKelRoot& operator=(const ZEQKelRoot&) = default;
    ~ZEQKelRoot() = default;
};

// Outside any registered class, ClassName() is the empty string; method tracing
// relies on this to name free functions.
ZEQKEL_EXPORT const char* ClassName();

#endif
