// Concurrent reads of one hashed container that no thread changes: eight
// threads use every const operation at once, on a container just copied
// (whose lookups would be the first to need its bucket remainders) and on
// one just rehashed. Under the thread sanitizer (the tsan preset) any write
// made by a const operation shows as a data race; everywhere the answers are
// checked against ones computed on one thread first.
#include "ZEQKelHashMap.h"
#include "ZEQKelString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

constexpr int cReaders = 8;

using NameMap = ZEQKelHashMap<ZEQKelString, int>;

std::string NameOf(int i)
{
    return "NODE_" + std::to_string(i * 7919 % 100000);
}

NameMap Names(int count)
{
    NameMap names;
    for (int i = 0; i < count; ++i)
        names.insert(ZEQKelString(NameOf(i).c_str()), i);
    return names;
}

// What one reader sees of the container, through every const operation.
struct Reading
{
    long found = 0;      // keys found by string, text and view, and counted
    long missing = 0;    // absent keys reported absent the same ways
    long valueSum = 0;   // of the values found, and of a full walk
    long walked = 0;     // entries visited by begin()..end() and cbegin()..cend()
    long chained = 0;    // entries counted bucket by bucket
    unsigned int buckets = 0;
    float load = 0;
    bool equalToOther = false;

    bool operator==(const Reading& o) const
    {
        return found == o.found && missing == o.missing && valueSum == o.valueSum &&
               walked == o.walked && chained == o.chained && buckets == o.buckets &&
               load == o.load && equalToOther == o.equalToOther;
    }
};

Reading Read(const NameMap& names, const NameMap& other, int keys)
{
    Reading r;
    for (int i = 0; i < keys + 50; ++i)
    {
        const std::string text = NameOf(i);
        const std::string padded = text + "#tail";
        const std::string_view view(padded.data(), text.size()); // not NUL-terminated
        const ZEQKelString key(text.c_str());
        const auto byKey = names.find(key);
        const bool present = byKey != names.end();
        const bool agree = names.contains(text.c_str()) == present &&
                           names.contains(view) == present &&
                           (names.find(view) != names.end()) == present &&
                           names.count(key) == (present ? 1u : 0u) &&
                           names.count(text.c_str()) == (present ? 1u : 0u) &&
                           names.count(view) == (present ? 1u : 0u);
        if (!agree)
            return Reading(); // differs from the expected reading
        if (present)
        {
            ++r.found;
            r.valueSum += byKey->second + names.find(text.c_str())->second;
        }
        else
            ++r.missing;
    }
    for (const auto& entry : names)
    {
        ++r.walked;
        r.valueSum += entry.second;
    }
    for (auto it = names.cbegin(); it != names.cend(); it++)
        ++r.walked;
    for (unsigned int b = 0; b < names.bucket_count(); ++b)
        r.chained += names.elems_in_bucket(b);
    r.buckets = names.bucket_count();
    r.load = names.load_factor();
    r.equalToOther = names == other && !(names != other);
    return r;
}

// Runs Read of `names` on cReaders threads released together; the number
// of threads whose reading differs from the one made before on this thread
// of `twin`, a container made the same way (so that the threads make the
// first lookups in `names`).
int ReadersDisagreeing(const NameMap& names, const NameMap& twin, const NameMap& other, int keys)
{
    const Reading expected = Read(twin, other, keys);
    std::atomic<int> ready{0};
    std::atomic<int> disagreeing{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < cReaders; ++t)
        threads.emplace_back(
            [&]
            {
                ++ready;
                while (ready.load() < cReaders)
                {
                }
                for (int round = 0; round < 3; ++round)
                    if (!(Read(names, other, keys) == expected))
                    {
                        ++disagreeing;
                        return;
                    }
            });
    for (std::thread& thread : threads)
        thread.join();
    return disagreeing.load();
}

} // namespace

TEST(ThreadSafety, ConstOperationsOfOneHashedContainerOnEightThreads)
{
    const int keys = 400;
    const NameMap original = Names(keys);

    // Right after a copy: the copy's remainders must be ready before any
    // lookup, since the readers may not prepare them.
    const NameMap copy(original);
    EXPECT_EQ(ReadersDisagreeing(copy, original, original, keys), 0);

    // Right after a rehash to a larger bucket count.
    NameMap grown = Names(keys), grownTwin = Names(keys);
    ASSERT_EQ(grown.reserve(5000), 1);
    ASSERT_EQ(grownTwin.reserve(5000), 1);
    ASSERT_EQ(grown.bucket_count(), 6151u);
    const NameMap& shared = grown;
    EXPECT_EQ(ReadersDisagreeing(shared, grownTwin, original, keys), 0);

    // And after an assignment into other buckets and a move.
    NameMap assigned(20000);
    assigned = original;
    NameMap moved(std::move(assigned));
    EXPECT_EQ(ReadersDisagreeing(moved, original, original, keys), 0);
}

TEST(ThreadSafety, ConstLookupsOfOneHashSetOnEightThreads)
{
    ZEQKelHashSet<int> source;
    for (int key = 0; key < 3000; ++key)
        source.insert(key * 13);
    const ZEQKelHashSet<int> set(source);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < cReaders; ++t)
        threads.emplace_back(
            [&, t]
            {
                int bad = 0;
                for (int key = t; key < 3000 * 13; key += 3)
                {
                    const bool expected = key % 13 == 0;
                    bad += set.contains(key) != expected;
                    bad += set.count(key) != (expected ? 1u : 0u);
                    bad += (set.find(key) != set.end()) != expected;
                }
                wrong += bad;
            });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
