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

#include "ApplicationSupport.h"

#include <algorithm>
#include <cstdio>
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

using namespace zeqkel_bench;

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
    nullptr, nullptr, nullptr,
    "an insertion into ZEQKelSet<ZEQKelString> copies the key into its new node by definition "
    "(a shared string: a reference count, not the text)",
    nullptr};

// The counts both sides must agree on, in SideResult::counts.
enum Count
{
    cNodeCount,
    cUsedNodeCount,
    cElementCount,
    cMaterialCount,
    cBadLineCount
};
const char* const cCountNames[6] = {"nodes", "used nodes", "elements", "materials", "bad lines",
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
        // A deck line is short: a buffer on the stack, tokenized where it lies.
        char line[512];
        enum
        {
            cHeader,
            cNodes,
            cElements,
            cEnd
        } section = cHeader;
        while (section != cEnd && deck.GetLine(line, sizeof line, 0))
        {
            ZEQKelTokenizer fields(line, cDelimiters);
            std::string_view token;
            if (!fields.Next(token) || token[0] == '*')
                continue;
            if (token == "NODES" || token == "ELEMENTS")
            {
                section = token[0] == 'N' ? cNodes : cElements;
                std::string_view count;
                const unsigned int n = fields.Next(count) ? static_cast<unsigned int>(IntOf(count)) : 0;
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

    void Describe(SideResult& result) const
    {
        result.counts[cNodeCount] = mNodeNumbers.size();
        result.counts[cUsedNodeCount] = mUsedNodes.size();
        result.counts[cElementCount] = mElementNumbers.size();
        result.counts[cMaterialCount] = mMaterialNames.size();
        result.counts[cBadLineCount] = mBadLines;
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

    void ParseNode(std::string_view token, ZEQKelTokenizer& fields)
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
        if (!mNodeIndex.try_emplace(number, static_cast<int>(mNodeNumbers.size())).second)
        {
            ++mBadLines;
            return;
        }
        mNodeNumbers.push_back(number);
        for (const double coordinate : xyz)
            mCoordinates.push_back(coordinate);
    }

    void ParseElement(std::string_view token, ZEQKelTokenizer& fields)
    {
        const int number = IntOf(token);
        std::string_view type, material;
        if (!fields.Next(type) || !fields.Next(material))
        {
            ++mBadLines;
            return;
        }
        const unsigned int start = mConnectivity.size();
        bool known = true;
        std::string_view node;
        while (known && fields.Next(node))
        {
            const ZEQKelHashMap<int, int>::iterator found = mNodeIndex.find(IntOf(node));
            known = found != mNodeIndex.end();
            if (known)
                mConnectivity.push_back(found->second);
        }
        const unsigned int count = mConnectivity.size() - start;
        if (!known || count < 4 || count > 8)
        {
            mConnectivity.resize(start);
            ++mBadLines;
            return;
        }
        mElementNumbers.push_back(number);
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
        result.counts[cNodeCount] = static_cast<unsigned int>(mNodeNumbers.size());
        result.counts[cUsedNodeCount] = static_cast<unsigned int>(mUsedNodes.size());
        result.counts[cElementCount] = static_cast<unsigned int>(mElementNumbers.size());
        result.counts[cMaterialCount] = static_cast<unsigned int>(mMaterialNames.size());
        result.counts[cBadLineCount] = mBadLines;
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
    SideResult result{};
    Preprocessor preprocessor;
    TimePhase(result, cParse, [&] { preprocessor.Parse(deck.c_str()); });
    TimePhase(result, cSort, [&] { preprocessor.Sort(); });
    TimePhase(result, cGeometry, [&] { preprocessor.Geometry(); });
    TimePhase(result, cMaterials, [&] { preprocessor.Materials(); });
    TimePhase(result, cReport, [&] { preprocessor.Report(report.c_str()); });
    result.digest = preprocessor.ResultDigest();
    preprocessor.Describe(result);
    result.completed = 1;
    return result;
}

SideResult RunLibrary(const std::string& deck, const std::string& report)
{
    return RunSide<LibraryPreprocessor>(deck, report);
}

SideResult RunStandard(const std::string& deck, const std::string& report)
{
    return RunSide<StandardPreprocessor>(deck, report);
}

// The deck's sizes from the options, the shared ones into driver.
bool ParseOptions(int argc, char** argv, DeckSize& size, DriverOptions& driver)
{
    const CountOption counts[] = {
        {"--nodes", &size.nodes}, {"--elements", &size.elements}, {"--materials", &size.materials}};
    const auto small = [&size] { size.nodes = size.elements = 20000; };
    return ReadOptions(argc, argv, counts, small, driver) && size.nodes >= 16 && size.elements >= 1;
}

} // namespace

int main(int argc, char** argv)
{
    DeckSize size;
    DriverOptions options;
    if (!ParseOptions(argc, argv, size, options))
        return 2;
    std::printf("application benchmark: %u nodes, %u elements, seed %llu, %d run(s) per side\n",
                size.nodes, size.elements, static_cast<unsigned long long>(options.seed),
                options.runs);
    const ApplicationProgram program = {"application", cPhaseCount, cPhaseNames, cFixedCosts,
                                        cCountNames, RunLibrary, RunStandard};
    const std::string sizes = "  \"nodes\": " + std::to_string(size.nodes) + ",\n  \"elements\": " +
                              std::to_string(size.elements) + ",\n";
    return RunApplication(program, options, sizes, "deck.txt", [&](const std::string& path) {
        return WriteDeck(path, size, options.seed);
    });
}
