/// \file ZEQKelRoot.h
/// The root of every registered class, and the class pattern that gives each
/// registered class its run-time description.
///
/// A registered class declares the pattern with one line at the top of its body
/// and registers with one line in its source file:
///
///     class ZEQKEL_EXPORT ZEQKelThing : public ZEQKelRoot
///     {
///         ZEQKEL_CLASS_PATTERN(ZEQKelThing)
///     public:
///         ...
///     };
///
///     ZEQKEL_REGISTER_CLASS(ZEQKelThing, ZEQKelRoot)   // in ZEQKelThing.cpp
///
/// The meta class is constant-initialised, so it is complete before any code of
/// the process runs; registration only stores two addresses.
#ifndef ZEQKEL_ROOT_H
#define ZEQKEL_ROOT_H

#include "ZEQKelExport.h"
#include "ZEQKelMetaClass.h"
#include "ZEQKelTrace.h"

#include <cstddef>

/// Declares the class pattern: the class's meta class (mMetaObject), the static
/// MetaObject() and ClassName(), and the overrides of GetMetaObject(), IsA() and
/// IsAKindOf(). Leaves the access at public. Every overriding member of a
/// registered class is to be marked `override` (the pattern's are).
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

/// Registers `Class` with the meta class of `Parent` and defines the pattern's
/// overrides; the registered name is the class's qualified name as written
/// ("ZEQKelRbtBase::Node"). Used once, in the class's source file.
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

/// The root of every registered class: a run-time class description reached
/// through three virtual operations, independent of the language's RTTI, and
/// allocation operators that take every heap object from the tracked pair.
///
/// The root declares no virtual destructor: a derived class that needs one
/// declares it itself, in the slot after IsAKindOf(). Its destructor is
/// protected, so no root is deleted as such.
class ZEQKEL_EXPORT ZEQKelRoot
{
private:
    static ZEQKelMetaClass mMetaObject;

public:
    /// The meta class of this class (for a registered class C, of C).
    static constexpr const ZEQKelMetaClass* MetaObject() noexcept { return &mMetaObject; }
    /// The registered name of this class ("ZEQKelRoot").
    static const char* ClassName() noexcept { return mMetaObject.IsA(); }
    /// The meta class of the object's most derived registered class.
    virtual const ZEQKelMetaClass* GetMetaObject() const;
    /// The registered name of the object's most derived registered class.
    virtual const char* IsA() const;
    /// 1 when `name` names the object's registered class or one of its
    /// ancestors (case-sensitive), else 0.
    virtual int IsAKindOf(const char* name) const;

    /// A zero-filled block from the tracked allocation pair, or null (and no
    /// constructor run) when none is left. A request larger than the pair's
    /// 32-bit size is a failure.
    static void* operator new(std::size_t size) noexcept;
    /// As operator new, for arrays.
    static void* operator new[](std::size_t size) noexcept;
    /// As operator new, recording the requester's line and source file.
    static void* operator new(std::size_t size, int line, const ZEQKelSourceFile& file) noexcept;
    /// As operator new[], recording the requester's line and source file.
    static void* operator new[](std::size_t size, int line, const ZEQKelSourceFile& file) noexcept;
    /// Construction in place, for containers that build objects in their own storage.
    static void* operator new(std::size_t, void* where) noexcept { return where; }
    /// Gives a block of operator new back to the tracked pair.
    static void operator delete(void* p) noexcept;
    /// Gives a block of operator new[] back to the tracked pair.
    static void operator delete[](void* p) noexcept;
    /// The release of a located new whose constructor failed.
    static void operator delete(void* p, int line, const ZEQKelSourceFile& file) noexcept;
    /// The release of a located new[] whose constructor failed.
    static void operator delete[](void* p, int line, const ZEQKelSourceFile& file) noexcept;
    /// The counterpart of construction in place; frees nothing.
    static void operator delete(void*, void*) noexcept {}

protected:
    /// Sets up the object's table of virtual functions only.
    ZEQKelRoot() = default;
    /// Copies nothing.
    ZEQKelRoot(const ZEQKelRoot&) = default;
    /// Copies nothing; returns the object itself.
    ZEQKelRoot& operator=(const ZEQKelRoot&) = default;
    /// Not virtual, as the layout fixes; protected, so no root is deleted as such.
    ~ZEQKelRoot() = default;
};

/// Outside any registered class, ClassName() is the empty string; method tracing
/// relies on this to name free functions.
ZEQKEL_EXPORT const char* ClassName();

#endif
