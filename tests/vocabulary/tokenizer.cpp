// The tokenizer in standard code: Next, range-for, the standard algorithms,
// nested tokenizers on a constant text, and under C++20 the ranges concepts.
#include "ZEQKel.h"
#include "VocabularyCheck.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

int main()
{
    constexpr std::string_view mesh = "GRID 1 0.0 0.0\nGRID 2 1.0 0.0\n\nCQUAD 7 1 2\n";

    ZEQKelTokenizer lines(mesh, "\n");
    std::string_view line;
    int lineCount = 0;
    while (lines.Next(line))
    {
        ++lineCount;
        // A second tokenizer inside the first: each keeps its own position.
        ZEQKelTokenizer fields(line, " ");
        std::string_view keyword;
        VOCABULARY_CHECK(fields.Next(keyword));
        VOCABULARY_CHECK(keyword == "GRID" || keyword == "CQUAD");
    }
    VOCABULARY_CHECK(lineCount == 3);

    std::vector<std::string_view> words;
    for (std::string_view word : ZEQKelTokenizer(mesh, " \n"))
        words.push_back(word);
    VOCABULARY_CHECK(words.size() == 12 && words.front() == "GRID" && words.back() == "2");

    const ZEQKelTokenizer all(mesh, " \n");
    VOCABULARY_CHECK(std::distance(all.begin(), all.end()) == 12);
    VOCABULARY_CHECK(std::count(all.begin(), all.end(), "GRID") == 2);
    VOCABULARY_CHECK(*std::find(all.begin(), all.end(), "CQUAD") == "CQUAD");

    std::string_view none;
    ZEQKelTokenizer empty("", ",");
    VOCABULARY_CHECK(!empty.Next(none) && none.empty());

#if __cplusplus >= 202002L
    static_assert(std::forward_iterator<ZEQKelTokenizer::iterator>);
    static_assert(std::ranges::forward_range<const ZEQKelTokenizer>);
    // (The range adaptors of <ranges> are left out: Clang 14 cannot compile
    // them with the GNU library of this platform, for any range.)
    VOCABULARY_CHECK(std::ranges::distance(all) == 12);
    VOCABULARY_CHECK(std::ranges::count_if(all, [](std::string_view w) { return w[0] <= '9'; }) == 9);
#endif
    return vocabulary::Result("tokenizer");
}
