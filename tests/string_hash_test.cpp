// The string hash engines against the bitwise definition, the choice of
// engine, and the member hash on stored characters that hold a NUL.
#include "ZEQKelString.h"
#include "ZEQKelStringHashInternal.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace
{

// The hash as the code's definition states it: 32 single-bit steps a group.
int BitwiseHash(const char* s, std::size_t n)
{
    unsigned int h = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; i += 4)
    {
        unsigned int w = 0;
        for (std::size_t j = i; j < n && j < i + 4; ++j)
            w = w * 256 + static_cast<unsigned char>(s[j]);
        h ^= w;
        for (int step = 0; step < 32; ++step)
            h = (h & 0x80000000u) ? (h << 1) ^ 0x140A0405u : (h << 1);
    }
    return static_cast<int>(h);
}

struct NamedEngine
{
    const char* name;
    const detail::HashEngine* engine;
};

// The engines this processor can run.
std::vector<NamedEngine> Engines()
{
    std::vector<NamedEngine> engines{{"tables", &detail::cHashByTables}};
#if ZEQKEL_HASH_CARRYLESS
    if (detail::HashCarrylessAvailable())
        engines.push_back({"carry-less", &detail::cHashByCarrylessMultiplication});
#endif
    if (engines.size() == 1)
        std::printf("note: no carry-less multiplication here; only the tables are checked\n");
    return engines;
}

std::string RandomText(std::size_t length, unsigned seed)
{
    std::mt19937 random(seed);
    std::string text;
    for (std::size_t i = 0; i < length; ++i)
        text.push_back(static_cast<char>(1 + random() % 255)); // all bytes but NUL
    return text;
}

} // namespace

// On a processor with the instructions the carry-less engine is the one in
// use; elsewhere the tables are.
TEST(StringHash, TheFastestEngineOfTheProcessorIsInUse)
{
#if ZEQKEL_HASH_CARRYLESS
    if (detail::HashCarrylessAvailable())
    {
        EXPECT_EQ(&detail::HashEngineInUse(), &detail::cHashByCarrylessMultiplication);
        return;
    }
#endif
    EXPECT_EQ(&detail::HashEngineInUse(), &detail::cHashByTables);
}

// Every engine against the definition, on each length up to a few folds and
// at a few long ones, from every alignment of the text in memory, and from a
// heap block of exactly the text's size, so that the sanitizers see a read
// past either end (the short window's overlapping reads among them).
TEST(StringHash, EnginesMatchTheBitwiseDefinition)
{
    const std::string text = RandomText(300, 7);
    std::vector<std::size_t> lengths;
    for (std::size_t length = 0; length < 140; ++length)
        lengths.push_back(length);
    lengths.insert(lengths.end(), {255, 256, 257, 291});
    for (const NamedEngine& e : Engines())
        for (const std::size_t offset : {0, 1, 3, 8})
            for (const std::size_t length : lengths)
            {
                const char* chars = text.c_str() + offset;
                const int expected = BitwiseHash(chars, length);
                EXPECT_EQ(e.engine->text(chars, length), expected)
                    << e.name << " " << offset << "+" << length;
                const std::unique_ptr<char[]> exact(new char[length]);
                std::memcpy(exact.get(), chars, length);
                EXPECT_EQ(e.engine->text(exact.get(), length), expected) << e.name << " " << length;
                EXPECT_EQ(e.engine->stored(exact.get(), length), expected)
                    << e.name << " " << length;
            }
}

// Windows onto the byte values 1 to 255 in turn, at the lengths where a last
// group is short or a tail begins: every byte, 0x80 and above too, lands in
// every place of a group and of a 16-character block.
TEST(StringHash, EveryByteValueInEveryPlace)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    for (const NamedEngine& e : Engines())
        for (const std::size_t length :
             {1, 2, 3, 4, 5, 7, 8, 9, 12, 13, 15, 16, 17, 19, 31, 33, 47, 63, 65})
            for (std::size_t from = 0; from + length <= all.size(); from += 3)
                EXPECT_EQ(e.engine->text(all.data() + from, length),
                          BitwiseHash(all.data() + from, length))
                    << e.name << " " << from << "+" << length;
}

// Stored characters with a NUL: the code is that of the part before it,
// wherever the NUL lies (first, inside a group, a block or the tail, last).
TEST(StringHash, StoredCharactersStopAtTheFirstNul)
{
    const std::string text = RandomText(200, 11);
    for (const NamedEngine& e : Engines())
        for (const std::size_t length : {1, 2, 3, 5, 8, 12, 15, 16, 20, 31, 64, 100, 129})
            for (std::size_t nul = 0; nul < length; nul += (length > 20 ? 7 : 1))
            {
                const std::unique_ptr<char[]> exact(new char[length]);
                std::memcpy(exact.get(), text.data(), length);
                exact[nul] = '\0';
                EXPECT_EQ(e.engine->stored(exact.get(), length), BitwiseHash(text.data(), nul))
                    << e.name << " " << nul << " in " << length;
            }
    // The member form on a string whose stored length passes a NUL.
    ZEQKelString padded("abc", 12);
    EXPECT_EQ(padded.HashValue(), ZEQKelString::HashValue("abc"));
    ZEQKelString written("abcdefghijklmnopqrstu");
    written[4] = '\0';
    EXPECT_EQ(written.HashValue(), ZEQKelString::HashValue("abcd"));
}
