// The shared library exports its interface and nothing else.
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>

TEST(SharedLibrary, ExportsOnlyItsInterface)
{
    const std::string library = std::string(ZEQKEL_BINARY_DIR) + "/libZEQKel.so";
    zeqkel_test::ChildResult listing =
        zeqkel_test::RunProgram({"nm", "-D", "--defined-only", "-C", library});
    if (listing.exitCode != 0)
        GTEST_SKIP() << "nm is not available";

    // Library classes and their compiler-made records, the free functions of
    // the interface, and free operators on library types.
    const std::regex allowed("^((non-virtual thunk to |vtable for |VTT for |typeinfo for |"
                             "typeinfo name for )?ZEQKel.*|detail::.*|ClassName\\(\\)|"
                             "AbortProcCAA\\(.*|_init_lib_const|operator\\S+\\(.*ZEQKel.*|"
                             "crossproduct\\(.*|solve\\(.*|_init|_fini)$");
    std::istringstream lines(listing.output);
    std::string line;
    int exported = 0;
    while (std::getline(lines, line))
    {
        // "<address> <type> <name>"
        std::size_t type = line.find(' ');
        if (type == std::string::npos || type + 3 > line.size())
            continue;
        const std::string name = line.substr(type + 3);
        ++exported;
        EXPECT_TRUE(std::regex_match(name, allowed)) << "exported by accident: " << name;
    }
    EXPECT_GT(exported, 0);
}
