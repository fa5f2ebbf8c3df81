// The engineering values beside their standard peers: the 3 x 3 matrix
// product and the solution of a linear system against the same arithmetic on
// std::array, and the variant's assignment and widening conversion against
// std::variant, each pair in one process.
#include "BenchSupport.h"
#include "ZEQKel.h"

#include <array>
#include <cmath>
#include <variant>

namespace
{

using Row = std::array<double, 3>;
using Matrix = std::array<Row, 3>;

double Dot(const Row& a, const Row& b)
{
    return a[2] * b[2] + a[1] * b[1] + a[0] * b[0];
}

Matrix Multiply(const Matrix& a, const Matrix& b)
{
    const Matrix columns = {Row{b[0][0], b[1][0], b[2][0]}, Row{b[0][1], b[1][1], b[2][1]},
                            Row{b[0][2], b[1][2], b[2][2]}};
    Matrix product;
    for (int i = 0; i < 3; ++i)
        product[i] = Row{Dot(a[i], columns[0]), Dot(a[i], columns[1]), Dot(a[i], columns[2])};
    return product;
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
    const double c0 = std::cos(0.001), s0 = std::sin(0.001);
    const double c1 = std::cos(0.002), s1 = std::sin(0.002);
    const Matrix step = Multiply(Matrix{Row{1, 0, 0}, Row{0, c0, -s0}, Row{0, s0, c0}},
                                 Matrix{Row{c1, 0, -s1}, Row{0, 1, 0}, Row{s1, 0, c1}});
    Matrix m = {Row{1, 0, 0}, Row{0, 1, 0}, Row{0, 0, 1}};
    for (auto _ : state)
    {
        m = Multiply(m, step);
        benchmark::DoNotOptimize(m);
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
    std::variant<std::monostate, bool, char, short, long, float, double> v(0L);
    short s = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(v); // the kind is not known to the compiler
        if (std::holds_alternative<long>(v))
            v = static_cast<long>(s++);
        benchmark::DoNotOptimize(std::visit(
            [](auto value) -> double
            {
                if constexpr (std::is_same_v<decltype(value), std::monostate>)
                    return 0.0;
                else
                    return static_cast<double>(value);
            },
            v));
    }
}

BENCHMARK(LibraryMatrixProduct)->Name("MatrixProduct/ZEQKel");
BENCHMARK(StdMatrixProduct)->Name("MatrixProduct/std");
BENCHMARK(LibrarySolve)->Name("Solve/ZEQKel");
BENCHMARK(StdSolve)->Name("Solve/std");
BENCHMARK(LibraryVariant)->Name("Variant/ZEQKel");
BENCHMARK(StdVariant)->Name("Variant/std");

} // namespace

int main(int argc, char** argv)
{
    return zeqkel_bench::RunWithRatioSummary(argc, argv);
}
