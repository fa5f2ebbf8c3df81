// Unloading the shared library from a plugin host while threads that used
// strings live on: it unloads, loads again and works, nothing crashes, and
// what the live threads kept at the unload stays bounded.
#include "ZEQKelKeptBlocksInternal.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <string>

#if ZEQKEL_SHARED_LIBRARY
TEST(SharedLibraryUnload, UnloadsAndLoadsAgainWhileThreadsKeepBlocks)
{
    const zeqkel_test::ChildResult result = zeqkel_test::RunProgram(
        {std::string(ZEQKEL_CHILD_DIR) + "/zeqkel_unload_host",
         std::string(ZEQKEL_CHILD_DIR) + "/zeqkel_unload_plugin.so", ZEQKEL_LIBRARY_FILE});
    ASSERT_EQ(result.signal, 0) << result.output;
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("unloaded: yes\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("unloaded again: yes\n"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("wrong results: 0\n"), std::string::npos) << result.output;
    // The five threads alive at the first unload keep at most their bound of
    // small blocks each; the loader's own bookkeeping may stay as well.
    const std::size_t at = result.output.find("heap growth: ");
    ASSERT_NE(at, std::string::npos) << result.output;
    const long long growth = std::stoll(result.output.substr(at + 13));
    EXPECT_LE(growth, 5LL * detail::cKeptBlocks * 4 * static_cast<long long>(sizeof(void*)) + 65536)
        << result.output;
}
#endif
