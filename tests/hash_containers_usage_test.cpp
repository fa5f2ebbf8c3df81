// The hashed containers as an application uses them: interning names and
// looking them up by text, counting, find-or-insert, comparing, and handing
// the containers to the standard algorithms.
#include "ZEQKelHashMap.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace
{

// Ids follow the array's order, since the counter is raised before each insertion: steel 1,
// aluminium 2, titanium 3, copper 4, brass 5. The expected values in the tests below rest on this
// order.
ZEQKelHashMap<ZEQKelString, int> Materials()
{
    ZEQKelHashMap<ZEQKelString, int> ids;
    const char* names[] = {"steel", "aluminium", "titanium", "copper", "brass"};
    int id = 0;
    for (const char* name : names)
        ids.insert(ZEQKelString(name), ++id);
    return ids;
}

} // namespace

TEST(HashContainersInUse, LookupsByTextOrViewMakeNoString)
{
    ZEQKelHashMap<ZEQKelString, int> ids = Materials();
    const std::string line = "copper,brass,lead";
    // The view covers the first six characters of the line, and the byte after it is a comma. A
    // lookup that ran on to the terminating NUL would search for the whole line and miss the
    // entry.
    const std::string_view copper = std::string_view(line).substr(0, 6); // not NUL-terminated
    const char* title = "titanium";

    // The counter is read before the first lookup and compared after the last erasure, so a
    // temporary key string made by any call in between would show as a difference.
    const unsigned long long before = zeqkel_test::AllocationRequests();
    EXPECT_EQ(ids.find("steel")->second, 1);
    EXPECT_EQ(ids.find(title)->second, 3);
    EXPECT_EQ(ids.find(copper)->second, 4);
    // Positions 7 to 11 of the line hold "brass" and position 13 starts "lead", which is not a
    // key. One view is cut short by its length, the other ends where the line does.
    EXPECT_TRUE(ids.contains(std::string_view(line).substr(7, 5)));
    EXPECT_FALSE(ids.contains(std::string_view(line).substr(13)));
    // One character too many and one too few: "copper," and "coppe" must both miss, so a match
    // needs equal length as well as an equal beginning.
    EXPECT_FALSE(ids.contains("copper,"));
    EXPECT_EQ(ids.count(std::string_view(line).substr(0, 5)), 0u); // "coppe"
    // Erasing by key returns the number of entries removed, so the first call gives 1 and the
    // second, with the key already gone, gives 0.
    EXPECT_EQ(ids.erase("aluminium"), 1u);
    EXPECT_EQ(ids.erase(std::string_view("aluminium")), 0u);
    EXPECT_EQ(zeqkel_test::AllocationRequests(), before);

    // A std::string, a view with a NUL (its text ends there) and a null text
    // (the empty text) find what the string made from them finds.
    ids.insert(ZEQKelString(""), 0);
    // The entry with the empty key and value 0, inserted just above, is what the null text and the
    // default view find below. Without it those lookups would return the end position, which must
    // not be dereferenced.
    EXPECT_EQ(ids.find(std::string("brass"))->second, 5);
    // The length 11 counts the five letters, the NUL and "plate". The lookup still gives steel's
    // id because the text stops at the NUL.
    EXPECT_EQ(ids.find(std::string_view("steel\0plate", 11))->second, 1);
    EXPECT_EQ(ids.find(static_cast<const char*>(nullptr))->second, 0);
    EXPECT_EQ(ids.find(std::string_view())->second, 0);

    // The library's hash gives texts and views the string's own hash.
    const ZEQKelStringHash hash;
    const ZEQKelString brass("brass");
    // Equal hashes are what make lookup by text possible: the text must lead to the bucket where
    // the string key was put, or the entry would be missed before any comparison took place.
    EXPECT_EQ(hash("brass"), hash(brass));
    EXPECT_EQ(hash(std::string_view(line).substr(7, 5)), hash(brass));
    EXPECT_EQ(hash(brass), static_cast<unsigned int>(brass.HashValue()));

    // So does a set with the named pair.
    ZEQKelHashSet<ZEQKelString, ZEQKelStringHash, ZEQKelStringEqual> names;
    names.insert(brass);
    // An empty view is looked up like any other text. This set holds just "brass", so it is absent
    // here, unlike in the map above where the empty key was inserted.
    EXPECT_FALSE(names.contains(std::string_view()));
    EXPECT_TRUE(names.contains("brass"));
}

// Counts words through the iterator that try_emplace returns, then runs a table of steps that sets
// try_emplace against insert_or_assign on one map.
TEST(HashContainersInUse, FindOrInsertTakesOneStep)
{
    // Counting words, the everyday way.
    const char* words[] = {"bolt", "nut", "bolt", "washer", "bolt", "nut"};
    ZEQKelHashMap<ZEQKelString, int> counts;
    // A result of 1 reports success. The request is for 100 entries while three distinct words
    // follow, so the load factor checked below is a small fraction rather than a value near one.
    ASSERT_EQ(counts.reserve(100), 1);
    EXPECT_GE(counts.bucket_count(), 100u);
    for (const char* word : words)
    {
        // A new word enters with 0 and the increment below makes it 1. A known word keeps its
        // count, so "bolt", met three times, goes 0, 1, 2, 3 with one call per word.
        auto [it, inserted] = counts.try_emplace(ZEQKelString(word), 0);
        // An insertion that runs out of memory returns the end position, so this must be checked
        // before the iterator is written through.
        ASSERT_TRUE(it != counts.end());
        ++it->second;
        (void)inserted;
    }
    EXPECT_EQ(counts.find("bolt")->second, 3);
    EXPECT_EQ(counts.find("nut")->second, 2);
    EXPECT_EQ(counts.size(), 3u);
    EXPECT_FLOAT_EQ(counts.load_factor(), 3.0f / static_cast<float>(counts.bucket_count()));

    // try_emplace leaves a present entry alone; insert_or_assign replaces it.
    ZEQKelHashMap<int, std::string> labels;
    // The steps run in order on the same map, so each row depends on those before it: key 1 holds
    // "one", stays "one" after the refused "uno", and becomes "eins" by assignment.
    struct Step
    {
        bool assign;
        int key;
        const char* value;
        bool inserted;
        const char* stored;
    } steps[] = {{false, 1, "one", true, "one"},
                 {false, 1, "uno", false, "one"},
                 {true, 1, "eins", false, "eins"},
                 {true, 2, "two", true, "two"}};
    for (const Step& s : steps)
    {
        // Both calls return a pair of position and flag. The flag tells whether an entry was
        // added, so an assignment over a present key gives false although the value has changed.
        const auto result = s.assign ? labels.insert_or_assign(s.key, std::string(s.value))
                                     : labels.try_emplace(s.key, s.value);
        EXPECT_EQ(result.second, s.inserted) << s.value;
        EXPECT_EQ(result.first->first, s.key);
        EXPECT_EQ(result.first->second, s.stored);
    }
    EXPECT_EQ(labels.size(), 2u);
}

TEST(HashContainersInUse, EqualityIgnoresOrder)
{
    ZEQKelHashSet<int> a, b;
    // Fills one set upwards and the other downwards with the same 500 multiples of 37, from 0 to
    // 18463, so the two differ in insertion order alone. In the second loop the test sees 500
    // first and the body 499.
    for (int key = 0; key < 500; ++key)
        a.insert(key * 37);
    for (int key = 500; key-- > 0;)
        b.insert(key * 37);
    ZEQKelHashSet<int> bigger(5000); // other buckets, other walk
    bigger = a;
    // This set is sized for 5000 keys before the 500 go in, so it ends with a different bucket
    // count from the first set. Comparing their walks position by position would fail; equality
    // has to look keys up.
    ZEQKelHashSet<int> grown(5000);
    for (int key : a)
        grown.insert(key);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == grown);
    EXPECT_NE(a.bucket_count(), grown.bucket_count());
    // Taking 37 out leaves 499 keys against 500. Adding 38, which is no multiple of 37, brings the
    // sizes level again, so the second inequality can come just from comparing the keys
    // themselves.
    b.erase(37);
    EXPECT_TRUE(a != b);
    b.insert(38);
    EXPECT_TRUE(a != b);

    ZEQKelHashMap<ZEQKelString, int> m = Materials(), n = Materials();
    EXPECT_TRUE(m == n);
    // Both maps still have the same five keys, and steel changes from 1 to 99. Map equality must
    // therefore compare values too.
    n.insert_or_assign(ZEQKelString("steel"), 99);
    EXPECT_TRUE(m != n);
}

TEST(HashContainersInUse, ErasingWhileWalkingReturnsTheNextPosition)
{
    ZEQKelHashMap<int, int> map;
    std::map<int, int> model;
    // A fixed seed gives the same key sequence on each run, so a failure can be repeated.
    std::mt19937 random(17);
    for (int i = 0; i < 3000; ++i)
    {
        // Keys may repeat among the 3000 draws. Both containers keep the first value on a repeated
        // insertion, so the model and the map stay equal, which the size check below relies on.
        const int key = static_cast<int>(random() % 100000);
        map.insert(key, i);
        model.insert({key, i});
    }
    ASSERT_EQ(map.size(), model.size());
    const unsigned int sizeBefore = map.size();
    unsigned int visited = 0;
    // The position is replaced by what erase returns or by the next one, never stepped after an
    // erasure, because the erased node is gone. The loop header counts the visits, so a skipped or
    // repeated entry would change the total.
    for (auto it = map.begin(); it != map.end(); ++visited)
        it = it->second % 3 == 0 ? map.erase(it) : std::next(it);
    for (auto it = model.begin(); it != model.end();)
        it = it->second % 3 == 0 ? model.erase(it) : std::next(it);
    EXPECT_EQ(visited, sizeBefore);
    // Building an ordered map from the walk removes the bucket order before comparing. The extra
    // parentheses keep the macro from splitting its arguments at the comma inside the template
    // list.
    EXPECT_EQ((std::map<int, int>(map.begin(), map.end())), model);
}

TEST(HashContainersInUse, TheStandardAlgorithmsWork)
{
    using Map = ZEQKelHashMap<int, double>;
    using Traits = std::iterator_traits<Map::const_iterator>;
    // These checks are made by the compiler: a wrong iterator type stops the build instead of
    // failing at run time.
    static_assert(std::is_same<Traits::iterator_category, std::forward_iterator_tag>::value, "");
    static_assert(std::is_same<Traits::value_type, std::pair<const int, double>>::value, "");
    static_assert(std::is_same<Traits::reference, const std::pair<const int, double>&>::value, "");
    // Even a mutable walk gives a constant key beside a changeable value. The key decides the
    // bucket, so changing it in place would leave the node where lookups no longer search.
    static_assert(std::is_same<std::iterator_traits<Map::iterator>::reference,
                               std::pair<const int, double>&>::value,
                  "");
    static_assert(std::is_same<std::iterator_traits<ZEQKelHashSet<int>::iterator>::reference,
                               const int&>::value,
                  "a set's keys cannot change in place");

    Map masses;
    // Keys are 7, 14 and so on up to 1400, with values 0.5 up to 100.0, so node n is found under
    // 7n with half of n as its value.
    for (int node = 1; node <= 200; ++node)
        masses.insert(node * 7, 0.5 * node);
    const Map& view = masses;

    EXPECT_EQ(std::distance(view.cbegin(), view.cend()), 200);
    // The values are multiples of 0.5 and small, so each partial sum is exact and the walk's order
    // cannot change the total: 0.5 * 200 * 201 / 2 = 10050.
    const double total = std::accumulate(view.begin(), view.end(), 0.0,
                                         [](double sum, const std::pair<const int, double>& entry)
                                         { return sum + entry.second; });
    EXPECT_DOUBLE_EQ(total, 0.5 * 200 * 201 / 2);
    // 99.5 is the value of node 199, stored exactly, so comparing with == is sound here and the
    // key must be 199 * 7 = 1393.
    const auto heavy = std::find_if(view.begin(), view.end(),
                                    [](const std::pair<const int, double>& e) { return e.second == 99.5; });
    ASSERT_TRUE(heavy != view.end());
    EXPECT_EQ(heavy->first, 199 * 7);

    // Into a vector, sorted, searched.
    ZEQKelHashSet<int> nodes;
    for (const auto& entry : masses)
        nodes.insert(entry.first);
    std::vector<int> sorted;
    std::copy(nodes.begin(), nodes.end(), std::back_inserter(sorted));
    std::sort(sorted.begin(), sorted.end());
    // The set's walk follows its buckets, so the copy is sorted before the searches, which need
    // ascending input. 700 is 100 * 7 and is present; 701 is not, and the next key up is 707.
    ASSERT_EQ(sorted.size(), 200u);
    EXPECT_EQ(sorted.front(), 7);
    EXPECT_EQ(sorted.back(), 1400);
    EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), 700));
    EXPECT_EQ(*std::lower_bound(sorted.begin(), sorted.end(), 701), 707);

    // Values change in place through a mutable walk.
    std::for_each(masses.begin(), masses.end(),
                  [](std::pair<const int, double>& entry) { entry.second *= 2; });
    // Key 14 belongs to node 2, whose value 1.0 was doubled through the reference the walk handed
    // out.
    EXPECT_EQ(masses.find(14)->second, 2.0);
    // A mutable iterator meets a constant one.
    Map::const_iterator found = masses.find(14);
    EXPECT_TRUE(found == masses.find(14));
}

TEST(HashContainersInUse, InsertionsByTextMakeTheKeyOnlyForANewEntry)
{
    ZEQKelHashMap<ZEQKelString, std::string> labels = [] {
        ZEQKelHashMap<ZEQKelString, std::string> made;
        made.insert(ZEQKelString("steel"), "S");
        made.insert(ZEQKelString("brass"), "B");
        return made;
    }();
    const std::string line = "steel,brass,lead";
    // Characters 6 to 10 of the line are "brass", followed by a comma, so the view's length is the
    // only thing that ends the key.
    const std::string_view brass = std::string_view(line).substr(6, 5); // not NUL-terminated

    // Present keys: nothing is built, the arguments are left alone.
    const unsigned long long before = zeqkel_test::AllocationRequests();
    std::string untouched = "kept";
    // std::move merely permits the callee to take the string. With the key present no value is
    // built, so the caller's string must still hold its text afterwards.
    auto [steelAt, steelAdded] = labels.try_emplace("steel", std::move(untouched));
    EXPECT_FALSE(steelAdded);
    EXPECT_EQ(steelAt->second, "S");
    EXPECT_EQ(untouched, "kept");
    EXPECT_FALSE(labels.try_emplace(brass, "x").second);
    // For a present key this returns false yet replaces the value, "B" becoming "B2", and still
    // needs no key string.
    EXPECT_FALSE(labels.insert_or_assign(brass, std::string("B2")).second);
    EXPECT_FALSE(labels.insert_or_assign("steel", std::string("S2")).second);
    EXPECT_EQ(zeqkel_test::AllocationRequests(), before);
    EXPECT_EQ(labels.find("brass")->second, "B2");
    EXPECT_EQ(labels.find("steel")->second, "S2");

    // New keys: the string holds the text (a view's up to its first NUL; a
    // null text is the empty text).
    struct Case
    {
        const char* how;
        // A plain function pointer suffices because the lambdas below capture nothing; converting
        // each one to this type fixes its auto parameter as the map type.
        std::pair<ZEQKelHashMap<ZEQKelString, std::string>::iterator, bool> (*add)(
            ZEQKelHashMap<ZEQKelString, std::string>&);
        const char* key;
    } cases[] = {
        {"text", [](auto& m) { return m.try_emplace("lead", 3, 'L'); }, "lead"},
        {"view", [](auto& m) { return m.try_emplace(std::string_view("zinc,tin", 4), "Z"); }, "zinc"},
        {"view with a NUL",
         [](auto& m) { return m.insert_or_assign(std::string_view("tin\0x", 5), "T"); }, "tin"},
        {"std::string", [](auto& m) { return m.try_emplace(std::string("iron"), "I"); }, "iron"},
        {"null text", [](auto& m) { return m.try_emplace(static_cast<const char*>(nullptr)); }, ""},
    };
    // Each case is run twice against the same map: the first call must add the entry, the second
    // must find it present and leave it.
    for (const Case& c : cases)
    {
        const auto [at, added] = c.add(labels);
        EXPECT_TRUE(added) << c.how;
        ASSERT_TRUE(at != labels.end()) << c.how;
        EXPECT_STREQ(at->first.c_str(), c.key) << c.how;
        // The length check catches characters kept past a NUL, which the text comparison above
        // cannot see. The five-character view of "tin" must give a key of length 3.
        EXPECT_EQ(at->first.length(), std::strlen(c.key)) << c.how;
        EXPECT_TRUE(labels.find(ZEQKelString(c.key)) == at) << c.how;
        EXPECT_FALSE(c.add(labels).second) << c.how; // now present
    }
    // The arguments after the key go to the value's constructor, so 3 and 'L' build "LLL". Two
    // entries at the start and five cases added make seven.
    EXPECT_EQ(labels.find("lead")->second, "LLL");
    EXPECT_EQ(labels.size(), 7u);

    // Without memory for the key or the entry: {end(), false}, nothing kept.
    const long long blocks = zeqkel_test::LiveAllocations();
    const long rounds = zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation& failure)
        {
            const auto result = labels.try_emplace(std::string_view("copper-alloy-9"), "C");
            // The round in which no request fails inserts the entry and leaves here. The checks
            // below hold for failed rounds, which must leave the map as it was because the next
            // round uses it again.
            if (!failure.Fired())
                return;
            EXPECT_FALSE(result.second);
            EXPECT_TRUE(result.first == labels.end());
            EXPECT_FALSE(labels.contains("copper-alloy-9"));
            EXPECT_EQ(labels.size(), 7u);
            EXPECT_EQ(zeqkel_test::LiveAllocations(), blocks);
        });
    EXPECT_GE(rounds, 1);
    EXPECT_EQ(labels.find("copper-alloy-9")->second, "C");
}

TEST(HashContainersInUse, CountsAndIteratorComparisonsAnswerExactly)
{
    ZEQKelHashMap<ZEQKelString, int> ids = Materials();
    const auto& view = ids;
    const std::string padded = "brass!";
    struct Case
    {
        const char* text;
        unsigned int expected;
    } cases[] = {{"brass", 1u}, {"steel", 1u}, {"lead", 0u}, {"", 0u}, {"bras", 0u}};
    for (const Case& c : cases)
    {
        // The view is made from a std::string copy, so each case is asked by string key, by C text
        // and by view, and the three must agree.
        const std::string copy = c.text;
        EXPECT_EQ(view.count(ZEQKelString(c.text)), c.expected) << c.text;
        EXPECT_EQ(view.count(c.text), c.expected) << c.text;
        EXPECT_EQ(view.count(std::string_view(copy)), c.expected) << c.text;
        EXPECT_EQ(view.contains(std::string_view(copy)), c.expected == 1u) << c.text;
        // Constant lookups by text and view.
        EXPECT_EQ(view.find(c.text) != view.end(), c.expected == 1u) << c.text;
        EXPECT_EQ(view.find(std::string_view(copy)) == view.end(), c.expected == 0u) << c.text;
    }
    // The view drops the exclamation mark, so the constant lookup must use the view's length and
    // find brass with id 5.
    EXPECT_EQ(view.find(std::string_view(padded).substr(0, 5))->second, 5);
    ZEQKelHashSet<int> set;
    set.insert(4);
    EXPECT_EQ(set.count(4), 1u);
    EXPECT_EQ(set.count(5), 0u);

    // Iterator comparisons are exactly 1 or 0; postfix ++ gives the place
    // before the step.
    auto first = ids.begin();
    auto again = ids.begin();
    // The results are compared with the numbers 1 and 0 rather than tested for truth, so another
    // nonzero answer for "equal" would fail.
    EXPECT_EQ(first == again, 1);
    EXPECT_EQ(first != again, 0);
    EXPECT_EQ(first == ids.end(), 0);
    EXPECT_EQ(first != ids.end(), 1);
    // The old place is returned while the iterator itself moves on, so the copy still equals the
    // first position and the iterator equals its successor.
    auto before = again++;
    EXPECT_EQ(before == first, 1);
    EXPECT_EQ(again == first, 0);
    EXPECT_TRUE(again == std::next(ids.begin()));
    int steps = 0;
    for (auto it = view.cbegin(); it != view.cend(); it++)
        ++steps;
    EXPECT_EQ(steps, 5);
    auto last = ids.begin();
    // Four steps from the first of five entries reach the last one. The postfix step then compares
    // that last place, which is not the end, before moving the iterator onto the end.
    std::advance(last, 4);
    EXPECT_TRUE(last++ != ids.end());
    EXPECT_TRUE(last == ids.end());
}

TEST(HashContainersInUse, TheStringEqualityTakesTheTextOnEitherSide)
{
    const ZEQKelStringEqual equal;
    const ZEQKelString gear("gear");
    const std::string gearbox = "gearbox";
    struct Case
    {
        std::string_view text;
        bool same;
    } cases[] = {{"gear", true}, {"gears", false}, {"gea", false}, {"", false},
                 {std::string_view(gearbox).substr(0, 4), true}, {std::string_view("gear\0s", 6), true}};
    for (const Case& c : cases)
    {
        // The C-text overload needs a terminated string, so the view is copied up to its first
        // NUL. When there is none, find returns npos and the whole view is copied.
        const std::string nulTerminated(c.text.substr(0, c.text.find('\0')));
        // Text and view are tried on the left and on the right of the string, since a comparison
        // may be made with either order of arguments.
        EXPECT_EQ(equal(c.text, gear), c.same) << c.text;
        EXPECT_EQ(equal(gear, c.text), c.same) << c.text;
        EXPECT_EQ(equal(nulTerminated.c_str(), gear), c.same) << c.text;
        EXPECT_EQ(equal(gear, nulTerminated.c_str()), c.same) << c.text;
    }
    // A null text counts as the empty text: it equals the empty string and differs from "gear",
    // and it is never read through.
    EXPECT_TRUE(equal(static_cast<const char*>(nullptr), ZEQKelString("")));
    EXPECT_FALSE(equal(static_cast<const char*>(nullptr), gear));
}
