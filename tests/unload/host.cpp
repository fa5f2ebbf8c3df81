// A plugin host: loads the plugin (and with it the library), uses strings on
// several threads, unloads while those threads live and keep freed string
// blocks, loads again and uses strings on the same threads, then ends the
// threads and unloads for good. Prints what it found; the test suite reads
// it.
//
//   zeqkel_unload_host <plugin> <library>
#include "../support/ZEQKelHeapCount.h"

#include <dlfcn.h>

#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

namespace
{

using UseStrings = long (*)(int);

constexpr int cThreads = 4;
constexpr int cRounds = 50;

// The threads' steps, one phase after another as the main thread opens them.
struct Phases
{
    std::mutex lock;
    std::condition_variable changed;
    int open = 0; // the phase the threads may run
    int done = 0; // threads done with the open phase
    UseStrings use = nullptr;
    long expected = 0;
    int wrong = 0;

    void RunPhase(int phase)
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return open >= phase; });
        const UseStrings call = use;
        hold.unlock();
        const long total = call(cRounds);
        hold.lock();
        wrong += total != expected;
        ++done;
        changed.notify_all();
    }

    // Lets `count` threads run the phase with `call`, and waits for them.
    void Open(int phase, UseStrings call, int count)
    {
        std::unique_lock<std::mutex> hold(lock);
        use = call;
        done = 0;
        open = phase;
        changed.notify_all();
        changed.wait(hold, [&] { return done == count; });
    }
};

UseStrings Load(const char* plugin, void*& handle)
{
    handle = dlopen(plugin, RTLD_NOW | RTLD_LOCAL);
    if (!handle)
    {
        std::printf("load failed: %s\n", dlerror());
        return nullptr;
    }
    return reinterpret_cast<UseStrings>(dlsym(handle, "zeqkel_plugin_use_strings"));
}

bool Loaded(const char* library)
{
    void* handle = dlopen(library, RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const char* plugin = argv[1];
    const char* library = argv[2];
    const long long heapAtStart = zeqkel_test::GlibcHeapBytesInUse();

    void* handle = nullptr;
    UseStrings use = Load(plugin, handle);
    if (!use)
        return 1;
    Phases phases;
    phases.expected = use(cRounds); // the answer, on the main thread
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back(
            [&phases]
            {
                phases.RunPhase(1);
                phases.RunPhase(2);
            });
    // One more thread uses the library and ends while it is unloaded.
    std::mutex leave;
    leave.lock();
    std::thread leaver(
        [&]
        {
            phases.RunPhase(1);
            leave.lock();
            leave.unlock();
        });
    phases.Open(1, use, cThreads + 1);

    // The threads live on, each keeping freed blocks of the library's.
    dlclose(handle);
    std::printf("unloaded: %s\n", Loaded(library) ? "no" : "yes");
    leave.unlock();
    leaver.join();

    use = Load(plugin, handle);
    if (!use)
        return 1;
    phases.Open(2, use, cThreads);
    for (std::thread& thread : threads)
        thread.join();
    dlclose(handle);
    std::printf("unloaded again: %s\n", Loaded(library) ? "no" : "yes");
    std::printf("wrong results: %d\n", phases.wrong);
    // What may stay: the blocks each live thread kept at the first unload.
    std::printf("heap growth: %lld\n", zeqkel_test::GlibcHeapBytesInUse() - heapAtStart);
    return 0;
}
