// A program built against the library as a consumer gets it: installed, from
// a package, or as a subproject.
#include "ZEQKel.h"
#include "ZEQKelVersion.h"

#include <cstdio>
#include <cstring>

// The export marker as the consumer sees it: empty for the static library.
#define CONSUMER_TEXT(x) #x
#define CONSUMER_EXPANDED(x) CONSUMER_TEXT(x)

int main()
{
    void* block = ZEQKelMalloc_F(16, __LINE__, nullptr);
    bool ok = block != nullptr && _init_lib_const() == 22 &&
              ZEQKelCountable::MetaObject()->IsAKindOf(ZEQKelRoot::MetaObject()) == 1 &&
              std::strcmp(ZEQKelVersion(), ZEQKEL_VERSION) == 0;
    ZEQKelFree_F(&block, __LINE__, nullptr);
    std::printf("consumer %s, version %s, export marker '%s'\n", ok ? "ok" : "failed",
                ZEQKelVersion(), CONSUMER_EXPANDED(ZEQKEL_EXPORT));
    return ok ? 0 : 1;
}
