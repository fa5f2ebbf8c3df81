// Child program: the heap after the library's static objects are destroyed,
// with and without messages on the ignore list.
//   messages_at_exit hold   ignores five messages of long catalog names
//   messages_at_exit none   ignores none
// The last handler prints "heap <bytes in use>". It is registered from the
// program's pre-initialisation, before any shared library's static objects
// are built, and for no library in particular (the C library runs such
// handlers after it has finalised every library), so it runs after they are
// destroyed.
#include "ZEQKelMetaClass.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <malloc.h>

extern "C" int __cxa_atexit(void (*handler)(void*), void* argument, void* library);

namespace
{

void ReportHeap(void*)
{
    const struct mallinfo2 info = mallinfo2();
    std::printf("heap %zu\n", info.uordblks + info.hblkhd);
    std::fflush(stdout);
}

void RegisterReport(int, char**, char**)
{
    __cxa_atexit(ReportHeap, nullptr, nullptr);
}

class Ignoring final : public ZEQKelMsgDisplay
{
public:
    using ZEQKelMsgDisplay::IgnoreMsg;
    using ZEQKelMsgDisplay::IsMsgEnabled;
};

} // namespace

__attribute__((section(".preinit_array"), used)) static void (*const cRegister)(int, char**, char**) =
    RegisterReport;

int main(int argc, char** argv)
{
    const bool hold = argc > 1 && std::strcmp(argv[1], "hold") == 0;
    std::printf("start\n");
    if (hold)
    {
        Ignoring display;
        // Entries larger than the blocks the heap keeps in its per-thread
        // cache, so that freed ones count as free.
        for (char c = 'a'; c < 'f'; ++c)
        {
            const std::string catalog(3000, c);
            display.IgnoreMsg(catalog.c_str(), "E1");
        }
        std::printf("ignored %d\n", display.IsMsgEnabled(std::string(3000, 'c').c_str(), "E1") ? 0 : 1);
    }
    std::printf("end\n");
    return 0;
}
