// The shared library exports its interface and nothing else, and needs no
// function of the runtime that throws.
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

// Functions of the C++ runtime that raise an exception: the ABI's own
// (throw, rethrow, the exception's allocation, the array new's length check)
// and the standard library's std::__throw_* helpers, mangled "_ZSt<n>__throw_".
bool Throws(const std::string& name)
{
    static const char* const runtime[] = {"__cxa_throw", "__cxa_rethrow",
                                          "__cxa_allocate_exception",
                                          "__cxa_throw_bad_array_new_length"};
    for (const char* function : runtime)
        if (StartsWith(name, function))
            return true;
    if (!StartsWith(name, "_ZSt"))
        return false;
    std::size_t digits = 4;
    while (digits < name.size() && name[digits] >= '0' && name[digits] <= '9')
        ++digits;
    return digits > 4 && name.compare(digits, 8, "__throw_") == 0;
}

} // namespace

TEST(SharedLibrary, ReferencesNoThrowingRuntimeFunction)
{
    EXPECT_TRUE(Throws("__cxa_throw"));
    EXPECT_TRUE(Throws("_ZSt17__throw_bad_allocv"));
    EXPECT_TRUE(Throws("_ZSt28__throw_bad_array_new_lengthv"));
    EXPECT_FALSE(Throws("_ZSt7nothrow"));

    const std::string library = std::string(ZEQKEL_BINARY_DIR) + "/libZEQKel.so";
    zeqkel_test::ChildResult listing =
        zeqkel_test::RunProgram({"nm", "-D", "--undefined-only", library});
    if (listing.exitCode != 0)
        GTEST_SKIP() << "nm is not available";

    std::istringstream lines(listing.output);
    std::string line;
    int needed = 0;
    while (std::getline(lines, line))
    {
        // "<type> <name>[@<version>]"
        std::istringstream fields(line);
        std::string type, name;
        if (!(fields >> type >> name))
            continue;
        name = name.substr(0, name.find('@'));
        ++needed;
        EXPECT_FALSE(Throws(name)) << "the library can throw through " << name;
    }
    EXPECT_GT(needed, 0);
}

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
