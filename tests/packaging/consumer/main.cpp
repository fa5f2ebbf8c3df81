// A program built against an installed copy of the library.
#include "ZEQKel.h"

#include <cstdio>

int main()
{
    void* block = ZEQKelMalloc_F(16, __LINE__, nullptr);
    int ok = block != nullptr && _init_lib_const() == 22 &&
             ZEQKelCountable::MetaObject()->IsAKindOf(ZEQKelRoot::MetaObject()) == 1;
    ZEQKelFree_F(&block, __LINE__, nullptr);
    std::printf("consumer %s\n", ok ? "ok" : "failed");
    return ok ? 0 : 1;
}
