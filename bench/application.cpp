// An engineering pre-processor written twice, once on the library and once on
// the C++ standard library, with the same behaviour and the same bits in its
// results. It reads a text deck of nodes and elements, interns the element
// type and material names, maps node numbers to indices, sorts and
// de-duplicates the node numbers in use, sorts every element's node list,
// computes centroids and inertia-like tensors, lumps masses onto the nodes,
// keeps the material names ordered and writes a report.
//
// The deck is made by a seeded generator of the program's own; each side runs
// in a child process of its own, so that the peak memory of one is not the
// other's. The program prints each phase's time on both sides and their ratio
// (library / standard library, below 1: the library is faster), checks that
// both sides computed the same bits and wrote the same report bytes, and
// exits non-zero when they did not.
//
//     zeqkel_bench_application [--nodes N] [--elements N] [--materials N]
//                              [--seed S] [--runs R] [--small] [--keep]
//                              [--dir DIR] [--json FILE] [--side ZEQKel|std]
//
//   --small       a smoke run of 20,000 nodes and elements
//   --runs R      R runs of each side, alternating; medians are reported
//   --keep        keep the deck and both reports in DIR
//   --json FILE   also write the phase times and ratios as JSON
//   --side S      run only side S (ZEQKel or std) and print its phase times,
//                 for a profiler; nothing is compared
#include "ZEQKel3DMatrix.h"
#include "ZEQKel3DVector.h"
#include "ZEQKelFile.h"
#include "ZEQKelHashMap.h"
#include "ZEQKelMassMatrix.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelSortAndSearch.h"
#include "ZEQKelString.h"
#include "ZEQKelVector.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace
{

// ---- what both sides share --------------------------------------------------

enum Phase
{
    // The values follow the order in which RunSide runs the phases and index seconds, cPhaseNames
    // and cFixedCosts, so a new phase needs an entry in each. Arrays sized cPhaseCount + 1 keep
    // the whole run in the slot after the last phase.
    cParse,
    cSort,
    cGeometry,
    cMaterials,
    cReport,
    cPhaseCount
};

const char* const cPhaseNames[cPhaseCount] = {"parse", "sort", "geometry", "materials", "report"};

// Why a phase's library side cannot come closer than its definition allows.
const char* const cFixedCosts[cPhaseCount] = {
    "ZEQKelString::StrTok is the C library's strtok by definition (the std side splits with "
    "std::string_view)",
    nullptr, nullptr,
    "an insertion into ZEQKelSet<ZEQKelString> copies the key into its new node by definition "
    "(a shared string: a reference count, not the text)",
    nullptr};

// Sizes of the deck.
struct DeckSize
{
    unsigned int nodes = 1500000;
    unsigned int elements = 1500000;
    // The default of 1,500,000 elements gives 50,000 materials and 20,000 elements give 666, while
    // 300 elements would give 10 and are raised to 16.
    unsigned int materials = 0; // 0: one per 30 elements, at least 16
};

// What one side hands back to the parent through a pipe.
struct SideResult
{
    // The struct crosses the pipe as raw bytes, so its members must stay plain values: a pointer
    // or a std::string would mean nothing in the parent. Both ends are the same program after a
    // fork, so the layout agrees.
    double seconds[cPhaseCount];
    std::uint64_t digest;
    unsigned int nodes, usedNodes, elements, materials, badLines;
    // RunSide sets this last, to 1. The parent starts from a zeroed struct, so a side that sent
    // nothing reads as not completed.
    int completed;
};

// Element types and their node counts; the deck draws them 2:1:2:5.
struct ElementType
{
    const char* name;
    int nodeCount;
};
constexpr ElementType cElementTypes[] = {{"TETRA4", 4}, {"PYRA5", 5}, {"PENTA6", 6}, {"HEXA8", 8}};
// Indexes cElementTypes by a draw from 0 to 9: 0 and 1 give TETRA4, 2 gives PYRA5, 3 and 4 give
// PENTA6, 5 to 9 give HEXA8. That averages 6.5 nodes per element, or about 9.75 million
// connectivity entries for 1,500,000 elements.
constexpr int cTypeOfDraw[10] = {0, 0, 1, 2, 2, 3, 3, 3, 3, 3};

// The deck's delimiters.
const char* const cDelimiters = " \t";

// Report layout: each number in a field of 13, 6 digits after the point.
constexpr int cPrecision = 6;
// A value such as 1.234560e+00 takes 12 characters, so the field leaves one column for a minus
// sign.
constexpr int cWidth = 13;

// splitmix64: small, fast and the same everywhere, unlike the distributions
// of the standard library.
class Generator
{
public:
    // Any seed will do, zero included, because Next adds an odd constant to the state before it
    // mixes.
    explicit Generator(std::uint64_t seed) : mState(seed) {}
    std::uint64_t Next()
    {
        // The unsigned arithmetic is meant to wrap around. Only this addition changes the state;
        // the shifts and multiplications below work on the copy z.
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Uniform below n (n > 0); the bias of a 64-bit remainder does not matter here.
    unsigned int Below(unsigned int n) { return static_cast<unsigned int>(Next() % n); }
    // Uniform in [0, 1) with 53 bits.
    double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }

private:
    std::uint64_t mState;
};

// A 64-bit digest of the results, word by word.
class Digest
{
public:
    // The result depends on the order of the words, so both sides must add the same values in the
    // same sequence. A multiplication carries changes only towards the higher bits; the final
    // shift brings them back down.
    void Add(std::uint64_t word)
    {
        mHash ^= word;
        mHash *= 0x100000001B3ull;
        mHash ^= mHash >> 29;
    }
    // Takes the bit pattern and not the value, so results that differ in the last place, or 0.0
    // against -0.0, give different digests.
    void Add(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        Add(bits);
    }
    // The step through unsigned int stops sign extension: -1 is added as 0xFFFFFFFF. Without this
    // overload an int argument would be ambiguous between the 64-bit word and the double.
    void Add(int value) { Add(static_cast<std::uint64_t>(static_cast<unsigned int>(value))); }
    // Every value of a container of ints or doubles, in order.
    template <typename Values> void AddAll(const Values& values)
    {
        for (const auto& value : values)
            Add(value);
    }
    void Add(const char* text)
    {
        for (; *text; ++text)
            Add(static_cast<std::uint64_t>(static_cast<unsigned char>(*text)));
        // Ends the text with a word that no single character can produce, so that "ab" followed by
        // "c" differs from "a" followed by "bc".
        Add(std::uint64_t{0x100});
    }
    std::uint64_t Value() const { return mHash; }

private:
    std::uint64_t mHash = 0xCBF29CE484222325ull;
};

double Seconds(std::chrono::steady_clock::time_point from)
{
    // The steady clock does not jump when the system time is set, so a difference of two readings
    // is a true duration.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
}

// Integers in the report are written the same way on both sides: neither
// library has anything to say about them.
char* AppendDecimal(char* out, long value)
{
    // Returns the position after the last digit and writes no terminating NUL; the caller goes on
    // from there. A 64-bit value needs at most 20 characters with its sign, so the 24 offered here
    // suffice.
    return std::to_chars(out, out + 24, value).ptr;
}

// Numbers are read the same way on both sides too, for the same reason.
int IntOf(const char* first, const char* last)
{
    // The status of from_chars is not looked at. Text that does not start with a number, or one
    // out of range for int, leaves the 0, and reading stops at the first character that does not
    // fit, so "12ab" gives 12.
    int value = 0;
    std::from_chars(first, last, value);
    return value;
}
double DoubleOf(const char* first, const char* last)
{
    double value = 0.0;
    std::from_chars(first, last, value);
    return value;
}
int IntOf(const char* text)
{
    // Tokens from StrTok end in a NUL, so strlen finds their end; the string_view overloads below
    // pass their own end because a view into a line has no NUL after it.
    return IntOf(text, text + std::strlen(text));
}
double DoubleOf(const char* text)
{
    return DoubleOf(text, text + std::strlen(text));
}
int IntOf(std::string_view text)
{
    return IntOf(text.data(), text.data() + text.size());
}
double DoubleOf(std::string_view text)
{
    return DoubleOf(text.data(), text.data() + text.size());
}

// The mass of an element from its inertia-like tensor's trace.
constexpr double cMassPerTrace = 1.0e-3;

// ---- the deck -----------------------------------------------------------------
//
//     * comment
//     NODES <count>
//     <number> <x> <y> <z>
//     ELEMENTS <count>
//     <number> <type> <material> <node number> ... (4 to 8 of them)
//     END
//
// Node numbers are distinct, with gaps, in a scrambled order; an element's
// nodes lie near each other in the node list and come in no order.

std::string MaterialName(unsigned int i)
{
    static const char* const families[] = {"STEEL", "ALUMI", "RUBBR", "GLASS",
                                           "CFRP_", "TITAN", "COPPR", "CONCR"};
    char name[32];
    // For i = 9 this gives "ALUMI-0333-00009": family 9 % 8 = 1, then 9 * 37 = 333. The last field
    // keeps names distinct for i below 100,000; at 100,000 all three parts start over and the name
    // equals that of i = 0. Each name has 16 characters, well within the buffer.
    std::snprintf(name, sizeof name, "%s-%04u-%05u", families[i % 8], (i * 37u) % 10000u,
                  i % 100000u);
    return name;
}

bool WriteDeck(const std::string& path, const DeckSize& size, std::uint64_t seed)
{
    std::FILE* deck = std::fopen(path.c_str(), "w");
    if (!deck)
        return false;
    // Every random choice below comes from this one generator, so the deck depends only on the
    // sizes and the seed. An added, removed or moved draw changes everything written after it.
    Generator draw(seed);

    // Numbers 1, then gaps of 1 to 3, shuffled.
    std::vector<int> numbers(size.nodes);
    // The first number is itself 1 to 3. Each step adds at least 1, so the numbers are distinct:
    // draws of 0, 2 and 1 give 1, 4 and 6. The largest possible number is three times the node
    // count and has to fit an int.
    int number = 0;
    for (int& n : numbers)
        n = number += 1 + static_cast<int>(draw.Below(3));
    // A Fisher-Yates shuffle from the back: slot i - 1 is swapped with one of the slots 0 to i -
    // 1, itself included, and is then final. It stops at i = 1, where there is nothing left to
    // choose.
    for (unsigned int i = size.nodes; i > 1; --i)
        std::swap(numbers[i - 1], numbers[draw.Below(i)]);

    std::fprintf(deck, "* pre-processor deck, seed %llu\n", static_cast<unsigned long long>(seed));
    std::fprintf(deck, "NODES %u\n", size.nodes);
    for (unsigned int i = 0; i < size.nodes; ++i)
    {
        // A block of 100 x 100 x n on a unit grid, jittered.
        const double x = (i % 100) + 0.4 * draw.Unit();
        // The divisions are on integers: node 12345 gets x from 45, y from 123 % 100 = 23 and z
        // from 1, each plus less than 0.4. Separate statements for x, y and z also fix the order
        // of the three draws.
        const double y = (i / 100 % 100) + 0.4 * draw.Unit();
        const double z = (i / 10000) + 0.4 * draw.Unit();
        // Fifteen digits need not restore the exact double, but both sides read this text and so
        // start from the same coordinates.
        std::fprintf(deck, "%d %.15g %.15g %.15g\n", numbers[i], x, y, z);
    }

    std::vector<std::string> materials;
    const unsigned int materialCount =
        size.materials ? size.materials : std::max(16u, size.elements / 30);
    for (unsigned int i = 0; i < materialCount; ++i)
        materials.push_back(MaterialName(i));

    std::fprintf(deck, "ELEMENTS %u\n", size.elements);
    // An element picks its nodes from a window of this many neighbours in the node list.
    // ParseOptions insists on 16 nodes, so the window is 16 wide, the node counts of the types are
    // not cut down, and the number of window positions below is at least 1, as Below requires.
    const unsigned int span = std::min(size.nodes, 16u);
    for (unsigned int e = 0; e < size.elements; ++e)
    {
        const ElementType& type = cElementTypes[cTypeOfDraw[draw.Below(10)]];
        const int nodeCount = std::min(type.nodeCount, static_cast<int>(span));
        const unsigned int first = draw.Below(size.nodes - span + 1);
        unsigned int offsets[16];
        for (unsigned int k = 0; k < span; ++k)
            offsets[k] = k;
        std::fprintf(deck, "%u %s %s", 10 * e + 7, type.name,
                     materials[draw.Below(materialCount)].c_str());
        for (int k = 0; k < nodeCount; ++k)
        {
            // A shuffle that stops after nodeCount steps: step k takes one of the offsets k to 15,
            // so an element cannot use a node twice. If step 0 draws 5, offsets[0] becomes 5 and
            // the 0 moves to slot 5, where a later step can still pick it.
            std::swap(offsets[k], offsets[k + draw.Below(span - static_cast<unsigned int>(k))]);
            std::fprintf(deck, " %d", numbers[first + offsets[k]]);
        }
        std::fputc('\n', deck);
    }
    std::fprintf(deck, "END\n");
    // fclose writes out what is still buffered, so a failure of that last write, on a full disk
    // for instance, is reported here as false.
    return std::fclose(deck) == 0;
}

// ---- the pre-processor on the library ------------------------------------------

class LibraryPreprocessor
{
public:
    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Parse(const char* path)
    {
        ZEQKelFile deck(ZEQKelString(path), "r");
        // A deck line is short, and StrTok writes into the line: a buffer on
        // the stack parses about a quarter faster here than reading each line
        // into a ZEQKelString and tokenizing its data().
        char line[512];
        // The section decides how a line that is no keyword is read. In cHeader, before the first
        // NODES or ELEMENTS, such a line counts as bad; cEnd ends the loop, so nothing after END
        // is read.
        enum
        {
            cHeader,
            cNodes,
            cElements,
            cEnd
        } section = cHeader;
        while (section != cEnd && deck.GetLine(line, sizeof line, 0))
        {
            // strtok puts a NUL after each token in line and remembers where it stopped. The calls
            // with nullptr in ParseNode and ParseElement go on from that place, so no other text
            // may be tokenized until the line is finished.
            const char* token = ZEQKelString::StrTok(line, cDelimiters);
            // A line of delimiters alone gives no token; like a comment, it is skipped and not
            // counted as bad.
            if (!token || token[0] == '*')
                continue;
            if (std::strcmp(token, "NODES") == 0 || std::strcmp(token, "ELEMENTS") == 0)
            {
                section = token[0] == 'N' ? cNodes : cElements;
                const char* count = ZEQKelString::StrTok(nullptr, cDelimiters);
                // The count serves only to reserve memory. Without one nothing is reserved in
                // advance, and the containers grow as the lines come in.
                const unsigned int n = count ? static_cast<unsigned int>(IntOf(count)) : 0;
                if (section == cNodes)
                    ReserveNodes(n);
                else
                    ReserveElements(n);
            }
            else if (std::strcmp(token, "END") == 0)
                section = cEnd;
            else if (section == cNodes)
                ParseNode(token);
            else if (section == cElements)
                ParseElement(token);
            else
                ++mBadLines;
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Sort()
    {
        // The node numbers that elements use, once each, ascending.
        mUsedNodes.reserve(mConnectivity.size());
        // mConnectivity holds indices, which are turned back into node numbers here. There is one
        // entry per element corner, so a node shared by several elements appears several times
        // until the next step.
        for (const int index : mConnectivity)
            mUsedNodes.push_back(mNodeNumbers[static_cast<unsigned int>(index)]);
        const int used =
            ZEQKelSortIntWithoutDuplicates(mUsedNodes.begin(), static_cast<int>(mUsedNodes.size()));
        // The sort leaves the distinct numbers at the front and returns how many there are; the
        // rest is cut off. Corners 7, 4, 7, 9 become 4, 7, 9 with a count of 3.
        mUsedNodes.resize(static_cast<unsigned int>(used));
        // Each element's nodes in ascending index order.
        for (unsigned int e = 0; e < mElementNumbers.size(); ++e)
            ZEQKelSortInt(&mConnectivity[static_cast<unsigned int>(mFirstNode[e])],
                          mFirstNode[e + 1] - mFirstNode[e]);
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Geometry()
    {
        // The sums below run over each element's nodes in the ascending order that Sort left.
        // Rounding depends on that order, so Geometry must follow Sort on both sides for the
        // digests to agree.
        const unsigned int elements = mElementNumbers.size();
        // The node numbers stay in mNodeNumbers; the matrix needs no copy of them.
        mLumped.emplace(mNodeNumbers.size(), nullptr);
        mCentroids.reserve(3 * elements);
        mMasses.reserve(elements);
        for (unsigned int e = 0; e < elements; ++e)
        {
            // The pointers stay valid because mConnectivity does not grow in this phase.
            // ParseElement accepts only elements of 4 to 8 nodes, so count cannot be zero in the
            // divisions below.
            const int* first = &mConnectivity[static_cast<unsigned int>(mFirstNode[e])];
            const int* last = first + (mFirstNode[e + 1] - mFirstNode[e]);
            const double count = static_cast<double>(last - first);

            ZEQKel3DVector sum;
            for (const int* node = first; node != last; ++node)
                sum += Position(*node);
            const ZEQKel3DVector centroid = sum / count;

            ZEQKel3DMatrix tensor = ZEQKel3DMatrix::Zero();
            for (const int* node = first; node != last; ++node)
            {
                const ZEQKel3DVector r = Position(*node) - centroid;
                // Each node adds its squared distance from the centroid times the identity, less
                // the outer product of r with itself; r = (1, 0, 0) adds a diagonal of 0, 1, 1.
                // The standard side also adds and subtracts in two steps, since a single combined
                // step could round differently.
                tensor += ZEQKel3DMatrix::ScaledIdentity(r * r);
                tensor -= ZEQKel3DMatrix::OuterProduct(r, r);
            }
            // For the eight corners of a unit cube each squared distance is 0.75. A node adds
            // twice that to the trace, which makes 12 in all and a mass of 1.012.
            const double mass = 1.0 + cMassPerTrace * tensor.Trace();

            mCentroids.push_back(centroid.X());
            mCentroids.push_back(centroid.Y());
            mCentroids.push_back(centroid.Z());
            mMasses.push_back(mass);
            // The mass goes in whole and Lump divides it, whereas the tensor is divided here
            // already.
            Lump(first, last, mass, tensor / count);
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Materials()
    {
        for (unsigned int e = 0; e < mElementMaterials.size(); ++e)
        {
            const ZEQKelString* material = mElementMaterials[e];
            mMaterialNames.insert(*material);
            // A new material starts at 0 and an existing one keeps its count; the increment below
            // applies to both, so the first element of a material brings it to 1. The key is the
            // address of the cached text, so no characters are hashed.
            const auto entry = mElementsOfMaterial.try_emplace(material, 0);
            if (entry.first != mElementsOfMaterial.end())
                ++entry.first->second;
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Report(const char* path)
    {
        ZEQKelFile report(ZEQKelString(path), "w");
        char line[256];
        // Each report line is put together in this buffer and written in one call. The Append
        // functions return the new end and add no NUL, so the length is out - line; starting again
        // at line begins the next one.
        char* out = line;
        out = AppendText(out, "pre-processor report\nnodes ");
        out = AppendDecimal(out, mNodeNumbers.size());
        out = AppendText(out, " used ");
        out = AppendDecimal(out, mUsedNodes.size());
        out = AppendText(out, " elements ");
        out = AppendDecimal(out, mElementNumbers.size());
        out = AppendText(out, " bad lines ");
        out = AppendDecimal(out, mBadLines);
        out = AppendText(out, "\nMATERIALS ");
        out = AppendDecimal(out, mMaterialNames.size());
        *out++ = '\n';
        report.Write(line, static_cast<unsigned int>(out - line));

        long ordinal = 0;
        for (const ZEQKelString& name : mMaterialNames)
        {
            // The name in the set is a copy at an address of its own, while the counts are keyed
            // by the address of the cached text. Asking the cache for the same text gives back
            // that key, which Materials entered together with the name.
            const ZEQKelString* interned = &ZEQKelString::CreateInCache(name.c_str());
            out = AppendDecimal(line, ++ordinal);
            *out++ = ' ';
            out = AppendText(out, name.c_str());
            *out++ = ' ';
            out = AppendDecimal(out, mElementsOfMaterial.find(interned)->second);
            *out++ = '\n';
            report.Write(line, static_cast<unsigned int>(out - line));
        }

        out = AppendText(line, "NODES\n");
        report.Write(line, static_cast<unsigned int>(out - line));
        for (const int number : mUsedNodes)
        {
            // The lookup cannot miss: the used numbers were taken from mNodeNumbers, and ParseNode
            // enters a number there only after it has put it into mNodeIndex.
            const unsigned int node = static_cast<unsigned int>(mNodeIndex.find(number)->second);
            out = AppendDecimal(line, number);
            // One of the three mass values is enough, because Lump adds the same share to each of
            // them.
            out = AppendNumber(out, mLumped->matrix.GetMassValue(node, 0));
            out = AppendNumber(out, mLumped->matrix.GetInertiaValue(node, 0, 0));
            out = AppendNumber(out, mLumped->matrix.GetInertiaValue(node, 1, 1));
            out = AppendNumber(out, mLumped->matrix.GetInertiaValue(node, 2, 2));
            *out++ = '\n';
            report.Write(line, static_cast<unsigned int>(out - line));
        }
    }

    // Must run after Geometry, which creates mLumped. The sequence of the additions is a contract
    // with StandardPreprocessor::ResultDigest: a value added or moved here has to be added or
    // moved there too.
    std::uint64_t ResultDigest() const
    {
        Digest digest;
        digest.AddAll(mConnectivity);
        digest.AddAll(mUsedNodes);
        digest.AddAll(mCentroids);
        digest.AddAll(mMasses);
        for (unsigned int node = 0; node < mLumped->matrix.GetNumNodes(); ++node)
        {
            digest.Add(mNodeNumbers[node]);
            for (unsigned int k = 0; k < 3; ++k)
                digest.Add(mLumped->matrix.GetMassValue(node, k));
            // The tensor is symmetric, so the upper triangle holds all of it: columns 0, 1, 2 of
            // row 0, then 1, 2 of row 1, then 2 of row 2. These six values come in the order in
            // which the standard side stores them.
            for (unsigned int row = 0; row < 3; ++row)
                for (unsigned int column = row; column < 3; ++column)
                    digest.Add(mLumped->matrix.GetInertiaValue(node, row, column));
        }
        for (unsigned int e = 0; e < mElementTypes.size(); ++e)
        {
            digest.Add(mElementNumbers[e]);
            // The text is added and not the pointer, since addresses differ between the two
            // processes.
            digest.Add(mElementTypes[e]->c_str());
        }
        for (const ZEQKelString& name : mMaterialNames)
            digest.Add(name.c_str());
        return digest.Value();
    }

    // These counts travel beside the digest, and main compares them as well; they are also what
    // its summary line prints.
    void Describe(SideResult& result) const
    {
        result.nodes = mNodeNumbers.size();
        result.usedNodes = mUsedNodes.size();
        result.elements = mElementNumbers.size();
        result.materials = mMaterialNames.size();
        result.badLines = mBadLines;
    }

private:
    void ReserveNodes(unsigned int n)
    {
        mNodeNumbers.reserve(n);
        mCoordinates.reserve(3 * n);
        mNodeIndex.reserve(n);
    }

    void ReserveElements(unsigned int n)
    {
        mElementNumbers.reserve(n);
        mElementTypes.reserve(n);
        mElementMaterials.reserve(n);
        mFirstNode.reserve(n + 1);
        // The leading 0 makes mFirstNode one entry longer than the element list, so the nodes of
        // element e lie from mFirstNode[e] up to mFirstNode[e + 1], the last element included.
        // Elements of 4 and 8 nodes give 0, 4, 12.
        mFirstNode.push_back(0);
    }

    void ParseNode(const char* token)
    {
        const int number = IntOf(token);
        // The coordinates are collected here first, so that a line with fewer than three leaves
        // the vectors and the index untouched.
        double xyz[3];
        for (double& coordinate : xyz)
        {
            const char* value = ZEQKelString::StrTok(nullptr, cDelimiters);
            if (!value)
            {
                ++mBadLines;
                return;
            }
            coordinate = DoubleOf(value);
        }
        // One step both looks for a duplicate and assigns the index. The index is the size before
        // the push_back below, so the two must stay together. When a number comes a second time,
        // the first node keeps it and the line counts as bad.
        if (!mNodeIndex.try_emplace(number, static_cast<int>(mNodeNumbers.size())).second)
        {
            ++mBadLines;
            return;
        }
        mNodeNumbers.push_back(number);
        for (const double coordinate : xyz)
            mCoordinates.push_back(coordinate);
    }

    void ParseElement(const char* token)
    {
        const int number = IntOf(token);
        const char* type = ZEQKelString::StrTok(nullptr, cDelimiters);
        // If there was no type the line is used up, and StrTok is not called again; the single
        // test of material below then covers both missing fields.
        const char* material = type ? ZEQKelString::StrTok(nullptr, cDelimiters) : nullptr;
        if (!material)
        {
            ++mBadLines;
            return;
        }
        // Remembers where this element's nodes begin, both to count them and to take them back if
        // the line turns out bad.
        const unsigned int start = mConnectivity.size();
        bool known = true;
        const char* node;
        // known is tested first, so reading stops at the first node number that the NODES section
        // did not define.
        while (known && (node = ZEQKelString::StrTok(nullptr, cDelimiters)) != nullptr)
        {
            const ZEQKelHashMap<int, int>::iterator found = mNodeIndex.find(IntOf(node));
            known = found != mNodeIndex.end();
            if (known)
                mConnectivity.push_back(found->second);
        }
        const unsigned int count = mConnectivity.size() - start;
        if (!known || count < 4 || count > 8)
        {
            // Takes back the nodes already appended. With 12 entries before the line and an
            // unknown third node, the size goes from 14 back to 12, and mFirstNode still describes
            // complete elements only.
            mConnectivity.resize(start);
            ++mBadLines;
            return;
        }
        mElementNumbers.push_back(number);
        // type and material still point into the caller's line buffer. They are intact after the
        // node loop because strtok writes only at the delimiters behind the tokens, but they do
        // not outlive the line, hence the cached texts.
        mElementTypes.push_back(&ZEQKelString::CreateInCache(type));
        mElementMaterials.push_back(&ZEQKelString::CreateInCache(material));
        mFirstNode.push_back(static_cast<int>(mConnectivity.size()));
    }

    ZEQKel3DVector Position(int node) const
    {
        return ZEQKel3DVector(&mCoordinates[3 * static_cast<unsigned int>(node)]);
    }

    // Each node of the element takes an equal share of its mass and tensor.
    void Lump(const int* first, const int* last, double mass, const ZEQKel3DMatrix& share)
    {
        // Multiplies by the reciprocal, exactly as the standard side's Lump does. A direct
        // division can differ in the last bit for 5 or 6 nodes, and the digest would show it.
        const double massShare = mass * (1.0 / static_cast<double>(last - first));
        ZEQKelMassMatrix& lumped = mLumped->matrix;
        for (const int* node = first; node != last; ++node)
        {
            const unsigned int n = static_cast<unsigned int>(*node);
            for (unsigned int k = 0; k < 3; ++k)
                lumped.AddMassValue(n, k, massShare);
            lumped.AddInertia(n, share);
        }
    }

    static char* AppendText(char* out, const char* text)
    {
        const std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return out + length;
    }

    static char* AppendNumber(char* out, double value)
    {
        *out++ = ' ';
        // The characters must match those of "%13.6e" in the standard side's AppendNumber, because
        // main compares the reports byte for byte. The return value is the number of characters
        // written.
        return out + ZEQKelConvertDoubleToString(value, out, 32, cPrecision, cWidth, ' ', 0, 0, 0);
    }

    ZEQKelVector<int> mNodeNumbers;     // in deck order
    ZEQKelVector<double> mCoordinates;  // x, y, z per node
    ZEQKelHashMap<int, int> mNodeIndex; // node number to its index
    ZEQKelVector<int> mElementNumbers;
    ZEQKelVector<const ZEQKelString*> mElementTypes; // cached texts
    // Equal material names share one cached text and so one address, which lets Materials and
    // Report use the pointer as a key.
    ZEQKelVector<const ZEQKelString*> mElementMaterials;
    ZEQKelVector<int> mFirstNode;    // each element's first position in mConnectivity
    ZEQKelVector<int> mConnectivity; // node indices
    unsigned int mBadLines = 0;

    ZEQKelVector<int> mUsedNodes;

    // Made once the node count is known. The matrix is held as a member so
    // that its non-virtual destructor is called on the object's own type.
    struct Lumped
    {
        Lumped(unsigned int count, const int* numbers) : matrix(count, numbers) {}
        ZEQKelMassMatrix matrix;
    };
    std::optional<Lumped> mLumped;
    ZEQKelVector<double> mCentroids; // x, y, z per element
    ZEQKelVector<double> mMasses;

    ZEQKelSet<ZEQKelString> mMaterialNames;
    // Keyed by the addresses in mElementMaterials, not by the text; a lookup needs the cached
    // string itself.
    ZEQKelHashMap<const ZEQKelString*, int> mElementsOfMaterial;
};

// ---- the same pre-processor on the standard library ----------------------------

// The fields of a line one by one.
class Fields
{
public:
    // Keeps a view, not a copy: the line must live, unchanged, as long as this object and the
    // fields taken from it are in use. In Parse the next getline ends that time.
    explicit Fields(std::string_view line) : mRest(line) {}
    bool Next(std::string_view& field)
    {
        // Skips any run of delimiters, as strtok does, so a field is never empty and two blanks in
        // a row count as one.
        const std::size_t start = mRest.find_first_not_of(cDelimiters);
        if (start == std::string_view::npos)
            return false;
        mRest.remove_prefix(start);
        // Without a further delimiter find_first_of returns npos, the largest value, and the
        // minimum takes the rest of the line. From " 12 3.5" the first call yields "12" and leaves
        // " 3.5", the second yields "3.5" and leaves nothing.
        const std::size_t end = std::min(mRest.find_first_of(cDelimiters), mRest.size());
        field = mRest.substr(0, end);
        mRest.remove_prefix(end);
        return true;
    }

private:
    std::string_view mRest;
};

class StandardPreprocessor
{
public:
    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Parse(const char* path)
    {
        std::ifstream deck(path);
        std::string line;
        enum
        {
            cHeader,
            cNodes,
            cElements,
            cEnd
        } section = cHeader;
        while (section != cEnd && std::getline(deck, line))
        {
            Fields fields(line);
            std::string_view token;
            // Next fails on a blank line, and the test of the first character is then not reached;
            // a field that was found has at least one character.
            if (!fields.Next(token) || token[0] == '*')
                continue;
            if (token == "NODES" || token == "ELEMENTS")
            {
                section = token[0] == 'N' ? cNodes : cElements;
                std::string_view count;
                const unsigned int n =
                    fields.Next(count) ? static_cast<unsigned int>(IntOf(count)) : 0;
                if (section == cNodes)
                    ReserveNodes(n);
                else
                    ReserveElements(n);
            }
            else if (token == "END")
                section = cEnd;
            else if (section == cNodes)
                ParseNode(token, fields);
            else if (section == cElements)
                ParseElement(token, fields);
            else
                ++mBadLines;
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Sort()
    {
        mUsedNodes.reserve(mConnectivity.size());
        for (const int index : mConnectivity)
            mUsedNodes.push_back(mNodeNumbers[static_cast<std::size_t>(index)]);
        std::sort(mUsedNodes.begin(), mUsedNodes.end());
        // unique moves the distinct numbers to the front but leaves the vector's size alone; the
        // erase drops what remains behind them.
        mUsedNodes.erase(std::unique(mUsedNodes.begin(), mUsedNodes.end()), mUsedNodes.end());
        for (std::size_t e = 0; e < mElementNumbers.size(); ++e)
            std::sort(mConnectivity.begin() + mFirstNode[e], mConnectivity.begin() + mFirstNode[e + 1]);
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Geometry()
    {
        const std::size_t elements = mElementNumbers.size();
        // The zeros are needed because Lump only adds. A node that no element uses keeps them and
        // goes into the digest that way.
        mLumpedMass.assign(3 * mNodeNumbers.size(), 0.0);
        mLumpedInertia.assign(6 * mNodeNumbers.size(), 0.0);
        mCentroids.reserve(3 * elements);
        mMasses.reserve(elements);
        for (std::size_t e = 0; e < elements; ++e)
        {
            const int* first = &mConnectivity[static_cast<std::size_t>(mFirstNode[e])];
            const int* last = first + (mFirstNode[e + 1] - mFirstNode[e]);
            const double count = static_cast<double>(last - first);

            double centroid[3] = {0.0, 0.0, 0.0};
            for (const int* node = first; node != last; ++node)
                for (int i = 0; i < 3; ++i)
                    centroid[i] += Position(*node)[i];
            // The centroid and, further down, the tensor are multiplied by the reciprocal instead
            // of being divided by count. For 4 or 8 nodes the two agree exactly; for 5 or 6 they
            // can differ in the last bit, which the digest would report.
            const double inverseCount = 1.0 / count;
            for (double& c : centroid)
                c *= inverseCount;

            double tensor[3][3] = {};
            for (const int* node = first; node != last; ++node)
            {
                double r[3];
                for (int i = 0; i < 3; ++i)
                    r[i] = Position(*node)[i] - centroid[i];
                // z first, as the library's dot product does.
                const double squareNorm = r[2] * r[2] + r[1] * r[1] + r[0] * r[0];
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                    {
                        // Written as the library side computes it: first the scaled identity with
                        // its zeros off the diagonal, then the outer product. Folding the two
                        // lines into one would change the rounding.
                        tensor[i][j] += (i == j ? 1.0 : 0.0) * squareNorm;
                        tensor[i][j] -= r[j] * r[i];
                    }
            }
            double trace = 0.0;
            for (int i = 0; i < 3; ++i)
                trace += tensor[i][i];
            const double mass = 1.0 + cMassPerTrace * trace;

            mCentroids.insert(mCentroids.end(), centroid, centroid + 3);
            mMasses.push_back(mass);
            // Scaled in place only now, because the trace above needs the full tensor; Lump then
            // receives the share of a single node.
            for (auto& row : tensor)
                for (double& value : row)
                    value *= inverseCount;
            Lump(first, last, mass, tensor);
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Materials()
    {
        for (const std::string* material : mElementMaterials)
        {
            mMaterialNames.insert(*material);
            // A material met for the first time gets a count of 0 from operator[] and leaves here
            // with 1.
            ++mElementsOfMaterial[material];
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Report(const char* path)
    {
        // The stream is closed when the function returns, so writing out its buffer falls within
        // the measured time of the phase.
        std::ofstream report(path, std::ios::binary);
        char line[256];
        char* out = line;
        out = AppendText(out, "pre-processor report\nnodes ");
        out = AppendDecimal(out, static_cast<long>(mNodeNumbers.size()));
        out = AppendText(out, " used ");
        out = AppendDecimal(out, static_cast<long>(mUsedNodes.size()));
        out = AppendText(out, " elements ");
        out = AppendDecimal(out, static_cast<long>(mElementNumbers.size()));
        out = AppendText(out, " bad lines ");
        out = AppendDecimal(out, mBadLines);
        out = AppendText(out, "\nMATERIALS ");
        out = AppendDecimal(out, static_cast<long>(mMaterialNames.size()));
        *out++ = '\n';
        report.write(line, out - line);

        long ordinal = 0;
        for (const std::string& name : mMaterialNames)
        {
            // The counts are keyed by the address of the string in mNames, and the name in the
            // ordered set is a copy. Every material name went through Intern, so find succeeds.
            const std::string* interned = &*mNames.find(name);
            out = AppendDecimal(line, ++ordinal);
            *out++ = ' ';
            out = AppendText(out, name.c_str());
            *out++ = ' ';
            out = AppendDecimal(out, mElementsOfMaterial.find(interned)->second);
            *out++ = '\n';
            report.write(line, out - line);
        }

        out = AppendText(line, "NODES\n");
        report.write(line, out - line);
        for (const int number : mUsedNodes)
        {
            const std::size_t node = static_cast<std::size_t>(mNodeIndex.find(number)->second);
            out = AppendDecimal(line, number);
            out = AppendNumber(out, mLumpedMass[3 * node]);
            out = AppendNumber(out, mLumpedInertia[6 * node + 0]);
            // The six values of a node are stored as 00, 01, 02, 11, 12, 22, so the diagonal sits
            // at offsets 0, 3 and 5.
            out = AppendNumber(out, mLumpedInertia[6 * node + 3]);
            out = AppendNumber(out, mLumpedInertia[6 * node + 5]);
            *out++ = '\n';
            report.write(line, out - line);
        }
    }

    // Adds the same values in the same sequence as the library side. The loop over six inertia
    // values corresponds to that side's rows and columns of the upper triangle.
    std::uint64_t ResultDigest() const
    {
        Digest digest;
        digest.AddAll(mConnectivity);
        digest.AddAll(mUsedNodes);
        digest.AddAll(mCentroids);
        digest.AddAll(mMasses);
        for (std::size_t node = 0; node < mNodeNumbers.size(); ++node)
        {
            digest.Add(mNodeNumbers[node]);
            for (std::size_t k = 0; k < 3; ++k)
                digest.Add(mLumpedMass[3 * node + k]);
            for (std::size_t k = 0; k < 6; ++k)
                digest.Add(mLumpedInertia[6 * node + k]);
        }
        for (std::size_t e = 0; e < mElementTypes.size(); ++e)
        {
            digest.Add(mElementNumbers[e]);
            digest.Add(mElementTypes[e]->c_str());
        }
        for (const std::string& name : mMaterialNames)
            digest.Add(name.c_str());
        return digest.Value();
    }

    void Describe(SideResult& result) const
    {
        result.nodes = static_cast<unsigned int>(mNodeNumbers.size());
        result.usedNodes = static_cast<unsigned int>(mUsedNodes.size());
        result.elements = static_cast<unsigned int>(mElementNumbers.size());
        result.materials = static_cast<unsigned int>(mMaterialNames.size());
        result.badLines = mBadLines;
    }

private:
    void ReserveNodes(unsigned int n)
    {
        mNodeNumbers.reserve(n);
        mCoordinates.reserve(3 * std::size_t{n});
        mNodeIndex.reserve(n);
    }

    void ReserveElements(unsigned int n)
    {
        mElementNumbers.reserve(n);
        mElementTypes.reserve(n);
        mElementMaterials.reserve(n);
        mFirstNode.reserve(std::size_t{n} + 1);
        mFirstNode.push_back(0);
    }

    void ParseNode(std::string_view token, Fields& fields)
    {
        const int number = IntOf(token);
        double xyz[3];
        for (double& coordinate : xyz)
        {
            std::string_view value;
            if (!fields.Next(value))
            {
                ++mBadLines;
                return;
            }
            coordinate = DoubleOf(value);
        }
        if (!mNodeIndex.emplace(number, static_cast<int>(mNodeNumbers.size())).second)
        {
            ++mBadLines;
            return;
        }
        mNodeNumbers.push_back(number);
        mCoordinates.insert(mCoordinates.end(), xyz, xyz + 3);
    }

    void ParseElement(std::string_view token, Fields& fields)
    {
        const int number = IntOf(token);
        std::string_view type, material;
        if (!fields.Next(type) || !fields.Next(material))
        {
            ++mBadLines;
            return;
        }
        const std::size_t start = mConnectivity.size();
        std::string_view node;
        bool known = true;
        while (known && fields.Next(node))
        {
            const auto found = mNodeIndex.find(IntOf(node));
            known = found != mNodeIndex.end();
            if (known)
                mConnectivity.push_back(found->second);
        }
        const std::size_t count = mConnectivity.size() - start;
        if (!known || count < 4 || count > 8)
        {
            // Removes the nodes of the rejected element, so that the next one starts where this
            // one did.
            mConnectivity.resize(start);
            ++mBadLines;
            return;
        }
        mElementNumbers.push_back(number);
        mElementTypes.push_back(Intern(type));
        mElementMaterials.push_back(Intern(material));
        mFirstNode.push_back(static_cast<int>(mConnectivity.size()));
    }

    const std::string* Intern(std::string_view text)
    {
        // The set is searched with a std::string, so the view is copied first; reusing one scratch
        // string avoids a new allocation for each text once its capacity is large enough.
        mScratch.assign(text.data(), text.size());
        // insert returns the entry already there when the text is known, so equal texts give equal
        // pointers. The entries of an unordered_set keep their addresses when it grows, and
        // nothing is erased from it.
        return &*mNames.insert(mScratch).first;
    }

    const double* Position(int node) const
    {
        return &mCoordinates[3 * static_cast<std::size_t>(node)];
    }

    void Lump(const int* first, const int* last, double mass, const double (&share)[3][3])
    {
        const double massShare = mass * (1.0 / static_cast<double>(last - first));
        for (const int* node = first; node != last; ++node)
        {
            double* const nodeMass = &mLumpedMass[3 * static_cast<std::size_t>(*node)];
            for (int k = 0; k < 3; ++k)
                nodeMass[k] = nodeMass[k] + massShare;
            // The pointer moves on with each inner step and so passes the six stored values once:
            // row 0 fills offsets 0 to 2, row 1 offsets 3 and 4, row 2 offset 5.
            double* nodeInertia = &mLumpedInertia[6 * static_cast<std::size_t>(*node)];
            for (int row = 0; row < 3; ++row)
                for (int column = row; column < 3; ++column, ++nodeInertia)
                    *nodeInertia = *nodeInertia + share[row][column];
        }
    }

    static char* AppendText(char* out, const char* text)
    {
        const std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return out + length;
    }

    static char* AppendNumber(char* out, double value)
    {
        *out++ = ' ';
        // snprintf also writes a NUL, but does not count it in its result, so the next character
        // appended overwrites it.
        return out + std::snprintf(out, 32, "%*.*e", cWidth, cPrecision, value);
    }

    std::vector<int> mNodeNumbers;
    std::vector<double> mCoordinates;
    std::unordered_map<int, int> mNodeIndex;
    std::vector<int> mElementNumbers;
    // Owns the texts that mElementTypes, mElementMaterials and the keys of mElementsOfMaterial
    // point to, and must keep them as long as those are in use.
    std::unordered_set<std::string> mNames; // interned type and material names
    std::string mScratch;
    std::vector<const std::string*> mElementTypes;
    std::vector<const std::string*> mElementMaterials;
    std::vector<int> mFirstNode;
    std::vector<int> mConnectivity;
    unsigned int mBadLines = 0;

    std::vector<int> mUsedNodes;

    std::vector<double> mLumpedMass;    // 3 per node
    std::vector<double> mLumpedInertia; // 6 per node, the upper triangle row by row
    std::vector<double> mCentroids;
    std::vector<double> mMasses;

    std::set<std::string> mMaterialNames;
    std::unordered_map<const std::string*, int> mElementsOfMaterial;
};

// ---- running the sides -----------------------------------------------------------

template <typename Preprocessor>
SideResult RunSide(const std::string& deck, const std::string& report)
{
    // The phases build on one another and must run in this order: Sort needs the nodes and
    // elements from Parse, Geometry the sorted lists, Report the lumped values and material
    // counts. The digest and the counts are taken after the last reading of the clock, so they add
    // to no phase.
    SideResult result{};
    Preprocessor preprocessor;
    auto start = std::chrono::steady_clock::now();
    preprocessor.Parse(deck.c_str());
    result.seconds[cParse] = Seconds(start);
    start = std::chrono::steady_clock::now();
    preprocessor.Sort();
    result.seconds[cSort] = Seconds(start);
    start = std::chrono::steady_clock::now();
    preprocessor.Geometry();
    result.seconds[cGeometry] = Seconds(start);
    start = std::chrono::steady_clock::now();
    preprocessor.Materials();
    result.seconds[cMaterials] = Seconds(start);
    start = std::chrono::steady_clock::now();
    preprocessor.Report(report.c_str());
    result.seconds[cReport] = Seconds(start);
    result.digest = preprocessor.ResultDigest();
    preprocessor.Describe(result);
    result.completed = 1;
    return result;
}

// Runs one side in a child process; its peak resident set in KiB into peakKiB.
bool RunInChild(bool library, const std::string& deck, const std::string& report,
                SideResult& result, long& peakKiB)
{
    int channel[2];
    if (pipe(channel) != 0)
        return false;
    // Empties the stdio buffers before they are duplicated by the fork, so that the child holds no
    // pending output of its parent.
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0)
        return false;
    if (child == 0)
    {
        close(channel[0]);
        const SideResult mine = library ? RunSide<LibraryPreprocessor>(deck, report)
                                        : RunSide<StandardPreprocessor>(deck, report);
        // The struct is far smaller than the amount POSIX guarantees to write to a pipe in one
        // piece, so one write and one read carry it whole, and the child need not wait for the
        // parent to read.
        const bool sent = write(channel[1], &mine, sizeof mine) == static_cast<ssize_t>(sizeof mine);
        // Unlike exit, this runs no exit handlers and flushes no stdio buffers, which belong to
        // the parent's copy of the program.
        _exit(sent ? 0 : 1);
    }
    // Must come before the read: while the parent itself held a writing end, the read would wait
    // forever if the child died without sending anything. With it closed, the read returns 0 and
    // received is false.
    close(channel[1]);
    result = SideResult{};
    const bool received = read(channel[0], &result, sizeof result) == static_cast<ssize_t>(sizeof result);
    close(channel[0]);
    int status = 0;
    struct rusage usage{};
    // wait4 reports the resource usage of just this child, so the peak is not mixed with that of
    // earlier ones. It runs even if nothing was received, so the child is collected either way. On
    // Linux ru_maxrss is in KiB.
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    peakKiB = usage.ru_maxrss;
    return received && result.completed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Takes a copy, so sorting leaves the caller's values in run order. There must be at least one
// value, which main ensures with at least one run per side. The values 4, 1, 3, 2 give 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

// Whether two files hold the same bytes; their size into bytes.
bool SameBytes(const std::string& a, const std::string& b, long long& bytes)
{
    std::FILE* fa = std::fopen(a.c_str(), "rb");
    std::FILE* fb = std::fopen(b.c_str(), "rb");
    bool same = fa && fb;
    bytes = 0;
    static char bufferA[1 << 16], bufferB[1 << 16];
    while (same)
    {
        // Full blocks are read from both files in step, so a shorter file shows up as a different
        // count. Two reads of 0 end the loop with same still true, as for two empty files. After a
        // difference, bytes covers the first file only up to the block where it was found.
        const std::size_t na = std::fread(bufferA, 1, sizeof bufferA, fa);
        const std::size_t nb = std::fread(bufferB, 1, sizeof bufferB, fb);
        same = na == nb && std::memcmp(bufferA, bufferB, na) == 0;
        bytes += static_cast<long long>(na);
        if (na == 0)
            break;
    }
    if (fa)
        std::fclose(fa);
    if (fb)
        std::fclose(fb);
    return same;
}

long long FileSize(const std::string& path)
{
    struct stat status;
    // A size of -1 stands for a file that cannot be examined.
    return stat(path.c_str(), &status) == 0 ? static_cast<long long>(status.st_size) : -1;
}

struct Options
{
    DeckSize size;
    std::uint64_t seed = 20260101;
    int runs = 1;
    bool keep = false;
    std::string dir;
    std::string json;
    int onlySide = -1; // 0 or 1 to run one side alone, for profiling
};

bool ParseOptions(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i)
    {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        // Options take effect from left to right: "--small --nodes 50000" runs 50,000 nodes with
        // 20,000 elements, while the opposite order gives 20,000 of both. An option that lacks its
        // value matches no branch and ends in the usage text.
        if (option == "--small")
            options.size.nodes = options.size.elements = 20000;
        else if (option == "--keep")
            options.keep = true;
        else if (option == "--nodes" && hasValue)
            options.size.nodes = static_cast<unsigned int>(std::strtoul(argv[++i], nullptr, 10));
        else if (option == "--elements" && hasValue)
            options.size.elements = static_cast<unsigned int>(std::strtoul(argv[++i], nullptr, 10));
        else if (option == "--materials" && hasValue)
            options.size.materials = static_cast<unsigned int>(std::strtoul(argv[++i], nullptr, 10));
        else if (option == "--seed" && hasValue)
            options.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (option == "--runs" && hasValue)
            options.runs = std::max(1, std::atoi(argv[++i]));
        else if (option == "--dir" && hasValue)
            options.dir = argv[++i];
        else if (option == "--json" && hasValue)
            options.json = argv[++i];
        else if (option == "--side" && hasValue && (argv[i + 1] == std::string("ZEQKel") ||
                                                    argv[i + 1] == std::string("std")))
            options.onlySide = argv[++i] == std::string("ZEQKel") ? 0 : 1;
        else
        {
            std::fprintf(stderr,
                         "usage: %s [--nodes N] [--elements N] [--materials N] [--seed S] "
                         "[--runs R] [--small] [--keep] [--dir DIR] [--json FILE] [--side ZEQKel|std]\n",
                         argv[0]);
            return false;
        }
    }
    // WriteDeck draws each element from a window of 16 nodes, hence the lower limit. strtoul gives
    // 0 for text that is no number, so such a size is refused here too.
    return options.size.nodes >= 16 && options.size.elements >= 1;
}

void WriteJson(const Options& options, const double (&library)[cPhaseCount + 1],
               const double (&peer)[cPhaseCount + 1], long libraryKiB, long peerKiB, bool identical)
{
    std::FILE* json = std::fopen(options.json.c_str(), "w");
    if (!json)
    {
        std::fprintf(stderr, "cannot write %s\n", options.json.c_str());
        return;
    }
    std::fprintf(json, "{\n  \"program\": \"application\",\n  \"nodes\": %u,\n  \"elements\": %u,\n"
                       "  \"runs\": %d,\n  \"identical\": %s,\n  \"phases\": [\n",
                 options.size.nodes, options.size.elements, options.runs, identical ? "true" : "false");
    // Runs one step past the phases to write the whole run, which is the last entry and therefore
    // gets no comma.
    for (int p = 0; p <= cPhaseCount; ++p)
        std::fprintf(json,
                     "    {\"name\": \"%s\", \"library_seconds\": %.6f, \"peer_seconds\": %.6f, "
                     "\"ratio\": %.4f}%s\n",
                     p < cPhaseCount ? cPhaseNames[p] : "whole run", library[p], peer[p],
                     library[p] / peer[p], p < cPhaseCount ? "," : "");
    std::fprintf(json,
                 "  ],\n  \"peak_memory_kib\": {\"library\": %ld, \"peer\": %ld, \"ratio\": %.4f},\n"
                 "  \"library\": \"ZEQKel\",\n  \"peer\": \"std\"\n}\n",
                 libraryKiB, peerKiB, static_cast<double>(libraryKiB) / static_cast<double>(peerKiB));
    std::fclose(json);
}

} // namespace

// Runs one side in this process and prints its phase times.
static int RunOneSide(int side, const std::string& deck, const std::string& report)
{
    const SideResult result = side == 0 ? RunSide<LibraryPreprocessor>(deck, report)
                                        : RunSide<StandardPreprocessor>(deck, report);
    // The whole run is the sum of the five phases, as in main, so the digest and the set-up are
    // not part of it.
    double whole = 0.0;
    for (int p = 0; p < cPhaseCount; ++p)
    {
        std::printf("  %-10s  %10.3f s\n", cPhaseNames[p], result.seconds[p]);
        whole += result.seconds[p];
    }
    std::printf("  %-10s  %10.3f s  (%s side alone, digest %016llx)\n", "whole run", whole,
                side == 0 ? "ZEQKel" : "std", static_cast<unsigned long long>(result.digest));
    return 0;
}

int main(int argc, char** argv)
{
    Options options;
    if (!ParseOptions(argc, argv, options))
        return 2;
    std::string dir = options.dir;
    if (dir.empty())
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zeqkel-application-XXXXXX";
        // mkdtemp replaces the X characters in the string it is given, so it needs the writable
        // buffer from data(); afterwards pattern holds the name of the new directory.
        if (!mkdtemp(pattern.data()))
        {
            std::perror("mkdtemp");
            return 2;
        }
        dir = pattern;
    }
    else
        mkdir(dir.c_str(), 0777); // an existing directory is fine
    const std::string deck = dir + "/deck.txt";
    const std::string reports[2] = {dir + "/report-ZEQKel.txt", dir + "/report-std.txt"};

    std::printf("application benchmark: %u nodes, %u elements, seed %llu, %d run(s) per side\n",
                options.size.nodes, options.size.elements,
                static_cast<unsigned long long>(options.seed), options.runs);
    if (!WriteDeck(deck, options.size, options.seed))
    {
        std::fprintf(stderr, "cannot write the deck %s\n", deck.c_str());
        return 2;
    }

    // Removes the files unless they are to be kept.
    auto cleanUp = [&](int exitCode) {
        // Hands the exit code through, so that each way out after the deck is written can return
        // cleanUp(code). A directory named with --dir stays in place; only one made by mkdtemp is
        // removed, and rmdir succeeds only if it is empty.
        if (options.keep)
            std::printf("kept %s, %s and %s\n", deck.c_str(), reports[0].c_str(), reports[1].c_str());
        else
        {
            std::remove(deck.c_str());
            std::remove(reports[0].c_str());
            std::remove(reports[1].c_str());
            if (options.dir.empty())
                rmdir(dir.c_str());
        }
        return exitCode;
    };
    if (options.onlySide >= 0)
        return cleanUp(RunOneSide(options.onlySide, deck, reports[options.onlySide]));

    // Indexed by side, then by phase, with the whole run in the last slot; each vector gets one
    // value per run.
    std::vector<double> times[2][cPhaseCount + 1];
    long peakKiB[2] = {0, 0};
    SideResult reference{};
    bool identical = true;
    for (int run = 0; run < options.runs; ++run)
        for (int turn = 0; turn < 2; ++turn)
        {
            // Run 0 takes the library first, run 1 the standard library, and so on, so with
            // several runs neither side is the one that goes first each time.
            const int side = (run + turn) % 2; // 0 the library, 1 the standard library
            SideResult result;
            long kib = 0;
            if (!RunInChild(side == 0, deck, reports[side], result, kib))
            {
                std::fprintf(stderr, "the %s side failed\n", side == 0 ? "ZEQKel" : "std");
                return cleanUp(1);
            }
            double whole = 0.0;
            for (int p = 0; p < cPhaseCount; ++p)
            {
                times[side][p].push_back(result.seconds[p]);
                whole += result.seconds[p];
            }
            times[side][cPhaseCount].push_back(whole);
            // Memory is reported as the largest peak over the runs, not as a median like the
            // times.
            peakKiB[side] = std::max(peakKiB[side], kib);
            // The very first result, from the library side, is the measure for all others. Later
            // runs of the library are compared with it too, so a side that does not repeat its own
            // results is also noticed.
            if (run == 0 && turn == 0)
                reference = result;
            identical = identical && result.digest == reference.digest &&
                        result.nodes == reference.nodes && result.usedNodes == reference.usedNodes &&
                        result.elements == reference.elements &&
                        result.materials == reference.materials &&
                        result.badLines == reference.badLines;
        }

    long long reportBytes = 0;
    // Each run overwrites its side's report, so this compares the reports of the last run.
    const bool sameReports = SameBytes(reports[0], reports[1], reportBytes);

    double library[cPhaseCount + 1], peer[cPhaseCount + 1];
    for (int p = 0; p <= cPhaseCount; ++p)
    {
        // Each slot gets its own median, so with several runs the whole-run figure need not equal
        // the sum of the phase figures above it.
        library[p] = Median(times[0][p]);
        peer[p] = Median(times[1][p]);
    }
    const SideResult& model = reference;
    std::printf("deck %.1f MB: %u nodes (%u used), %u elements, %u materials, %u bad lines; "
                "report %.1f MB\n\n",
                static_cast<double>(FileSize(deck)) / 1e6, model.nodes, model.usedNodes,
                model.elements, model.materials, model.badLines,
                static_cast<double>(reportBytes) / 1e6);
    std::printf("  %-10s  %10s  %10s  %6s\n", "phase", "ZEQKel s", "std s", "ratio");
    for (int p = 0; p <= cPhaseCount; ++p)
        std::printf("  %-10s  %10.3f  %10.3f  %6.2f\n", p < cPhaseCount ? cPhaseNames[p] : "whole run",
                    library[p], peer[p], library[p] / peer[p]);
    std::printf("  %-10s  %7.1f MiB  %6.1f MiB  %6.2f\n", "peak RSS",
                static_cast<double>(peakKiB[0]) / 1024.0, static_cast<double>(peakKiB[1]) / 1024.0,
                static_cast<double>(peakKiB[0]) / static_cast<double>(peakKiB[1]));
    std::printf("\nratio: ZEQKel time / std time (below 1: the library is faster); peak RSS of each "
                "side's own process\n");
    std::printf("fixed by the library's definition:\n");
    for (int p = 0; p < cPhaseCount; ++p)
        if (cFixedCosts[p])
            std::printf("  %s: %s\n", cPhaseNames[p], cFixedCosts[p]);

    // Both the results in memory and the written reports must agree; this combined value also goes
    // into the JSON file as "identical".
    const bool ok = identical && sameReports;
    std::printf("\nresults %s (digest %016llx); reports %s\n", identical ? "bit-identical" : "DIFFER",
                static_cast<unsigned long long>(model.digest),
                sameReports ? "byte-identical" : "DIFFER");
    if (!options.json.empty())
        WriteJson(options, library, peer, peakKiB[0], peakKiB[1], ok);
    // The exit code is 0 for agreement and 1 for a difference or a side that failed; 2 is kept for
    // bad options and for a directory or deck that could not be made.
    return cleanUp(ok ? 0 : 1);
}
