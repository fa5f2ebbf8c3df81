// The string in standard code: size and data, std::size, std::data and spans,
// prefix and suffix tests, substrings, and under C++20 the three-way
// comparison that lets a record default its own.
#include "ZEQKel.h"
#include "VocabularyCheck.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>
#if __cplusplus >= 202002L
#include <compare>
#include <span>
#endif

#if __cplusplus >= 202002L
namespace
{
// A record that orders itself by its members, string first.
struct Element
{
    ZEQKelString type;
    int nodes;
    // Members compare in declaration order, so type decides first and nodes breaks ties; swapping
    // the fields would change the sort order. Defaulting this operator also declares a defaulted
    // ==, which the == and != checks on elements rely on.
    auto operator<=>(const Element&) const = default;
};
} // namespace
#endif

int main()
{
    const ZEQKelString name("HEXA8");
    VOCABULARY_CHECK(name.size() == 5);
    VOCABULARY_CHECK(std::size(name) == 5);
    VOCABULARY_CHECK(std::data(name) == name.c_str());
    VOCABULARY_CHECK(std::string_view(name.data(), name.size()) == "HEXA8");
    VOCABULARY_CHECK(name.starts_with("HEX") && !name.starts_with("hex"));
    VOCABULARY_CHECK(name.ends_with("A8") && !name.ends_with("8A"));
    VOCABULARY_CHECK(name.substr(1, 3) == ZEQKelString("EXA"));
    VOCABULARY_CHECK(name.substr(4) == ZEQKelString("8"));
    // A start beyond the five characters gives an empty string, where std::string::substr would
    // throw std::out_of_range.
    VOCABULARY_CHECK(name.substr(9).empty());

    ZEQKelString writable("TET4");
    // The cast makes the call use data() as a const object would, though the string itself is not
    // const.
    VOCABULARY_CHECK(std::as_const(writable).data() == writable.c_str());
    // The iterator range covers the five characters and leaves out the terminator.
    std::vector<char> copied(std::begin(name), std::end(name));
    VOCABULARY_CHECK(copied.size() == 5 && copied.front() == 'H');

#if __cplusplus >= 202002L
    const std::span<const char> chars(name);
    VOCABULARY_CHECK(chars.size() == 5 && chars.data() == name.c_str());
    // These two are checked at compile time: a failure stops the build instead of adding to the
    // failure count.
    static_assert(std::ranges::contiguous_range<const ZEQKelString>);
    static_assert(std::three_way_comparable<ZEQKelString, std::strong_ordering>);

    VOCABULARY_CHECK((ZEQKelString("a") <=> ZEQKelString("b")) < 0);
    VOCABULARY_CHECK((ZEQKelString("b") <=> ZEQKelString("a")) > 0);
    VOCABULARY_CHECK((ZEQKelString("ab", 4) <=> ZEQKelString("ab")) == 0);
    // As unsigned bytes 0xe9 is 233 and z is 122; as signed char the first would be -23 and sort
    // before it.
    VOCABULARY_CHECK((ZEQKelString("\xe9") <=> ZEQKelString("z")) > 0); // bytes unsigned
    VOCABULARY_CHECK((ZEQKelString("a") <=> ZEQKelString("ab")) < 0);

    // The same order as <, on every pair of a small table.
    const char* const texts[] = {"", "a", "ab", "b", "\x80", "Z", "a\x7f"};
    // Seven texts give 49 ordered pairs, each text with itself included, so equality and both
    // directions are covered.
    for (const char* x : texts)
        for (const char* y : texts)
        {
            const ZEQKelString a(x), b(y);
            VOCABULARY_CHECK(((a <=> b) < 0) == static_cast<bool>(a < b));
            VOCABULARY_CHECK(((a <=> b) == 0) == static_cast<bool>(a == b));
        }

    // The two HEXA8 records start with 8 before 6, so the sort comes out right only if nodes is
    // compared when the types are equal.
    std::vector<Element> elements = {{ZEQKelString("TET4"), 4},
                                     {ZEQKelString("HEXA8"), 8},
                                     {ZEQKelString("HEXA8"), 6}};
    std::sort(elements.begin(), elements.end());
    VOCABULARY_CHECK(elements[0].type == "HEXA8" && elements[0].nodes == 6);
    VOCABULARY_CHECK(elements[1].nodes == 8 && elements[2].type == "TET4");
    VOCABULARY_CHECK(elements[0] != elements[1]);
    // The extra parentheses are needed: the preprocessor does not treat braces as grouping, so the
    // commas inside them would split the macro's single argument.
    VOCABULARY_CHECK((Element{ZEQKelString("Q"), 1} == Element{ZEQKelString("Q"), 1}));
#endif
    return vocabulary::Result("strings");
}
