// The shared library exports its interface and nothing else.
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace
{

bool StartsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Library classes with their compiler-made records, the free functions of the
// interface, and free operators on library types. The sanitizers add records of
// their own to instrumented builds.
bool IsInterface(const std::string& name)
{
    static const char* const prefixes[] = {"ZEQKel",
                                           "detail::",
                                           "vtable for ZEQKel",
                                           "VTT for ZEQKel",
                                           "typeinfo for ZEQKel",
                                           "typeinfo name for ZEQKel",
                                           "non-virtual thunk to ZEQKel",
                                           "crossproduct(",
                                           "solve(",
                                           "AbortProcCAA(",
                                           "__odr_asan",
                                           "__asan",
                                           "__ubsan"};
    for (const char* prefix : prefixes)
        if (StartsWith(name, prefix))
            return true;
    if (StartsWith(name, "operator") && name.find("ZEQKel") != std::string::npos)
        return true;
    return name == "ClassName()" || name == "_init_lib_const" || name == "_init" || name == "_fini";
}

} // namespace

TEST(SharedLibrary, ExportsOnlyItsInterface)
{
    if (!ZEQKEL_SHARED_LIBRARY)
        GTEST_SKIP() << "the static library has no dynamic symbol table";
    const std::string library = ZEQKEL_LIBRARY_FILE;
    zeqkel_test::ChildResult listing =
        zeqkel_test::RunProgram({"nm", "-D", "--defined-only", "-C", library});
    if (listing.exitCode != 0)
        GTEST_SKIP() << "nm is not available";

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
        EXPECT_TRUE(IsInterface(name)) << "exported by accident: " << name;
    }
    EXPECT_GT(exported, 0);
}
