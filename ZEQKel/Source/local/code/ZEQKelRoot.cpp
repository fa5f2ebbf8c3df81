// The root class: the run-time class description every registered class
// starts from, and the allocation operators they all inherit, which take
// zero-filled memory from the tracked allocation pair and yield null, running
// no constructor, when none is left.

#include "ZEQKelRoot.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelTrace.h"

#include <climits>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelRoot.cpp");

ZEQKEL_CONSTINIT ZEQKelMetaClass ZEQKelRoot::mMetaObject("ZEQKelRoot", nullptr);

const ZEQKelMetaClass* ZEQKelRoot::GetMetaObject() const
{
    return &mMetaObject;
}

const char* ZEQKelRoot::IsA() const
{
    return mMetaObject.IsA();
}

int ZEQKelRoot::IsAKindOf(const char* name) const
{
    return mMetaObject.IsAKindOf(name);
}

// The pair takes an unsigned int: a larger request is a failure, never a
// truncated block.
static void* Allocate(std::size_t size, int line, const ZEQKelSourceFile* file) noexcept
{
    // With a 32-bit unsigned int, a request of 4,294,967,296 bytes would be cast to 0.
    if (size > UINT_MAX)
        return nullptr;
    return ZEQKelMalloc_F(static_cast<unsigned int>(size), line, file);
}

// Because this is noexcept, a null result skips the constructor and the new-expression yields
// null, which callers must test.
void* ZEQKelRoot::operator new(std::size_t size) noexcept
{
    return Allocate(size, 0, nullptr);
}

void* ZEQKelRoot::operator new[](std::size_t size) noexcept
{
    return Allocate(size, 0, nullptr);
}

void* ZEQKelRoot::operator new(std::size_t size, int line, const ZEQKelSourceFile& file) noexcept
{
    return Allocate(size, line, &file);
}

void* ZEQKelRoot::operator new[](std::size_t size, int line, const ZEQKelSourceFile& file) noexcept
{
    return Allocate(size, line, &file);
}

void ZEQKelRoot::operator delete(void* p) noexcept
{
    ZEQKelFree_F(&p, 0, nullptr);
}

void ZEQKelRoot::operator delete[](void* p) noexcept
{
    ZEQKelFree_F(&p, 0, nullptr);
}

// Runs only when a constructor throws after the matching new; delete expressions use the plain
// form.
void ZEQKelRoot::operator delete(void* p, int line, const ZEQKelSourceFile& file) noexcept
{
    ZEQKelFree_F(&p, line, &file);
}

void ZEQKelRoot::operator delete[](void* p, int line, const ZEQKelSourceFile& file) noexcept
{
    ZEQKelFree_F(&p, line, &file);
}

const char* ClassName()
{
    return "";
}
