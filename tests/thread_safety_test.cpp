// What the library calls safe on several threads at once, run on several
// threads at once: number formatting, the static string functions, the
// allocation pair, strings that share no header, containers and files that
// each belong to one thread, concurrent reads of one tree, and sorts (whose
// shared pivot generator may race: that changes pivots, never results).
//
// Each test checks its results against answers computed on one thread
// first. Under the thread sanitizer (the tsan preset) the same tests also
// show any data race in the library.
#include "ZEQKel3DVector.h"
#include "ZEQKelFile.h"
#include "ZEQKelFunctions.h"
#include "ZEQKelHashMap.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelSortAndSearch.h"
#include "ZEQKelString.h"
#include "ZEQKelStringInternal.h"
#include "ZEQKelTestSupport.h"
#include "ZEQKelUnit.h"
#include "ZEQKelVariant.h"
#include "ZEQKelVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int cThreads = 8;

// Runs work(thread) on cThreads threads, released together so that their
// calls overlap; returns the sum of what the calls return (their faults).
template <typename Work> long OnThreads(Work work)
{
    std::atomic<bool> go{false};
    std::atomic<long> faults{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < cThreads; ++t)
        threads.emplace_back(
            [&, t]
            {
                while (!go.load(std::memory_order_acquire))
                    std::this_thread::yield();
                faults += work(t);
            });
    go.store(true, std::memory_order_release);
    for (std::thread& thread : threads)
        thread.join();
    return faults;
}

std::string Formatted(double value, int precision, int width, char fill, int alignment,
                      int upperCase)
{
    char buffer[64];
    const int n = ZEQKelConvertDoubleToString(value, buffer, sizeof buffer, precision, width, fill,
                                              alignment, upperCase, 0);
    return n < 0 ? std::string("refused") : std::string(buffer, static_cast<std::size_t>(n));
}

// Writes lines of text(0) to text(lines - 1) to a new file at path; returns
// the number of failed calls.
template <typename Text> long WriteLines(const ZEQKelString& path, int lines, Text text)
{
    long wrong = 0;
    ZEQKelFile out(path, "w");
    for (int line = 0; line < lines; ++line)
        wrong += out.PrintF("%s\n", text(line).c_str()) <= 0;
    wrong += !out.Close();
    return wrong;
}

} // namespace

TEST(ThreadSafety, NumberFormatting)
{
    struct Case
    {
        double value;
        int precision, width;
        char fill;
        int alignment, upperCase;
    };
    const Case cases[] = {
        {0.1, 5, 0, ' ', 0, 0},
        {-1.5, 2, 12, '*', 1, 1},
        {6.02214076e23, 9, 20, ' ', 2, 0},
        {-0.0, 1, 0, ' ', 0, 0},
        {1e-300, 17, 30, '0', 1, 1},
        {123456.789, 0, 8, '_', 0, 0},
        {2.2250738585072014e-308, 20, 0, ' ', 0, 1},
    };
    std::vector<std::string> expected;
    for (const Case& c : cases)
        expected.push_back(
            Formatted(c.value, c.precision, c.width, c.fill, c.alignment, c.upperCase));

    const long faults = OnThreads(
        [&](int)
        {
            long wrong = 0;
            for (int round = 0; round < 300; ++round)
                for (std::size_t i = 0; i < std::size(cases); ++i)
                {
                    const Case& c = cases[i];
                    wrong += Formatted(c.value, c.precision, c.width, c.fill, c.alignment,
                                       c.upperCase) != expected[i];
                }
            return wrong;
        });
    EXPECT_EQ(faults, 0);
}

namespace
{

// Every static string function on a private copy of text, as one line.
std::string StaticFunctionResults(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    char* s = buffer.data();
    std::string out;
    const char* found = ZEQKelString::find(s, "lo W");
    out += std::to_string(found ? found - s : -1) + ";";
    const char* firstOf = ZEQKelString::find_first_of(s, "oW");
    out += std::to_string(firstOf ? firstOf - s : -1) + ";";
    out += std::to_string(ZEQKelString::find_first_not_of(s, " \tHel")) + ";";
    out += std::to_string(ZEQKelString::find_last_of(s, "lo")) + ";";
    out += std::to_string(ZEQKelString::find_last_not_of(s, " \t")) + ";";
    out += std::to_string(ZEQKelString::icompare(s, "  HELLO", 7)) + ";";
    out += std::to_string(ZEQKelString::HashValue(s)) + ";";
    ZEQKelString::UpCase(s);
    out += std::string(s) + ";";
    ZEQKelString::LowerCase(s);
    out += std::string(s) + ";";
    ZEQKelString::RemoveBlanks(s, 1 | 2 | 4 | 8);
    return out + s;
}

} // namespace

TEST(ThreadSafety, StaticStringFunctions)
{
    const std::string texts[] = {"  Hello World\t", "hello   lo Wide world  ", "", "\t\t",
                                 "a longer text with words, 0123456789 and MIXED case letters"};
    std::vector<std::string> expected;
    for (const std::string& text : texts)
        expected.push_back(StaticFunctionResults(text));

    const long faults = OnThreads(
        [&](int)
        {
            long wrong = 0;
            for (int round = 0; round < 300; ++round)
                for (std::size_t i = 0; i < std::size(texts); ++i)
                    wrong += StaticFunctionResults(texts[i]) != expected[i];
            return wrong;
        });
    EXPECT_EQ(faults, 0);
}

// Blocks come zero-filled and are nobody else's: each thread fills its blocks
// with its own byte and finds it unchanged when it gives them back. In the
// suite every request is counted, and none may be lost to a race.
TEST(ThreadSafety, AllocationPair)
{
    constexpr int cRounds = 4000;
    constexpr int cKept = 16;
    const unsigned long long requestsBefore = zeqkel_test::AllocationRequests();
    const long long liveBefore = zeqkel_test::LiveAllocations();

    const long faults = OnThreads(
        [](int thread)
        {
            const unsigned char mark = static_cast<unsigned char>('A' + thread);
            void* kept[cKept] = {};
            unsigned int sizes[cKept] = {};
            long wrong = 0;
            auto giveBack = [&](int k)
            {
                const unsigned char* bytes = static_cast<const unsigned char*>(kept[k]);
                for (unsigned int i = 0; i < sizes[k]; ++i)
                    wrong += bytes[i] != mark;
                ZEQKelFree_F(&kept[k], 0, nullptr);
                wrong += kept[k] != nullptr;
            };
            for (int round = 0; round < cRounds; ++round)
            {
                const int k = round % cKept;
                if (kept[k])
                    giveBack(k);
                sizes[k] = 1u + static_cast<unsigned int>((round * 37) % 200);
                unsigned char* block =
                    static_cast<unsigned char*>(ZEQKelMalloc_F(sizes[k], 0, nullptr));
                if (!block)
                    return wrong + 1;
                for (unsigned int i = 0; i < sizes[k]; ++i)
                    wrong += block[i] != 0;
                std::memset(block, mark, sizes[k]);
                kept[k] = block;
            }
            for (int k = 0; k < cKept; ++k)
                giveBack(k);
            return wrong;
        });
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(zeqkel_test::AllocationRequests() - requestsBefore,
              static_cast<unsigned long long>(cThreads) * cRounds);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore);
}

// An armed failure fails exactly one request, whichever thread makes it.
TEST(ThreadSafety, ArmedFailureFailsOneRequestAmongThreads)
{
    constexpr int cRounds = 2000;
    std::atomic<long> refused{0};
    {
        zeqkel_test::FailNthAllocation failure(cThreads * cRounds / 2);
        OnThreads(
            [&](int)
            {
                for (int round = 0; round < cRounds; ++round)
                {
                    void* block = ZEQKelMalloc_F(24, 0, nullptr);
                    refused += block == nullptr;
                    ZEQKelFree_F(&block, 0, nullptr);
                }
                return 0L;
            });
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(refused, 1);
}

// Strings whose headers are each thread's own: built from texts, copied,
// appended, changed in place, searched. (The empty string's header is shared
// by every empty string in the process, so these strings are never empty.)
TEST(ThreadSafety, StringsThatShareNoHeader)
{
    const long faults = OnThreads(
        [](int thread)
        {
            const std::string name = "thread " + std::to_string(thread);
            long wrong = 0;
            for (int round = 0; round < 500; ++round)
            {
                const ZEQKelString base(name.c_str());
                ZEQKelString copy = base; // shares base's header
                copy += ": round ";
                copy += std::to_string(round).c_str();
                const ZEQKelString joined = base + copy;
                copy.UpCase();
                const std::string expected = name + ": round " + std::to_string(round);
                std::string upper = expected;
                std::transform(upper.begin(), upper.end(), upper.begin(),
                               [](char c) { return c >= 'a' && c <= 'z' ? char(c - 32) : c; });
                wrong += std::string(base.c_str()) != name;
                wrong += std::string(copy.c_str()) != upper;
                wrong += std::string(joined.c_str()) != name + expected;
                wrong += joined.find("round") != name.size() * 2 + 2;
                wrong += copy.IsAKindOf("ZEQKelRoot") == 0;
            }
            return wrong;
        });
    EXPECT_EQ(faults, 0);
}

// Each thread changes its own vectors, hash set, hash map and fixed array
// alongside a standard model of each.
TEST(ThreadSafety, ContainersOfOneThreadEach)
{
    const long faults = OnThreads(
        [](int thread)
        {
            std::mt19937 random(static_cast<unsigned int>(1000 + thread));
            ZEQKelVector<int> vector;
            ZEQKelPVoidVector pointers;
            ZEQKelHashSet<int> set;
            ZEQKelHashMap<int, int> map;
            ZEQKelArrayint array;
            std::vector<int> vectorModel;
            std::set<int> setModel;
            std::map<int, int> mapModel;
            long wrong = 0;
            for (int step = 0; step < 3000; ++step)
            {
                const int key = static_cast<int>(random() % 500);
                if (random() % 3 == 0 && !vectorModel.empty())
                {
                    vector.pop_back();
                    pointers.pop_back();
                    vectorModel.pop_back();
                    set.erase(key);
                    map.erase(key);
                    setModel.erase(key);
                    mapModel.erase(key);
                }
                else
                {
                    wrong += vector.push_back(key) != 1;
                    wrong += pointers.push_back(&vectorModel) != 1;
                    vectorModel.push_back(key);
                    set.insert(key);
                    map.insert(key, step);
                    setModel.insert(key);
                    mapModel.insert({key, step});
                    wrong += !array.SetAtIndex(key, step);
                }
            }
            wrong +=
                !std::equal(vector.begin(), vector.end(), vectorModel.begin(), vectorModel.end());
            wrong += pointers.size() != vectorModel.size();
            wrong += set.size() != setModel.size() || map.size() != mapModel.size();
            for (int key : setModel)
                wrong += set.count(key) != 1;
            for (const auto& entry : mapModel)
            {
                const auto found = map.find(entry.first);
                wrong += found == map.end() || found->second != entry.second;
            }
            return wrong;
        });
    EXPECT_EQ(faults, 0);
}

// Each thread writes, reads back and removes its own file.
TEST(ThreadSafety, FilesOfOneThreadEach)
{
    const zeqkel_test::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const long faults = OnThreads(
        [&](int thread)
        {
            const ZEQKelString path(dir.File("file" + std::to_string(thread)).c_str());
            constexpr int cLines = 200;
            long wrong = 0;
            wrong += WriteLines(
                path, cLines,
                [thread](int line)
                { return "thread " + std::to_string(thread) + " line " + std::to_string(line); });
            wrong += !ZEQKelFile::Exists(path);
            ZEQKelFile in(path, "r");
            char buffer[64];
            for (int line = 0; line < cLines; ++line)
            {
                const std::string expected =
                    "thread " + std::to_string(thread) + " line " + std::to_string(line);
                wrong += !in.GetLine(buffer, sizeof buffer, 0) || expected != buffer;
            }
            wrong += in.GetLine(buffer, sizeof buffer, 0); // the end
            wrong += !in.Close();
            wrong += ZEQKelFile::Remove(path) != 0;
            return wrong;
        });
    EXPECT_EQ(faults, 0);
}

// The library's own temporaries share the empty constant string on every
// thread (a line read into a string, a file opened again, a position, a
// unit, a variant's text): its count never changes, so nothing can free it.
TEST(ThreadSafety, TheEmptyStringIsSharedWithoutChange)
{
    const zeqkel_test::TempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const unsigned int countBefore = detail::EmptyStringCount();
    const long faults = OnThreads(
        [&](int thread)
        {
            const ZEQKelString path(dir.File("lines" + std::to_string(thread)).c_str());
            constexpr int cLines = 300;
            long wrong = 0;
            // Empty lines among them: each gives the empty string.
            wrong += WriteLines(path, cLines,
                                [](int line) {
                                    return line % 7 == 0 ? std::string()
                                                         : "line " + std::to_string(line);
                                });
            ZEQKelFile in(path, "rb");
            ZEQKelString line("x");
            for (int round = 0; round < 20; ++round)
            {
                int lines = 0;
                while (in.GetLine(line, 0))
                    ++lines;
                wrong += lines != cLines;
                wrong += !in.SetPos(0u, 0);
                wrong += !in.Open(path, "rb"); // an open file first lets go of its name
                ZEQKelString copy(ZEQKelFilePos().Get());
                copy = ZEQKelUnit().GetName();
                copy = static_cast<ZEQKelString>(ZEQKelVariant(1.5));
                const ZEQKelFile unopened;
                copy = unopened.FileName();
                wrong += !copy.empty();
            }
            return wrong;
        });
    EXPECT_EQ(faults, 0);
    EXPECT_EQ(detail::EmptyStringCount(), countBefore);
    EXPECT_STREQ(ZEQKelConstString::EmptyString().c_str(), "");
}

// Finds, bounds and walks both ways through one tree that nobody changes.
TEST(ThreadSafety, ConcurrentReadsOfOneTree)
{
    ZEQKelMap<int, int> tree;
    long long keySum = 0;
    for (int key = 0; key < 4000; key += 2)
    {
        ASSERT_TRUE(tree.insert({key, -key}).second);
        keySum += key;
    }
    const ZEQKelMap<int, int>& shared = tree;

    const long faults = OnThreads(
        [&](int thread)
        {
            long wrong = 0;
            for (int round = 0; round < 3; ++round)
            {
                for (int key = thread; key < 3999; key += 7) // odd keys have a next one
                {
                    const auto found = shared.find(key);
                    if (key % 2 == 0)
                        wrong += found == shared.end() || found->second != -key;
                    else
                        wrong += found != shared.end() || shared.count(key) != 0 ||
                                 shared.lower_bound(key)->first != key + 1;
                }
                long long forward = 0, backward = 0;
                for (auto it = shared.begin(); it != shared.end(); ++it)
                    forward += it->first;
                for (auto it = shared.end(); it != shared.begin();)
                    backward += (--it)->first;
                wrong += forward != keySum || backward != keySum;
            }
            return wrong;
        });
    EXPECT_EQ(faults, 0);
}

// Sorts of separate arrays give sorted results, although their pivots come
// from one shared generator.
TEST(ThreadSafety, SortsOfSeparateArrays)
{
    const long faults = OnThreads(
        [](int thread)
        {
            std::mt19937 random(static_cast<unsigned int>(7 + thread));
            long wrong = 0;
            for (int round = 0; round < 20; ++round)
            {
                std::vector<int> values(500 + static_cast<std::size_t>(random() % 500));
                for (int& value : values)
                    value = static_cast<int>(random() % 300) - 150;
                std::vector<int> expected = values;
                std::sort(expected.begin(), expected.end());
                ZEQKelSortInt(values.data(), static_cast<int>(values.size()));
                wrong += values != expected;
                const int* found = ZEQKelSearchInt(expected.front(), values.data(),
                                                   static_cast<int>(values.size()));
                wrong += found == nullptr || *found != expected.front();
            }
            return wrong;
        });
    EXPECT_EQ(faults, 0);
}
