// The engineering values beside their standard peers: the 3 x 3 matrix
// products and scaling against the same arithmetic on plain double[3][3], the
// solution of a linear system against std::array, the mass matrix's
// accumulation against a std::vector<double>, and the variant's assignment
// and widening conversion against std::variant, and number texts against
// std::to_chars with the same padding, each pair in one process. Both sides
// evaluate in the same order, so they compute the same bits (and bytes).
#include "BenchSupport.h"
#include "ZEQKel.h"

#include <array>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

namespace
{

using Row = std::array<double, 3>;
using Matrix = std::array<Row, 3>;

double Dot(const Row& a, const Row& b)
{
    return a[2] * b[2] + a[1] * b[1] + a[0] * b[0];
}

// The adjugate times the reciprocal of the determinant, as the library does.
bool Solve(const Matrix& m, const Row& b, Row& x)
{
    const double det = m[0][0] * m[1][1] * m[2][2] + m[0][2] * m[1][0] * m[2][1] +
                       m[0][1] * m[1][2] * m[2][0] - m[0][0] * m[1][2] * m[2][1] -
                       m[0][1] * m[1][0] * m[2][2] - m[0][2] * m[1][1] * m[2][0];
    if (det == 0.0 || std::isnan(det))
        return false;
    const double r = 1.0 / det;
    const Matrix inverse = {Row{(m[1][1] * m[2][2] - m[1][2] * m[2][1]) * r,
                                (m[0][2] * m[2][1] - m[0][1] * m[2][2]) * r,
                                (m[0][1] * m[1][2] - m[0][2] * m[1][1]) * r},
                            Row{(m[1][2] * m[2][0] - m[1][0] * m[2][2]) * r,
                                (m[0][0] * m[2][2] - m[0][2] * m[2][0]) * r,
                                (m[0][2] * m[1][0] - m[0][0] * m[1][2]) * r},
                            Row{(m[1][0] * m[2][1] - m[1][1] * m[2][0]) * r,
                                (m[0][1] * m[2][0] - m[0][0] * m[2][1]) * r,
                                (m[0][0] * m[1][1] - m[0][1] * m[1][0]) * r}};
    x = Row{Dot(inverse[0], b), Dot(inverse[1], b), Dot(inverse[2], b)};
    return true;
}

// A plain 3 x 3 matrix of doubles, in a struct so that it can be returned.
struct Plain
{
    double m[3][3];
};

// z first, then y, then x, as the library's dot product.
double PlainDot(const double (&row)[3], double x, double y, double z)
{
    return row[2] * z + row[1] * y + row[0] * x;
}

Plain PlainProduct(const Plain& a, const Plain& b)
{
    Plain product;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            product.m[i][j] = PlainDot(a.m[i], b.m[0][j], b.m[1][j], b.m[2][j]);
    return product;
}

Plain PlainZRotation(double angle)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return Plain{{{c, -s, 0}, {s, c, 0}, {0, 0, 1}}};
}

Plain PlainRotation(double angle, int axis)
{
    const double c = std::cos(angle), s = std::sin(angle);
    if (axis == 0)
        return Plain{{{1, 0, 0}, {0, c, -s}, {0, s, c}}};
    return Plain{{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}

void LibraryMatrixProduct(benchmark::State& state)
{
    const ZEQKel3DMatrix step = ZEQKel3DMatrix(0.001, 0) * ZEQKel3DMatrix(0.002, 1);
    ZEQKel3DMatrix m;
    for (auto _ : state)
    {
        m *= step;
        benchmark::DoNotOptimize(m);
    }
}

void StdMatrixProduct(benchmark::State& state)
{
    const Plain step = PlainProduct(PlainRotation(0.001, 0), PlainRotation(0.002, 1));
    Plain m = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    for (auto _ : state)
    {
        m = PlainProduct(m, step);
        benchmark::DoNotOptimize(m);
    }
}

// Accumulation over a stream of matrices, acc += m[i] * b, as a results
// reader sums weighted tensors.
constexpr int cStream = 256;

void LibraryMatrixAccumulate(benchmark::State& state)
{
    std::array<ZEQKel3DMatrix, cStream> stream;
    for (int i = 0; i < cStream; ++i)
        stream[i] = ZEQKel3DMatrix(0.001 * i, unsigned(i % 3));
    double b = 0.75;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(b);
        ZEQKel3DMatrix acc = ZEQKel3DMatrix::Zero();
        for (const ZEQKel3DMatrix& m : stream)
            acc += m * b;
        benchmark::DoNotOptimize(acc);
    }
}

void StdMatrixAccumulate(benchmark::State& state)
{
    std::vector<Plain> stream;
    for (int i = 0; i < cStream; ++i)
        stream.push_back(i % 3 == 0   ? PlainRotation(0.001 * i, 0)
                         : i % 3 == 1 ? PlainRotation(0.001 * i, 1)
                                      : PlainZRotation(0.001 * i));
    double b = 0.75;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(b);
        Plain acc = {};
        for (const Plain& m : stream)
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j)
                    acc.m[i][j] = acc.m[i][j] + m.m[i][j] * b;
        benchmark::DoNotOptimize(acc);
    }
}

// Points turned by one matrix, as a client moves a mesh's nodes. 256 of them
// keep both sides in the first-level cache: the library's vector takes 32
// bytes (its layout starts with the virtual-table pointer), the plain one 24,
// and at 1024 points only the library's spills out of it.
constexpr int cPoints = 256;

// In std::array rather than std::vector: Clang warns about std::vector's
// destruction of a class with virtual functions and a non-virtual destructor.
using LibraryPoints = std::array<ZEQKel3DVector, cPoints>;

LibraryPoints MakeLibraryPoints()
{
    LibraryPoints points;
    for (int i = 0; i < cPoints; ++i)
        points[i] = ZEQKel3DVector(0.5 * i, 1.0 - 0.25 * i, 3.0 + i);
    return points;
}

void LibraryMatrixTimesVector(benchmark::State& state)
{
    const ZEQKel3DMatrix turn = ZEQKel3DMatrix(0.3, 0) * ZEQKel3DMatrix(0.2, 1);
    const LibraryPoints points = MakeLibraryPoints();
    LibraryPoints turned;
    for (auto _ : state)
    {
        for (int i = 0; i < cPoints; ++i)
            turned[i] = turn * points[i];
        benchmark::DoNotOptimize(turned.data());
        benchmark::ClobberMemory();
    }
}

void StdMatrixTimesVector(benchmark::State& state)
{
    const Plain turn = PlainProduct(PlainRotation(0.3, 0), PlainRotation(0.2, 1));
    std::vector<std::array<double, 3>> points, turned(cPoints);
    for (int i = 0; i < cPoints; ++i)
        points.push_back({0.5 * i, 1.0 - 0.25 * i, 3.0 + i});
    for (auto _ : state)
    {
        for (int i = 0; i < cPoints; ++i)
        {
            const std::array<double, 3>& p = points[i];
            for (int j = 0; j < 3; ++j)
                turned[i][j] = PlainDot(turn.m[j], p[0], p[1], p[2]);
        }
        benchmark::DoNotOptimize(turned.data());
        benchmark::ClobberMemory();
    }
}

// Centroids of the points taken eight at a time: sums and a scaling, the
// vector arithmetic of a client's geometry.
void LibraryCentroids(benchmark::State& state)
{
    const LibraryPoints points = MakeLibraryPoints();
    LibraryPoints centroids;
    for (auto _ : state)
    {
        for (int e = 0; e + 8 <= cPoints; e += 8)
        {
            ZEQKel3DVector sum;
            for (int k = 0; k < 8; ++k)
                sum += points[e + k];
            centroids[e / 8] = sum * 0.125;
        }
        benchmark::DoNotOptimize(centroids.data());
        benchmark::ClobberMemory();
    }
}

void StdCentroids(benchmark::State& state)
{
    std::vector<std::array<double, 3>> points, centroids(cPoints);
    for (int i = 0; i < cPoints; ++i)
        points.push_back({0.5 * i, 1.0 - 0.25 * i, 3.0 + i});
    for (auto _ : state)
    {
        for (int e = 0; e + 8 <= cPoints; e += 8)
        {
            double sum[3] = {0.0, 0.0, 0.0};
            for (int k = 0; k < 8; ++k)
                for (int j = 0; j < 3; ++j)
                    sum[j] = sum[j] + points[e + k][j];
            for (int j = 0; j < 3; ++j)
                centroids[e / 8][j] = sum[j] * 0.125;
        }
        benchmark::DoNotOptimize(centroids.data());
        benchmark::ClobberMemory();
    }
}

// A sum of matrices weighted by scalars: the scaled copy is the cost.
void LibraryMatrixScale(benchmark::State& state)
{
    const ZEQKel3DMatrix tensor = ZEQKel3DMatrix(0.3, 0) * ZEQKel3DMatrix(0.2, 1);
    double weight = 0.5;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(weight);
        ZEQKel3DMatrix scaled = tensor * weight;
        benchmark::DoNotOptimize(scaled);
    }
}

void StdMatrixScale(benchmark::State& state)
{
    const Plain tensor = PlainProduct(PlainRotation(0.3, 0), PlainRotation(0.2, 1));
    double weight = 0.5;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(weight);
        Plain scaled;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                scaled.m[i][j] = tensor.m[i][j] * weight;
        benchmark::DoNotOptimize(scaled);
    }
}

void LibrarySolve(benchmark::State& state)
{
    ZEQKel3DMatrix a(ZEQKel3DVector(2, 1, 0), ZEQKel3DVector(1, 3, 1), ZEQKel3DVector(0, 1, 4));
    ZEQKel3DVector b(1, 2, 3), x;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(solve(a, b, x));
        benchmark::DoNotOptimize(x);
    }
}

void StdSolve(benchmark::State& state)
{
    Matrix a = {Row{2, 1, 0}, Row{1, 3, 1}, Row{0, 1, 4}};
    Row b = {1, 2, 3}, x{};
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(Solve(a, b, x));
        benchmark::DoNotOptimize(x);
    }
}

// Lumping masses: elements of eight nodes, each node given an eighth of the
// element's mass (three values) and of its inertia (the six elements of the
// upper triangle), over a model of 10,000 nodes whose elements touch nodes
// near each other.
constexpr unsigned int cNodes = 10000;
constexpr unsigned int cElements = 2000;

std::vector<unsigned int> ElementNodes()
{
    std::vector<unsigned int> nodes;
    std::uint32_t random = 12345;
    for (unsigned int e = 0; e < cElements; ++e)
        for (unsigned int k = 0; k < 8; ++k)
        {
            random = random * 1664525u + 1013904223u;
            nodes.push_back((5 * e + (random >> 16) % 16) % cNodes);
        }
    return nodes;
}

// Each node's share: three masses, then the upper triangle of the inertia
// tensor at the positions (cRow[k], cColumn[k]).
constexpr double cShare[9] = {0.125, 0.125, 0.125, 0.5, 0.01, 0.02, 0.5, 0.03, 0.5};
constexpr unsigned int cRow[6] = {0, 0, 0, 1, 1, 2};
constexpr unsigned int cColumn[6] = {0, 1, 2, 1, 2, 2};

// The entry forms: every entry read and written back with its share added.
void LibraryMassGetSet(benchmark::State& state)
{
    const std::vector<unsigned int> nodes = ElementNodes();
    ZEQKelMassMatrix masses(cNodes, nullptr);
    for (auto _ : state)
    {
        for (unsigned int node : nodes)
        {
            for (unsigned int i = 0; i < 3; ++i)
                masses.SetMassValue(node, i, masses.GetMassValue(node, i) + cShare[i]);
            for (unsigned int k = 0; k < 6; ++k)
                masses.SetInertiaValue(node, cRow[k], cColumn[k],
                                       masses.GetInertiaValue(node, cRow[k], cColumn[k]) +
                                           cShare[3 + k]);
        }
        benchmark::DoNotOptimize(masses.GetMassValue(0, 0));
    }
}

// The accumulators, one call per entry.
void LibraryMassAdd(benchmark::State& state)
{
    const std::vector<unsigned int> nodes = ElementNodes();
    ZEQKelMassMatrix masses(cNodes, nullptr);
    for (auto _ : state)
    {
        for (unsigned int node : nodes)
        {
            for (unsigned int i = 0; i < 3; ++i)
                masses.AddMassValue(node, i, cShare[i]);
            for (unsigned int k = 0; k < 6; ++k)
                masses.AddInertiaValue(node, cRow[k], cColumn[k], cShare[3 + k]);
        }
        benchmark::DoNotOptimize(masses.GetMassValue(0, 0));
    }
}

// The whole tensor in one call.
void LibraryMassAddTensor(benchmark::State& state)
{
    const std::vector<unsigned int> nodes = ElementNodes();
    ZEQKelMassMatrix masses(cNodes, nullptr);
    const ZEQKel3DMatrix share(ZEQKel3DVector(cShare[3], cShare[4], cShare[5]),
                               ZEQKel3DVector(cShare[4], cShare[6], cShare[7]),
                               ZEQKel3DVector(cShare[5], cShare[7], cShare[8]));
    for (auto _ : state)
    {
        for (unsigned int node : nodes)
        {
            for (unsigned int i = 0; i < 3; ++i)
                masses.AddMassValue(node, i, cShare[i]);
            masses.AddInertia(node, share);
        }
        benchmark::DoNotOptimize(masses.GetMassValue(0, 0));
    }
}

// The same store written plainly on std::vector<double>, with the same
// accessors: range-tested, and the symmetric tensor kept as its upper
// triangle.
class StdMasses
{
public:
    explicit StdMasses(unsigned int count)
        : mMass(3 * std::size_t(count)), mInertia(6 * std::size_t(count))
    {
    }

    double GetMass(unsigned int node, unsigned int index) const
    {
        return node < mMass.size() / 3 && index < 3 ? mMass[3 * node + index] : 0.0;
    }
    void SetMass(unsigned int node, unsigned int index, double value)
    {
        if (node < mMass.size() / 3 && index < 3)
            mMass[3 * node + index] = value;
    }
    void AddMass(unsigned int node, unsigned int index, double value)
    {
        if (node < mMass.size() / 3 && index < 3)
            mMass[3 * node + index] += value;
    }
    double GetInertia(unsigned int node, unsigned int row, unsigned int column) const
    {
        return node < mInertia.size() / 6 && row < 3 && column < 3
                   ? mInertia[Slot(node, row, column)]
                   : 0.0;
    }
    void SetInertia(unsigned int node, unsigned int row, unsigned int column, double value)
    {
        if (node < mInertia.size() / 6 && row < 3 && column < 3)
            mInertia[Slot(node, row, column)] = value;
    }
    void AddInertia(unsigned int node, unsigned int row, unsigned int column, double value)
    {
        if (node < mInertia.size() / 6 && row < 3 && column < 3)
            mInertia[Slot(node, row, column)] += value;
    }
    void AddTensor(unsigned int node, const double (&tensor)[3][3])
    {
        if (node >= mInertia.size() / 6)
            return;
        double* t = &mInertia[6 * node];
        t[0] += tensor[0][0];
        t[1] += tensor[0][1];
        t[2] += tensor[0][2];
        t[3] += tensor[1][1];
        t[4] += tensor[1][2];
        t[5] += tensor[2][2];
    }

private:
    static std::size_t Slot(unsigned int node, unsigned int row, unsigned int column)
    {
        static constexpr unsigned int slot[9] = {0, 1, 2, 1, 3, 4, 2, 4, 5};
        return 6 * std::size_t(node) + slot[3 * row + column];
    }

    std::vector<double> mMass;
    std::vector<double> mInertia;
};

void StdMassGetSet(benchmark::State& state)
{
    const std::vector<unsigned int> nodes = ElementNodes();
    StdMasses masses(cNodes);
    for (auto _ : state)
    {
        for (unsigned int node : nodes)
        {
            for (unsigned int i = 0; i < 3; ++i)
                masses.SetMass(node, i, masses.GetMass(node, i) + cShare[i]);
            for (unsigned int k = 0; k < 6; ++k)
                masses.SetInertia(node, cRow[k], cColumn[k],
                                  masses.GetInertia(node, cRow[k], cColumn[k]) + cShare[3 + k]);
        }
        benchmark::DoNotOptimize(masses.GetMass(0, 0));
    }
}

void StdMassAdd(benchmark::State& state)
{
    const std::vector<unsigned int> nodes = ElementNodes();
    StdMasses masses(cNodes);
    for (auto _ : state)
    {
        for (unsigned int node : nodes)
        {
            for (unsigned int i = 0; i < 3; ++i)
                masses.AddMass(node, i, cShare[i]);
            for (unsigned int k = 0; k < 6; ++k)
                masses.AddInertia(node, cRow[k], cColumn[k], cShare[3 + k]);
        }
        benchmark::DoNotOptimize(masses.GetMass(0, 0));
    }
}

void StdMassAddTensor(benchmark::State& state)
{
    const std::vector<unsigned int> nodes = ElementNodes();
    StdMasses masses(cNodes);
    const double share[3][3] = {{cShare[3], cShare[4], cShare[5]},
                                {cShare[4], cShare[6], cShare[7]},
                                {cShare[5], cShare[7], cShare[8]}};
    for (auto _ : state)
    {
        for (unsigned int node : nodes)
        {
            for (unsigned int i = 0; i < 3; ++i)
                masses.AddMass(node, i, cShare[i]);
            masses.AddTensor(node, share);
        }
        benchmark::DoNotOptimize(masses.GetMass(0, 0));
    }
}

// The variant's number kinds as std::variant, and its widening read.
using StdCell = std::variant<std::monostate, bool, char, short, long, float, double>;

double AsDouble(const StdCell& cell)
{
    return std::visit(
        [](auto value) -> double
        {
            if constexpr (std::is_same_v<decltype(value), std::monostate>)
                return 0.0;
            else
                return static_cast<double>(value);
        },
        cell);
}

// Assigns a short into a long-typed value and reads it back as a double.
void LibraryVariant(benchmark::State& state)
{
    ZEQKelVariant v(0L);
    short s = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(v);
        v = s++;
        benchmark::DoNotOptimize(static_cast<double>(v));
    }
}

void StdVariant(benchmark::State& state)
{
    StdCell v(0L);
    short s = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(v); // the kind is not known to the compiler
        if (std::holds_alternative<long>(v))
            v = static_cast<long>(s++);
        benchmark::DoNotOptimize(AsDouble(v));
    }
}

// A results reader's cell: set to a double, read back as a double.
void LibraryVariantDouble(benchmark::State& state)
{
    ZEQKelVariant cell(0.0);
    double d = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cell);
        cell = d;
        d += 0.5;
        benchmark::DoNotOptimize(static_cast<double>(cell));
    }
}

void StdVariantDouble(benchmark::State& state)
{
    StdCell cell(0.0);
    double d = 0.0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(cell);
        if (std::holds_alternative<double>(cell))
            cell = d;
        d += 0.5;
        benchmark::DoNotOptimize(AsDouble(cell));
    }
}

// Number texts of a report: seven significant digits in a right-aligned
// field of 16, as a report's columns have them.
constexpr int cFieldWidth = 16;
constexpr int cTextPrecision = 6;

double NextReportValue(double value)
{
    return value * -1.0009765625 + 0.001;
}

void LibraryNumberText(benchmark::State& state)
{
    char buffer[64];
    double value = 123.456;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ZEQKelConvertDoubleToString(
            value, buffer, sizeof buffer, cTextPrecision, cFieldWidth, ' ', 0, 0, 0));
        benchmark::DoNotOptimize(buffer);
        value = NextReportValue(value);
    }
}

// std::to_chars, then the field padded in front as a user would do it.
void StdNumberText(benchmark::State& state)
{
    char buffer[64];
    double value = 123.456;
    for (auto _ : state)
    {
        char digits[32];
        const char* end = std::to_chars(digits, digits + sizeof digits, value,
                                        std::chars_format::scientific, cTextPrecision)
                              .ptr;
        const int length = int(end - digits);
        const int padding = length < cFieldWidth ? cFieldWidth - length : 0;
        std::memset(buffer, ' ', std::size_t(padding));
        std::memcpy(buffer + padding, digits, std::size_t(length));
        buffer[padding + length] = '\0';
        benchmark::DoNotOptimize(padding + length);
        benchmark::DoNotOptimize(buffer);
        value = NextReportValue(value);
    }
}

BENCHMARK(LibraryMatrixProduct)->Name("MatrixProduct/ZEQKel");
BENCHMARK(StdMatrixProduct)->Name("MatrixProduct/std");
BENCHMARK(LibraryMatrixAccumulate)->Name("MatrixAccumulate/ZEQKel");
BENCHMARK(StdMatrixAccumulate)->Name("MatrixAccumulate/std");
BENCHMARK(LibraryMatrixTimesVector)->Name("MatrixTimesVector/ZEQKel");
BENCHMARK(StdMatrixTimesVector)->Name("MatrixTimesVector/std");
BENCHMARK(LibraryCentroids)->Name("Centroids/ZEQKel");
BENCHMARK(StdCentroids)->Name("Centroids/std");
BENCHMARK(LibraryMatrixScale)->Name("MatrixScale/ZEQKel");
BENCHMARK(StdMatrixScale)->Name("MatrixScale/std");
BENCHMARK(LibrarySolve)->Name("Solve/ZEQKel");
BENCHMARK(StdSolve)->Name("Solve/std");
BENCHMARK(LibraryMassGetSet)->Name("MassGetSet/ZEQKel");
BENCHMARK(StdMassGetSet)->Name("MassGetSet/std");
BENCHMARK(LibraryMassAdd)->Name("MassAdd/ZEQKel");
BENCHMARK(StdMassAdd)->Name("MassAdd/std");
BENCHMARK(LibraryMassAddTensor)->Name("MassAddTensor/ZEQKel");
BENCHMARK(StdMassAddTensor)->Name("MassAddTensor/std");
BENCHMARK(LibraryVariant)->Name("Variant/ZEQKel");
BENCHMARK(StdVariant)->Name("Variant/std");
BENCHMARK(LibraryVariantDouble)->Name("VariantDouble/ZEQKel");
BENCHMARK(StdVariantDouble)->Name("VariantDouble/std");
BENCHMARK(LibraryNumberText)->Name("NumberText/ZEQKel");
BENCHMARK(StdNumberText)->Name("NumberText/std");

} // namespace

int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
