// The tokenizer: the same tokens as StrTok for every text and delimiter set,
// without writing into the text or sharing state, and its iterator.
#include "ZEQKelString.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

using Tokens = std::vector<std::string>;

// The tokens StrTok gives, on a writable copy of text.
Tokens StrTokTokens(const std::string& text, const std::string& delimiters)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    Tokens tokens;
    for (const char* token = ZEQKelString::StrTok(buffer.data(), delimiters.c_str()); token;
         token = ZEQKelString::StrTok(nullptr, delimiters.c_str()))
        tokens.emplace_back(token);
    return tokens;
}

Tokens NextTokens(std::string_view text, std::string_view delimiters)
{
    ZEQKelTokenizer tokenizer(text, delimiters);
    Tokens tokens;
    std::string_view token;
    while (tokenizer.Next(token))
        tokens.emplace_back(token);
    return tokens;
}

Tokens RangeTokens(std::string_view text, std::string_view delimiters)
{
    const ZEQKelTokenizer tokenizer(text, delimiters);
    Tokens tokens;
    for (std::string_view token : tokenizer)
        tokens.emplace_back(token);
    return tokens;
}

} // namespace

// A table of hand-picked cases and seeded random texts over a small alphabet,
// so that delimiters meet each other and both ends often; every byte value
// serves as a delimiter somewhere.
TEST(Tokenizer, GivesExactlyTheTokensOfStrTok)
{
    struct Case
    {
        std::string text, delimiters;
    };
    std::vector<Case> cases = {
        {"", ","},
        {"", ""},
        {"abc", ""},
        {",,,", ","},
        {",", ","},
        {"a", ","},
        {",a", ","},
        {"a,", ","},
        {",,a,,b,,", ","},
        {"a b\tc\n", " \t\n"},
        {"  1 2.5  3e-1\n 4 ", " \n"},
        {"x;y,z;;w", ",;"},
        {"aaaa", "a"},
        {"abab", "ab"},
        {"\x80\xff\x01\x7f", "\xff\x7f"},
        {"key=value", "="},
    };
    std::mt19937 random(22);
    const std::string alphabet = "ab ,;\t\x80\xff";
    for (int round = 0; round < 2000; ++round)
    {
        std::string text(random() % 24, ' ');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        std::string delimiters(random() % 4, ' ');
        for (char& c : delimiters)
            c = alphabet[random() % alphabet.size()];
        cases.push_back({text, delimiters});
    }
    for (int byte = 1; byte < 256; ++byte)
    {
        const char c = static_cast<char>(byte);
        cases.push_back({std::string{'x', c, c, 'y', c}, std::string{c}});
        cases.push_back({std::string{c, 'x', static_cast<char>(byte % 255 + 1), 'y'}, std::string{c}});
    }

    for (const Case& c : cases)
    {
        const Tokens expected = StrTokTokens(c.text, c.delimiters);
        EXPECT_EQ(NextTokens(c.text, c.delimiters), expected)
            << "'" << c.text << "' at '" << c.delimiters << "'";
        EXPECT_EQ(RangeTokens(c.text, c.delimiters), expected)
            << "'" << c.text << "' at '" << c.delimiters << "'";
    }
}

TEST(Tokenizer, TokensAreViewsOfTheTextAndTheEndStays)
{
    const char text[] = ",alpha,,beta";
    ZEQKelTokenizer tokenizer(text, ",");
    std::string_view token;
    ASSERT_TRUE(tokenizer.Next(token));
    EXPECT_EQ(token.data(), text + 1);
    EXPECT_EQ(token, "alpha");
    ASSERT_TRUE(tokenizer.Next(token));
    EXPECT_EQ(token.data(), text + 8);
    EXPECT_EQ(token, "beta");
    // Past the last token the answer stays false and the token untouched.
    for (int call = 0; call < 3; ++call)
    {
        EXPECT_FALSE(tokenizer.Next(token));
        EXPECT_EQ(token.data(), text + 8);
    }
    EXPECT_EQ(tokenizer.begin(), tokenizer.end());
    EXPECT_STREQ(text, ",alpha,,beta") << "the text was written";
}

// NUL bytes: ordinary bytes of a token, unless the delimiter set holds one.
TEST(Tokenizer, NulIsAByteLikeAnyOther)
{
    const std::string_view text("a\0b,c\0", 6);
    EXPECT_EQ(NextTokens(text, ","), (Tokens{std::string("a\0b", 3), std::string("c\0", 2)}));
    EXPECT_EQ(NextTokens(text, std::string_view(",\0", 2)), (Tokens{"a", "b", "c"}));
    EXPECT_EQ(NextTokens(std::string_view(text.data()), ","), (Tokens{"a"}));
}

// Any number of tokenizers run at once, nested or on other threads, over one
// constant text; StrTok could run none of these.
TEST(Tokenizer, IndependentTokenizersNestAndRunOnThreads)
{
    const std::string_view table = "1 2 3;4 5;6";
    Tokens cells;
    for (std::string_view row : ZEQKelTokenizer(table, ";"))
        for (std::string_view cell : ZEQKelTokenizer(row, " "))
            cells.emplace_back(cell);
    EXPECT_EQ(cells, (Tokens{"1", "2", "3", "4", "5", "6"}));

    std::string big;
    for (int i = 0; i < 20000; ++i)
        big += std::to_string(i) + (i % 7 ? " " : "\n");
    std::vector<std::size_t> counts(4, 0);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < counts.size(); ++t)
        threads.emplace_back(
            [&, t]
            {
                const ZEQKelTokenizer tokenizer(big, " \n");
                counts[t] = static_cast<std::size_t>(
                    std::distance(tokenizer.begin(), tokenizer.end()));
            });
    for (std::thread& thread : threads)
        thread.join();
    for (std::size_t count : counts)
        EXPECT_EQ(count, 20000u);
}

// The iterator is a forward iterator: copies advance on their own, begin()
// starts where Next stands and does not move the tokenizer.
TEST(Tokenizer, IteratorIsMultiPassAndStartsWhereNextStands)
{
    ZEQKelTokenizer tokenizer("a b c d", " ");
    std::string_view first;
    ASSERT_TRUE(tokenizer.Next(first));
    EXPECT_EQ(first, "a");

    ZEQKelTokenizer::iterator it = tokenizer.begin();
    ZEQKelTokenizer::iterator copy = it;
    EXPECT_EQ(*it, "b");
    EXPECT_EQ(*it++, "b");
    EXPECT_EQ(*it, "c");
    EXPECT_EQ(*copy, "b") << "a copy moved with the original";
    EXPECT_NE(it, copy);
    ++copy;
    EXPECT_EQ(it, copy);
    EXPECT_EQ(it->size(), 1u);
    EXPECT_EQ(std::distance(tokenizer.begin(), tokenizer.end()), 3);
    EXPECT_EQ(ZEQKelTokenizer::iterator(), tokenizer.end());

    std::string_view next;
    ASSERT_TRUE(tokenizer.Next(next));
    EXPECT_EQ(next, "b") << "iterating moved the tokenizer";

    std::vector<std::string_view> rest(tokenizer.begin(), tokenizer.end());
    EXPECT_EQ(rest, (std::vector<std::string_view>{"c", "d"}));
    EXPECT_EQ(std::find(tokenizer.begin(), tokenizer.end(), "d")->data()[0], 'd');
}
