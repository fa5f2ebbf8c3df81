// The sorts and searches over any array of integers: the library's quicksort
// against std::sort, the duplicate-removing sorts against std::unique (the
// generic one with an injected failure of its scratch element now and then),
// the integer search and the search helper against the sorted model.
#include "FuzzSupport.h"

#include "ZEQKelSortAndSearch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

using zeqkel_fuzz::FuzzInput;
using zeqkel_fuzz::InjectedFailure;

// Values from a small range half of the time, so that duplicates are common.
std::vector<int> AnyArray(FuzzInput& input)
{
    // One byte settles the range for the whole array. Narrow values run from 0 - 8 = -8 to 15 - 8
    // = 7; the length may be 0.
    const bool narrow = input.Byte() & 1;
    std::vector<int> values(input.Below(300));
    for (int& value : values)
        value = narrow ? static_cast<int>(input.Below(16)) - 8 : input.Int32();
    return values;
}

void CheckIntegerSorts(const std::vector<int>& values)
{
    // The sorts work in place, so each gets its own copy and the models are built from the
    // untouched values.
    std::vector<int> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> unique(sorted);
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());
    const int n = static_cast<int>(values.size());

    std::vector<int> ours(values);
    ZEQKelSortInt(ours.data(), n);
    FUZZ_CHECK(ours == sorted);

    std::vector<int> distinct(values);
    const int count = ZEQKelSortIntWithoutDuplicates(distinct.data(), n);
    FUZZ_CHECK(count == static_cast<int>(unique.size()));
    // Just the distinct prefix counts: 3, 1, 3 must give a count of 2 and begin with 1, 3. What
    // follows it is not compared here.
    FUZZ_CHECK(std::equal(unique.begin(), unique.end(), distinct.begin()));

    // The first value is a sure hit unless the array is empty. In a narrow array -9 and 1 << 30
    // are sure misses, while 7 is the top of the range.
    for (int key : {values.empty() ? 0 : values[0], -9, 0, 7, 1 << 30})
    {
        const int* found = ZEQKelSearchInt(key, sorted.data(), n);
        const bool present = std::binary_search(sorted.begin(), sorted.end(), key);
        FUZZ_CHECK((found != nullptr) == present);
        if (found)
            FUZZ_CHECK(*found == key && found >= sorted.data() && found < sorted.data() + n);
    }
}

void CheckGenericSort(const std::vector<int>& values, FuzzInput& input)
{
    std::vector<int> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> unique(sorted);
    unique.erase(std::unique(unique.begin(), unique.end()), unique.end());

    std::vector<int> array(values);
    InjectedFailure failure(input.Below(4) == 0 ? 1 : 0);
    const unsigned int count = ZEQKelSortWithoutDuplicates(array.data(), static_cast<unsigned int>(array.size()),
                                                           sizeof(int), ZEQKelCmpIntAscend);
    failure.Disarm();
    // An armed failure need not fire. For a non-empty array a count of 0 can mean failure alone,
    // since there is at least one distinct value.
    if (failure.Fired() || values.empty())
    {
        FUZZ_CHECK(count == 0);
        FUZZ_CHECK(array == values);
        return;
    }
    FUZZ_CHECK(count == unique.size());
    FUZZ_CHECK(std::equal(unique.begin(), unique.end(), array.begin()));
    // The duplicates must survive behind the prefix: 3, 1, 3 may end as 1, 3, 3 but not as 1, 3,
    // 1.
    std::vector<int> permutation(array);
    std::sort(permutation.begin(), permutation.end());
    FUZZ_CHECK(permutation == sorted); // exchanged, never overwritten
}

void CheckSearchHelper(const std::vector<int>& values)
{
    std::vector<int> items(values);
    // The constructor sorts items in place, and the searches return pointers into it, so items
    // must outlive the helper.
    ZEQKelSortAndSearchHelp help(items.data(), static_cast<unsigned int>(items.size()), sizeof(int),
                                 ZEQKelCmpIntAscend);
    std::vector<int> sorted(values);
    std::sort(sorted.begin(), sorted.end());
    FUZZ_CHECK(items == sorted);
    for (int key : {values.empty() ? 0 : values.back(), -3, 5})
    {
        // In 1, 3, 3, 5 the key 3 has the range from index 1 up to 3: two matches, the first at
        // items + 1.
        const auto range = std::equal_range(sorted.begin(), sorted.end(), key);
        const std::size_t expected = static_cast<std::size_t>(range.second - range.first);
        std::size_t seen = 0;
        int* first = static_cast<int*>(help.SearchFirst(&key));
        FUZZ_CHECK((first != nullptr) == (expected != 0));
        if (first)
            FUZZ_CHECK(first == items.data() + (range.first - sorted.begin()));
        // SearchNext takes no key and goes on from the position SearchFirst left in the helper, so
        // no other search may come between them.
        for (int* e = first; e; e = static_cast<int*>(help.SearchNext()))
        {
            FUZZ_CHECK(*e == key);
            // Counting inside the loop catches a SearchNext that does not stop at the end of the
            // run.
            FUZZ_CHECK(++seen <= expected);
        }
        FUZZ_CHECK(seen == expected);
        FUZZ_CHECK(help.SearchNext() == nullptr);
        // Search may return a match from anywhere in the run, so its position is left open.
        int* any = static_cast<int*>(help.Search(&key));
        FUZZ_CHECK((any != nullptr) == (expected != 0));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    const std::vector<int> values = AnyArray(input);
    CheckIntegerSorts(values);
    CheckGenericSort(values, input);
    CheckSearchHelper(values);
    return 0;
}
