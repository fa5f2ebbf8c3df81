// Sorting and searching.
//
// The integer sort is a quicksort whose every step is fixed, because callers
// can observe it through the shared 16-bit generator state: each range of
// more than 10 elements draws exactly one number, ranges of 10 or fewer draw
// nothing and may be sorted any way (here by sorting networks). The pivot is
// an interior position chosen from the draw, refined by the median of the
// first, pivot and last elements. The partition
// tracks the pivot as it moves and ends with a "middle" of elements equal to
// the pivot, already in place; the smaller side is sorted by recursion (so the
// stack stays logarithmic), the larger one by the loop.
//
// Copies of the pivot's value. The partition as designed lets every other copy
// of the pivot's value fall to the left side, so the middle holds the pivot
// alone and an array of equal values costs n * n / 2 comparisons. The scans
// here therefore stop at values equal to the pivot: when the range holds no
// copy, they behave exactly as the designed partition (same exchanges, same
// middle, same draws afterwards); at the first copy they give up and a
// three-way partition gathers every copy into the middle, so neither side
// holds the value again and an all-equal range is done in one partition.
//
// Speed within the fixed steps. The partition exchanges the k-th element
// above the pivot from the front with the k-th element below it from the
// back; away from where the scans meet, these pairs are found a block of 64
// at a time without branching on the elements (blocks without a pair, as in
// ordered runs, are passed by a vectorised count), and the pairs are
// exchanged exactly as the plain scans would. A block's offsets are recorded
// only once the other side holds elements to pair with them, so a partition
// that splits off a few elements costs little more than the counts. The
// plain scans finish the partition and carry no bounds checks: an element at
// or above the pivot always stands at the upper scan's limit, one at or below
// it just under the lower one (the median of three puts the first ones
// there), so each scan stops on an element before it could leave the range.
// A strictly falling range, as the whole input may be, is partitioned by its
// known outcome without a scan. The three-way partition splits with the same
// block scheme, exchanging from both ends.
//
// The generic routines use the C library's qsort and bsearch.
#include "ZEQKelSortAndSearch.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelSortAndSearchInternal.h"
#include "ZEQKelTrace.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <utility>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelSortAndSearch.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelSortAndSearchHelp, ZEQKelRoot)

namespace detail
{
SortIntPartitionHook gSortIntPartitionHook = nullptr;
} // namespace detail

namespace
{

// Multiplier of the 16-bit multiply-with-carry generator whose state is
// detail::privateRandomSeed16.
const unsigned int cRandom16Multiplier = 18000;

// Ranges of at most this many elements draw nothing (the designed sort takes
// them by selection; any way that sorts them is the same to a caller).
const long cSelectionSortLimit = 10;

// One step of the generator; the drawn number is the new state's low half.
unsigned int DrawRandom16()
{
    unsigned int state = detail::privateRandomSeed16;
    state = cRandom16Multiplier * (state & 0xFFFFu) + (state >> 16);
    detail::privateRandomSeed16 = state;
    return state & 0xFFFFu;
}

// Ranges of at most cSelectionSortLimit elements draw nothing and are only
// required to end up sorted, so they go through sorting networks: a fixed
// list of compare-exchanges per length, each a branchless min and max. Short
// random ranges, which a comparison-driven sort would mispredict at every
// step, cost a few dozen instructions. Each list was checked on every input
// of zeros and ones, which proves it sorts everything.
struct CompareExchange
{
    unsigned char low, high;
};

const CompareExchange cNetwork2[] = {{0, 1}};
const CompareExchange cNetwork3[] = {{0, 2}, {0, 1}, {1, 2}};
const CompareExchange cNetwork4[] = {{0, 2}, {1, 3}, {0, 1}, {2, 3}, {1, 2}};
const CompareExchange cNetwork5[] = {{0, 3}, {1, 4}, {0, 2}, {1, 3}, {0, 1},
                                     {2, 4}, {1, 2}, {3, 4}, {2, 3}};
const CompareExchange cNetwork6[] = {{0, 5}, {1, 3}, {2, 4}, {1, 2}, {3, 4}, {0, 3},
                                     {2, 5}, {0, 1}, {2, 3}, {4, 5}, {1, 2}, {3, 4}};
const CompareExchange cNetwork7[] = {{0, 6}, {2, 3}, {4, 5}, {0, 2}, {1, 4}, {3, 6},
                                     {0, 1}, {2, 5}, {3, 4}, {1, 2}, {4, 6}, {2, 3},
                                     {4, 5}, {1, 2}, {3, 4}, {5, 6}};
const CompareExchange cNetwork8[] = {{0, 2}, {1, 3}, {4, 6}, {5, 7}, {0, 4}, {1, 5}, {2, 6},
                                     {3, 7}, {0, 1}, {2, 3}, {4, 5}, {6, 7}, {2, 4}, {3, 5},
                                     {1, 4}, {3, 6}, {1, 2}, {3, 4}, {5, 6}};
const CompareExchange cNetwork9[] = {{0, 3}, {1, 7}, {2, 5}, {4, 8}, {0, 7}, {2, 4}, {3, 8},
                                     {5, 6}, {0, 2}, {1, 3}, {4, 5}, {7, 8}, {1, 4}, {3, 6},
                                     {5, 7}, {0, 1}, {2, 4}, {3, 5}, {6, 8}, {2, 3}, {4, 5},
                                     {6, 7}, {1, 2}, {3, 4}, {5, 6}};
const CompareExchange cNetwork10[] = {
    {0, 8}, {1, 9}, {2, 7}, {3, 5}, {4, 6}, {0, 2}, {1, 4}, {5, 8}, {7, 9}, {0, 3},
    {2, 4}, {5, 7}, {6, 9}, {0, 1}, {3, 6}, {8, 9}, {1, 5}, {2, 3}, {4, 8}, {6, 7},
    {1, 2}, {3, 5}, {4, 6}, {7, 8}, {2, 3}, {4, 5}, {6, 7}, {3, 4}, {5, 6}};

template <std::size_t Size> void RunNetwork(int* first, const CompareExchange (&network)[Size])
{
    for (const CompareExchange& step : network)
    {
        const int a = first[step.low];
        const int b = first[step.high];
        first[step.low] = a < b ? a : b;
        first[step.high] = a < b ? b : a;
    }
}

// Sorts a range of at most cSelectionSortLimit elements.
void SortShortRange(int* first, int* last)
{
    switch (last - first)
    {
    case 2:
        RunNetwork(first, cNetwork2);
        break;
    case 3:
        RunNetwork(first, cNetwork3);
        break;
    case 4:
        RunNetwork(first, cNetwork4);
        break;
    case 5:
        RunNetwork(first, cNetwork5);
        break;
    case 6:
        RunNetwork(first, cNetwork6);
        break;
    case 7:
        RunNetwork(first, cNetwork7);
        break;
    case 8:
        RunNetwork(first, cNetwork8);
        break;
    case 9:
        RunNetwork(first, cNetwork9);
        break;
    case 10:
        RunNetwork(first, cNetwork10);
        break;
    default:
        break;
    }
}

// Draws the pivot's interior position.
int* DrawPivotPosition(int* first, int* last)
{
    const std::uint64_t r = DrawRandom16();
    const std::uint64_t count = static_cast<std::uint64_t>(last - first);
    // The product is formed in 64 bits. Up to 65,538 elements it stays below
    // 2^32, so 32-bit arithmetic would give the same pivot; beyond, a 32-bit
    // product would wrap and keep the pivot among the first 65,536 positions,
    // which makes ordered input quadratic.
    return first + 1 + static_cast<std::ptrdiff_t>(((count - 2u) * r) >> 16);
}

// Draws the pivot's interior position and orders the first, pivot and last
// elements among themselves. Returns the pivot's position.
int* ChoosePivot(int* first, int* last)
{
    int* pivot = DrawPivotPosition(first, last);
    int* back = last - 1;
    // By minima and maxima, without a branch on the values: only the values
    // the three positions end with can be told apart.
    const int lowOfTwo = std::min(*first, *pivot);
    const int highOfTwo = std::max(*first, *pivot);
    *first = std::min(lowOfTwo, *back);
    *pivot = std::max(lowOfTwo, std::min(highOfTwo, *back));
    *back = std::max(highOfTwo, *back);
    return pivot;
}

// The elements of a partitioned range equal to its pivot, in their final places.
struct Middle
{
    int* begin;
    int* end;
};

// Block scans. The partition exchanges the k-th element above the pivot
// counted from the front with the k-th element below it counted from the back.
// Far from where the scans meet, these pairs are found a block at a time:
// every element of a block is compared and its offset recorded without a
// branch, which spares the mispredicted branch per element of a plain scan.
const int cBlockSize = 64;

// Counts the elements of [block, block + cBlockSize) for which `holds` is
// true. Straight-line code with one comparison per element, which the
// compiler turns into vector instructions; each step takes four of the
// block's quarters, to spend fewer instructions on the loop itself.
template <typename Predicate> int CountInBlock(const int* block, Predicate holds)
{
    const int quarter = cBlockSize / 4;
    int count = 0;
    for (int i = 0; i < quarter; ++i)
        count += holds(block[i]) + holds(block[i + quarter]) + holds(block[i + 2 * quarter]) +
                 holds(block[i + 3 * quarter]);
    return count;
}

// Counts the elements of [block, block + cBlockSize) on the wrong side of
// `value` or equal to it (at or above it for a front block, at or below it
// for a back block): a block without pairs, the rule in sorted runs, costs a
// fraction of a comparison per element. It counts the elements strictly on
// their side, the plainer comparison in vector code.
template <bool Front> int CountMisplacedOrEqual(const int* block, int value)
{
    return cBlockSize -
           CountInBlock(block, [value](int e) { return Front ? e < value : e > value; });
}

// Whether the partition must look into [block, block + cBlockSize) element by
// element: 1 when it holds misplaced elements, 0 when not, -1 when it holds a
// copy of `value` besides the pivot.
template <bool Front> int ProbeBlock(const int* block, int value, const int* pivot)
{
    const int misplacedOrEqual = CountMisplacedOrEqual<Front>(block, value);
    if (misplacedOrEqual == 0)
        return 0;
    const int equal = CountInBlock(block, [value](int e) { return e == value; });
    if (equal != ((pivot >= block && pivot < block + cBlockSize) ? 1 : 0))
        return -1;
    return misplacedOrEqual > equal ? 1 : 0;
}

// The offsets of the misplaced elements of [block, block + cBlockSize): for a
// front block those above `value`, counted up from block; for a back block
// those below it, counted down from block + cBlockSize - 1. Returns how many.
template <bool Front> int ScanBlock(const int* block, int value, unsigned char* offsets)
{
    int count = 0;
    for (int i = 0; i < cBlockSize; ++i)
    {
        const int element = Front ? block[i] : block[cBlockSize - 1 - i];
        offsets[count] = static_cast<unsigned char>(i);
        count += Front ? element > value : element < value;
    }
    return count;
}

// Where the plain scans take over from the block phase: up to `upFrom` in
// front and from `downFrom` at the back every element is on its side.
struct ScanStart
{
    int* upFrom;
    int* downFrom;
};

// Exchanges the pairs far from where the scans from both ends of [first,
// last) meet, a block at a time. `sides` says what is misplaced:
//   ProbeFront(block), ProbeBack(blockEnd)  whether the block starting at
//       `block` (ending at `blockEnd`) holds misplaced elements (1) or not
//       (0), or refuses it (-1), which ends the phase with false;
//   ScanFront(block, offsets), ScanBack(blockEnd, offsets)  record the
//       offsets of the misplaced elements (at the back counted down from
//       blockEnd - 1) and return how many;
//   Exchange(above, below)  handles one pair.
// The blocks are taken in turn from both ends, one from each side whose
// current block is done with. Only when both sides hold misplaced elements
// are the offsets recorded, so a side whose blocks hold no pair, as in a
// partition that splits off a few elements, costs the probes alone. The k-th
// misplaced element in front pairs with the k-th at the back. What is left
// when the blocks come close is for the plain scans: `rest` tells where they
// start.
template <typename Sides> bool ExchangeBlockPairs(int* first, int* last, Sides& sides, ScanStart& rest)
{
    unsigned char frontOffsets[cBlockSize];
    unsigned char backOffsets[cBlockSize];
    int frontCount = 0, backCount = 0, frontNext = 0, backNext = 0;
    // Blocks with misplaced elements whose offsets are not recorded yet.
    bool frontPending = false, backPending = false;
    int* frontBlock = first; // the front block being exchanged
    int* backBlock = last;   // the end of the back block being exchanged
    int* unscannedBegin = first;
    int* unscannedEnd = last;
    for (;;)
    {
        if (frontNext == frontCount && !frontPending)
        {
            if (unscannedEnd - unscannedBegin < cBlockSize)
                break;
            frontBlock = unscannedBegin;
            unscannedBegin += cBlockSize;
            frontNext = frontCount = 0;
            const int probe = sides.ProbeFront(frontBlock);
            if (probe < 0)
                return false;
            frontPending = probe > 0;
        }
        if (backNext == backCount && !backPending)
        {
            if (unscannedEnd - unscannedBegin < cBlockSize)
                break;
            backBlock = unscannedEnd;
            unscannedEnd -= cBlockSize;
            backNext = backCount = 0;
            const int probe = sides.ProbeBack(backBlock);
            if (probe < 0)
                return false;
            backPending = probe > 0;
        }
        if (!(frontPending || frontNext < frontCount) || !(backPending || backNext < backCount))
            continue;
        if (frontPending)
        {
            frontCount = sides.ScanFront(frontBlock, frontOffsets);
            frontPending = false;
        }
        if (backPending)
        {
            backCount = sides.ScanBack(backBlock, backOffsets);
            backPending = false;
        }
        const int pairs = std::min(frontCount - frontNext, backCount - backNext);
        for (int k = 0; k < pairs; ++k)
            sides.Exchange(frontBlock + frontOffsets[frontNext + k],
                           backBlock - 1 - backOffsets[backNext + k]);
        frontNext += pairs;
        backNext += pairs;
    }
    // Up to the next misplaced element in front, down to the next one at the
    // back (or the whole of a block not looked into): all else outside the
    // unscanned middle is in place.
    rest.upFrom = frontPending             ? frontBlock
                  : frontNext < frontCount ? frontBlock + frontOffsets[frontNext]
                                           : unscannedBegin;
    rest.downFrom = backPending            ? backBlock
                    : backNext < backCount ? backBlock - backOffsets[backNext]
                                           : unscannedEnd;
    return true;
}

// The designed partition of [first, last) around the pivot at `pivot`, for a
// range that holds no other copy of the pivot's value, in two phases over one
// state: the block phase exchanges the pairs far from where the scans meet,
// the scan phase the rest, and finds the middle. Either phase gives up
// (false) as soon as it meets a copy of the pivot's value; the range is then
// some permutation of itself.
class UniquePivotPartition
{
public:
    UniquePivotPartition(int* first, int* last, int* pivot)
        : mFirst(first), mLast(last), mPivot(pivot), mValue(*pivot), mLo(first), mHi(last),
          mRest{first, last}
    {
    }

    bool ExchangeFarPairs() { return ExchangeBlockPairs(mFirst, mLast, *this, mRest); }
    bool ScanRest(Middle& middle);

    // The block phase's view of the sides: above the pivot is misplaced in
    // front, below it at the back; a copy of its value refuses the block.
    int ProbeFront(const int* block) const { return ProbeBlock<true>(block, mValue, mPivot); }
    int ProbeBack(const int* blockEnd) const
    {
        return ProbeBlock<false>(blockEnd - cBlockSize, mValue, mPivot);
    }
    int ScanFront(const int* block, unsigned char* offsets) const
    {
        return ScanBlock<true>(block, mValue, offsets);
    }
    int ScanBack(const int* blockEnd, unsigned char* offsets) const
    {
        return ScanBlock<false>(blockEnd - cBlockSize, mValue, offsets);
    }
    // Exchanges the pair the scans stopped at (lo above the pivot, hi below
    // it). A pivot the scans have passed follows the scan that passed it.
    void Exchange(int* above, int* below)
    {
        std::swap(*above, *below);
        if (mPivot > below)
        {
            MovePivotTo(below);
            mLo = above + 1;
            mHi = below + 1;
        }
        else if (mPivot >= above)
        {
            mLo = above + 1;
            mHi = below;
        }
        else
        {
            MovePivotTo(above);
            mLo = above;
            mHi = below;
        }
    }

private:
    void MovePivotTo(int* to)
    {
        std::swap(*mPivot, *to);
        mPivot = to;
    }
    // The plain scans from lo up and from hi down, each over the elements on
    // its side and the pivot itself; false at a copy of the pivot's value.
    bool ScanUp();
    bool ScanDown(const int* start);

    int* const mFirst;
    int* const mLast;
    int* mPivot; // where the pivot stands now
    const int mValue;
    int* mLo; // the scans' positions, as the designed partition names them
    int* mHi;
    ScanStart mRest; // what the next round of plain scans need not pass again
};

bool UniquePivotPartition::ScanUp()
{
    // An element at or above the pivot stands at hi (at last - 1 while hi is
    // last), so the scan stops by itself.
    for (;;)
    {
        while (*mLo < mValue)
            ++mLo;
        if (mLo == mHi || *mLo > mValue)
            return true;
        if (mLo != mPivot)
            return false;
        if (++mLo == mHi)
            return true;
    }
}

bool UniquePivotPartition::ScanDown(const int* start)
{
    // Not below start: the element just under start (or at first) is below
    // the pivot, so this scan stops by itself too.
    for (;;)
    {
        while (*mHi > mValue)
            --mHi;
        if (mHi < start || *mHi < mValue)
            return true;
        if (mHi != mPivot)
            return false;
        if (mHi == start)
            return true;
        --mHi;
    }
}

// The plain scans also find every end of the partition. Their first round
// need not pass again over what the blocks have shown to hold no pair: up to
// the next element above the pivot in front, down to the next one below it at
// the back. Either skip is taken only where the plain scan could not have
// ended inside it.
bool UniquePivotPartition::ScanRest(Middle& middle)
{
    if (mRest.upFrom >= mHi)
        mRest.upFrom = mLo;
    if (mRest.downFrom <= mLo)
        mRest.downFrom = mHi;
    for (;;)
    {
        int* const start = mLo;
        mLo = mRest.upFrom;
        if (!ScanUp())
            return false;
        if (mLo == mHi)
        {
            MovePivotTo(mHi - 1);
            middle = {mHi - 1, mHi};
            return true;
        }

        mHi = mRest.downFrom - 1;
        if (!ScanDown(start))
            return false;
        if (mHi < start || mHi == mPivot)
        {
            MovePivotTo(start);
            middle = {start, mLo == start ? start + 1 : mLo};
            return true;
        }

        if (mHi < mLo)
        {
            // The scans have crossed.
            ++mHi;
            if (mLo != mHi)
                middle = {mHi, mLo};
            else if (mPivot > mLo)
            {
                MovePivotTo(mLo);
                middle = {mLo, mLo + 1};
            }
            else
            {
                MovePivotTo(mHi - 1);
                middle = {mHi - 1, mLo};
            }
            return true;
        }

        // The exchange leaves lo below hi: lo stopped above the pivot's value
        // and hi below it, so a pivot between them lies strictly inside.
        Exchange(mLo, mHi);
        mRest = {mLo, mHi};
    }
}

bool PartitionAroundUniquePivot(int* first, int* last, int* pivot, Middle& middle)
{
    UniquePivotPartition partition(first, last, pivot);
    return partition.ExchangeFarPairs() && partition.ScanRest(middle);
}

// The block phase's view of the sides for SplitRange: a front block's
// misplaced elements are those that do not go front, a back block's those
// that do; a block without any is passed by a count.
template <typename Predicate> struct SplitSides
{
    Predicate goesFront;

    int ProbeFront(const int* block) const
    {
        int staying = 0;
        for (int i = 0; i < cBlockSize; ++i)
            staying += goesFront(block[i]);
        return staying != cBlockSize ? 1 : 0;
    }
    int ProbeBack(const int* blockEnd) const
    {
        int leaving = 0;
        for (int i = 0; i < cBlockSize; ++i)
            leaving += goesFront(blockEnd[i - cBlockSize]);
        return leaving != 0 ? 1 : 0;
    }
    int ScanFront(const int* block, unsigned char* offsets) const
    {
        int count = 0;
        for (int i = 0; i < cBlockSize; ++i)
        {
            offsets[count] = static_cast<unsigned char>(i);
            count += !goesFront(block[i]);
        }
        return count;
    }
    int ScanBack(const int* blockEnd, unsigned char* offsets) const
    {
        int count = 0;
        for (int i = 0; i < cBlockSize; ++i)
        {
            offsets[count] = static_cast<unsigned char>(i);
            count += goesFront(blockEnd[-1 - i]);
        }
        return count;
    }
    static void Exchange(int* above, int* below) { std::swap(*above, *below); }
};

// Moves the elements of [first, last) for which `goesFront` holds before the
// others and returns where the others begin. Pairs on the wrong sides are
// exchanged from both ends, found a block at a time as in the partition
// above. Exchanging from both ends, rather than shifting one side along,
// breaks up orders such as rising-then-falling runs: shifted, they would hand
// the next range the same equal first and last elements, whose median of
// three is then always their value.
template <typename Predicate> int* SplitRange(int* first, int* last, Predicate goesFront)
{
    SplitSides<Predicate> sides{goesFront};
    ScanStart rest{first, last};
    ExchangeBlockPairs(first, last, sides, rest);

    // Before lo all go front, from hi on none; the rest pair by pair.
    int* lo = rest.upFrom;
    int* hi = rest.downFrom;
    for (;;)
    {
        while (lo < hi && goesFront(*lo))
            ++lo;
        while (lo < hi && !goesFront(hi[-1]))
            --hi;
        if (lo == hi)
            return lo;
        std::swap(*lo++, *--hi);
    }
}

// Partition of [first, last) into the elements below `value`, those equal to
// it (the middle) and those above it.
Middle PartitionThreeWay(int* first, int* last, int value)
{
    int* equalBegin = SplitRange(first, last, [value](int e) { return e < value; });
    int* equalEnd = SplitRange(equalBegin, last, [value](int e) { return e == value; });
    return {equalBegin, equalEnd};
}

// True when every element of [first, last) stands strictly before the next
// in the order `before`. The ends are looked at first, which settles most
// ranges in no order and the rising then falling ranges that partitions of
// falling input leave. The rest is taken a block at a time without a branch
// per element (so in vector instructions), stopping after the first block
// that breaks the order somewhere.
template <typename Before> bool RunsStrictly(const int* first, const int* last, Before before)
{
    if (!before(first[0], first[1]) || !before(last[-2], last[-1]))
        return false;
    const int* at = first + 1;
    for (; last - at >= cBlockSize; at += cBlockSize)
    {
        int ordered = 0;
        for (int i = 0; i < cBlockSize; ++i)
            ordered += before(at[i - 1], at[i]);
        if (ordered != cBlockSize)
            return false;
    }
    for (; at < last; ++at)
        if (!before(at[-1], *at))
            return false;
    return true;
}

bool RisesStrictly(const int* first, const int* last)
{
    return RunsStrictly(first, last, [](int a, int b) { return a < b; });
}

bool FallsStrictly(const int* first, const int* last)
{
    return RunsStrictly(first, last, [](int a, int b) { return a > b; });
}

// The designed partition of a strictly falling range, whose outcome is known
// without scanning. The median of three exchanges the first and last elements
// (the pivot's is the median already); the scans then exchange the elements
// at equal distances from both ends, for every distance below the pivot's
// distance from the nearer end, while the pivot stays put; and they end by
// moving the pivot to its mirror position, which is its final place. Draws
// the pivot like every partition.
Middle PartitionFallingRange(int* first, int* last)
{
    int* const pivot = DrawPivotPosition(first, last);
    int* const mirror = first + (last - 1 - pivot);
    const std::ptrdiff_t exchanges = std::min(pivot - first, last - 1 - pivot);
    for (std::ptrdiff_t k = 0; k < exchanges; ++k)
        std::swap(first[k], last[-1 - k]);
    std::swap(*pivot, *mirror);
    return {mirror, mirror + 1};
}

// The sort's steps on a strictly rising range, which leave every element
// where it is: the median of three finds the three in order, the partition
// finds no element on the wrong side and its middle is the pivot alone, and
// both sides rise strictly again. What remains of each step is its draw, and
// the partition it reports; the order of the steps is SortRange's.
void SortRisingRange(int* first, int* last)
{
    while (last - first > cSelectionSortLimit)
    {
        int* pivot = DrawPivotPosition(first, last);
        if (detail::gSortIntPartitionHook)
            detail::gSortIntPartitionHook(first, last, pivot, pivot + 1);
        if (pivot - first < last - (pivot + 1))
        {
            SortRisingRange(first, pivot);
            first = pivot + 1;
        }
        else
        {
            SortRisingRange(pivot + 1, last);
            last = pivot;
        }
    }
}

void SortRange(int* first, int* last)
{
    while (last - first > 1)
    {
        if (last - first <= cSelectionSortLimit)
        {
            SortShortRange(first, last);
            return;
        }
        if (RisesStrictly(first, last))
        {
            SortRisingRange(first, last);
            return;
        }
        Middle middle;
        if (FallsStrictly(first, last))
            middle = PartitionFallingRange(first, last);
        else
        {
            int* pivot = ChoosePivot(first, last);
            const int value = *pivot;
            if (!PartitionAroundUniquePivot(first, last, pivot, middle))
                middle = PartitionThreeWay(first, last, value);
        }
        if (detail::gSortIntPartitionHook)
            detail::gSortIntPartitionHook(first, last, middle.begin, middle.end);

        if (middle.begin - first < last - middle.end)
        {
            SortRange(first, middle.begin);
            first = middle.end;
        }
        else
        {
            SortRange(middle.end, last);
            last = middle.begin;
        }
    }
}

// Exchanges two elements of `size` bytes through `scratch`.
void ExchangeElements(char* a, char* b, void* scratch, std::size_t size)
{
    std::memcpy(scratch, a, size);
    std::memcpy(a, b, size);
    std::memcpy(b, scratch, size);
}

} // namespace

// ---- comparison functions -------------------------------------------------

int ZEQKelCmpIntAscend(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a);
    const int y = *static_cast<const int*>(b);
    return (x > y) - (x < y);
}

int ZEQKelCmpIntDescend(const void* a, const void* b)
{
    return ZEQKelCmpIntAscend(b, a);
}

// The difference's bit pattern, unreduced: callers may rely on more than its sign.
static int FloatDifferenceBits(float difference)
{
    std::int32_t bits;
    std::memcpy(&bits, &difference, sizeof bits);
    return bits;
}

int ZEQKelCmpFloatAscend(const void* a, const void* b)
{
    return FloatDifferenceBits(*static_cast<const float*>(a) - *static_cast<const float*>(b));
}

int ZEQKelCmpFloatDescend(const void* a, const void* b)
{
    return FloatDifferenceBits(*static_cast<const float*>(b) - *static_cast<const float*>(a));
}

// ---- integer sort and search ----------------------------------------------

void ZEQKelSortInt(int* array, int n)
{
    if (array == nullptr || n <= 0)
        return;
    SortRange(array, array + n);
}

int* ZEQKelSearchInt(int key, const int* array, int n)
{
    if (array == nullptr || n <= 0)
        return nullptr;
    const void* found =
        std::bsearch(&key, array, static_cast<std::size_t>(n), sizeof(int), ZEQKelCmpIntAscend);
    return const_cast<int*>(static_cast<const int*>(found));
}

int ZEQKelSortIntWithoutDuplicates(int* array, int n)
{
    if (array == nullptr || n <= 0)
        return 0;
    ZEQKelSortInt(array, n);
    if (n == 1)
        return 1;
    int filled = 0;
    for (int i = 0; i + 1 < n; ++i)
    {
        if (array[i] == array[i + 1])
            continue;
        if (filled != i)
            array[filled] = array[i];
        ++filled;
    }
    array[filled] = array[n - 1];
    return filled + 1;
}

unsigned int ZEQKelSortWithoutDuplicates(void* base, unsigned int n, unsigned int size,
                                         int (*compare)(const void*, const void*))
{
    if (base == nullptr || n == 0 || size == 0 || compare == nullptr)
        return 0;
    if (n == 1)
        return 1;
    void* scratch = ZEQKelMalloc_F(size, 0, nullptr);
    if (scratch == nullptr)
        return 0;
    std::qsort(base, n, size, compare);

    char* const items = static_cast<char*>(base);
    const std::size_t step = size;
    unsigned int filled = 0;
    // Each element that differs from its successor is the last of its group.
    // Exchanges touch only positions up to the current one, so the pairs
    // still to compare are those the sort left.
    for (unsigned int i = 0; i + 1 < n; ++i)
    {
        char* element = items + i * step;
        if (compare(element, element + step) == 0)
            continue;
        if (filled != i)
            ExchangeElements(items + filled * step, element, scratch, step);
        ++filled;
    }
    if (filled != n - 1)
        ExchangeElements(items + filled * step, items + (n - 1) * step, scratch, step);
    ++filled;

    ZEQKelFree_F(&scratch, 0, nullptr);
    return filled;
}

// ---- search helper --------------------------------------------------------

ZEQKelSortAndSearchHelp::ZEQKelSortAndSearchHelp(void* items, unsigned int n, unsigned int size,
                                                 CompareFunction compare)
    : mItems(nullptr), mItemCount(0), mItemSize(size), mCompare(compare), mCursor(nullptr)
{
    Assign(items, n, 1);
}

ZEQKelSortAndSearchHelp::~ZEQKelSortAndSearchHelp()
{
    mItems = nullptr;
    mCompare = nullptr;
    mCursor = nullptr;
}

void ZEQKelSortAndSearchHelp::Assign(void* items, unsigned int n, int sort)
{
    mItems = items;
    mItemCount = n;
    if (sort != 0 && items != nullptr && n != 0 && mItemSize != 0 && mCompare != nullptr)
        std::qsort(items, n, mItemSize, mCompare);
}

const void* ZEQKelSortAndSearchHelp::end() const
{
    if (mItems == nullptr)
        return nullptr;
    return static_cast<const char*>(mItems) + static_cast<std::size_t>(mItemSize) * mItemCount;
}

bool ZEQKelSortAndSearchHelp::Contains(const void* p) const
{
    // std::less gives a total order even on pointers into different arrays.
    std::less<const void*> before;
    return mItems != nullptr && !before(p, mItems) && before(p, end());
}

void* ZEQKelSortAndSearchHelp::Search(const void* key) const
{
    if (mItems == nullptr || mItemCount == 0 || mItemSize == 0 || mCompare == nullptr)
        return nullptr;
    return std::bsearch(key, mItems, mItemCount, mItemSize, mCompare);
}

void* ZEQKelSortAndSearchHelp::SearchFirst(const void* key)
{
    char* found = static_cast<char*>(Search(key));
    if (found != nullptr)
    {
        char* const front = static_cast<char*>(mItems);
        while (found != front && mCompare(key, found - mItemSize) == 0)
            found -= mItemSize;
    }
    mCursor = found;
    return mCursor;
}

void* ZEQKelSortAndSearchHelp::SearchNext()
{
    // A cursor left from an array attached before is not followed.
    if (mCursor == nullptr || !Contains(mCursor))
    {
        mCursor = nullptr;
        return nullptr;
    }
    char* candidate = static_cast<char*>(mCursor) + mItemSize;
    if (candidate == end() || mCompare(mCursor, candidate) != 0)
        mCursor = nullptr;
    else
        mCursor = candidate;
    return mCursor;
}
