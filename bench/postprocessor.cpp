// A solver results post-processor written twice, once on the library and once
// on the C++ standard library, with the same behaviour, the same bits in its
// results and the same bytes in its report. It reads a results file of blocks,
// one per load case and time step, whose headers declare their columns with
// kinds and units; turns each row's cells into variants and converts them to
// SI units; interns the entity names; maps entity ids; groups the rows by
// load case and entity set; reduces each group to an envelope with 3D
// vectors; sorts the ids and each load case's top-20 list; and writes a
// report of number texts and position texts.
//
// The results file is made by a seeded generator of the program's own; each
// side runs in a child process of its own (see ApplicationSupport.h).
//
//     zeqkel_bench_postprocessor [--entities N] [--cases N] [--steps N]
//                                [--small] [--seed S] [--runs R] [--keep]
//                                [--dir DIR] [--json FILE] [--side ZEQKel|std]
//
//   --small       a smoke run of 2,000 entities, 2 load cases of 3 steps
//   --runs R      R runs of each side, alternating; medians are reported
//   --keep        keep the results file and both reports in DIR
//   --json FILE   also write the phase times and ratios as JSON
//   --side S      run only side S (ZEQKel or std) and print its phase times,
//                 for a profiler; nothing is compared
#include "ApplicationSupport.h"

#include "ZEQKel3DVector.h"
#include "ZEQKelFile.h"
#include "ZEQKelHashMap.h"
#include "ZEQKelSortAndSearch.h"
#include "ZEQKelString.h"
#include "ZEQKelUnit.h"
#include "ZEQKelVariant.h"
#include "ZEQKelVector.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

namespace
{

using namespace zeqkel_bench;

// ---- what both sides share --------------------------------------------------

enum Phase
{
    // The values index cPhaseNames, cFixedCosts and the phase times, and their order is the order
    // in which RunSide runs the phases. cPhaseCount has to stay last because it sizes the tables.
    cRead,
    cGroup,
    cReduce,
    cSort,
    cReport,
    cPhaseCount
};

const char* const cPhaseNames[cPhaseCount] = {"read", "group", "reduce", "sort", "report"};

// Why a phase's library side cannot come closer than its definition allows.
const char* const cFixedCosts[cPhaseCount] = {
    nullptr, nullptr, nullptr, nullptr,
    "ZEQKelFile writes through the C library's stream (fwrite) by definition; the std side "
    "writes through std::ofstream"};

// The counts both sides must agree on, in SideResult::counts.
enum Count
{
    cBlockCount,
    cRowCount,
    cBadRowCount,
    cEntityCount,
    cSetCount,
    cGroupCount
};
// One name per Count value, in the order of the enum. Count has no closing total, so a new count
// needs a name here, the 6 raised by hand, and a line in both Describe methods.
const char* const cCountNames[6] = {"blocks", "rows", "bad rows", "entities", "sets", "groups"};

struct ResultsSize
{
    // The file holds one row per entity, load case and step, so the defaults make 40000 * 6 * 9 =
    // 2,160,000 rows, a few of them damaged.
    unsigned int entities = 40000;
    unsigned int cases = 6;
    unsigned int steps = 9;
};

// What a column holds: its kind decides how a cell is read and which slot of
// a row it fills.
enum ColumnKind
{
    cKindId,
    cKindName,
    cKindLength,
    cKindStress,
    cKindTemperature,
    cKindFlag,
    // Doubles as the length of the tables indexed by kind, cFixedWidth and cKindNames. It has to
    // stay last and must not be used as an index into them.
    cKindUnknown
};

// The semantic slots of a row, from the column's name.
enum Slot
{
    cSlotId,
    cSlotName,
    cSlotUx,
    cSlotUy,
    cSlotUz,
    cSlotStress,
    cSlotTemperature,
    cSlotFlag,
    // Doubles as the mark of a column whose name was not recognised, and as the exact number of
    // columns a block has to declare.
    cSlotCount
};

struct ColumnName
{
    const char* name;
    Slot slot;
    ColumnKind kind;
};
// WriteResults looks entries up by slot number, as cColumns[slot], so they must stand in the order
// of Slot. DeclareColumns searches by name instead and takes the kind from this table; it does not
// read the kind text behind the colon.
constexpr ColumnName cColumns[cSlotCount] = {
    {"ID", cSlotId, cKindId},           {"NAME", cSlotName, cKindName},
    {"UX", cSlotUx, cKindLength},       {"UY", cSlotUy, cKindLength},
    {"UZ", cSlotUz, cKindLength},       {"S", cSlotStress, cKindStress},
    {"T", cSlotTemperature, cKindTemperature}, {"OK", cSlotFlag, cKindFlag}};

// Units: SI value = value * factor + offset.
struct UnitDefinition
{
    const char* name;
    ColumnKind kind;
    double factor;
    double offset;
};
// Example for F: 50 * 5/9 + 255.3722 gives 283.15 K, the same as 10 C through 10 * 1 + 273.15.
// Both sides take factor and offset from this one table, so their converted values can agree to
// the last bit.
constexpr UnitDefinition cUnits[] = {
    {"m", cKindLength, 1.0, 0.0},           {"mm", cKindLength, 1.0e-3, 0.0},
    {"in", cKindLength, 0.0254, 0.0},       {"ft", cKindLength, 0.3048, 0.0},
    {"Pa", cKindStress, 1.0, 0.0},          {"MPa", cKindStress, 1.0e6, 0.0},
    {"GPa", cKindStress, 1.0e9, 0.0},       {"psi", cKindStress, 6894.757293168361, 0.0},
    {"psf", cKindStress, 47.88025898033584, 0.0}, {"K", cKindTemperature, 1.0, 0.0},
    {"C", cKindTemperature, 1.0, 273.15},   {"F", cKindTemperature, 5.0 / 9.0, 255.37222222222223},
    {"R", cKindTemperature, 5.0 / 9.0, 0.0}};

// The five unit systems: length, stress and temperature units.
struct UnitSystem
{
    const char* name;
    const char* length;
    const char* stress;
    const char* temperature;
};
// WriteResults picks a system with Below(5), so that 5 has to follow the length of this table.
// Each unit named here must also be in cUnits, or DeclareColumns refuses the block.
constexpr UnitSystem cSystems[] = {{"SI", "m", "Pa", "K"},
                                   {"MM-N-S", "mm", "MPa", "C"},
                                   {"IN-LBF-S", "in", "psi", "F"},
                                   {"FT-LBF-S", "ft", "psf", "R"},
                                   {"MM-T-MS", "mm", "GPa", "C"}};

// Sets of entities and the kinds of entity in each.
const char* const cSetFamilies[] = {"WING_RIB_", "WING_SPAR_", "FUSE_FRAME_", "FUSE_SKIN_",
                                    "TAIL_RIB_", "PYLON_",     "FLAP_",       "GEAR_"};
const char* const cEntityKinds[] = {"NODE", "ELEM", "SPRING", "MASS"};
// Eight families of 25 make 200 sets, numbered 0 to 199 by EntityName.
constexpr unsigned int cSetsPerFamily = 25;

// The delimiters of free-format rows; fixed-format fields are cut by width.
const char* const cDelimiters = " \t,";
// Holds the same characters as cDelimiters, in the form the library's tokenizer takes. The two
// must agree, or the sides would split the same row differently.
constexpr std::string_view cDelimiterView = " \t,";

// Widths of the fixed-format fields by kind.
constexpr unsigned int cFixedWidth[cKindUnknown] = {10, 24, 16, 16, 12, 3};

// Report layout: each number in a field of 13, 6 digits after the point.
constexpr int cPrecision = 6;
// A negative number with 6 digits after the point and a two-digit exponent fills the field
// exactly: -1.234567e+08 has 13 characters. A positive one gets one blank of padding.
constexpr int cWidth = 13;
constexpr unsigned int cTopCount = 20;

// The entity name of entity e: its set and its kind.
std::string EntityName(unsigned int e, unsigned int& set)
{
    // The multiplication wraps in 32 bits and scatters neighbouring entities over the 200 sets.
    // For e = 1 it gives 2654435761, shifted right by 7 it is 20737779, and modulo 200 that leaves
    // set 179: family 179 % 8 = 3, number 179 / 8 = 22, so the name is FUSE_SKIN_22.ELEM1.
    set = (e * 2654435761u >> 7) % (8 * cSetsPerFamily);
    char name[48];
    std::snprintf(name, sizeof name, "%s%u.%s%u", cSetFamilies[set % 8], set / 8,
                  cEntityKinds[e % 4], e % 7);
    // Names are not unique. The kind and the digit repeat every 28 entities, so there are at most
    // 200 * 28 = 5600 different names, and an entity is told apart by its id alone.
    return name;
}

// ---- the results file -----------------------------------------------------------
//
//     $ a comment, # another; blank lines
//     BLOCK <case> <step> <time> <system> <FREE|FIXED>
//     COLUMNS <name>:<kind>[<unit>] ...      (ID and NAME first, the rest in any order)
//     <row> ...
//     END
//
// Free rows separate their fields by blanks, tabs or commas and write numbers
// in several forms; fixed rows give each field a width by its kind. Some
// blocks end their lines with CR LF; a few rows are damaged.

const char* const cKindNames[cKindUnknown] = {"INT", "NAME", "LENGTH", "STRESS", "TEMPERATURE",
                                              "FLAG"};

// In a fixed field form is ignored and the width decides the digits: 16 columns take 8 digits
// after the point, 12 columns take 4. Even with a sign and a two-digit exponent that is 15 and 11
// characters, so one blank at least stays in front. In a free row form 0 is scientific, 1 is
// general and 2 is fixed-point.
void WriteNumber(std::FILE* out, double value, unsigned int form, bool fixed, unsigned int width)
{
    if (fixed)
        std::fprintf(out, "%*.*e", static_cast<int>(width), width > 12 ? 8 : 4, value);
    else if (form == 0)
        std::fprintf(out, "%.6e", value);
    else if (form == 1)
        std::fprintf(out, "%.10g", value);
    else
        std::fprintf(out, "%.4f", value);
}

// Writes the whole file from one generator, so the same seed and size give the same bytes. The
// draws are taken in the order of the statements; one added, removed or moved changes everything
// after it. Returns false when the file cannot be opened or its closing fails.
bool WriteResults(const std::string& path, const ResultsSize& size, std::uint64_t seed)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        return false;
    Generator draw(seed);

    // Ids: distinct, with gaps.
    std::vector<int> ids(size.entities);
    // Each id is at least one above the one before it, so ids rise strictly with e, are distinct,
    // and start above 100.
    int id = 100;
    for (int& n : ids)
        n = id += 1 + static_cast<int>(draw.Below(40));
    std::vector<std::string> names(size.entities);
    for (unsigned int e = 0; e < size.entities; ++e)
    {
        unsigned int set;
        names[e] = EntityName(e, set);
    }
    // The row order is kept across blocks and shuffled again for each one. Entities therefore
    // arrive in a different order in each block, and the sides number them by first appearance and
    // not by e.
    std::vector<unsigned int> order(size.entities);
    for (unsigned int e = 0; e < size.entities; ++e)
        order[e] = e;

    std::fprintf(out, "$ solver results, seed %llu\n$ %u entities, %u load cases of %u steps\n\n",
                 static_cast<unsigned long long>(seed), size.entities, size.cases, size.steps);
    for (unsigned int loadCase = 1; loadCase <= size.cases; ++loadCase)
        for (unsigned int step = 1; step <= size.steps; ++step)
        {
            // System, row format, line end and separator are drawn once per block and hold for all
            // its lines. The sides have to pick up the format and the units anew with each BLOCK
            // and COLUMNS line.
            const UnitSystem& system = cSystems[draw.Below(5)];
            const bool fixed = draw.Below(3) == 0;
            const char* const eol = draw.Below(4) == 0 ? "\r\n" : "\n";
            const char separator = " \t,"[draw.Below(3)];
            // The columns after ID and NAME, shuffled.
            unsigned int slots[cSlotCount] = {0, 1, 2, 3, 4, 5, 6, 7};
            // A Fisher-Yates shuffle of places 2 to 7 only. For i = 7 the partner is 2 + Below(6),
            // one of the places 2 to 7; for i = 3 it is 2 or 3. Places 0 and 1 keep ID and NAME.
            for (unsigned int i = cSlotCount - 1; i > 2; --i)
                std::swap(slots[i], slots[2 + draw.Below(i - 1)]);
            std::fprintf(out, "# block %u.%u%s", loadCase, step, eol);
            std::fprintf(out, "BLOCK %u %u %.3f %s %s%s", loadCase, step, 0.25 * step, system.name,
                         fixed ? "FIXED" : "FREE", eol);
            std::fprintf(out, "COLUMNS");
            for (const unsigned int slot : slots)
            {
                const ColumnName& column = cColumns[slot];
                const char* unit = column.kind == cKindLength   ? system.length
                                   : column.kind == cKindStress ? system.stress
                                   : column.kind == cKindTemperature ? system.temperature
                                                                     : nullptr;
                std::fprintf(out, " %s:%s", column.name, cKindNames[column.kind]);
                if (unit)
                    std::fprintf(out, "[%s]", unit);
            }
            std::fprintf(out, "%s", eol);
            // Brings displacements drawn in metres to about the right size in the block's unit.
            // The factors for in and ft are rounded, which does no harm since both sides read only
            // the numbers that are written.
            const double lengthScale = std::strcmp(system.length, "m") == 0    ? 1.0
                                       : std::strcmp(system.length, "mm") == 0 ? 1000.0
                                       : std::strcmp(system.length, "in") == 0 ? 39.37
                                                                               : 3.28;

            for (unsigned int i = size.entities; i > 1; --i)
                std::swap(order[i - 1], order[draw.Below(i)]);
            for (unsigned int k = 0; k < size.entities; ++k)
            {
                const unsigned int e = order[k];
                if (draw.Below(400) == 0)
                    std::fprintf(out, "$ entity %d%s", ids[e], eol);
                if (draw.Below(700) == 0)
                    std::fprintf(out, "%s", eol);
                // Drawn once per row: 1 spoils the fifth field, 2 cuts the row short, and the
                // other values leave it whole. The number form is also one per row, so a free row
                // writes its lengths and its stress alike.
                const unsigned int damage = draw.Below(6000);
                const unsigned int form = draw.Below(3);
                for (unsigned int c = 0; c < cSlotCount; ++c)
                {
                    const unsigned int slot = slots[c];
                    const ColumnKind kind = cColumns[slot].kind;
                    const unsigned int width = cFixedWidth[kind];
                    if (c > 0 && !fixed)
                        std::fputc(separator, out);
                    if (damage == 1 && c == 4)
                    {
                        // In a fixed row the text is padded to the field's width, so that in a
                        // field of 12 or 16 characters the columns behind it keep their places.
                        std::fprintf(out, "%*s", fixed ? static_cast<int>(width) : 0, "1.2.3e");
                        continue;
                    }
                    // The row ends after six of its eight fields. ReadCells then finds no seventh
                    // field, or too few characters for its width, and returns false.
                    if (damage == 2 && c == 6)
                        break; // a row cut short
                    // A smooth wave over entity, case and step, so the envelopes and peaks differ
                    // between groups. The random parts are added per field below.
                    const double wave = std::sin(0.001 * e + 0.7 * loadCase + 0.13 * step);
                    switch (slot)
                    {
                    case cSlotId:
                        std::fprintf(out, fixed ? "%10d" : "%d", ids[e]);
                        break;
                    case cSlotName:
                        std::fprintf(out, fixed ? "%-24s" : "%s", names[e].c_str());
                        break;
                    case cSlotUx:
                    case cSlotUy:
                    case cSlotUz:
                        // UX, UY and UZ are scaled by 1, 2 and 3, which 1 + slot - cSlotUx yields.
                        // This relies on the three slots being consecutive in Slot.
                        WriteNumber(out, lengthScale * 0.01 * (wave + 0.3 * draw.Unit() - 0.15) *
                                             (1 + slot - cSlotUx),
                                    form, fixed, width);
                        break;
                    case cSlotStress:
                        // The stress is made in pascals and divided by the size of the block's
                        // unit. The last branch, 47.88, stands for psf, the one stress unit not
                        // tested by name.
                        WriteNumber(out, (80.0e6 * wave + 4.0e6 * draw.Unit()) /
                                             (std::strcmp(system.stress, "Pa") == 0    ? 1.0
                                              : std::strcmp(system.stress, "MPa") == 0 ? 1.0e6
                                              : std::strcmp(system.stress, "GPa") == 0 ? 1.0e9
                                              : std::strcmp(system.stress, "psi") == 0 ? 6894.76
                                                                                        : 47.88),
                                    form, fixed, width);
                        break;
                    case cSlotTemperature:
                        // Form 2 keeps free-format temperatures in plain fixed-point. The number
                        // is drawn from the same range whatever the unit, so 25 may mean 25 K in
                        // one block and 25 F in another.
                        WriteNumber(out, 20.0 + 30.0 * draw.Unit(), 2, fixed, width);
                        break;
                    default:
                        std::fprintf(out, fixed ? "%3d" : "%d", draw.Below(50) != 0 ? 1 : 0);
                        break;
                    }
                }
                std::fprintf(out, "%s", eol);
            }
            std::fprintf(out, "END%s\n", eol);
        }
    // fclose writes out what is still buffered, so a full disk may show only here.
    return std::fclose(out) == 0;
}

// The byte length of a line without its trailing control characters, as
// both sides trim them.
inline std::size_t TrimmedLength(std::string_view line)
{
    // Codes below 32 and 127 are cut from the end, which takes off the CR of a CR LF line. A blank
    // has code 32 and stays, so a fixed row keeps its width. A line of control characters alone
    // gives 0 and is then skipped as empty.
    std::size_t length = line.size();
    while (length > 0 && (static_cast<unsigned char>(line[length - 1]) < 32 ||
                          line[length - 1] == 127))
        --length;
    return length;
}

// A field of a fixed-format row, without the blanks around it.
inline std::string_view TrimBlanks(std::string_view field)
{
    // For "    12" first is 4 and last is 5, so the result is the 2 characters "12". A field of
    // blanks alone gives an empty view; for a NAME field ReadRow then rejects the row.
    const std::size_t first = field.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return std::string_view();
    const std::size_t last = field.find_last_not_of(' ');
    return field.substr(first, last - first + 1);
}

// The set part of an entity name (before its first '.').
inline std::string_view SetOf(std::string_view name)
{
    // find gives npos when there is no '.', and the min turns that into the whole name.
    // "WING_RIB_3.NODE2" gives "WING_RIB_3".
    return name.substr(0, std::min(name.find('.'), name.size()));
}

// The top entries of a load case by displacement: the largest norms first,
// ties by the smaller id; both sides select with this same code.
struct TopEntry
{
    // Both Sort methods fill an entry by position, as {norm, id, entity}, so the order of the
    // members matters.
    double norm;
    int id;
    int entity;
};
inline bool Before(const TopEntry& a, const TopEntry& b)
{
    // Ids are distinct, so no two entries tie completely. That makes the chosen 20 independent of
    // the order in which entities are offered.
    return a.norm > b.norm || (a.norm == b.norm && a.id < b.id);
}
// Insertion into a list kept sorted by Before, best entry first. The caller supplies room for
// cTopCount entries and starts with count at 0; only the first count entries hold values.
inline void Offer(TopEntry* top, unsigned int& count, const TopEntry& entry)
{
    // The last entry is the weakest of a full list, so one comparison turns away most entities
    // once the list has filled with large norms.
    if (count == cTopCount && !Before(entry, top[cTopCount - 1]))
        return;
    // While there is room the new entry starts behind the last one and count grows: with count 5
    // it starts at place 5 and count becomes 6. In a full list it starts at place 19, and the
    // weakest entry is overwritten.
    unsigned int i = count < cTopCount ? count++ : cTopCount - 1;
    for (; i > 0 && Before(entry, top[i - 1]); --i)
        top[i] = top[i - 1];
    top[i] = entry;
}

// A group's envelope, reduced from its rows.
struct Envelope
{
    // Norms are never negative, so the zero from Envelope{} is a valid start for this maximum. The
    // stress and temperature limits have no such floor and start at infinities in Reduce.
    double maxNorm;
    double mean[3];
    double maxStress;
    double minTemperature, maxTemperature;
    int notOk;
    int rows;
};

// A parsed row, in SI units.
struct Row
{
    int id;
    int entity;
    // Index into the per-block arrays, mBlockCase and its companions. The row's load case is found
    // through it.
    int block;
    int ok;
    double u[3];
    double stress;
    double temperature;
};

// The digest of a side's results: every row in SI units, the groups, the
// envelopes, the sorted ids, the top lists and the entity names.
template <typename Rows, typename Ints, typename Envelopes, typename Names>
std::uint64_t DigestOf(const Rows& rows, const Ints& groupOfRow, const Envelopes& envelopes,
                       const Ints& sortedIds, const Ints& topIds, const Names& names)
{
    Digest digest;
    for (const Row& row : rows)
    {
        digest.Add(row.id);
        digest.Add(row.entity);
        digest.Add(row.ok);
        digest.AddAll(row.u);
        digest.Add(row.stress);
        digest.Add(row.temperature);
    }
    digest.AddAll(groupOfRow);
    for (const Envelope& envelope : envelopes)
    {
        digest.Add(envelope.maxNorm);
        digest.AddAll(envelope.mean);
        digest.Add(envelope.maxStress);
        digest.Add(envelope.notOk);
    }
    digest.AddAll(sortedIds);
    digest.AddAll(topIds);
    // The names are held as pointers, whose values would differ between the two processes. The
    // text behind each one is digested instead.
    for (const auto* name : names)
        digest.Add(name->c_str());
    return digest.Value();
}

// A column of the current block: its slot, kind, unit and fixed width.
struct Column
{
    Slot slot;
    ColumnKind kind;
    // SI value = value * factor + offset, the defaults 1 and 0 leaving a value without a unit as
    // it is.
    double factor, offset;
    // Used only in a fixed-format block.
    unsigned int width;
};

// The fields of a row into the cells, by the block's columns (cut by width in
// a fixed-format block, split by the delimiters in a free one), each read by
// its kind and turned into SI units; the name's field into name. False for a
// damaged row. Each side brings its own splitter and its own cells.
template <typename Splitter, typename Cell>
bool ReadCells(std::string_view text, bool fixed, const Column* columns, unsigned int columnCount,
               Cell* cells, std::string_view& name)
{
    // Splits only free rows; a fixed row is cut by offset and the splitter is never asked. Fields
    // beyond the last declared column are not looked at. When false comes back, some cells already
    // hold values of the damaged row, so the caller must drop them.
    Splitter fields(text);
    std::size_t offset = 0;
    for (unsigned int c = 0; c < columnCount; ++c)
    {
        const Column& column = columns[c];
        std::string_view field;
        if (fixed)
        {
            // The whole width must be there, so a short row fails here before substr could cut a
            // shortened field. An undamaged fixed row has 10 + 24 + 4 * 16 + 12 + 3 = 113
            // characters.
            if (offset + column.width > text.size())
                return false;
            field = TrimBlanks(text.substr(offset, column.width));
            offset += column.width;
        }
        else if (!fields.Next(field))
            return false;
        const char* const first = field.data();
        const char* const last = first + field.size();
        switch (column.kind)
        {
        case cKindId:
        {
            int id;
            if (!ReadInt(first, last, id))
                return false;
            // The cast makes the cell hold a long on both sides. The standard side's Cell has no
            // int among its alternatives, and AsLong and the library's conversion read the id back
            // from the long.
            cells[column.slot] = static_cast<long>(id);
            break;
        }
        case cKindName:
            // name is a view into the caller's line and is not copied here. It has to be interned
            // before the next line is read into that buffer.
            name = field;
            break;
        case cKindFlag:
            // Anything but the exact text 1 counts as false, so a flag field never makes the row a
            // damaged one.
            cells[column.slot] = field == "1";
            break;
        default:
        {
            double value;
            if (!ReadDouble(first, last, value))
                return false;
            cells[column.slot] = value * column.factor + column.offset;
            break;
        }
        }
    }
    return true;
}

// ---- the post-processor on the library -------------------------------------------

// A row's fields as the library splits them: no hidden state, nothing written.
class Tokens : public ZEQKelTokenizer
{
public:
    explicit Tokens(std::string_view text) : ZEQKelTokenizer(text, cDelimiterView) {}
};

class LibraryPostprocessor
{
public:
    LibraryPostprocessor()
    {
        // The unit objects serve only to carry factor and offset under their name; DeclareColumns
        // reads these two back and nothing else.
        for (const UnitDefinition& unit : cUnits)
            mUnits.try_emplace(ZEQKelString(unit.name),
                               ZEQKelUnit(0, 0, 0, 0, 0, 0, 0, 0, unit.factor, unit.offset, 1.0));
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Read(const char* path)
    {
        ZEQKelFile results(ZEQKelString(path), "rb");
        ZEQKelString line;
        bool inBlock = false;
        // Where the next line outside a block begins. It is taken before a line is read, since
        // after reading a BLOCK line the stream already stands behind it.
        ZEQKelFilePos lineStart;
        results.GetPos(lineStart);
        while (results.GetLine(line, 0))
        {
            // A view into line, valid until the next GetLine fills that string again. Whatever is
            // to outlive the loop pass is converted or interned before then.
            const std::string_view text = line.view();
            if (text.empty() || text[0] == '$' || text[0] == '#')
            {
                // Comments and blank lines are skipped inside blocks too. The position has to move
                // past them, or a BLOCK line after a comment would be reported at the comment's
                // position.
                results.GetPos(lineStart);
                continue;
            }
            // Outside a block each line is taken for a header. When DeclareColumns refuses a
            // block, inBlock falls back to false, so its rows and its END go to StartBlock and
            // each is counted as a bad row until the next BLOCK line.
            if (!inBlock)
            {
                inBlock = StartBlock(text, lineStart);
            }
            else if (text == "END")
                inBlock = false;
            else if (text.compare(0, 8, "COLUMNS ") == 0)
                inBlock = DeclareColumns(text.substr(8));
            else
                ReadRow(text);
            // Inside a block the positions are not needed, so the stream is not asked for them on
            // every data row.
            if (!inBlock)
                results.GetPos(lineStart);
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Group()
    {
        mGroupOfRow.reserve(mRows.size());
        for (const Row& row : mRows)
        {
            // Load case and set share one int: case 2 and set 5 give 2 * 65536 + 5 = 131077, from
            // which Report takes 131077 / 65536 = 2 and 131077 % 65536 = 5. The set index has to
            // stay below 65536 for this.
            const int key = mBlockCase[static_cast<unsigned int>(row.block)] * 65536 +
                            mSetOfEntity[static_cast<unsigned int>(row.entity)];
            // The current group count is offered as the index of a new group. If the key is known
            // the offer is dropped and the stored index is kept, so groups are numbered by their
            // first row.
            const auto entry = mGroupIndex.try_emplace(key, static_cast<int>(mGroupRows.size()));
            if (entry.second)
            {
                mGroupRows.push_back(ZEQKelVector<int>());
                mGroupKeys.push_back(key);
            }
            const int group = entry.first->second;
            // The row's index is found from its address. This needs mRows to be contiguous and the
            // loop variable to be a reference; with a copy the difference would mean nothing.
            mGroupRows[static_cast<unsigned int>(group)].push_back(
                static_cast<int>(&row - &mRows[0]));
            mGroupOfRow.push_back(group);
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Reduce()
    {
        mEnvelopes.resize(mGroupRows.size(), Envelope{});
        for (unsigned int g = 0; g < mGroupRows.size(); ++g)
        {
            const ZEQKelVector<int>& rows = mGroupRows[g];
            Envelope envelope{};
            // Infinities make the first row replace all three limits, whatever its sign.
            envelope.maxStress = -HUGE_VAL;
            envelope.minTemperature = HUGE_VAL;
            envelope.maxTemperature = -HUGE_VAL;
            ZEQKel3DVector sum;
            for (const int r : rows)
            {
                const Row& row = mRows[static_cast<unsigned int>(r)];
                const ZEQKel3DVector u(row.u);
                envelope.maxNorm = std::max(envelope.maxNorm, u.Norm());
                sum += u;
                envelope.maxStress = std::max(envelope.maxStress, row.stress);
                envelope.minTemperature = std::min(envelope.minTemperature, row.temperature);
                envelope.maxTemperature = std::max(envelope.maxTemperature, row.temperature);
                envelope.notOk += row.ok ? 0 : 1;
            }
            envelope.rows = static_cast<int>(rows.size());
            // A group is created together with its first row, so the row count is at least 1 and
            // the division is defined. How it rounds matters, since the standard side has to reach
            // the same bits.
            const ZEQKel3DVector mean = sum / static_cast<double>(rows.size());
            envelope.mean[0] = mean.X();
            envelope.mean[1] = mean.Y();
            envelope.mean[2] = mean.Z();
            mEnvelopes[g] = envelope;
        }
        // Each entity's largest displacement in each load case, and its stress there.
        const unsigned int cells = mCaseCount * mEntityNames.size();
        // -1 marks an entity without a row in that load case. A true norm is 0 or more, so the
        // first row always replaces it, and Sort and Report test the sign to skip such entities.
        mPeakNorm.resize(cells, -1.0);
        mPeakStress.resize(cells, 0.0);
        for (const Row& row : mRows)
        {
            // One block of entities per load case, cases counted from 1 in the file and from 0
            // here. With 40000 entities, case 2 and entity 5 give cell 40005.
            const unsigned int cell =
                static_cast<unsigned int>(mBlockCase[static_cast<unsigned int>(row.block)] - 1) *
                    mEntityNames.size() +
                static_cast<unsigned int>(row.entity);
            const double norm = ZEQKel3DVector(row.u).Norm();
            // Strictly greater, so of several equal norms the earliest row keeps its stress. Both
            // sides walk the rows in file order and so pick the same one.
            if (norm > mPeakNorm[cell])
            {
                mPeakNorm[cell] = norm;
                // The stress of the row with the largest displacement, not the largest stress of
                // the entity.
                mPeakStress[cell] = row.stress;
            }
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Sort()
    {
        // Sorted in a copy, because mEntityIds has to stay lined up with the entity indices.
        mSortedIds = mEntityIds;
        ZEQKelSortInt(mSortedIds.begin(), static_cast<int>(mSortedIds.size()));
        // The load case is the high part of a key, so sorting orders the groups by case first and
        // then by set index, which is the order of the sets' first appearance and not of their
        // names.
        mSortedGroups = mGroupKeys;
        ZEQKelSortInt(mSortedGroups.begin(), static_cast<int>(mSortedGroups.size()));
        // Each case owns cTopCount places. With fewer entries the rest stay 0, so mTopCounts has
        // to be asked how many are real. The digest covers the zeros as well, so both sides need
        // the same filler.
        mTopIds.resize(mCaseCount * cTopCount, 0);
        mTopCounts.resize(mCaseCount, 0);
        for (unsigned int c = 0; c < mCaseCount; ++c)
        {
            TopEntry top[cTopCount];
            unsigned int count = 0;
            for (unsigned int e = 0; e < mEntityNames.size(); ++e)
                if (mPeakNorm[c * mEntityNames.size() + e] >= 0.0)
                    Offer(top, count,
                          {mPeakNorm[c * mEntityNames.size() + e], mEntityIds[e], static_cast<int>(e)});
            int* ids = &mTopIds[c * cTopCount];
            for (unsigned int k = 0; k < count; ++k)
                ids[k] = top[k].id;
            // The 20 were chosen by norm, but the list is put in order of id, and Report prints it
            // that way. From here on the rank by displacement is gone.
            ZEQKelSortInt(ids, static_cast<int>(count));
            mTopCounts[c] = count;
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Report(const char* path)
    {
        ZEQKelFile report(ZEQKelString(path), "wb");
        report.PrintF("results report\nblocks %u rows %u bad rows %u entities %u sets %u\n",
                      mBlockCase.size(), mRows.size(), mBadRows, mEntityNames.size(),
                      mSetNames.size());
        for (unsigned int b = 0; b < mBlockCase.size(); ++b)
            report.PrintF("BLOCK %d %d at '%s' rows %d\n", mBlockCase[b], mBlockStep[b],
                          mBlockPositions[b].c_str(), mBlockRows[b]);

        // The Append functions do not check for room. The longest line, an ENVELOPE with seven
        // numbers of 14 characters or so, a set name and a few integers, stays under 200
        // characters; longer names or more columns have to be weighed against the 512.
        char line[512];
        for (const int key : mSortedGroups)
        {
            // Not tested against end(), since the sorted keys are a copy of mGroupKeys, which
            // Group fills together with this map.
            const int group = mGroupIndex.find(key)->second;
            const Envelope& envelope = mEnvelopes[static_cast<unsigned int>(group)];
            char* out = AppendText(line, "ENVELOPE ");
            out = AppendDecimal(out, key / 65536);
            *out++ = ' ';
            out = AppendText(out, *mSetNames[static_cast<unsigned int>(key % 65536)]);
            *out++ = ' ';
            out = AppendDecimal(out, envelope.rows);
            out = AppendNumber(out, envelope.maxNorm);
            for (const double m : envelope.mean)
                out = AppendNumber(out, m);
            out = AppendNumber(out, envelope.maxStress);
            out = AppendNumber(out, envelope.minTemperature);
            out = AppendNumber(out, envelope.maxTemperature);
            *out++ = ' ';
            out = AppendDecimal(out, envelope.notOk);
            *out++ = '\n';
            report.Write(line, static_cast<unsigned int>(out - line));
        }

        const unsigned int entities = mEntityNames.size();
        for (unsigned int c = 0; c < mCaseCount; ++c)
        {
            // The heading stays in the buffer and out stays behind it, so the first entry is
            // appended and both go out in one write.
            char* out = AppendText(line, "TOP ");
            out = AppendDecimal(out, static_cast<long>(c + 1));
            *out++ = '\n';
            for (unsigned int k = 0; k < mTopCounts[c]; ++k)
            {
                const int id = mTopIds[c * cTopCount + k];
                // The id came from mEntityIds, and ReadRow puts each id there and into the map
                // together, so the search always succeeds.
                const unsigned int e = static_cast<unsigned int>(mEntityOfId.find(id)->second);
                out = AppendDecimal(out, id);
                *out++ = ' ';
                out = AppendText(out, *mEntityNames[e]);
                out = AppendNumber(out, mPeakNorm[c * entities + e]);
                out = AppendNumber(out, mPeakStress[c * entities + e]);
                *out++ = '\n';
                report.Write(line, static_cast<unsigned int>(out - line));
                out = line;
            }
            // Writes the heading alone when the case has no entries. Otherwise out is back at the
            // start of the buffer and this writes 0 bytes.
            report.Write(line, static_cast<unsigned int>(out - line));
            out = AppendText(line, "CASE ");
            out = AppendDecimal(out, static_cast<long>(c + 1));
            *out++ = '\n';
            report.Write(line, static_cast<unsigned int>(out - line));
            for (const int id : mSortedIds)
            {
                const unsigned int e = static_cast<unsigned int>(mEntityOfId.find(id)->second);
                // No good row of this entity was read in this load case, so it has no peak to
                // print.
                if (mPeakNorm[c * entities + e] < 0.0)
                    continue;
                out = AppendDecimal(line, id);
                *out++ = ' ';
                out = AppendText(out, *mEntityNames[e]);
                out = AppendNumber(out, mPeakNorm[c * entities + e]);
                out = AppendNumber(out, mPeakStress[c * entities + e]);
                *out++ = '\n';
                report.Write(line, static_cast<unsigned int>(out - line));
            }
        }
    }

    // Meant for the time after Sort, since it takes in the envelopes, the sorted ids and the top
    // lists. RunSide calls it outside the timed phases.
    std::uint64_t ResultDigest() const
    {
        return DigestOf(mRows, mGroupOfRow, mEnvelopes, mSortedIds, mTopIds, mEntityNames);
    }

    void Describe(SideResult& result) const
    {
        result.counts[cBlockCount] = mBlockCase.size();
        result.counts[cRowCount] = mRows.size();
        result.counts[cBadRowCount] = mBadRows;
        result.counts[cEntityCount] = mEntityNames.size();
        result.counts[cSetCount] = mSetNames.size();
        result.counts[cGroupCount] = mGroupRows.size();
    }

private:
    // A column of the current block: its slot, kind and unit.
    // BLOCK <case> <step> <time> <system> <FREE|FIXED>
    bool StartBlock(std::string_view text, const ZEQKelFilePos& start)
    {
        ZEQKelTokenizer fields(text, cDelimiterView);
        std::string_view word, loadCase, step, time, system, format;
        // All six words must be there, though time and system are not used afterwards: the units
        // come from the COLUMNS line. Because every line outside a block lands here, a stray one
        // is counted as a bad row.
        if (!fields.Next(word) || word != "BLOCK" || !fields.Next(loadCase) || !fields.Next(step) ||
            !fields.Next(time) || !fields.Next(system) || !fields.Next(format))
        {
            ++mBadRows;
            return false;
        }
        mFixed = format == "FIXED";
        const int c = IntOf(loadCase);
        // The highest case number seen, not the number of different cases. It sizes the per-case
        // tables, which are indexed by case - 1, so cases have to be numbered from 1.
        mCaseCount = std::max(mCaseCount, static_cast<unsigned int>(c));
        mBlockCase.push_back(c);
        mBlockStep.push_back(IntOf(step));
        mBlockPositions.push_back(start.Get());
        // The four block arrays grow together, so one index serves them all. The row count starts
        // at 0 and stays there if the column line is refused; the block is still listed in the
        // report.
        mBlockRows.push_back(0);
        return true;
    }

    // <name>:<kind>[<unit>] ...
    bool DeclareColumns(std::string_view text)
    {
        mColumnCount = 0;
        for (const std::string_view field : ZEQKelTokenizer(text, cDelimiterView))
        {
            // Tested before anything is stored, so a ninth column cannot be written past the end
            // of mColumns.
            if (mColumnCount == cSlotCount)
                return false;
            const std::size_t colon = field.find(':');
            const std::string_view name = field.substr(0, colon);
            const std::size_t bracket = field.find('[');
            Column column{cSlotCount, cKindUnknown, 1.0, 0.0, 0};
            for (const ColumnName& known : cColumns)
                if (name == known.name)
                {
                    column.slot = known.slot;
                    column.kind = known.kind;
                }
            // Must come before the width is looked up: an unknown column has kind cKindUnknown,
            // which lies one past the end of cFixedWidth.
            if (column.slot == cSlotCount)
                return false;
            column.width = cFixedWidth[column.kind];
            if (bracket != std::string_view::npos)
            {
                // The 2 takes off the bracket itself and the closing one. In UX:LENGTH[mm] the
                // bracket is at 9 and the size is 13, so 13 - 9 - 2 = 2 characters are taken from
                // place 10: mm.
                const std::string_view unit =
                    field.substr(bracket + 1, field.size() - bracket - 2);
                const auto found = mUnits.find(unit);
                if (found == mUnits.end())
                    return false;
                column.factor = found->second.GetFactor();
                column.offset = found->second.GetOffset();
            }
            mColumns[mColumnCount++] = column;
            // Each cell's variant takes the column's kind once per block.
            mCells[column.slot].Init(column.kind == cKindId     ? ZEQKelVariant::eKindLong
                                     : column.kind == cKindFlag ? ZEQKelVariant::eKindBool
                                     : column.kind == cKindName ? ZEQKelVariant::eKindNone
                                                                : ZEQKelVariant::eKindDouble);
        }
        // A line with fewer columns is refused too, since ReadRow expects every slot to be filled.
        return mColumnCount == cSlotCount;
    }

    void ReadRow(std::string_view text)
    {
        std::string_view name;
        // Nothing is stored before this test passes, so a damaged row leaves only its mark in
        // mBadRows. The empty name is tested here because ReadCells accepts a NAME field of
        // blanks.
        if (!ReadCells<Tokens>(text, mFixed, mColumns, mColumnCount, mCells, name) || name.empty())
        {
            ++mBadRows;
            return;
        }
        Row row;
        row.id = static_cast<int>(static_cast<long>(mCells[cSlotId]));
        // StartBlock has already added the current block, so its index is the last one.
        row.block = static_cast<int>(mBlockCase.size()) - 1;
        row.ok = static_cast<bool>(mCells[cSlotFlag]) ? 1 : 0;
        row.u[0] = static_cast<double>(mCells[cSlotUx]);
        row.u[1] = static_cast<double>(mCells[cSlotUy]);
        row.u[2] = static_cast<double>(mCells[cSlotUz]);
        row.stress = static_cast<double>(mCells[cSlotStress]);
        row.temperature = static_cast<double>(mCells[cSlotTemperature]);
        // A new id gets the current entity count as its index, so the three arrays below must be
        // extended right away. An entity keeps the name and set of its first good row; names in
        // its later rows are read but not used.
        const auto entry = mEntityOfId.try_emplace(row.id, static_cast<int>(mEntityNames.size()));
        if (entry.second)
        {
            const ZEQKelString& interned = ZEQKelString::CreateInCache(name);
            mEntityNames.push_back(&interned);
            mEntityIds.push_back(row.id);
            mSetOfEntity.push_back(SetIndex(SetOf(name)));
        }
        row.entity = entry.first->second;
        mRows.push_back(row);
        // Counts good rows only, for the BLOCK lines of the report.
        ++mBlockRows[mBlockRows.size() - 1];
    }

    int SetIndex(std::string_view set)
    {
        // The set is looked up by the address of its cached text and not by its characters. That
        // works as long as equal texts come back from the cache as one and the same object.
        const ZEQKelString* interned = &ZEQKelString::CreateInCache(set);
        const auto entry = mSetIndex.try_emplace(interned, static_cast<int>(mSetNames.size()));
        if (entry.second)
            mSetNames.push_back(interned);
        return entry.first->second;
    }

    // Like the other Append functions it returns the place behind what it wrote and adds no NUL,
    // so calls can be chained and the line's length is out - line.
    static char* AppendText(char* out, const char* text)
    {
        const std::size_t length = std::strlen(text);
        std::memcpy(out, text, length);
        return out + length;
    }
    static char* AppendText(char* out, const ZEQKelString& text)
    {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }

    static char* AppendNumber(char* out, double value)
    {
        *out++ = ' ';
        // The returned length moves out forward. The text has to match the standard side's
        // to_chars output with its padding byte for byte, or the two reports differ.
        return out + ZEQKelConvertDoubleToString(value, out, 32, cPrecision, cWidth, ' ', 0, 0, 0);
    }

    ZEQKelHashMap<ZEQKelString, ZEQKelUnit> mUnits;
    Column mColumns[cSlotCount];
    ZEQKelVariant mCells[cSlotCount];
    unsigned int mColumnCount = 0;
    bool mFixed = false;

    // One entry per accepted BLOCK line in each, and in mBlockPositions.
    ZEQKelVector<int> mBlockCase, mBlockStep, mBlockRows;
    ZEQKelVector<ZEQKelString> mBlockPositions;
    unsigned int mCaseCount = 0;
    unsigned int mBadRows = 0;
    ZEQKelVector<Row> mRows;

    ZEQKelHashMap<int, int> mEntityOfId;
    // Indexed by entity, as are mEntityIds and mSetOfEntity; ReadRow extends the three together.
    // The index is the order of first appearance, so it has no relation to the size of the id.
    ZEQKelVector<const ZEQKelString*> mEntityNames; // cached texts
    ZEQKelVector<int> mEntityIds;
    ZEQKelVector<int> mSetOfEntity;
    ZEQKelHashMap<const ZEQKelString*, int> mSetIndex;
    ZEQKelVector<const ZEQKelString*> mSetNames;

    ZEQKelHashMap<int, int> mGroupIndex; // case * 65536 + set to the group
    ZEQKelVector<ZEQKelVector<int>> mGroupRows;
    // The key of each group by its index, the reverse of mGroupIndex.
    ZEQKelVector<int> mGroupKeys;
    ZEQKelVector<int> mGroupOfRow;

    ZEQKelVector<Envelope> mEnvelopes;
    // Indexed by (case - 1) * entities + entity; a norm of -1 means no row.
    ZEQKelVector<double> mPeakNorm, mPeakStress; // per load case and entity

    ZEQKelVector<int> mSortedIds, mSortedGroups;
    // cTopCount places per load case, of which the first mTopCounts[case - 1] are filled.
    ZEQKelVector<int> mTopIds;
    ZEQKelVector<unsigned int> mTopCounts;
};

// ---- the same post-processor on the standard library -----------------------------

// The fields of a line one by one, as a user splits with std::string_view.
class Fields
{
public:
    explicit Fields(std::string_view line) : mRest(line) {}
    bool Next(std::string_view& field)
    {
        // Skipping all delimiters first makes a run of them count as one, so "12,,A" gives "12"
        // and "A" and never an empty field. Delimiters at the end of a line lead to false instead
        // of one more field.
        const std::size_t start = mRest.find_first_not_of(cDelimiters);
        if (start == std::string_view::npos)
            return false;
        mRest.remove_prefix(start);
        // The last field has no delimiter behind it; find_first_of then gives npos and the min
        // takes the rest of the line.
        const std::size_t end = std::min(mRest.find_first_of(cDelimiters), mRest.size());
        field = mRest.substr(0, end);
        mRest.remove_prefix(end);
        return true;
    }

private:
    std::string_view mRest;
};

// A cell of the kinds the library's variant holds.
using Cell = std::variant<std::monostate, bool, char, short, long, float, double,
                          std::complex<float>, std::complex<double>, std::string>;

// A cell as a double: the arithmetic kinds convert, anything else gives 0.
inline double AsDouble(const Cell& cell)
{
    // The lambda is compiled once for each alternative. if constexpr drops the cast for the types
    // that have none to double, such as the string, which would not compile.
    return std::visit(
        [](const auto& value) -> double {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_arithmetic_v<T>)
                return static_cast<double>(value);
            else
                return 0.0;
        },
        cell);
}
inline long AsLong(const Cell& cell)
{
    return std::visit(
        [](const auto& value) -> long {
            using T = std::decay_t<decltype(value)>;
            // Narrower than the test in AsDouble: a float or double cell gives 0 here and is not
            // truncated.
            if constexpr (std::is_integral_v<T>)
                return static_cast<long>(value);
            else
                return 0;
        },
        cell);
}

// A position as the library's position text writes it: base 64, digits from
// '0' (code 48) up, '!' before a negative one, nothing for 0.
std::string PositionText(long long position)
{
    // A 64-bit magnitude takes at most 11 digits of 6 bits, and the sign one more, so 16 places
    // are enough.
    char digits[16];
    char* p = digits + sizeof digits;
    // Negated as an unsigned number, since the most negative long long has no positive counterpart
    // and negating it directly would overflow.
    unsigned long long magnitude =
        position < 0 ? 0ull - static_cast<unsigned long long>(position)
                     : static_cast<unsigned long long>(position);
    // Digits come out lowest first and are stored from the end of the buffer backwards. For 100,
    // 100 % 64 = 36 gives code 84, a T, then 1 gives a 1, so the text is 1T. For 0 the loop does
    // not run and the text is empty.
    while (magnitude != 0)
    {
        *--p = static_cast<char>(48 + magnitude % 64);
        magnitude /= 64;
    }
    if (position < 0)
        *--p = '!';
    return std::string(p, static_cast<std::size_t>(digits + sizeof digits - p));
}

class StandardPostprocessor
{
public:
    StandardPostprocessor()
    {
        for (const UnitDefinition& unit : cUnits)
            mUnits.emplace(unit.name, unit);
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Read(const char* path)
    {
        std::ifstream results(path, std::ios::binary);
        std::string line;
        bool inBlock = false;
        long long lineStart = results.tellg();
        while (std::getline(results, line))
        {
            // getline takes off only the line feed, so the trimming is done here, as a shorter
            // view that leaves the string itself alone. The view ends with the next getline.
            const std::string_view text(line.data(), TrimmedLength(line));
            if (text.empty() || text[0] == '$' || text[0] == '#')
            {
                lineStart = results.tellg();
                continue;
            }
            if (!inBlock)
                inBlock = StartBlock(text, lineStart);
            else if (text == "END")
                inBlock = false;
            else if (text.compare(0, 8, "COLUMNS ") == 0)
                inBlock = DeclareColumns(text.substr(8));
            else
                ReadRow(text);
            if (!inBlock)
                lineStart = results.tellg();
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Group()
    {
        mGroupOfRow.reserve(mRows.size());
        for (const Row& row : mRows)
        {
            const int key = mBlockCase[static_cast<std::size_t>(row.block)] * 65536 +
                            mSetOfEntity[static_cast<std::size_t>(row.entity)];
            const auto entry = mGroupIndex.try_emplace(key, static_cast<int>(mGroupRows.size()));
            if (entry.second)
            {
                mGroupRows.emplace_back();
                mGroupKeys.push_back(key);
            }
            const int group = entry.first->second;
            mGroupRows[static_cast<std::size_t>(group)].push_back(
                static_cast<int>(&row - &mRows[0]));
            mGroupOfRow.push_back(group);
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Reduce()
    {
        mEnvelopes.resize(mGroupRows.size(), Envelope{});
        for (std::size_t g = 0; g < mGroupRows.size(); ++g)
        {
            const std::vector<int>& rows = mGroupRows[g];
            Envelope envelope{};
            envelope.maxStress = -HUGE_VAL;
            envelope.minTemperature = HUGE_VAL;
            envelope.maxTemperature = -HUGE_VAL;
            double sum[3] = {0.0, 0.0, 0.0};
            for (const int r : rows)
            {
                const Row& row = mRows[static_cast<std::size_t>(r)];
                envelope.maxNorm = std::max(envelope.maxNorm, Norm(row.u));
                for (int i = 0; i < 3; ++i)
                    sum[i] += row.u[i];
                envelope.maxStress = std::max(envelope.maxStress, row.stress);
                envelope.minTemperature = std::min(envelope.minTemperature, row.temperature);
                envelope.maxTemperature = std::max(envelope.maxTemperature, row.temperature);
                envelope.notOk += row.ok ? 0 : 1;
            }
            envelope.rows = static_cast<int>(rows.size());
            // Divided as the library divides: by the reciprocal.
            const double inverse = 1.0 / static_cast<double>(rows.size());
            // Multiplying by the rounded reciprocal can differ from a direct division in the last
            // bit, and the digest would show it.
            for (int i = 0; i < 3; ++i)
                envelope.mean[i] = sum[i] * inverse;
            mEnvelopes[g] = envelope;
        }
        const std::size_t cells = mCaseCount * mEntityNames.size();
        // The same marks as on the library side: -1 for no row, 0 for its stress.
        mPeakNorm.assign(cells, -1.0);
        mPeakStress.assign(cells, 0.0);
        for (const Row& row : mRows)
        {
            const std::size_t cell =
                static_cast<std::size_t>(mBlockCase[static_cast<std::size_t>(row.block)] - 1) *
                    mEntityNames.size() +
                static_cast<std::size_t>(row.entity);
            const double norm = Norm(row.u);
            if (norm > mPeakNorm[cell])
            {
                mPeakNorm[cell] = norm;
                mPeakStress[cell] = row.stress;
            }
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Sort()
    {
        mSortedIds = mEntityIds;
        std::sort(mSortedIds.begin(), mSortedIds.end());
        mSortedGroups = mGroupKeys;
        std::sort(mSortedGroups.begin(), mSortedGroups.end());
        // The unused places must be 0 here as well, because the digest reads all of them.
        mTopIds.assign(mCaseCount * cTopCount, 0);
        mTopCounts.assign(mCaseCount, 0);
        const std::size_t entities = mEntityNames.size();
        for (std::size_t c = 0; c < mCaseCount; ++c)
        {
            TopEntry top[cTopCount];
            unsigned int count = 0;
            for (std::size_t e = 0; e < entities; ++e)
                if (mPeakNorm[c * entities + e] >= 0.0)
                    Offer(top, count, {mPeakNorm[c * entities + e], mEntityIds[e], static_cast<int>(e)});
            int* ids = &mTopIds[c * cTopCount];
            for (unsigned int k = 0; k < count; ++k)
                ids[k] = top[k].id;
            std::sort(ids, ids + count);
            mTopCounts[c] = count;
        }
    }

    // Not inlined, so that profiles show each phase on its own.
    __attribute__((noinline)) void Report(const char* path)
    {
        // The stream is local, so its last flush and its closing happen when this method returns
        // and are counted in the report phase.
        std::ofstream report(path, std::ios::binary);
        char line[512];
        int length = std::snprintf(line, sizeof line,
                                   "results report\nblocks %zu rows %zu bad rows %u entities %zu "
                                   "sets %zu\n",
                                   mBlockCase.size(), mRows.size(), mBadRows, mEntityNames.size(),
                                   mSetNames.size());
        report.write(line, length);
        for (std::size_t b = 0; b < mBlockCase.size(); ++b)
        {
            length = std::snprintf(line, sizeof line, "BLOCK %d %d at '%s' rows %d\n", mBlockCase[b],
                                   mBlockStep[b], mBlockPositions[b].c_str(), mBlockRows[b]);
            report.write(line, length);
        }

        for (const int key : mSortedGroups)
        {
            const int group = mGroupIndex.find(key)->second;
            const Envelope& envelope = mEnvelopes[static_cast<std::size_t>(group)];
            char* out = AppendText(line, "ENVELOPE ");
            out = AppendDecimal(out, key / 65536);
            *out++ = ' ';
            out = AppendText(out, *mSetNames[static_cast<std::size_t>(key % 65536)]);
            *out++ = ' ';
            out = AppendDecimal(out, envelope.rows);
            out = AppendNumber(out, envelope.maxNorm);
            for (const double m : envelope.mean)
                out = AppendNumber(out, m);
            out = AppendNumber(out, envelope.maxStress);
            out = AppendNumber(out, envelope.minTemperature);
            out = AppendNumber(out, envelope.maxTemperature);
            *out++ = ' ';
            out = AppendDecimal(out, envelope.notOk);
            *out++ = '\n';
            report.write(line, out - line);
        }

        const std::size_t entities = mEntityNames.size();
        for (std::size_t c = 0; c < mCaseCount; ++c)
        {
            char* out = AppendText(line, "TOP ");
            out = AppendDecimal(out, static_cast<long>(c + 1));
            *out++ = '\n';
            for (unsigned int k = 0; k < mTopCounts[c]; ++k)
            {
                const int id = mTopIds[c * cTopCount + k];
                const std::size_t e = static_cast<std::size_t>(mEntityOfId.find(id)->second);
                out = AppendDecimal(out, id);
                *out++ = ' ';
                out = AppendText(out, *mEntityNames[e]);
                out = AppendNumber(out, mPeakNorm[c * entities + e]);
                out = AppendNumber(out, mPeakStress[c * entities + e]);
                *out++ = '\n';
                report.write(line, out - line);
                out = line;
            }
            // As on the library side, this carries the heading of a case without entries and is
            // otherwise a write of 0 bytes.
            report.write(line, out - line);
            out = AppendText(line, "CASE ");
            out = AppendDecimal(out, static_cast<long>(c + 1));
            *out++ = '\n';
            report.write(line, out - line);
            for (const int id : mSortedIds)
            {
                const std::size_t e = static_cast<std::size_t>(mEntityOfId.find(id)->second);
                if (mPeakNorm[c * entities + e] < 0.0)
                    continue;
                out = AppendDecimal(line, id);
                *out++ = ' ';
                out = AppendText(out, *mEntityNames[e]);
                out = AppendNumber(out, mPeakNorm[c * entities + e]);
                out = AppendNumber(out, mPeakStress[c * entities + e]);
                *out++ = '\n';
                report.write(line, out - line);
            }
        }
    }

    std::uint64_t ResultDigest() const
    {
        return DigestOf(mRows, mGroupOfRow, mEnvelopes, mSortedIds, mTopIds, mEntityNames);
    }

    void Describe(SideResult& result) const
    {
        result.counts[cBlockCount] = static_cast<unsigned int>(mBlockCase.size());
        result.counts[cRowCount] = static_cast<unsigned int>(mRows.size());
        result.counts[cBadRowCount] = mBadRows;
        result.counts[cEntityCount] = static_cast<unsigned int>(mEntityNames.size());
        result.counts[cSetCount] = static_cast<unsigned int>(mSetNames.size());
        result.counts[cGroupCount] = static_cast<unsigned int>(mGroupRows.size());
    }

private:
    // z first, as the library's dot product does.
    static double Norm(const double (&u)[3])
    {
        // Floating-point addition rounds after each step, so another order of the squares could
        // change the last bit of a norm, and with it the digest and even the choice between close
        // peaks.
        return std::sqrt(u[2] * u[2] + u[1] * u[1] + u[0] * u[0]);
    }

    bool StartBlock(std::string_view text, long long start)
    {
        Fields fields(text);
        std::string_view word, loadCase, step, time, system, format;
        if (!fields.Next(word) || word != "BLOCK" || !fields.Next(loadCase) || !fields.Next(step) ||
            !fields.Next(time) || !fields.Next(system) || !fields.Next(format))
        {
            ++mBadRows;
            return false;
        }
        mFixed = format == "FIXED";
        const int c = IntOf(loadCase);
        mCaseCount = std::max(mCaseCount, static_cast<unsigned int>(c));
        mBlockCase.push_back(c);
        mBlockStep.push_back(IntOf(step));
        // Converted at once, so that Report only prints it, as with the text the library side
        // keeps.
        mBlockPositions.push_back(PositionText(start));
        mBlockRows.push_back(0);
        return true;
    }

    bool DeclareColumns(std::string_view text)
    {
        mColumnCount = 0;
        Fields fields(text);
        std::string_view field;
        while (fields.Next(field))
        {
            if (mColumnCount == cSlotCount)
                return false;
            const std::size_t colon = field.find(':');
            const std::string_view name = field.substr(0, colon);
            const std::size_t bracket = field.find('[');
            Column column{cSlotCount, cKindUnknown, 1.0, 0.0, 0};
            for (const ColumnName& known : cColumns)
                if (name == known.name)
                {
                    column.slot = known.slot;
                    column.kind = known.kind;
                }
            if (column.slot == cSlotCount)
                return false;
            column.width = cFixedWidth[column.kind];
            if (bracket != std::string_view::npos)
            {
                const auto found =
                    mUnits.find(std::string(field.substr(bracket + 1, field.size() - bracket - 2)));
                if (found == mUnits.end())
                    return false;
                column.factor = found->second.factor;
                column.offset = found->second.offset;
            }
            mColumns[mColumnCount++] = column;
        }
        return mColumnCount == cSlotCount;
    }

    void ReadRow(std::string_view text)
    {
        std::string_view name;
        if (!ReadCells<Fields>(text, mFixed, mColumns, mColumnCount, mCells, name) || name.empty())
        {
            ++mBadRows;
            return;
        }
        Row row;
        row.id = static_cast<int>(AsLong(mCells[cSlotId]));
        row.block = static_cast<int>(mBlockCase.size()) - 1;
        // std::get throws if the cell holds another kind, so this relies on ReadCells having
        // stored a bool in the flag's slot.
        row.ok = std::get<bool>(mCells[cSlotFlag]) ? 1 : 0;
        row.u[0] = AsDouble(mCells[cSlotUx]);
        row.u[1] = AsDouble(mCells[cSlotUy]);
        row.u[2] = AsDouble(mCells[cSlotUz]);
        row.stress = AsDouble(mCells[cSlotStress]);
        row.temperature = AsDouble(mCells[cSlotTemperature]);
        const auto entry = mEntityOfId.try_emplace(row.id, static_cast<int>(mEntityNames.size()));
        if (entry.second)
        {
            mEntityNames.push_back(Intern(name));
            mEntityIds.push_back(row.id);
            mSetOfEntity.push_back(SetIndex(SetOf(name)));
        }
        row.entity = entry.first->second;
        mRows.push_back(row);
        ++mBlockRows.back();
    }

    const std::string* Intern(std::string_view text)
    {
        // The set can be searched only with a std::string. Reusing one scratch string keeps its
        // capacity from call to call and saves a new string for each lookup.
        mScratch.assign(text.data(), text.size());
        // insert gives the element already there or the new one, so equal texts share one address.
        // The elements of an unordered_set stay where they are when it grows, which lets the
        // callers keep the pointers.
        return &*mNames.insert(mScratch).first;
    }

    int SetIndex(std::string_view set)
    {
        const std::string* interned = Intern(set);
        const auto entry = mSetIndex.try_emplace(interned, static_cast<int>(mSetNames.size()));
        if (entry.second)
            mSetNames.push_back(interned);
        return entry.first->second;
    }

    static char* AppendText(char* out, std::string_view text)
    {
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }

    // A number as to_chars writes it in scientific form, padded to the width.
    static char* AppendNumber(char* out, double value)
    {
        *out++ = ' ';
        char digits[32];
        const char* const end =
            std::to_chars(digits, digits + sizeof digits, value, std::chars_format::scientific,
                          cPrecision)
                .ptr;
        // to_chars does not pad, so the blanks are added by hand: 1.500000e+00 has 12 characters
        // and gets one. A text longer than the width is written whole, since the loop then does
        // not run.
        const int length = static_cast<int>(end - digits);
        for (int pad = cWidth - length; pad > 0; --pad)
            *out++ = ' ';
        std::memcpy(out, digits, static_cast<std::size_t>(length));
        return out + length;
    }

    std::unordered_map<std::string, UnitDefinition> mUnits;
    Column mColumns[cSlotCount];
    Cell mCells[cSlotCount];
    unsigned int mColumnCount = 0;
    bool mFixed = false;

    std::vector<int> mBlockCase, mBlockStep, mBlockRows;
    std::vector<std::string> mBlockPositions;
    unsigned int mCaseCount = 0;
    unsigned int mBadRows = 0;
    std::vector<Row> mRows;

    std::unordered_map<int, int> mEntityOfId;
    // Owns the texts that mEntityNames, mSetNames and the keys of mSetIndex point to. Nothing may
    // be erased from it while they are in use.
    std::unordered_set<std::string> mNames; // interned entity and set names
    std::string mScratch;
    std::vector<const std::string*> mEntityNames;
    std::vector<int> mEntityIds;
    std::vector<int> mSetOfEntity;
    // Keyed by address: it hashes and compares pointers, which is enough because Intern gives
    // equal texts one address.
    std::unordered_map<const std::string*, int> mSetIndex;
    std::vector<const std::string*> mSetNames;

    std::unordered_map<int, int> mGroupIndex;
    std::vector<std::vector<int>> mGroupRows;
    std::vector<int> mGroupKeys;
    std::vector<int> mGroupOfRow;

    std::vector<Envelope> mEnvelopes;
    std::vector<double> mPeakNorm, mPeakStress;

    std::vector<int> mSortedIds, mSortedGroups;
    std::vector<int> mTopIds;
    std::vector<unsigned int> mTopCounts;
};

// ---- running the sides -----------------------------------------------------------

template <typename Postprocessor>
SideResult RunSide(const std::string& input, const std::string& report)
{
    // The phases have to run in this order, as each reads what the ones before it left in the
    // object. Building the object, the digest and the counts lie outside the timed calls.
    SideResult result{};
    Postprocessor postprocessor;
    TimePhase(result, cRead, [&] { postprocessor.Read(input.c_str()); });
    TimePhase(result, cGroup, [&] { postprocessor.Group(); });
    TimePhase(result, cReduce, [&] { postprocessor.Reduce(); });
    TimePhase(result, cSort, [&] { postprocessor.Sort(); });
    TimePhase(result, cReport, [&] { postprocessor.Report(report.c_str()); });
    result.digest = postprocessor.ResultDigest();
    postprocessor.Describe(result);
    // Set last, when all phases, the digest and the counts are in place; until then it is 0 from
    // the initialisation above.
    result.completed = 1;
    return result;
}

SideResult RunLibrary(const std::string& input, const std::string& report)
{
    // A plain function with a fixed signature, as the ApplicationProgram table in main takes one
    // for each side.
    return RunSide<LibraryPostprocessor>(input, report);
}

SideResult RunStandard(const std::string& input, const std::string& report)
{
    return RunSide<StandardPostprocessor>(input, report);
}

bool ParseOptions(int argc, char** argv, ResultsSize& size, DriverOptions& driver)
{
    const CountOption counts[] = {
        {"--entities", &size.entities}, {"--cases", &size.cases}, {"--steps", &size.steps}};
    // Replaces all three sizes at once; it is handed to ReadOptions to be called for --small.
    const auto small = [&size] {
        size.entities = 2000;
        size.cases = 2;
        size.steps = 3;
    };
    // Zero entities, cases or steps are refused, since the file would then hold no rows. On false
    // main returns 2 before any file is made.
    return ReadOptions(argc, argv, counts, small, driver) && size.entities >= 1 &&
           size.cases >= 1 && size.cases < 65536 && size.steps >= 1;
}

} // namespace

int main(int argc, char** argv)
{
    ResultsSize size;
    DriverOptions options;
    if (!ParseOptions(argc, argv, size, options))
        return 2;
    std::printf("post-processor benchmark: %u entities, %u load cases of %u steps, seed %llu, "
                "%d run(s) per side\n",
                size.entities, size.cases, size.steps,
                static_cast<unsigned long long>(options.seed), options.runs);
    const ApplicationProgram program = {"postprocessor", cPhaseCount, cPhaseNames, cFixedCosts,
                                        cCountNames, RunLibrary, RunStandard};
    // Members of a JSON object without its braces, each ending in a comma, so more members have to
    // follow it in the text it is put into.
    const std::string sizes = "  \"entities\": " + std::to_string(size.entities) +
                              ",\n  \"cases\": " + std::to_string(size.cases) +
                              ",\n  \"steps\": " + std::to_string(size.steps) + ",\n";
    // The writer is passed as a callback that gets the path from the driver; size and the seed are
    // captured from here, and its false reports a failed write.
    return RunApplication(program, options, sizes, "results.txt", [&](const std::string& path) {
        return WriteResults(path, size, options.seed);
    });
}
