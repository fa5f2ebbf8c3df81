// The string cache's text index on its own: records found under their texts,
// growth, a full index that may not grow, the table given back when empty,
// and the index's hash reading exactly its characters.
#include "ZEQKelString.h"
#include "ZEQKelStringIndexInternal.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace
{

unsigned int HashOf(const ZEQKelString& s)
{
    return detail::IndexHash(s.c_str(), s.length());
}

std::vector<ZEQKelString> Texts(int n)
{
    std::vector<ZEQKelString> texts;
    for (int i = 0; i < n; ++i)
        texts.emplace_back(("entry " + std::to_string(i)).c_str());
    return texts;
}

} // namespace

TEST(StringIndex, RecordsAreFoundUnderTheirTextsOnlyAcrossGrowth)
{
    const std::vector<ZEQKelString> texts = Texts(500);
    detail::TextIndex index;
    EXPECT_EQ(index.Capacity(), detail::TextIndex::cMinCapacity);
    for (const ZEQKelString& t : texts)
        index.Record(t, HashOf(t), true);
    EXPECT_EQ(index.Count(), 500u);
    EXPECT_GE(index.Capacity(), 1024u); // at most three quarters used
    for (const ZEQKelString& t : texts)
        EXPECT_EQ(index.Find(t.c_str(), t.length(), HashOf(t)), &t) << t.c_str();
    // Same hash, other length or other characters: not found.
    const ZEQKelString& first = texts.front();
    EXPECT_EQ(index.Find(first.c_str(), first.length() - 1, HashOf(first)), nullptr);
    EXPECT_EQ(index.Find("entry X", 7, HashOf(first)), nullptr);
    EXPECT_EQ(index.Find("absent", 6, detail::IndexHash("absent", 6)), nullptr);
}

TEST(StringIndex, AFullIndexThatMayNotGrowLeavesEntriesOut)
{
    const std::vector<ZEQKelString> texts = Texts(100);
    detail::TextIndex index;
    unsigned int recorded = 0;
    for (const ZEQKelString& t : texts)
    {
        index.Record(t, HashOf(t), false);
        recorded += index.Find(t.c_str(), t.length(), HashOf(t)) == &t;
    }
    EXPECT_EQ(index.Capacity(), detail::TextIndex::cMinCapacity);
    EXPECT_EQ(recorded, detail::TextIndex::cMinCapacity / 4 * 3);
    EXPECT_EQ(index.Count(), recorded);
    EXPECT_EQ(index.Room(), 0u);
}

// Fit shrinks to the records, shortens the table in place when none are left
// (also with no memory to be had), and keeps a sound larger table when the smaller
// one cannot be had.
TEST(StringIndex, FitShrinksAndAnEmptyIndexGivesItsTableBack)
{
    const std::vector<ZEQKelString> texts = Texts(400);
    detail::TextIndex index;
    for (const ZEQKelString& t : texts)
        index.Record(t, HashOf(t), true);
    const unsigned int large = index.Capacity();
    index.Clear();
    for (int i = 0; i < 40; ++i)
        index.Record(texts[i], HashOf(texts[i]), true);
    {
        zeqkel_test::FailNthAllocation failure(1);
        index.Fit();
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(index.Capacity(), large);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(index.Find(texts[i].c_str(), texts[i].length(), HashOf(texts[i])), &texts[i]);
    index.Fit();
    EXPECT_EQ(index.Capacity(), 128u);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(index.Find(texts[i].c_str(), texts[i].length(), HashOf(texts[i])), &texts[i]);

    index.Clear();
    for (const ZEQKelString& t : texts)
        index.Record(t, HashOf(t), true);
    ASSERT_EQ(index.Capacity(), large);
    const long long heap = zeqkel_test::HeapBytesInUse();
    index.Clear();
    {
        zeqkel_test::FailNthAllocation failure(1);
        index.Fit();
        EXPECT_FALSE(failure.Fired());
    }
    EXPECT_EQ(index.Capacity(), detail::TextIndex::cMinCapacity);
    if (heap >= 0)
    {
        EXPECT_LT(zeqkel_test::HeapBytesInUse(), heap);
    }
    EXPECT_EQ(index.Find("entry 1", 7, HashOf(texts[1])), nullptr);
    index.Record(texts[1], HashOf(texts[1]), false);
    EXPECT_EQ(index.Find(texts[1].c_str(), texts[1].length(), HashOf(texts[1])), &texts[1]);
}

// The hash reads exactly `length` characters (an exact-size buffer shows a
// read past either end to the address sanitizer) and tells apart texts that
// differ in one byte or in length only.
TEST(StringIndex, HashReadsExactlyItsCharacters)
{
    const std::string text = "0123456789abcdefghijklmnopq";
    for (std::size_t length = 0; length <= text.size(); ++length)
    {
        const std::unique_ptr<char[]> exact(new char[length == 0 ? 1 : length]);
        std::memcpy(exact.get(), text.data(), length);
        const unsigned int h = detail::IndexHash(exact.get(), length);
        EXPECT_EQ(h, detail::IndexHash(text.data(), length)) << length;
        if (length > 0)
        {
            EXPECT_NE(h, detail::IndexHash(text.data(), length - 1)) << length;
            exact[length - 1] ^= 1;
            EXPECT_NE(h, detail::IndexHash(exact.get(), length)) << length;
            exact[length - 1] ^= 1;
            exact[0] ^= 1;
            EXPECT_NE(h, detail::IndexHash(exact.get(), length)) << length;
        }
    }
}
