// Memory given back as the C heap itself counts it, not as the library's
// tallies do: a block the library stops counting but never frees shows here.
// The C heap caches a few freed chunks per thread and still counts them as in
// use, so each case frees far more than that cache holds.
#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelString.h"
#include "ZEQKelStringInternal.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr long long cChunk = 4 * sizeof(void*); // a small block's chunk
constexpr long long cCacheSlack = 2048;         // the C heap's per-thread cache of freed chunks

bool HeapIsCounted()
{
    return zeqkel_test::HeapBytesInUse() >= 0;
}

} // namespace

TEST(RealHeap, TheAllocationPairAndTheCHeapFreeGiveMemoryBack)
{
    if (!HeapIsCounted())
        GTEST_SKIP() << "the C heap does not tell its bytes in use";
    // Sizes beyond the C heap's per-thread cache of freed chunks.
    std::vector<void*> blocks;
    blocks.reserve(400);
    const long long before = zeqkel_test::HeapBytesInUse();
    for (int i = 0; i < 200; ++i)
        blocks.push_back(ZEQKelMalloc_F(2000, 0, nullptr));
    for (int i = 0; i < 200; ++i)
        blocks.push_back(detail::CHeapMalloc(3000));
    EXPECT_GE(zeqkel_test::HeapBytesInUse() - before, 200 * 2000 + 200 * 3000);
    for (int i = 0; i < 200; ++i)
    {
        ZEQKelFree_F(&blocks[static_cast<std::size_t>(i)], 0, nullptr);
        EXPECT_EQ(blocks[static_cast<std::size_t>(i)], nullptr);
        detail::CHeapFree(blocks[static_cast<std::size_t>(200 + i)]);
    }
    EXPECT_LE(zeqkel_test::HeapBytesInUse() - before, cCacheSlack);
}

#if ZEQKEL_KEEP_SMALL_BLOCKS
namespace
{

std::vector<ZEQKelString> ShortStrings(int n)
{
    std::vector<ZEQKelString> strings;
    strings.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        strings.emplace_back(std::to_string(i).c_str());
    return strings;
}

} // namespace

// A thread keeps at most its bound of freed short blocks; the rest go back.
TEST(RealHeap, AFullKeepGivesFurtherShortBlocksBack)
{
    if (!HeapIsCounted())
        GTEST_SKIP() << "the C heap does not tell its bytes in use";
    std::thread worker(
        []
        {
            ShortStrings(1); // the thread keeps from now on
            const unsigned int keptBefore = detail::SmallBlocksKept();
            const long long before = zeqkel_test::HeapBytesInUse();
            ShortStrings(400);
            EXPECT_EQ(detail::SmallBlocksKept(), detail::cKeptBlocks);
            EXPECT_LE(zeqkel_test::HeapBytesInUse() - before,
                      (detail::cKeptBlocks - keptBefore) * cChunk + cCacheSlack);
        });
    worker.join();
}

namespace
{

// A thread-specific key made after the library's: glibc runs its destructor
// after the library's, so the strings it frees are freed after the thread
// gave its kept blocks back.
struct LateFrees
{
    pthread_key_t key{};
    static void Free(void* strings) { delete static_cast<std::vector<ZEQKelString>*>(strings); }
    LateFrees() { pthread_key_create(&key, Free); }
    ~LateFrees() { pthread_key_delete(key); }
};

} // namespace

// What a thread keeps goes back when it ends, and what it frees after that
// goes straight back too.
TEST(RealHeap, AThreadsKeptBlocksAndLaterFreesGoBackAtItsEnd)
{
    if (!HeapIsCounted())
        GTEST_SKIP() << "the C heap does not tell its bytes in use";
    const ZEQKelString warmUp("w"); // the library's end hook exists before the key below
    {
        ZEQKelString kept("k");
    }
    const LateFrees late;
    long long before = 0;
    for (int t = 0; t < 21; ++t)
    {
        if (t == 1) // after a first thread, whose stack and its bookkeeping stay cached
            before = zeqkel_test::HeapBytesInUse();
        std::thread worker(
            [&late]
            {
                ShortStrings(3 * detail::cKeptBlocks);
                EXPECT_EQ(detail::SmallBlocksKept(), detail::cKeptBlocks);
                pthread_setspecific(late.key, new std::vector<ZEQKelString>(ShortStrings(200)));
            });
        worker.join();
    }
    // 20 threads, each of which would leave 16 kept and 200 late blocks behind.
    EXPECT_LE(zeqkel_test::HeapBytesInUse() - before, cCacheSlack);
}

// The main thread's kept blocks go back when the program ends (the library's
// end of keeping runs before a handler registered ahead of it). Without the C
// heap's per-thread cache, a freed chunk is counted free at once.
TEST(RealHeap, TheMainThreadsKeptBlocksGoBackAtExit)
{
    const zeqkel_test::ChildResult result = zeqkel_test::RunChild(
        "kept_blocks_at_exit", {}, {{"GLIBC_TUNABLES", "glibc.malloc.tcache_count=0"}});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::size_t freed = result.output.find("freed: ");
    const std::size_t atExit = result.output.find("kept at exit: ");
    ASSERT_NE(freed, std::string::npos) << result.output;
    ASSERT_NE(atExit, std::string::npos) << result.output;
    // After the strings are freed the thread keeps its bound of blocks...
    EXPECT_GE(std::stoll(result.output.substr(freed + 7)), detail::cKeptBlocks * cChunk)
        << result.output;
    // ...and none of them at exit.
    EXPECT_LE(std::stoll(result.output.substr(atExit + 14)), 0) << result.output;
}
#endif
