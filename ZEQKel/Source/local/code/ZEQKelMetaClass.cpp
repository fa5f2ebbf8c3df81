#include "ZEQKelMetaClass.h"

#include "ZEQKelTrace.h"

#include <cstring>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelMetaClass.cpp");

int ZEQKelMetaClass::IsAKindOf(const char* name) const noexcept
{
    if (!name)
        return 0;
    for (const ZEQKelMetaClass* meta = this; meta; meta = meta->mParent)
        if (std::strcmp(meta->mName, name) == 0)
            return 1;
    return 0;
}

int ZEQKelMetaClass::IsAKindOf(const ZEQKelMetaClass* other) const noexcept
{
    for (const ZEQKelMetaClass* meta = this; meta; meta = meta->mParent)
        if (meta == other)
            return 1;
    return 0;
}
