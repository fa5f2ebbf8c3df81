// The string as code written for the standard library uses it: handed to
// functions that take a std::string_view, made from one, keying a
// std::unordered_map, printed to a stream, walked by range-for and the
// algorithms.
#include "ZEQKelString.h"
#include "ZEQKelUnicodeString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <numeric>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace
{

// A function of the kind a client already has.
std::size_t CountVowels(std::string_view text)
{
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return std::strchr("aeiou", c) != nullptr; }));
}

bool IsMaterialName(std::string_view name)
{
    return name.substr(0, 4) == "MAT_";
}

} // namespace

TEST(StringAsView, PassesWhereAViewIsTaken)
{
    const ZEQKelString name("MAT_steel");
    EXPECT_EQ(CountVowels(name), 2u);
    EXPECT_TRUE(IsMaterialName(name));
    EXPECT_FALSE(IsMaterialName(ZEQKelString("NODE")));

    const std::string_view view = name.view();
    EXPECT_EQ(view, "MAT_steel");
    EXPECT_EQ(view.data(), name.c_str()) << "a view, not a copy";
    EXPECT_EQ(name, std::string_view("MAT_steel")); // the standard view's comparison
    EXPECT_EQ(std::string(name.view()), "MAT_steel");

    // The view is the text that comparisons see: it ends at the first NUL,
    // even where the stored length goes further.
    const ZEQKelString padded("ab", 5u);
    EXPECT_EQ(padded.length(), 5u);
    EXPECT_EQ(padded.view(), "ab");
    EXPECT_EQ(ZEQKelConstString("const").view(), "const");
    EXPECT_EQ(ZEQKelUnicodeString("wide").view(), "wide");
    EXPECT_TRUE(ZEQKelString().view().empty());
}

TEST(StringAsView, MadeFromAView)
{
    const std::string line = "NODE 17 0.5 1.5 2.5";
    const std::string_view word = std::string_view(line).substr(5, 2);
    const ZEQKelString number(word);
    EXPECT_EQ(number, "17");
    EXPECT_EQ(number.length(), 2u);
    const ZEQKelString fromStdString(line); // through the standard string's view
    EXPECT_EQ(fromStdString, line.c_str());

    const ZEQKelString empty{std::string_view()};
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_NE(empty.c_str(), ZEQKelString().c_str()) << "a block of its own, as from \"\"";

    // Only the part before a NUL can be a string's text.
    const char withNul[] = {'a', 'b', '\0', 'c', 'd'};
    const ZEQKelString cut(std::string_view(withNul, sizeof withNul));
    EXPECT_EQ(cut, "ab");
    EXPECT_EQ(cut.length(), 2u);
}

TEST(StringAsView, OrdinaryCodeStillMeansWhatItDid)
{
    // None of these may become ambiguous or change meaning with the view.
    ZEQKelString s = "x";
    s = "abc";
    EXPECT_TRUE(s == "abc");
    EXPECT_TRUE("abc" == s);
    EXPECT_FALSE(s != "abc");
    EXPECT_EQ(s + "d", "abcd");
    EXPECT_EQ("0" + s, "0abc");
    EXPECT_EQ(s + ZEQKelString("!"), "abc!");
    s += "def";
    EXPECT_EQ(s.length(), 6u);
    const ZEQKelString fromNull(nullptr);
    EXPECT_EQ(fromNull.c_str(), ZEQKelString().c_str());
    const std::string copied(s);
    EXPECT_EQ(copied, "abcdef");
}

TEST(StringAsKey, KeysAnUnorderedMap)
{
    std::unordered_map<ZEQKelString, int> indexOf;
    const char* const names[] = {"steel", "aluminium", "copper", "steel", "titanium", "copper"};
    for (const char* name : names)
        indexOf.emplace(ZEQKelString(name), static_cast<int>(indexOf.size()));
    EXPECT_EQ(indexOf.size(), 4u);
    EXPECT_EQ(indexOf.at(ZEQKelString("steel")), 0);
    EXPECT_EQ(indexOf.at(ZEQKelString("titanium")), 3);
    EXPECT_EQ(indexOf.count(ZEQKelString("lead")), 0u);

    // Equal texts hash alike whatever stands behind them, and the hash is the
    // string's own code.
    const std::hash<ZEQKelString> hash;
    EXPECT_EQ(hash(ZEQKelString("steel")), hash(ZEQKelConstString("steel")));
    EXPECT_EQ(hash(ZEQKelString("ab", 4u)), hash(ZEQKelString("ab")));
    EXPECT_EQ(hash(ZEQKelString("abc")),
              static_cast<std::size_t>(static_cast<unsigned int>(ZEQKelString::HashValue("abc"))));
}

TEST(StringOnStreams, PrintsTheCharacters)
{
    std::ostringstream out;
    out << ZEQKelString("node") << ' ' << ZEQKelConstString("17") << ' '
        << ZEQKelUnicodeString("wide") << '|' << ZEQKelString() << '|' << ZEQKelString("ab", 4u)
        << '|';
    EXPECT_EQ(out.str(), "node 17 wide||ab|");

    std::ostringstream field;
    field.width(6);
    field.fill('.');
    field << std::left << ZEQKelString("abc") << ZEQKelString("z");
    EXPECT_EQ(field.str(), "abc...z") << "width and fill apply as to any text";
}

TEST(StringWithAlgorithms, RangeForAndAlgorithms)
{
    const ZEQKelString text("b-a-d-c");
    std::string letters;
    for (const char c : text)
        if (c != '-')
            letters += c;
    EXPECT_EQ(letters, "badc");

    EXPECT_EQ(std::distance(text.begin(), text.end()), 7);
    const char* dash = std::find_if(text.begin(), text.end(), [](char c) { return c == '-'; });
    EXPECT_EQ(dash - text.begin(), 1);
    std::vector<char> copy;
    std::copy(text.begin(), text.end(), std::back_inserter(copy));
    EXPECT_EQ(std::string(copy.begin(), copy.end()), "b-a-d-c");
    EXPECT_EQ(std::accumulate(text.begin(), text.end(), 0), 'b' + 'a' + 'd' + 'c' + 3 * '-');

    const ZEQKelString sorted("acegik");
    EXPECT_EQ(*std::lower_bound(sorted.begin(), sorted.end(), 'f'), 'g');
    EXPECT_EQ(std::lower_bound(sorted.begin(), sorted.end(), 'z'), sorted.end());

    // The range is the stored length: the NULs that pad a text are in it.
    const ZEQKelString padded("ab", 4u);
    EXPECT_EQ(std::count(padded.begin(), padded.end(), '\0'), 2);
}
