// The string cache: sharing of equal texts, the keep-and-drop rule of
// CheckCache, null and empty texts, and results without memory.
#include "ZEQKelString.h"
#include "ZEQKelStringCacheInternal.h"
#include "ZEQKelSweepSupport.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

// The cache is one object for the whole process. Each test counts entries
// relative to what it found; the tests that put the empty text into the cache
// for good come last.

using zeqkel_test::BlockCount;

TEST(StringCache, CheckOnAnEmptyCacheDoesNothing)
{
    ZEQKelString::CheckCache();
    if (detail::StringCacheSize() != 0)
        GTEST_SKIP() << "an earlier test in this process cached the empty text for good";
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    ZEQKelString::CheckCache();
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    EXPECT_EQ(detail::StringCacheSize(), 0u);
}

TEST(StringCache, EqualTextsShareOneEntry)
{
    const unsigned int before = detail::StringCacheSize();
    const ZEQKelString& first = ZEQKelString::CreateInCache("cache-abc");
    const ZEQKelString& second = ZEQKelString::CreateInCache(std::string("cache-abc").c_str());
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(first, "cache-abc");
    EXPECT_EQ(BlockCount(first), 1u) << "the temporary strings are gone";
    EXPECT_EQ(detail::StringCacheSize(), before + 1);

    const ZEQKelString& other = ZEQKelString::CreateInCache("cache-abd");
    EXPECT_NE(&other, &first);
    EXPECT_EQ(detail::StringCacheSize(), before + 2);
    EXPECT_EQ(detail::StringCacheIsValid(), 1);

    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), before);
}

TEST(StringCache, EntriesStayWhileSomeoneHoldsThem)
{
    const unsigned int before = detail::StringCacheSize();
    ZEQKelString kept = ZEQKelString::CreateInCache("cache-kept");
    {
        const ZEQKelString held = ZEQKelString::CreateInCache("cache-held");
        ZEQKelString::CreateInCache("cache-dropped");
        EXPECT_EQ(detail::StringCacheSize(), before + 3);
        EXPECT_EQ(BlockCount(held), 2u);

        ZEQKelString::CheckCache();
        EXPECT_EQ(detail::StringCacheSize(), before + 2);
        EXPECT_EQ(ZEQKelString::CreateInCache("cache-held").c_str(), held.c_str())
            << "the entry still shares the holder's block";
    }
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), before + 1);
    EXPECT_EQ(ZEQKelString::CreateInCache("cache-kept").c_str(), kept.c_str());
    EXPECT_EQ(BlockCount(kept), 2u);
    kept = ZEQKelString();
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), before);
    EXPECT_EQ(detail::StringCacheIsValid(), 1);
}

TEST(StringCache, ManyTextsStayOrderedAndValid)
{
    const unsigned int before = detail::StringCacheSize();
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < 500; ++i)
            ZEQKelString::CreateInCache(("cache-" + std::to_string(i * 7919 % 500)).c_str());
    EXPECT_EQ(detail::StringCacheSize(), before + 500);
    EXPECT_EQ(detail::StringCacheIsValid(), 1);
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), before);
    EXPECT_EQ(detail::StringCacheIsValid(), 1);
}

// From here on the empty text stays in the cache.

TEST(StringCache, NullTextSharesTheEmptyStringAndStays)
{
    ZEQKelString::CheckCache();
    const unsigned int before = detail::StringCacheSize();
    const ZEQKelString shared;

    // An empty text has a block of its own and goes like any other entry.
    const ZEQKelString& fromEmpty = ZEQKelString::CreateInCache("");
    if (fromEmpty.c_str() == shared.c_str())
        GTEST_SKIP() << "an earlier test in this process cached the empty text for good";
    EXPECT_EQ(fromEmpty.empty(), 1);
    EXPECT_EQ(detail::StringCacheSize(), before + 1);
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), before);

    // A null text shares the empty constant string, whose count never drops
    // to 1: the entry survives every check, and an empty text finds it.
    const ZEQKelString& fromNull = ZEQKelString::CreateInCache(nullptr);
    EXPECT_EQ(fromNull.c_str(), shared.c_str());
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), before + 1);
    EXPECT_EQ(&ZEQKelString::CreateInCache(""), &fromNull);
    EXPECT_EQ(detail::StringCacheSize(), before + 1);
}

// A text already cached is found without any allocation, so it is found even
// when memory has run out.
TEST(StringCache, CachedTextsCostNoAllocation)
{
    const ZEQKelString& first = ZEQKelString::CreateInCache("cache-found");
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    EXPECT_EQ(&ZEQKelString::CreateInCache(std::string("cache-found").c_str()), &first);
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    {
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(&ZEQKelString::CreateInCache("cache-found"), &first);
        EXPECT_FALSE(failure.Fired());
    }
    EXPECT_EQ(BlockCount(first), 1u);
    ZEQKelString::CheckCache();
}

// Each allocation of CreateInCache fails in turn (the text's block, then the
// entry's node): the result is always a cached string, the text or the empty
// text, and nothing leaks.
TEST(StringCacheMemory, FailedAllocationsGiveACachedString)
{
    ZEQKelString::CheckCache();
    const unsigned int entriesBefore = detail::StringCacheSize();
    const long long liveBefore = zeqkel_test::LiveAllocations();
    for (long n = 1;; ++n)
    {
        const ZEQKelString* result;
        bool fired;
        {
            zeqkel_test::FailNthAllocation failure(n);
            result = &ZEQKelString::CreateInCache("cache-out-of-memory");
            fired = failure.Fired();
        }
        EXPECT_TRUE(*result == "cache-out-of-memory" || result->empty()) << n;
        EXPECT_EQ(&ZEQKelString::CreateInCache(result->c_str()), result)
            << n << ": not a cached string";
        EXPECT_EQ(detail::StringCacheIsValid(), 1) << n;
        ZEQKelString::CheckCache();
        if (!fired)
            break;
    }
    // What stays is the empty text's entry, if the failures made one.
    const long long entriesAdded =
        static_cast<long long>(detail::StringCacheSize()) - entriesBefore;
    EXPECT_LE(entriesAdded, 1);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore + entriesAdded);
}

// When no node can be had and the empty text is not cached yet, the cache
// links its spare entry; the next call makes a new spare.
TEST(StringCacheMemory, WithoutMemoryTheEmptyTextIsCachedFromTheSpare)
{
    ZEQKelString::CheckCache();
    const unsigned int before = detail::StringCacheSize();
    const ZEQKelString* result;
    {
        zeqkel_test::FailNthAllocation failure(2); // the text's block, then the node
        result = &ZEQKelString::CreateInCache("cache-no-node");
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(result->empty(), 1);
    EXPECT_EQ(&ZEQKelString::CreateInCache(""), result);
    EXPECT_LE(detail::StringCacheSize(), before + 1);
    EXPECT_EQ(detail::StringCacheIsValid(), 1);

    // With memory back, texts are cached again.
    const ZEQKelString& text = ZEQKelString::CreateInCache("cache-no-node");
    EXPECT_EQ(text, "cache-no-node");
    {
        zeqkel_test::FailNthAllocation failure(2);
        EXPECT_EQ(&ZEQKelString::CreateInCache("cache-no-node-2"), result);
    }
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheIsValid(), 1);
}

// A seeded random mix of lookups, held copies and checks against a model:
// equal texts always give the same entry, the cache holds the model's texts,
// and each check drops exactly the texts nobody holds.
TEST(StringCache, RandomUseMatchesAModel)
{
    ZEQKelString::CheckCache();
    const ZEQKelString* const emptyEntry = &ZEQKelString::CreateInCache(nullptr); // for good
    const unsigned int before = detail::StringCacheSize();

    std::mt19937 random(20261225);
    // Short texts over three letters: many prefixes of one another, lengths
    // on both sides of every word size, the empty text among them.
    std::vector<std::string> pool(700);
    for (std::string& text : pool)
        for (std::size_t n = random() % 25; n > 0; --n)
            text += static_cast<char>('a' + random() % 3);

    std::map<std::string, const ZEQKelString*> entries; // the model, less the empty text
    std::vector<std::pair<std::string, ZEQKelString>> held;
    for (int step = 0; step < 20000; ++step)
    {
        const unsigned int action = random() % 300;
        if (action == 0)
        {
            ZEQKelString::CheckCache();
            for (auto entry = entries.begin(); entry != entries.end();)
            {
                bool isHeld = false;
                for (const auto& copy : held)
                    isHeld = isHeld || copy.first == entry->first;
                entry = isHeld ? std::next(entry) : entries.erase(entry);
            }
            ASSERT_EQ(detail::StringCacheSize(), before + entries.size()) << step;
            ASSERT_EQ(detail::StringCacheIndexIsValid(), 1) << step;
            // Every entry but the empty text's, which is never looked up there.
            EXPECT_EQ(detail::StringCacheIndexed(), detail::StringCacheSize() - 1) << step;
            EXPECT_EQ(detail::StringCacheIsValid(), 1) << step;
        }
        else if (action < 40 && !held.empty())
        {
            std::swap(held[random() % held.size()], held.back());
            held.pop_back();
        }
        else
        {
            const std::string& text = pool[random() % pool.size()];
            const ZEQKelString* const got = &ZEQKelString::CreateInCache(text.c_str());
            ASSERT_EQ(std::string(got->c_str(), got->length()), text) << step;
            if (text.empty())
                ASSERT_EQ(got, emptyEntry) << step;
            else
                ASSERT_EQ(entries.emplace(text, got).first->second, got) << step << " " << text;
            if (action < 100)
                held.emplace_back(text, *got);
        }
    }
    ASSERT_EQ(detail::StringCacheIndexIsValid(), 1);
    held.clear();
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), before);
    EXPECT_EQ(detail::StringCacheIndexIsValid(), 1);
}

// When the index cannot grow, a new text is still cached, and every text,
// old or new, still gives its one entry.
TEST(StringCacheMemory, FailedIndexGrowthStillGivesTheCachedStrings)
{
    ZEQKelString::CheckCache();
    ZEQKelString::CreateInCache(nullptr);               // the empty text's entry for good
    ZEQKelString::CreateInCache("cache-index-warm-up"); // and a spare behind it
    ZEQKelString::CheckCache();
    const long long liveBefore = zeqkel_test::LiveAllocations();

    // Held texts that fill the index up to its growth, so that each round's
    // new text needs a larger index.
    std::vector<ZEQKelString> fillers;
    std::vector<const ZEQKelString*> fillerEntries;
    long cachedWithoutGrowth = 0;
    zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation& failure)
        {
            {
                zeqkel_test::PauseAllocationFailures pause;
                while (detail::StringCacheIndexRoom() > 0)
                {
                    const std::string text = "cache-filler-" + std::to_string(fillers.size());
                    fillerEntries.push_back(&ZEQKelString::CreateInCache(text.c_str()));
                    fillers.push_back(*fillerEntries.back());
                }
            }
            const ZEQKelString& fresh = ZEQKelString::CreateInCache("cache-beyond-the-index");
            zeqkel_test::PauseAllocationFailures pause;
            if (fresh.empty())
                EXPECT_TRUE(failure.Fired());
            else
                EXPECT_EQ(fresh, "cache-beyond-the-index");
            if (!fresh.empty() && failure.Fired())
                ++cachedWithoutGrowth;
            const unsigned long long requests = zeqkel_test::AllocationRequests();
            EXPECT_EQ(&ZEQKelString::CreateInCache(fresh.c_str()), &fresh);
            EXPECT_EQ(zeqkel_test::AllocationRequests(), requests)
                << "a cached text, recorded or not, costs no allocation";
            for (std::size_t i = 0; i < fillers.size(); ++i)
                EXPECT_EQ(&ZEQKelString::CreateInCache(fillers[i].c_str()), fillerEntries[i]) << i;
            EXPECT_EQ(detail::StringCacheIndexIsValid(), 1);
            EXPECT_EQ(detail::StringCacheIsValid(), 1);
            ZEQKelString::CheckCache();
        });
    EXPECT_EQ(cachedWithoutGrowth, 1) << "one round fails the index's growth alone";

    fillers.clear();
    ZEQKelString::CheckCache();
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore);
}

// Memory runs out while caching; CheckCache then drops every entry and gives
// the index's table back, needing no new one. When it only shrinks and the
// smaller table cannot be had, the larger one stays, and every kept entry is
// still found through it.
TEST(StringCacheMemory, AnEmptiedIndexGivesItsTableBackWithoutMemory)
{
    ZEQKelString::CheckCache();
    const unsigned int entriesBefore = detail::StringCacheSize();
    std::vector<ZEQKelString> held;
    bool ranOut = false;
    {
        zeqkel_test::FailNthAllocation failure(6000);
        for (int i = 0; i < 10000 && !ranOut; ++i)
        {
            const std::string text = "cache-exhaust-" + std::to_string(i);
            const ZEQKelString& entry = ZEQKelString::CreateInCache(text.c_str());
            ranOut = entry.empty();
            if (!ranOut)
                held.push_back(entry);
        }
        EXPECT_TRUE(ranOut && failure.Fired());
    }
    ASSERT_GT(held.size(), 1000u);
    const unsigned int large = detail::StringCacheIndexCapacity();
    EXPECT_GE(large, 2048u);

    // Keep 40: the index would shrink, but the smaller table cannot be had.
    held.resize(40);
    {
        zeqkel_test::FailNthAllocation failure(1);
        ZEQKelString::CheckCache();
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(detail::StringCacheIndexCapacity(), large);
    EXPECT_EQ(detail::StringCacheIndexIsValid(), 1);
    EXPECT_EQ(detail::StringCacheIsValid(), 1);
    EXPECT_EQ(detail::StringCacheIndexed(), detail::StringCacheSize() - 1); // less the empty text
    for (const ZEQKelString& text : held)
        EXPECT_EQ(ZEQKelString::CreateInCache(text.c_str()).c_str(), text.c_str());

    // Drop them all, with no memory to be had: the table goes back.
    held.clear();
    const long long live = zeqkel_test::LiveAllocations();
    const long long heapBefore = zeqkel_test::HeapBytesInUse();
    {
        zeqkel_test::FailNthAllocation failure(1);
        ZEQKelString::CheckCache();
        EXPECT_FALSE(failure.Fired()) << "emptying the index needs no memory";
    }
    EXPECT_LE(detail::StringCacheSize(), entriesBefore + 1); // the empty text's entry may stay
    EXPECT_EQ(detail::StringCacheIndexed(), 0u);
    EXPECT_EQ(detail::StringCacheIndexCapacity(), 64u);
    EXPECT_LE(zeqkel_test::LiveAllocations(), live - 40); // the entries' blocks and nodes
    if (heapBefore >= 0)
    {
        EXPECT_LT(zeqkel_test::HeapBytesInUse(), heapBefore - static_cast<long long>(large) * 8);
    }
    EXPECT_EQ(detail::StringCacheIndexIsValid(), 1);
    // The index comes back with the next new text.
    const ZEQKelString& again = ZEQKelString::CreateInCache("cache-after-exhaustion");
    EXPECT_EQ(again, "cache-after-exhaustion");
    EXPECT_EQ(&ZEQKelString::CreateInCache("cache-after-exhaustion"), &again);
    EXPECT_EQ(detail::StringCacheIndexIsValid(), 1);
}

// The self-checks fail on states broken on purpose, so that the tests above
// can trust them.
TEST(StringCache, SelfChecksSeeBrokenStates)
{
    const ZEQKelString a = ZEQKelString::CreateInCache("cache-check-a");
    const ZEQKelString b = ZEQKelString::CreateInCache("cache-check-b");
    ASSERT_EQ(detail::StringCacheIndexIsValid(), 1);
    ASSERT_EQ(detail::StringCacheIsValid(), 1);
    const struct
    {
        detail::CacheBreakage breakage;
        int indexValid;
        int treeValid;
    } cases[] = {{detail::CacheBreakage::cStrayRecord, 0, 1},
                 {detail::CacheBreakage::cDoubledRecord, 0, 1},
                 {detail::CacheBreakage::cSwappedEntries, -1, 0}};
    for (const auto& c : cases)
    {
        detail::StringCacheBreak(c.breakage);
        if (c.indexValid >= 0)
        {
            EXPECT_EQ(detail::StringCacheIndexIsValid(), c.indexValid)
                << static_cast<int>(c.breakage);
        }
        EXPECT_EQ(detail::StringCacheIsValid(), c.treeValid) << static_cast<int>(c.breakage);
        detail::StringCacheBreak(detail::CacheBreakage::cRepair);
        EXPECT_EQ(detail::StringCacheIndexIsValid(), 1) << static_cast<int>(c.breakage);
        EXPECT_EQ(detail::StringCacheIsValid(), 1) << static_cast<int>(c.breakage);
    }
}

// A view is cached by its characters up to a NUL: the same entry as the
// text, no string built when the text is cached already, the empty entry
// for an empty view or one that starts with a NUL.
TEST(StringCache, ViewsCacheTheirTextBeforeANul)
{
    const ZEQKelString& whole = ZEQKelString::CreateInCache("cache-view-token");
    const std::string_view line = "cache-view-token, cache-view-other";
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    EXPECT_EQ(&ZEQKelString::CreateInCache(line.substr(0, 16)), &whole);
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    EXPECT_EQ(&ZEQKelString::CreateInCache(std::string_view("cache-view-token\0tail", 21)), &whole);
    const ZEQKelString& prefix = ZEQKelString::CreateInCache(line.substr(0, 10));
    EXPECT_EQ(prefix, "cache-view");
    EXPECT_EQ(prefix.length(), 10u);
    EXPECT_EQ(&ZEQKelString::CreateInCache("cache-view"), &prefix);
    const ZEQKelString& empty = ZEQKelString::CreateInCache(std::string_view());
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(&ZEQKelString::CreateInCache(std::string_view("\0x", 2)), &empty);
    EXPECT_EQ(&ZEQKelString::CreateInCache(""), &empty);
    EXPECT_EQ(detail::StringCacheIndexIsValid(), 1);
    EXPECT_EQ(detail::StringCacheIsValid(), 1);
}
