// The vectors, trees and fixed arrays with the standard algorithms, written
// the way a client uses them: range-for, <algorithm>, <numeric>, reverse
// iteration.
#include "ZEQKel3DVector.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"
#include "ZEQKelVector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <numeric>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace
{

// Checks at compile time that the containers' iterators carry the category and types the standard
// algorithms rely on, then runs those algorithms over filled containers. The expected results are
// either written out or computed with std::vector from the same eight numbers. Each test builds
// its own containers, so the tests share nothing but that constant input and can run in any order.
// Within a test the order matters: the binary searches rely on an earlier sort or on the tree's
// own ordering, and later expectations see elements changed by earlier loops.
template <typename Iterator>
using CategoryOf = typename std::iterator_traits<Iterator>::iterator_category;

// Contiguous storage gives random access, the trees step both ways.
static_assert(
    std::is_same<CategoryOf<ZEQKelVector<int>::iterator>, std::random_access_iterator_tag>::value);
static_assert(std::is_same<CategoryOf<ZEQKelPVoidVector::const_iterator>,
                           std::random_access_iterator_tag>::value);
static_assert(
    std::is_same<CategoryOf<ZEQKelSet<int>::iterator>, std::bidirectional_iterator_tag>::value);
static_assert(std::is_same<CategoryOf<ZEQKelMap<int, double>::const_iterator>,
                           std::bidirectional_iterator_tag>::value);
static_assert(
    std::is_same<std::iterator_traits<ZEQKelSet<int>::iterator>::reference, const int&>::value,
    "a set's keys are read-only");
// The const key lets a loop change an entry's value but not its key, which would break the tree's
// order.
static_assert(std::is_same<std::iterator_traits<ZEQKelMap<int, double>::iterator>::value_type,
                           std::pair<const int, double>>::value);
#if defined(__cpp_lib_concepts)
// The concepts ask for more than the category tag: the iterator's operations must exist with the
// right result types. They need C++20, hence the guard.
static_assert(std::bidirectional_iterator<ZEQKelSet<ZEQKelString>::const_iterator>);
static_assert(std::bidirectional_iterator<ZEQKelMap<int, double>::iterator>);
static_assert(std::random_access_iterator<ZEQKelVector<double>::iterator>);
#endif

// The 7 appears twice on purpose: sequences keep eight elements with the sum 250, a set keeps
// seven with the sum 243.
const int cNodeNumbers[] = {40, 7, 19, 3, 88, 61, 7, 25};

// The reference order, made without the containers under test: 3 7 7 19 25 40 61 88.
std::vector<int> SortedNodeNumbers()
{
    std::vector<int> sorted(std::begin(cNodeNumbers), std::end(cNodeNumbers));
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

TEST(SequenceAlgorithms, TypedVector)
{
    ZEQKelVector<int> nodes(std::begin(cNodeNumbers), std::end(cNodeNumbers));
    std::sort(nodes.begin(), nodes.end());
    EXPECT_EQ(std::vector<int>(nodes.cbegin(), nodes.cend()), SortedNodeNumbers());

    // Storing the result in a plain pointer also requires that const_iterator converts to const
    // int*. Four elements (3, 7, 7, 19) are below 20, so the search stops at index 4.
    const int* at = std::lower_bound(nodes.cbegin(), nodes.cend(), 20);
    EXPECT_EQ(*at, 25);
    EXPECT_EQ(std::distance(nodes.cbegin(), at), 4);
    auto firstOdd = std::find_if(nodes.begin(), nodes.end(), [](int n) { return n % 2 != 0; });
    EXPECT_EQ(*firstOdd, 3);
    EXPECT_EQ(std::accumulate(nodes.begin(), nodes.end(), 0), 250);

    std::vector<int> descending;
    std::copy(nodes.crbegin(), nodes.crend(), std::back_inserter(descending));
    EXPECT_EQ(descending, (std::vector<int>{88, 61, 40, 25, 19, 7, 7, 3}));

    int visited = 0;
    // The reference writes into the vector itself. Each element grows by its position counted from
    // 1, so the first becomes 3 + 1 = 4 and the last 88 + 8 = 96.
    for (int& n : nodes)
        n += ++visited;
    EXPECT_EQ(nodes.front(), 4);
    EXPECT_EQ(*nodes.rbegin(), 96);

    ZEQKelVector<ZEQKelString> names;
    for (const char* name : {"steel", "aluminium", "concrete"})
        names.push_back(ZEQKelString(name));
    std::sort(names.begin(), names.end());
    EXPECT_STREQ(names[0].c_str(), "aluminium");
    // Valid only after the sort above, since the search uses the same operator< on the strings.
    EXPECT_TRUE(std::binary_search(names.begin(), names.end(), ZEQKelString("steel")));
}

TEST(SequenceAlgorithms, PointerVector)
{
    int values[] = {5, 1, 4, 2, 3};
    // Holds addresses only: sorting rearranges the pointers while values stays as it is, so
    // &values[2] still identifies the 4 further down.
    ZEQKelPVoidVector pointers;
    for (int& v : values)
        pointers.push_back(&v);
    auto valueAt = [](const void* p) { return *static_cast<const int*>(p); };

    std::sort(pointers.begin(), pointers.end(),
              [&](const void* a, const void* b) { return valueAt(a) < valueAt(b); });
    std::vector<int> ordered;
    std::transform(pointers.cbegin(), pointers.cend(), std::back_inserter(ordered), valueAt);
    EXPECT_EQ(ordered, (std::vector<int>{1, 2, 3, 4, 5}));

    // The comparison takes an element first and the key second, as lower_bound calls it, so a
    // pointer can be compared with a plain int. The ordered values are 1 2 3 4 5, which puts 4 at
    // index 3.
    auto four = std::lower_bound(pointers.cbegin(), pointers.cend(), 4,
                                 [&](const void* p, int key) { return valueAt(p) < key; });
    EXPECT_EQ(std::distance(pointers.cbegin(), four), 3);
    EXPECT_EQ(*four, &values[2]);
    auto big =
        std::find_if(pointers.begin(), pointers.end(), [&](void* p) { return valueAt(p) > 3; });
    EXPECT_EQ(*big, &values[2]);
    EXPECT_EQ(std::accumulate(pointers.begin(), pointers.end(), 0,
                              [&](int sum, const void* p) { return sum + valueAt(p); }),
              15);

    // Sized beforehand because the copy assigns to existing elements and appends nothing.
    std::vector<void*> reversed(pointers.size());
    std::copy(pointers.rbegin(), pointers.rend(), reversed.begin());
    EXPECT_EQ(reversed.front(), &values[0]);
    EXPECT_EQ(reversed.back(), &values[1]);
}

TEST(SequenceAlgorithms, SetOfInts)
{
    ZEQKelSet<int> nodes;
    for (int n : cNodeNumbers)
        nodes.insert(n);
    std::vector<int> distinct = SortedNodeNumbers();
    // std::unique drops only adjacent copies, so it depends on the sorted input. The two 7s become
    // one and seven values remain.
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    EXPECT_TRUE(std::is_sorted(nodes.begin(), nodes.end()));
    EXPECT_EQ(std::vector<int>(nodes.cbegin(), nodes.cend()), distinct);
    EXPECT_EQ(std::distance(nodes.begin(), nodes.end()), 7);
    // The set's iterators cannot jump, so this generic search steps through the nodes, though it
    // still makes few comparisons.
    EXPECT_EQ(*std::lower_bound(nodes.begin(), nodes.end(), 20), 25);
    EXPECT_EQ(*std::find_if(nodes.cbegin(), nodes.cend(), [](int n) { return n > 50; }), 61);
    EXPECT_EQ(std::accumulate(nodes.begin(), nodes.end(), 0), 243);

    std::vector<int> descending;
    std::copy(nodes.rbegin(), nodes.rend(), std::back_inserter(descending));
    EXPECT_EQ(descending, std::vector<int>(distinct.rbegin(), distinct.rend()));
    EXPECT_EQ(*nodes.crbegin(), 88);
    // Stepping back from the reverse end exercises the decrement of a reverse iterator and must
    // land on the smallest key.
    EXPECT_EQ(*std::prev(nodes.crend()), 3);
    EXPECT_EQ(*std::next(nodes.begin(), 2), 19);

    // Being const, it selects the const overloads of rbegin and rend, and both must agree when
    // there is no node.
    const ZEQKelSet<int> empty;
    EXPECT_EQ(empty.rbegin(), empty.rend());
    EXPECT_EQ(std::distance(empty.cbegin(), empty.cend()), 0);
}

TEST(SequenceAlgorithms, SetOfStringsAndMap)
{
    ZEQKelSet<ZEQKelString> materials;
    // "steel" is inserted twice and must show up once in the walk below.
    for (const char* name : {"steel", "aluminium", "concrete", "steel", "timber"})
        materials.insert(ZEQKelString(name));
    std::vector<std::string> names;
    for (const ZEQKelString& name : materials)
        names.emplace_back(name.c_str());
    EXPECT_EQ(names, (std::vector<std::string>{"aluminium", "concrete", "steel", "timber"}));
    auto named = std::find_if(materials.begin(), materials.end(),
                              [](const ZEQKelString& s) { return s.c_str()[0] == 's'; });
    EXPECT_STREQ(named->c_str(), "steel");
    EXPECT_STREQ(materials.crbegin()->c_str(), "timber");

    ZEQKelMap<int, double> masses;
    // Inserted out of order, so the later checks show that iteration follows the keys. The masses
    // are exact in binary, which makes comparing the sum with 4.0 reliable.
    masses.insert({3, 1.5});
    masses.insert({1, 0.5});
    masses.insert({2, 2.0});
    EXPECT_EQ(std::accumulate(masses.begin(), masses.end(), 0.0,
                              [](double sum, const std::pair<const int, double>& entry)
                              { return sum + entry.second; }),
              4.0);
    // Doubles the stored values in place: keys 1, 2, 3 now hold 1.0, 4.0, 3.0. The checks below
    // depend on this.
    for (auto& entry : masses)
        entry.second *= 2;
    std::vector<std::pair<int, double>> entries;
    std::copy(masses.crbegin(), masses.crend(), std::back_inserter(entries));
    EXPECT_EQ(entries, (std::vector<std::pair<int, double>>{{3, 3.0}, {2, 4.0}, {1, 1.0}}));
    // Key 2 is the first in key order with a value above 2 (4.0), one step from the beginning.
    auto heavy = std::find_if(masses.cbegin(), masses.cend(),
                              [](const std::pair<const int, double>& e) { return e.second > 2; });
    EXPECT_EQ(heavy->first, 2);
    EXPECT_EQ(std::distance(masses.cbegin(), heavy), 1);
}

TEST(SequenceAlgorithms, FixedArrays)
{
    ZEQKelArrayint numbers;
    for (int n : cNodeNumbers)
        numbers.push_back(n);
    std::sort(numbers.begin(), numbers.end());
    EXPECT_EQ(std::vector<int>(numbers.begin(), numbers.end()), SortedNodeNumbers());
    EXPECT_EQ(*std::lower_bound(numbers.begin(), numbers.end(), 8), 19);
    EXPECT_EQ(std::accumulate(numbers.begin(), numbers.end(), 0), 250);
    int count = 0;
    // The comparison adds 1 or 0, so count ends as the number of 7s, both of which the array
    // keeps.
    for (int n : numbers)
        count += n == 7;
    EXPECT_EQ(count, 2);

    ZEQKelArrayfloat lengths;
    for (float f : {2.5f, 0.5f, 1.0f})
        lengths.push_back(f);
    // The const reference forces the const begin and end to be used.
    const ZEQKelArrayfloat& view = lengths;
    EXPECT_EQ(std::accumulate(view.begin(), view.end(), 0.0f), 4.0f);
    EXPECT_EQ(*std::find_if(view.begin(), view.end(), [](float f) { return f < 1; }), 0.5f);
    EXPECT_EQ(std::distance(view.begin(), view.end()), 3);

    ZEQKelArrayZEQKelString labels;
    for (const char* label : {"node", "beam", "shell"})
        labels.push_back(ZEQKelString(label));
    std::sort(labels.begin(), labels.end());
    std::vector<std::string> copied;
    std::transform(labels.begin(), labels.end(), std::back_inserter(copied),
                   [](const ZEQKelString& s) { return std::string(s.c_str()); });
    EXPECT_EQ(copied, (std::vector<std::string>{"beam", "node", "shell"}));

    // An array without storage is an empty range.
    ZEQKelArrayint none;
    EXPECT_EQ(none.begin(), none.end());
    // The body runs only if the range wrongly yields an element, which then fails the test and
    // prints it.
    for (int n : none)
        ADD_FAILURE() << n;
    // The argument 4 adds no elements: the range is still empty until something is pushed.
    ZEQKelArrayint room(4);
    EXPECT_EQ(std::distance(room.begin(), room.end()), 0);
}
