// The ordered containers and the vectors as a user writes them with the
// standard library's vocabulary: insertion by key, contains, data(), moves
// and swaps found by argument-dependent lookup. Exits with 0 when every
// result is the expected one.
#include "ZEQKel.h"

#include <cstdio>
#include <numeric>
#include <string>
#include <utility>
#include <vector>
#if __cplusplus >= 202002L
#include <span>
#endif

namespace
{

// Shared by Maps and Vectors through Check, so one failed check does not stop the later ones; main
// reads the total at the end.
int failures = 0;

void Check(bool ok, const char* what)
{
    if (!ok)
    {
        std::printf("failed: %s\n", what);
        ++failures;
    }
}

// Sums through a pointer and a count, as C-style interfaces take them.
long Sum(const int* values, unsigned int count)
{
    // The 0L start value makes the running total a long, not an int. A count of 0 yields 0 without
    // reading through the pointer.
    return std::accumulate(values, values + count, 0L);
}

void Maps()
{
    ZEQKelMap<ZEQKelString, int> units;
    Check(units.try_emplace(ZEQKelString("metre"), 1).second, "try_emplace inserts");
    Check(!units.try_emplace(ZEQKelString("metre"), 2).second, "try_emplace keeps");
    Check(units.find(ZEQKelString("metre"))->second == 1, "the first value stays");
    // The false in second means the key was already there, not that nothing happened: the value
    // still goes from 1 to 3, as the next check confirms.
    Check(!units.insert_or_assign(ZEQKelString("metre"), 3).second, "insert_or_assign assigns");
    Check(units.find(ZEQKelString("metre"))->second == 3, "the assigned value");
    Check(units.emplace(ZEQKelString("second"), 4).second, "emplace inserts");
    Check(units.contains(ZEQKelString("second")), "contains a key");
    Check(!units.contains(ZEQKelString("kelvin")), "lacks a key");

    ZEQKelMap<ZEQKelString, int> moved(std::move(units));
    // Reads units after the move on purpose: the source must end up empty, not merely valid. The
    // two pairs are metre and second.
    Check(moved.size() == 2 && units.size() == 0, "a move takes every pair");
    ZEQKelMap<ZEQKelString, int> other;
    // Unqualified and without a using-declaration, so this compiles only if argument-dependent
    // lookup finds a swap for the map.
    swap(moved, other);
    Check(other.size() == 2 && moved.empty(), "swap exchanges");
    Check(units.try_emplace(ZEQKelString("ampere"), 5).second, "a moved-from map is reusable");

    ZEQKelSet<int> ids;
    // The second 3 is a duplicate and adds nothing, so four calls leave three elements.
    for (int id : {5, 3, 9, 3})
        ids.emplace(id);
    Check(ids.size() == 3 && ids.contains(9) && !ids.contains(4), "a set of ids");
    std::vector<int> ordered(ids.begin(), ids.end());
    Check(ordered == std::vector<int>({3, 5, 9}), "in key order");
    ZEQKelSet<int> taken;
    // The target is declared beforehand so that this runs move assignment; initializing it in its
    // declaration would run the move constructor.
    taken = std::move(ids);
    Check(taken.size() == 3 && ids.empty(), "move assignment");
}

void Vectors()
{
    ZEQKelVector<int> row;
    for (int i = 1; i <= 4; ++i)
        row.push_back(i);
    Check(Sum(row.data(), row.size()) == 10, "data() of the typed vector");
#if __cplusplus >= 202002L
    std::span<const int> view(row.data(), row.size());
    Check(view.back() == 4, "a span over the typed vector");
#endif
    const char letters[] = "abcdef";
    ZEQKelVector<char> text;
    // The range form is expected to return 1 here although three characters go in, so the result
    // is neither an iterator nor the number inserted.
    Check(text.insert(text.end(), letters, letters + 3) == 1, "range insertion");
    Check(text.insert(text.end(), letters + 3, letters + 6) == 1, "range insertion again");
    // Passing the size bounds the read, so the check does not depend on a terminator after the
    // last character.
    Check(std::string(text.data(), text.size()) == "abcdef", "the characters in order");

    ZEQKelVector<int> moved(std::move(row));
    // A null data() in the source shows that it gave up its buffer, which a size of 0 alone would
    // not prove.
    Check(moved.size() == 4 && row.size() == 0 && row.data() == nullptr, "a move takes the storage");
    // The moved-from row takes part in the swap and gets its four elements back.
    swap(row, moved);
    Check(row.size() == 4 && moved.empty(), "swap of typed vectors");

    ZEQKelPVoidVector pointers(3u);
    // Constructing with a count gives that many null pointers; index 2 is the last of the three.
    Check(pointers.data() != nullptr && pointers.data()[2] == nullptr, "data() of the pointer vector");
    ZEQKelPVoidVector emptied;
    swap(pointers, emptied);
    Check(pointers.size() == 0 && emptied.size() == 3, "swap of pointer vectors");

    ZEQKelArrayint numbers;
    numbers.push_back(7);
    numbers.push_back(8);
    Check(Sum(numbers.data(), 2u) == 15, "data() of the fixed array");
    ZEQKelArrayint movedNumbers(std::move(numbers));
    Check(movedNumbers.size() == 2 && numbers.size() == 0 && numbers.data() == nullptr, "fixed array move");
    ZEQKelArrayZEQKelString names;
    names.push_back(ZEQKelString("x"));
    ZEQKelArrayZEQKelString others;
    swap(names, others);
    Check(others.size() == 1 && names.size() == 0, "swap of fixed arrays");
}

} // namespace

int main()
{
    Maps();
    Vectors();
    // The count is reduced to 0 or 1 because many systems keep only the low 8 bits of an exit
    // status, where 256 failures would read as success.
    return failures == 0 ? 0 : 1;
}
