// Sorting and searching: the comparison functions, the integer sort (results,
// generator draws, partitions), the duplicate-removing sorts and the search
// helper.
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelSortAndSearch.h"
#include "ZEQKelSortAndSearchInternal.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <utility>
#include <vector>

namespace
{

// ---- the integer sort's partitions, recorded ------------------------------

// One partition: the range and its middle, as offsets into the sorted array,
// and a fingerprint of the range's contents after the partition.
struct Partition
{
    long first, last, middleBegin, middleEnd;
    std::uint64_t contents;
    bool operator==(const Partition& o) const
    {
        return first == o.first && last == o.last && middleBegin == o.middleBegin &&
               middleEnd == o.middleEnd && contents == o.contents;
    }
};

std::uint64_t Fingerprint(const int* first, const int* last)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const int* p = first; p != last; ++p)
        hash = (hash ^ static_cast<std::uint32_t>(*p)) * 1099511628211ull;
    return hash;
}

// Records the library's partitions through its test seam while alive.
class PartitionRecorder
{
public:
    explicit PartitionRecorder(const int* array, bool checkSides = false)
    {
        sArray = array;
        sCheckSides = checkSides;
        sPartitions.clear();
        sSideFaults = 0;
        detail::gSortIntPartitionHook = &Record;
    }
    ~PartitionRecorder() { detail::gSortIntPartitionHook = nullptr; }
    PartitionRecorder(const PartitionRecorder&) = delete;
    PartitionRecorder& operator=(const PartitionRecorder&) = delete;

    const std::vector<Partition>& Partitions() const { return sPartitions; }
    // Partitions whose sides were not strictly below and above the middle.
    long SideFaults() const { return sSideFaults; }

private:
    static void Record(const int* first, const int* last, const int* middleBegin,
                       const int* middleEnd)
    {
        sPartitions.push_back({first - sArray, last - sArray, middleBegin - sArray,
                               middleEnd - sArray, Fingerprint(first, last)});
        if (!sCheckSides)
            return;
        const int value = *middleBegin;
        bool sound = middleBegin < middleEnd &&
                     std::all_of(first, middleBegin, [=](int e) { return e < value; }) &&
                     std::all_of(middleBegin, middleEnd, [=](int e) { return e == value; }) &&
                     std::all_of(middleEnd, last, [=](int e) { return e > value; });
        if (!sound)
            ++sSideFaults;
    }

    static const int* sArray;
    static bool sCheckSides;
    static std::vector<Partition> sPartitions;
    static long sSideFaults;
};
const int* PartitionRecorder::sArray = nullptr;
bool PartitionRecorder::sCheckSides = false;
std::vector<Partition> PartitionRecorder::sPartitions;
long PartitionRecorder::sSideFaults = 0;

// ---- a step-by-step model of the designed integer sort ---------------------
// Written from the algorithm's description, bounds checks and all, with no
// regard for speed. On distinct values the library must take exactly its
// steps (the same partitions and so the same generator draws).
class ModelSort
{
public:
    ModelSort(int* array, unsigned int seed) : mArray(array), mSeed(seed) {}

    void Sort(long n) { SortRange(0, n); }
    unsigned int Seed() const { return mSeed; }
    // Ranges of at most 65,538 elements whose pivot product exceeded 32 bits.
    long WrappedProducts() const { return mWrappedProducts; }
    const std::vector<Partition>& Partitions() const { return mPartitions; }

private:
    unsigned int Draw()
    {
        mSeed = 18000u * (mSeed % 65536u) + mSeed / 65536u;
        return mSeed % 65536u;
    }

    void SortRange(long first, long last)
    {
        int* a = mArray;
        while (last - first > 1)
        {
            if (last - first <= 10)
            {
                for (long i = first; i < last; ++i)
                {
                    long smallest = i;
                    for (long j = i + 1; j < last; ++j)
                        if (a[j] < a[smallest])
                            smallest = j;
                    if (a[smallest] < a[i])
                        std::swap(a[smallest], a[i]);
                }
                return;
            }
            const unsigned int r = Draw();
            const unsigned int count = static_cast<unsigned int>(last - first);
            // The offset's product in full; up to 65,538 elements it equals
            // the product taken modulo 2^32.
            const std::uint64_t product = std::uint64_t{count - 2u} * r;
            if (count <= 65538u && product != ((count - 2u) * r))
                ++mWrappedProducts;
            long p = first + 1 + static_cast<long>(product / 65536u);
            int trio[3] = {a[first], a[p], a[last - 1]};
            std::sort(trio, trio + 3);
            a[first] = trio[0];
            a[p] = trio[1];
            a[last - 1] = trio[2];
            const int P = a[p];
            auto movePivot = [&](long to)
            {
                std::swap(a[p], a[to]);
                p = to;
            };
            long lo = first, hi = last, m1 = 0, m2 = 0;
            for (;;)
            {
                const long s = lo;
                bool done = false;
                while (a[lo] <= P) // a
                {
                    if (++lo == hi)
                    {
                        movePivot(hi - 1);
                        m1 = hi - 1, m2 = hi, done = true;
                        break;
                    }
                }
                if (done)
                    break;
                --hi; // b
                while (a[hi] >= P)
                {
                    if (hi == s)
                    {
                        movePivot(s);
                        m1 = s, m2 = (lo == s) ? s + 1 : lo, done = true;
                        break;
                    }
                    --hi;
                }
                if (done)
                    break;
                if (hi < lo) // c
                {
                    ++hi;
                    if (lo == hi)
                    {
                        if (p > lo)
                            movePivot(lo), m1 = lo, m2 = lo + 1;
                        else
                            movePivot(hi - 1), m1 = hi - 1, m2 = lo;
                    }
                    else
                        m1 = hi, m2 = lo;
                    break;
                }
                std::swap(a[lo], a[hi]); // d
                if (p > hi)
                    movePivot(hi), ++hi, ++lo;
                else if (p >= lo)
                    ++lo;
                else
                    movePivot(lo);
                if (lo == hi) // e
                {
                    if (p < lo)
                        movePivot(lo - 1), m1 = lo - 1, m2 = lo;
                    else
                        movePivot(lo), m1 = lo, m2 = lo + 1;
                    break;
                }
            }
            mPartitions.push_back({first, last, m1, m2, Fingerprint(a + first, a + last)});
            if (m1 - first < last - m2)
            {
                SortRange(first, m1);
                first = m2;
            }
            else
            {
                SortRange(m2, last);
                last = m1;
            }
        }
    }

    int* mArray;
    unsigned int mSeed;
    long mWrappedProducts = 0;
    std::vector<Partition> mPartitions;
};

// ---- inputs ---------------------------------------------------------------

std::vector<int> RandomInts(std::mt19937& random, std::size_t n, int low, int high)
{
    std::uniform_int_distribution<int> values(low, high);
    std::vector<int> v(n);
    for (int& e : v)
        e = values(random);
    return v;
}

// The named shapes every sort must handle, over n elements.
std::vector<std::pair<const char*, std::vector<int>>> Shapes(std::size_t n)
{
    std::vector<int> ascending(n), organPipe(n), sawtooth(n), extremes(n);
    std::iota(ascending.begin(), ascending.end(), -static_cast<int>(n / 2));
    for (std::size_t i = 0; i < n; ++i)
    {
        organPipe[i] = static_cast<int>(std::min(i, n - 1 - i));
        sawtooth[i] = static_cast<int>(i % 17);
        extremes[i] = (i % 3 == 0) ? INT_MIN : (i % 3 == 1) ? INT_MAX : static_cast<int>(i) - 5;
    }
    std::vector<int> descending(ascending.rbegin(), ascending.rend());
    return {{"ascending", ascending},
            {"descending", descending},
            {"all equal", std::vector<int>(n, 42)},
            {"organ pipe", organPipe},
            {"sawtooth", sawtooth},
            {"extremes", extremes}};
}

void ExpectSortsLikeStd(std::vector<int> v, const char* what)
{
    std::vector<int> expected = v;
    std::sort(expected.begin(), expected.end());
    ZEQKelSortInt(v.data(), static_cast<int>(v.size()));
    ASSERT_EQ(v, expected) << what << ", n = " << v.size();
}

// Sorts copies of `input` with the model and the library from `seed`, and
// expects the same partitions, contents, draws and result.
void ExpectTheDesignedSteps(const std::vector<int>& input, unsigned int seed, const char* what)
{
    std::vector<int> modelArray = input;
    std::vector<int> libraryArray = input;
    ModelSort model(modelArray.data(), seed);
    model.Sort(static_cast<long>(modelArray.size()));

    ZEQKelRandom16Seed(seed);
    PartitionRecorder recorder(libraryArray.data());
    ZEQKelSortInt(libraryArray.data(), static_cast<int>(libraryArray.size()));

    ASSERT_EQ(recorder.Partitions().size(), model.Partitions().size())
        << what << ", n = " << input.size();
    ASSERT_TRUE(recorder.Partitions() == model.Partitions()) << what << ", n = " << input.size();
    ASSERT_EQ(detail::privateRandomSeed16, model.Seed()) << what;
    ASSERT_EQ(libraryArray, modelArray) << what;
    ASSERT_EQ(model.WrappedProducts(), 0) << what;
}

// Draws made by `operation`, counted by stepping a copy of the seed.
template <typename Operation> long DrawsMadeBy(Operation operation)
{
    ZEQKelRandom16Seed(0x1F123BB5u);
    operation();
    unsigned int state = 0x1F123BB5u;
    for (long draws = 0; draws < 100000000; ++draws)
    {
        if (state == detail::privateRandomSeed16)
            return draws;
        state = 18000u * (state & 0xFFFFu) + (state >> 16);
    }
    return -1;
}

} // namespace

// ---- comparison functions -------------------------------------------------

TEST(SortCompare, IntegersCompareWithoutOverflow)
{
    struct Case
    {
        int a, b, ascending;
    } cases[] = {{1, 2, -1},
                 {2, 1, 1},
                 {7, 7, 0},
                 {INT_MIN, 1, -1},
                 {1, INT_MIN, 1},
                 {INT_MIN, INT_MAX, -1},
                 {INT_MAX, INT_MIN, 1},
                 {INT_MIN, INT_MIN, 0}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ZEQKelCmpIntAscend(&c.a, &c.b), c.ascending) << c.a << " vs " << c.b;
        EXPECT_EQ(ZEQKelCmpIntDescend(&c.a, &c.b), -c.ascending) << c.a << " vs " << c.b;
    }
}

TEST(SortCompare, FloatsAnswerWithTheDifferencesBitPattern)
{
    auto bits = [](float f)
    {
        std::int32_t b;
        std::memcpy(&b, &f, sizeof b);
        return b;
    };
    const float one = 1.0f, two = 2.0f, plusZero = 0.0f, minusZero = -0.0f;
    EXPECT_EQ(ZEQKelCmpFloatAscend(&one, &two), bits(-1.0f));
    EXPECT_LT(ZEQKelCmpFloatAscend(&one, &two), 0);
    EXPECT_NE(ZEQKelCmpFloatAscend(&one, &two), -1);
    EXPECT_EQ(ZEQKelCmpFloatAscend(&two, &one), bits(1.0f));
    EXPECT_EQ(ZEQKelCmpFloatAscend(&two, &two), 0);
    EXPECT_LT(ZEQKelCmpFloatAscend(&minusZero, &plusZero), 0);
    EXPECT_EQ(ZEQKelCmpFloatAscend(&plusZero, &minusZero), 0);
    const float three = 3.0f;
    EXPECT_EQ(ZEQKelCmpFloatAscend(&three, &one), bits(2.0f));

    EXPECT_EQ(ZEQKelCmpFloatDescend(&one, &two), bits(1.0f));
    EXPECT_EQ(ZEQKelCmpFloatDescend(&two, &one), bits(-1.0f));
    EXPECT_LT(ZEQKelCmpFloatDescend(&plusZero, &minusZero), 0);
}

// ---- integer sort ---------------------------------------------------------

TEST(SortInt, SortsSeededRandomArraysOfManyLengths)
{
    std::mt19937 random(20261222);
    for (std::size_t n = 0; n <= 3000; n += (n < 300 ? 1 : 97))
    {
        ExpectSortsLikeStd(RandomInts(random, n, INT_MIN, INT_MAX), "full range");
        ExpectSortsLikeStd(RandomInts(random, n, 0, 3), "four values");
        ExpectSortsLikeStd(RandomInts(random, n, -40, 40), "81 values");
    }
    ExpectSortsLikeStd(RandomInts(random, 100000, INT_MIN, INT_MAX), "full range");
    ExpectSortsLikeStd(RandomInts(random, 100000, 0, 15), "16 values");
}

TEST(SortInt, SortsTheSpecialShapes)
{
    for (std::size_t n : {2u, 10u, 11u, 12u, 100u, 1001u, 100000u})
        for (const auto& shape : Shapes(n))
            ExpectSortsLikeStd(shape.second, shape.first);
}

TEST(SortInt, NullEmptyAndShortArraysDrawNothing)
{
    int untouched[2] = {2, 1};
    EXPECT_EQ(DrawsMadeBy([&] { ZEQKelSortInt(nullptr, 5); }), 0);
    EXPECT_EQ(DrawsMadeBy([&] { ZEQKelSortInt(untouched, 0); }), 0);
    EXPECT_EQ(DrawsMadeBy([&] { ZEQKelSortInt(untouched, -3); }), 0);
    EXPECT_EQ(untouched[0], 2);

    std::vector<int> ten = {9, 3, 7, 1, 8, 2, 6, 0, 5, 4};
    EXPECT_EQ(DrawsMadeBy([&] { ZEQKelSortInt(ten.data(), 10); }), 0);
    EXPECT_TRUE(std::is_sorted(ten.begin(), ten.end()));

    std::vector<int> eleven = {9, 3, 7, 1, 10, 8, 2, 6, 0, 5, 4};
    EXPECT_EQ(DrawsMadeBy([&] { ZEQKelSortInt(eleven.data(), 11); }), 1);
    EXPECT_TRUE(std::is_sorted(eleven.begin(), eleven.end()));

    // The generator's step from a known state.
    ZEQKelRandom16Seed(1);
    std::vector<int> equal(11, 5);
    ZEQKelSortInt(equal.data(), 11);
    EXPECT_EQ(detail::privateRandomSeed16, 18000u);
}

// On distinct values the sort takes the designed steps exactly: the same
// partitions, leaving the same contents, and the same draws.
TEST(SortInt, DistinctValuesFollowTheDesignedPartitions)
{
    std::mt19937 random(6);
    std::vector<std::pair<const char*, std::vector<int>>> inputs;
    for (std::size_t n : {11u, 12u, 13u, 20u, 64u, 257u, 1000u, 4099u})
    {
        std::vector<int> permutation(n);
        std::iota(permutation.begin(), permutation.end(), 0);
        for (int round = 0; round < 20; ++round)
        {
            std::shuffle(permutation.begin(), permutation.end(), random);
            inputs.push_back({"permutation", permutation});
        }
        std::vector<int> wide = RandomInts(random, n, INT_MIN, INT_MAX);
        std::sort(wide.begin(), wide.end());
        wide.erase(std::unique(wide.begin(), wide.end()), wide.end());
        std::shuffle(wide.begin(), wide.end(), random);
        inputs.push_back({"wide distinct", wide});
        std::sort(permutation.begin(), permutation.end());
        inputs.push_back({"ascending", permutation});
        inputs.push_back({"descending", {permutation.rbegin(), permutation.rend()}});
        std::vector<int> pipe;
        for (long i = 0; i < static_cast<long>(n); i += 2)
            pipe.push_back(static_cast<int>(i));
        for (long i = static_cast<long>(n) - 1; i >= 0; --i)
            if (i % 2 == 1)
                pipe.push_back(static_cast<int>(i));
        inputs.push_back({"organ pipe", pipe});
        // Long ordered stretches, where whole blocks hold no pair.
        std::vector<int> nearlySorted = permutation;
        for (std::size_t k = 0; k < 3; ++k)
            std::swap(nearlySorted[random() % n], nearlySorted[random() % n]);
        inputs.push_back({"nearly sorted", nearlySorted});
        std::vector<int> runs(n);
        for (std::size_t i = 0; i < n; ++i)
            runs[i] = static_cast<int>((i % 97) * n + i / 97);
        inputs.push_back({"rising runs", runs});
    }
    // Large enough for the pivot's product to pass 2^32, shuffled and in
    // order; the sizes around 65,538 are where it first can.
    std::vector<int> large(200000);
    std::iota(large.begin(), large.end(), -100000);
    inputs.push_back({"large ascending", large});
    inputs.push_back({"large descending", {large.rbegin(), large.rend()}});
    std::shuffle(large.begin(), large.end(), random);
    inputs.push_back({"large permutation", large});
    for (std::size_t n : {65538u, 65539u})
    {
        std::vector<int> edge(n);
        std::iota(edge.begin(), edge.end(), 0);
        inputs.push_back({"ascending at the edge", edge});
        std::shuffle(edge.begin(), edge.end(), random);
        inputs.push_back({"permutation at the edge", edge});
    }

    for (auto& input : inputs)
    {
        const unsigned int seed = 1 + static_cast<unsigned int>(random() % 0xFFFFFFFEu);
        ExpectTheDesignedSteps(input.second, seed, input.first);
        if (HasFatalFailure())
            return;
    }
}

// A seed from which the first partition of n elements draws its pivot at
// the offset `pivot` (from 1 to n - 2).
static unsigned int SeedDrawingPivot(unsigned int n, unsigned int pivot)
{
    // The smallest draw r with ((n - 2) * r) div 65536 = pivot - 1.
    const unsigned int r = ((pivot - 1u) * 65536u + (n - 3u)) / (n - 2u);
    // The generator's next state is r itself from r * 65536, and 0 mod 65536
    // from 4096 (18000 * 4096 = 1125 * 65536); the seed 0 would be ignored.
    return r != 0 ? r << 16 : 4096u;
}

// Strictly falling ranges are partitioned without scanning, strictly rising
// ones by their known steps; every range size and pivot position must still
// give the designed outcome (the pivot ends at its mirror position in a fall
// and stays put in a rise), and an order broken anywhere, or by a copy, must
// not be taken for one.
TEST(SortInt, OrderedRangesFollowTheDesignedPartitions)
{
    std::mt19937 random(26);
    for (const bool falls : {true, false})
    {
        const char* const what = falls ? "falling" : "rising";
        for (unsigned int n = 11; n <= 300; ++n)
        {
            std::vector<int> ordered(n);
            for (unsigned int i = 0; i < n; ++i)
                ordered[i] = static_cast<int>(3 * (falls ? n - i : i)) - 200;
            // Every pivot position in short ranges, the ends and the middle in
            // longer ones.
            std::vector<unsigned int> pivots;
            for (unsigned int pivot = 1; pivot <= n - 2; ++pivot)
                if (n <= 80 || pivot <= 2 || pivot >= n - 3 ||
                    (pivot + 2 >= n / 2 && pivot <= n / 2 + 1))
                    pivots.push_back(pivot);
            for (unsigned int pivot : pivots)
            {
                // The model's first partition ends with the pivot where the
                // order puts it, so the seed did draw it where intended.
                std::vector<int> modelArray = ordered;
                ModelSort model(modelArray.data(), SeedDrawingPivot(n, pivot));
                model.Sort(static_cast<long>(n));
                ASSERT_EQ(model.Partitions().front().middleBegin,
                          static_cast<long>(falls ? n - 1 - pivot : pivot))
                    << what;
                ExpectTheDesignedSteps(ordered, SeedDrawingPivot(n, pivot), what);
                if (HasFatalFailure())
                    return;
            }
            for (int round = 0; round < 3; ++round)
            {
                const unsigned int seed = 1 + static_cast<unsigned int>(random() % 0xFFFFFFFEu);
                std::vector<int> broken = ordered;
                const std::size_t at = random() % (n - 1);
                std::swap(broken[at], broken[at + 1]);
                ExpectTheDesignedSteps(broken, seed, "ordered but for one pair");
                if (HasFatalFailure())
                    return;
            }
            std::vector<int> copies = ordered;
            copies[random() % n] = copies[random() % n];
            ExpectSortsLikeStd(copies, "ordered with a copy");
        }
        for (std::size_t n : {1000u, 4099u, 65539u, 300001u})
        {
            std::vector<int> ordered(n);
            for (std::size_t i = 0; i < n; ++i)
                ordered[i] = falls ? INT_MAX - static_cast<int>(i) : INT_MIN + static_cast<int>(i);
            for (int round = 0; round < 3; ++round)
                ExpectTheDesignedSteps(ordered,
                                       1 + static_cast<unsigned int>(random() % 0xFFFFFFFEu),
                                       falls ? "long falling" : "long rising");
            ordered[n / 2] = ordered[n / 2 + 1];
            ExpectSortsLikeStd(ordered, "long ordered with a copy");
        }
    }
}

// An order broken at any one pair, inside a block of the order test or at
// the pair that spans two of its blocks, is not taken for an order.
TEST(SortInt, AnOrderBrokenAtAnyPairIsSortedAsAnyRange)
{
    for (const bool falls : {true, false})
        for (const int n : {66, 130, 200})
            for (int at = 0; at + 1 < n; ++at)
            {
                std::vector<int> broken(static_cast<std::size_t>(n));
                for (int i = 0; i < n; ++i)
                    broken[i] = falls ? n - i : i;
                std::swap(broken[at], broken[at + 1]);
                ExpectSortsLikeStd(broken,
                                   falls ? "falling but for one pair" : "rising but for one pair");
                if (HasFatalFailure())
                    return;
            }
}

// The order tests read a range's elements pairwise up to its ends: in buffers
// of exactly the range's size (which the address sanitizer guards on both
// sides) no read may pass them. Lengths cross the block size, and each order
// is broken at its first and at its last pair too.
TEST(SortInt, OrderedRangesAreReadWithinTheirBounds)
{
    for (int n = 2; n <= 200; ++n)
        for (int shape = 0; shape < 6; ++shape)
        {
            std::unique_ptr<int[]> buffer(new int[static_cast<std::size_t>(n)]);
            for (int i = 0; i < n; ++i)
                buffer[i] = shape % 2 == 0 ? i : n - i;
            if (shape / 2 == 1)
                std::swap(buffer[0], buffer[1]);
            else if (shape / 2 == 2)
                std::swap(buffer[n - 2], buffer[n - 1]);
            ZEQKelSortInt(buffer.get(), n);
            ASSERT_TRUE(std::is_sorted(buffer.get(), buffer.get() + n)) << n << ", shape " << shape;
            for (int i = 0; i < n; ++i)
                ASSERT_EQ(buffer[i], shape % 2 == 0 ? i : i + 1) << n << ", shape " << shape;
        }
}

// A copy of the pivot's value that the median of three leaves at the range's
// first position, the edge of both scans: the copy and the pivot end in the
// middle together, every pivot position of many sizes.
TEST(SortInt, APivotCopyAtTheRangeStartJoinsTheMiddle)
{
    std::mt19937 random(36);
    for (unsigned int n = 11; n <= 140; ++n)
        for (unsigned int pivot = 1; pivot <= n - 2; ++pivot)
        {
            std::vector<int> values(n);
            std::iota(values.begin(), values.end(), 0);
            std::shuffle(values.begin(), values.end(), random);
            // The last element above the pivot's value, and the first one a
            // copy of it: the median of three keeps both where they are.
            if (values[n - 1] < values[pivot])
                std::swap(values[n - 1], values[pivot]);
            values[0] = values[pivot];
            std::vector<int> expected = values;
            std::sort(expected.begin(), expected.end());

            ZEQKelRandom16Seed(SeedDrawingPivot(n, pivot));
            PartitionRecorder recorder(values.data(), true);
            ZEQKelSortInt(values.data(), static_cast<int>(n));
            ASSERT_EQ(values, expected) << n << ", pivot " << pivot;
            ASSERT_EQ(recorder.SideFaults(), 0) << n << ", pivot " << pivot;
            const Partition& first = recorder.Partitions().front();
            ASSERT_EQ(first.first, 0);
            ASSERT_EQ(first.last, static_cast<long>(n));
            ASSERT_EQ(first.middleEnd - first.middleBegin, 2) << n << ", pivot " << pivot;
        }
}

// Copies of the pivot's value all go to the middle, so each value is a pivot
// at most once: the partitions, and the draws, are bounded by the number of
// distinct values, and an all-equal array takes one partition.
TEST(SortInt, CopiesOfThePivotAreGatheredIntoTheMiddle)
{
    std::mt19937 random(16);
    struct Case
    {
        const char* what;
        std::vector<int> values;
        long distinct;
    };
    std::vector<Case> cases = {
        {"1,000,000 equal", std::vector<int>(1000000, -7), 1},
        {"16 values", RandomInts(random, 200000, 100, 115), 16},
        {"two values", RandomInts(random, 5000, 0, 1), 2},
        {"extremes", RandomInts(random, 3000, 0, 1), 2},
    };
    for (int& e : cases[3].values)
        e = e ? INT_MAX : INT_MIN;

    for (Case& c : cases)
    {
        std::vector<int> expected = c.values;
        std::sort(expected.begin(), expected.end());
        PartitionRecorder recorder(c.values.data(), true);
        const long draws =
            DrawsMadeBy([&] { ZEQKelSortInt(c.values.data(), static_cast<int>(c.values.size())); });
        EXPECT_EQ(c.values, expected) << c.what;
        EXPECT_EQ(recorder.SideFaults(), 0) << c.what;
        EXPECT_LE(static_cast<long>(recorder.Partitions().size()), c.distinct) << c.what;
        EXPECT_EQ(draws, static_cast<long>(recorder.Partitions().size())) << c.what;
    }

    // Many values with a few copies each: every side still free of the pivot.
    std::vector<int> repeats = RandomInts(random, 20000, 0, 4000);
    PartitionRecorder recorder(repeats.data(), true);
    ZEQKelSortInt(repeats.data(), static_cast<int>(repeats.size()));
    EXPECT_TRUE(std::is_sorted(repeats.begin(), repeats.end()));
    EXPECT_EQ(recorder.SideFaults(), 0);
}

// Arrays of repeating values in regular orders: each partition must leave
// ranges whose ends do not keep giving the median of three the same value,
// or the work (the elements partitioned, summed) grows with n * n.
TEST(SortInt, RepeatingOrdersCostAboutNLogN)
{
    const long n = 100000;
    struct Shape
    {
        const char* what;
        int (*value)(long i, long n);
    } shapes[] = {
        {"organ pipe", [](long i, long n) { return static_cast<int>(std::min(i, n - 1 - i)); }},
        {"valley", [](long i, long n) { return static_cast<int>(n - std::min(i, n - 1 - i)); }},
        {"pairs rising", [](long i, long) { return static_cast<int>(i / 2); }},
        {"pairs falling", [](long i, long n) { return static_cast<int>((n - i) / 2); }},
        {"interleaved", [](long i, long n) { return static_cast<int>(i % 2 ? i : n - i); }},
        {"zeros between", [](long i, long) { return static_cast<int>(i % 2 ? 0 : i); }},
        {"sawtooth", [](long i, long) { return static_cast<int>(i % 1000); }},
        {"plateaus", [](long i, long) { return static_cast<int>(i / 1000); }},
    };
    static long sWork;
    for (const Shape& shape : shapes)
    {
        std::vector<int> v(n);
        for (long i = 0; i < n; ++i)
            v[i] = shape.value(i, n);
        sWork = 0;
        detail::gSortIntPartitionHook = [](const int* first, const int* last, const int*,
                                           const int*) { sWork += last - first; };
        ZEQKelSortInt(v.data(), static_cast<int>(n));
        detail::gSortIntPartitionHook = nullptr;
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << shape.what;
        EXPECT_LE(sWork, 40 * n) << shape.what;
    }
}

// Ordered input of millions of elements: the pivot must be drawn from the
// whole interior of every range, however long, or each partition splits off
// only the range's front and the work grows with n * n.
TEST(SortInt, OrderedMillionsCostAboutNLogN)
{
    const long n = 4000000;
    static long sWork;
    for (bool ascending : {true, false})
    {
        std::vector<int> v(n);
        for (long i = 0; i < n; ++i)
            v[i] = static_cast<int>(ascending ? i : n - i);
        sWork = 0;
        detail::gSortIntPartitionHook = [](const int* first, const int* last, const int*,
                                           const int*) { sWork += last - first; };
        ZEQKelSortInt(v.data(), static_cast<int>(n));
        detail::gSortIntPartitionHook = nullptr;
        EXPECT_TRUE(std::is_sorted(v.begin(), v.end())) << ascending;
        EXPECT_LE(sWork, 40 * n) << (ascending ? "ascending" : "descending");
    }
}

// ---- integer search -------------------------------------------------------

TEST(SearchInt, FindsPresentKeysOnly)
{
    const int odd[] = {1, 3, 5};
    EXPECT_EQ(ZEQKelSearchInt(3, odd, 3), &odd[1]);
    for (int absent : {0, 2, 4, 6, INT_MIN, INT_MAX})
        EXPECT_EQ(ZEQKelSearchInt(absent, odd, 3), nullptr) << absent;
    EXPECT_EQ(ZEQKelSearchInt(1, nullptr, 3), nullptr);
    EXPECT_EQ(ZEQKelSearchInt(1, odd, 0), nullptr);
    EXPECT_EQ(ZEQKelSearchInt(1, odd, -1), nullptr);

    std::vector<int> many(1001);
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = static_cast<int>(i) * 2 - 1000;
    for (std::size_t i = 0; i < many.size(); ++i)
        ASSERT_EQ(ZEQKelSearchInt(many[i], many.data(), 1001), &many[i]);
}

// ---- duplicate-removing sorts ---------------------------------------------

TEST(SortWithoutDuplicates, IntsCopyDistinctValuesToTheFront)
{
    int mixed[] = {3, 1, 3, 2, 1};
    ASSERT_EQ(ZEQKelSortIntWithoutDuplicates(mixed, 5), 3);
    EXPECT_EQ(std::vector<int>(mixed, mixed + 3), (std::vector<int>{1, 2, 3}));

    int single[] = {8};
    EXPECT_EQ(ZEQKelSortIntWithoutDuplicates(single, 1), 1);
    EXPECT_EQ(ZEQKelSortIntWithoutDuplicates(nullptr, 4), 0);
    EXPECT_EQ(ZEQKelSortIntWithoutDuplicates(single, 0), 0);

    std::mt19937 random(3);
    for (std::size_t n : {2u, 11u, 50u, 1000u})
        for (int high : {0, 5, 1000000})
        {
            std::vector<int> v = RandomInts(random, n, 0, high);
            std::vector<int> expected = v;
            std::sort(expected.begin(), expected.end());
            expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
            const int count = ZEQKelSortIntWithoutDuplicates(v.data(), static_cast<int>(n));
            ASSERT_EQ(std::vector<int>(v.begin(), v.begin() + count), expected) << n << " " << high;
        }
}

namespace
{
// An element with a key to sort by and a tag to follow it.
struct Tagged
{
    int key;
    int tag;
};
int CompareTaggedKeys(const void* a, const void* b)
{
    return ZEQKelCmpIntAscend(&static_cast<const Tagged*>(a)->key,
                              &static_cast<const Tagged*>(b)->key);
}
} // namespace

TEST(SortWithoutDuplicates, GenericExchangesAndKeepsEveryElement)
{
    int ints[] = {1, 1, 2, 2, 3};
    ASSERT_EQ(ZEQKelSortWithoutDuplicates(ints, 5, sizeof(int), ZEQKelCmpIntAscend), 3u);
    EXPECT_EQ(std::vector<int>(ints, ints + 5), (std::vector<int>{1, 2, 3, 1, 2}));

    // Front: one element per key, ascending, each the last of its group in
    // the sorted order; behind it the rest, so nothing is lost.
    std::mt19937 random(9);
    std::vector<Tagged> items(300);
    for (std::size_t i = 0; i < items.size(); ++i)
        items[i] = {static_cast<int>(random() % 40), static_cast<int>(i)};
    std::vector<Tagged> sorted = items;
    std::qsort(sorted.data(), sorted.size(), sizeof(Tagged), CompareTaggedKeys);

    const unsigned int count =
        ZEQKelSortWithoutDuplicates(items.data(), 300, sizeof(Tagged), CompareTaggedKeys);
    std::set<int> keys;
    for (const Tagged& t : items)
        keys.insert(t.key);
    ASSERT_EQ(count, keys.size());
    std::vector<int> tags;
    for (std::size_t i = 0; i < items.size(); ++i)
    {
        tags.push_back(items[i].tag);
        if (i + 1 < count)
        {
            EXPECT_LT(items[i].key, items[i + 1].key);
        }
    }
    std::sort(tags.begin(), tags.end());
    for (std::size_t i = 0; i < tags.size(); ++i)
        ASSERT_EQ(tags[i], static_cast<int>(i)) << "an element was lost or doubled";
    // qsort is deterministic: the same input sorts the same way, so the front
    // holds the last element of each group of that order.
    std::vector<int> lastOfGroup;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        if (i + 1 == sorted.size() || sorted[i].key != sorted[i + 1].key)
            lastOfGroup.push_back(sorted[i].tag);
    for (unsigned int i = 0; i < count; ++i)
        EXPECT_EQ(items[i].tag, lastOfGroup[i]);
}

TEST(SortWithoutDuplicates, GenericDegenerateInputsAndNoScratch)
{
    int one[] = {5};
    EXPECT_EQ(ZEQKelSortWithoutDuplicates(one, 1, sizeof(int), ZEQKelCmpIntAscend), 1u);
    EXPECT_EQ(one[0], 5);
    EXPECT_EQ(ZEQKelSortWithoutDuplicates(nullptr, 3, sizeof(int), ZEQKelCmpIntAscend), 0u);
    EXPECT_EQ(ZEQKelSortWithoutDuplicates(one, 0, sizeof(int), ZEQKelCmpIntAscend), 0u);
    EXPECT_EQ(ZEQKelSortWithoutDuplicates(one, 1, 0, ZEQKelCmpIntAscend), 0u);
    EXPECT_EQ(ZEQKelSortWithoutDuplicates(one, 1, sizeof(int), nullptr), 0u);

    // Without the scratch element nothing is sorted and 0 comes back.
    int unsorted[] = {3, 1, 3, 2};
    {
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(ZEQKelSortWithoutDuplicates(unsorted, 4, sizeof(int), ZEQKelCmpIntAscend), 0u);
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(std::vector<int>(unsorted, unsorted + 4), (std::vector<int>{3, 1, 3, 2}));
    const long long live = zeqkel_test::LiveAllocations();
    EXPECT_EQ(ZEQKelSortWithoutDuplicates(unsorted, 4, sizeof(int), ZEQKelCmpIntAscend), 3u);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live) << "the scratch element was not given back";
}

// ---- search helper --------------------------------------------------------

TEST(SortAndSearchHelp, WalksEveryEqualElementThenStops)
{
    int items[] = {2, 3, 1, 2, 2}; // sorted by the constructor to 1 2 2 2 3
    ZEQKelSortAndSearchHelp help(items, 5, sizeof(int), ZEQKelCmpIntAscend);
    EXPECT_EQ(std::vector<int>(items, items + 5), (std::vector<int>{1, 2, 2, 2, 3}));
    EXPECT_EQ(help.begin(), items);
    EXPECT_EQ(help.end(), items + 5);
    EXPECT_EQ(help.size(), 5u);

    const int two = 2, three = 3, four = 4;
    EXPECT_EQ(help.SearchFirst(&two), &items[1]);
    EXPECT_EQ(help.SearchNext(), &items[2]);
    EXPECT_EQ(help.SearchNext(), &items[3]);
    EXPECT_EQ(help.SearchNext(), nullptr);
    EXPECT_EQ(help.SearchNext(), nullptr);

    EXPECT_EQ(help.SearchFirst(&three), &items[4]); // the last element
    EXPECT_EQ(help.SearchNext(), nullptr);

    EXPECT_EQ(help.SearchFirst(&four), nullptr);
    EXPECT_EQ(help.SearchNext(), nullptr);
    EXPECT_EQ(help.Search(&four), nullptr);
    EXPECT_NE(help.Search(&two), nullptr);
}

TEST(SortAndSearchHelp, WalksRecordsInArrayOrder)
{
    // Long runs, at the front and the back, so the step back from bsearch's
    // element and the walk forward both cross many elements.
    std::vector<Tagged> records;
    for (int i = 0; i < 100; ++i)
        records.push_back({i % 3 == 0 ? 0 : (i % 3 == 1 ? 7 : 9), i});
    ZEQKelSortAndSearchHelp help(records.data(), 100, sizeof(Tagged), CompareTaggedKeys);
    for (int key : {0, 7, 9})
    {
        const Tagged probe = {key, -1};
        std::vector<const void*> visited;
        for (void* e = help.SearchFirst(&probe); e != nullptr; e = help.SearchNext())
            visited.push_back(e);
        std::vector<const void*> expected;
        for (const Tagged& r : records)
            if (r.key == key)
                expected.push_back(&r);
        EXPECT_EQ(visited, expected) << key;
    }
}

TEST(SortAndSearchHelp, AssignKeepsOrSortsAndEmptyArraysFindNothing)
{
    int first[] = {4, 4, 9};
    int second[] = {6, 5, 5};
    ZEQKelSortAndSearchHelp help(first, 3, sizeof(int), ZEQKelCmpIntAscend);
    const int four = 4, five = 5;
    EXPECT_EQ(help.SearchFirst(&four), &first[0]);

    // Unsorted attachment: the order stays as given.
    help.Assign(second, 3, 0);
    EXPECT_EQ(std::vector<int>(second, second + 3), (std::vector<int>{6, 5, 5}));
    // The cursor still stands in the first array; it is not followed.
    EXPECT_EQ(help.SearchNext(), nullptr);

    help.Assign(second, 3, 1);
    EXPECT_EQ(std::vector<int>(second, second + 3), (std::vector<int>{5, 5, 6}));
    EXPECT_EQ(help.SearchFirst(&five), &second[0]);
    EXPECT_EQ(help.SearchNext(), &second[1]);

    help.Assign(second, 0, 1);
    EXPECT_EQ(help.Search(&five), nullptr);
    EXPECT_EQ(help.SearchFirst(&five), nullptr);
    help.Assign(nullptr, 3, 1);
    EXPECT_EQ(help.SearchFirst(&five), nullptr);
    EXPECT_EQ(help.SearchNext(), nullptr);

    ZEQKelSortAndSearchHelp empty(nullptr, 0, sizeof(int), ZEQKelCmpIntAscend);
    EXPECT_EQ(empty.begin(), nullptr);
    EXPECT_EQ(empty.end(), nullptr);
    EXPECT_EQ(empty.size(), 0u);
    EXPECT_STREQ(empty.IsA(), "ZEQKelSortAndSearchHelp");
    EXPECT_EQ(empty.IsAKindOf("ZEQKelRoot"), 1);
}

namespace
{
int CompareBytes(const void* a, const void* b)
{
    return *static_cast<const unsigned char*>(a) - *static_cast<const unsigned char*>(b);
}
} // namespace

// Elements of one byte, where a step of the wrong size or a step back past
// the front would show, and arrays of one element; all in buffers of exactly
// their size, which the address sanitizer guards.
TEST(SortAndSearchHelp, OneByteElementsAndSingleElements)
{
    const unsigned char given[] = {3, 2, 9, 2, 1, 2};
    std::unique_ptr<unsigned char[]> bytes(new unsigned char[6]);
    std::memcpy(bytes.get(), given, 6);
    ZEQKelSortAndSearchHelp help(bytes.get(), 6, 1, CompareBytes);
    EXPECT_EQ(std::vector<unsigned char>(bytes.get(), bytes.get() + 6),
              (std::vector<unsigned char>{1, 2, 2, 2, 3, 9}));
    EXPECT_EQ(help.end(), bytes.get() + 6);
    const unsigned char one = 1, two = 2, nine = 9, four = 4;
    EXPECT_EQ(help.SearchFirst(&two), &bytes[1]);
    EXPECT_EQ(help.SearchNext(), &bytes[2]);
    EXPECT_EQ(help.SearchNext(), &bytes[3]);
    EXPECT_EQ(help.SearchNext(), nullptr);
    EXPECT_EQ(help.SearchFirst(&one), &bytes[0]);
    EXPECT_EQ(help.SearchNext(), nullptr);
    EXPECT_EQ(help.SearchFirst(&nine), &bytes[5]);
    EXPECT_EQ(help.SearchNext(), nullptr);
    EXPECT_EQ(help.SearchFirst(&four), nullptr);

    std::unique_ptr<int[]> single(new int[1]{7});
    ZEQKelSortAndSearchHelp alone(single.get(), 1, sizeof(int), ZEQKelCmpIntAscend);
    EXPECT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone.end(), single.get() + 1);
    const int seven = 7, eight = 8;
    EXPECT_EQ(alone.Search(&seven), single.get());
    EXPECT_EQ(alone.SearchFirst(&seven), single.get());
    EXPECT_EQ(alone.SearchNext(), nullptr);
    EXPECT_EQ(alone.SearchFirst(&eight), nullptr);

    std::unique_ptr<unsigned char[]> byte(new unsigned char[1]{5});
    ZEQKelSortAndSearchHelp oneByte(byte.get(), 1, 1, CompareBytes);
    const unsigned char five = 5;
    EXPECT_EQ(oneByte.SearchFirst(&five), byte.get());
    EXPECT_EQ(oneByte.SearchNext(), nullptr);
    EXPECT_EQ(oneByte.end(), byte.get() + 1);
}

// A cursor that the array attached since no longer holds is not followed,
// whether it stands just behind the new array's end or before its start, and
// it is dropped: the next call answers null too.
TEST(SortAndSearchHelp, SearchNextDropsAStaleCursor)
{
    int items[] = {2, 2, 2, 2, 2, 2};
    ZEQKelSortAndSearchHelp help(items, 6, sizeof(int), ZEQKelCmpIntAscend);
    const int two = 2;
    EXPECT_EQ(help.SearchFirst(&two), &items[0]);
    EXPECT_EQ(help.SearchNext(), &items[1]);
    EXPECT_EQ(help.SearchNext(), &items[2]);

    // The cursor items + 2 is the end of the shorter array: its successor,
    // equal as it is, lies outside.
    help.Assign(items, 2, 0);
    EXPECT_EQ(help.SearchNext(), nullptr);
    help.Assign(items, 6, 0);
    EXPECT_EQ(help.SearchNext(), nullptr) << "the stale cursor was kept";

    EXPECT_EQ(help.SearchFirst(&two), &items[0]);
    help.Assign(items + 1, 5, 0);
    EXPECT_EQ(help.SearchNext(), nullptr);
    help.Assign(items, 6, 0);
    EXPECT_EQ(help.SearchNext(), nullptr);

    // A cursor inside the new array is followed there.
    EXPECT_EQ(help.SearchFirst(&two), &items[0]);
    EXPECT_EQ(help.SearchNext(), &items[1]);
    help.Assign(items, 3, 0);
    EXPECT_EQ(help.SearchNext(), &items[2]);
    EXPECT_EQ(help.SearchNext(), nullptr);
}

// One element is its own distinct element: no scratch is taken, so no memory
// is needed, and nothing moves.
TEST(SortWithoutDuplicates, OneElementNeedsNoMemory)
{
    std::unique_ptr<int[]> one(new int[1]{5});
    const unsigned long long requests = zeqkel_test::AllocationRequests();
    zeqkel_test::FailNthAllocation failure(1);
    EXPECT_EQ(ZEQKelSortWithoutDuplicates(one.get(), 1, sizeof(int), ZEQKelCmpIntAscend), 1u);
    EXPECT_FALSE(failure.Fired());
    EXPECT_EQ(zeqkel_test::AllocationRequests(), requests);
    EXPECT_EQ(one[0], 5);
}
