// Caller-supplied names: a source file's path, trimmed at its first "ZEQ",
// and class names asked of the run-time class descriptions. The input is the
// text up to its first NUL.
#include "FuzzSupport.h"

#include "ZEQKelRefCount.h"
#include "ZEQKelTrace.h"

#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* path = text.c_str();

    const ZEQKelSourceFile file(path);
    const char* from = std::strstr(path, "ZEQ");
    FUZZ_CHECK(file.Name() == (from ? from : path));
    FUZZ_CHECK(file.ShouldTrace() == 0 || file.ShouldTrace() == 1000);

    const bool isCountable = std::strcmp(path, "ZEQKelCountable") == 0;
    const bool isRoot = std::strcmp(path, "ZEQKelRoot") == 0;
    FUZZ_CHECK(ZEQKelCountable::MetaObject()->IsAKindOf(path) == (isCountable || isRoot ? 1 : 0));
    FUZZ_CHECK(ZEQKelRoot::MetaObject()->IsAKindOf(path) == (isRoot ? 1 : 0));
    return 0;
}
