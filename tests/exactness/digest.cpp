// Prints a digest of the bits of the engineering values' results over seeded
// random inputs. The suite builds this one program with different compiler
// flags (contraction off, fused multiply-adds, x87 arithmetic) and expects
// the same digest from each: the results are the library's, not the caller's
// compiler's.
//
// The program's own arithmetic is limited to products that round the same in
// every build (see Random::Short); its inputs are made from random bits, and
// every other value it combines comes from the library. It chains the
// operations the way a caller writes them (a scaling followed by a sum, a
// product fed into an accumulation), which is where an inline operation would
// let the caller's compiler fuse one into the other.
#include "ZEQKel3DMatrix.h"
#include "ZEQKel3DVector.h"
#include "ZEQKelMassMatrix.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace
{

class Random
{
public:
    explicit Random(std::uint64_t seed) : mState(seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (mState += 0x9E3779B97F4A7C15u);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9u;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBu;
        return z ^ (z >> 31);
    }

    // A double of either sign with a random 52-bit fraction and a magnitude
    // from 1/16 to 16, built from bits alone.
    double Real()
    {
        const std::uint64_t bits = Next();
        const std::uint64_t sign = bits & 0x8000000000000000u;
        const std::uint64_t exponent = 1019 + (bits >> 52 & 7);
        const std::uint64_t value = sign | exponent << 52 | (bits & 0xFFFFFFFFFFFFFu);
        double real;
        std::memcpy(&real, &value, sizeof real);
        return real;
    }

    // The draws in sequence: the order in which a call's arguments are
    // evaluated differs between compilers.
    // A Real() with only 32 significant bits: the exact product of two fits
    // x87's 64-bit fraction, so such a product of the caller's own rounds
    // once to double in every build of this program.
    double Short()
    {
        const double real = Real();
        std::uint64_t bits;
        std::memcpy(&bits, &real, sizeof bits);
        bits &= ~std::uint64_t(0x1FFFFF);
        double shortened;
        std::memcpy(&shortened, &bits, sizeof shortened);
        return shortened;
    }

    ZEQKel3DVector Vector()
    {
        const double x = Real();
        const double y = Real();
        return ZEQKel3DVector(x, y, Real());
    }
    ZEQKel3DMatrix Matrix()
    {
        const ZEQKel3DVector r0 = Vector();
        const ZEQKel3DVector r1 = Vector();
        return ZEQKel3DMatrix(r0, r1, Vector());
    }

private:
    std::uint64_t mState;
};

// FNV-1a over the bits of every value added.
class Digest
{
public:
    void Add(double value)
    {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        for (int byte = 0; byte < 8; ++byte)
        {
            mHash ^= (bits >> (8 * byte)) & 0xFF;
            mHash *= 0x100000001B3u;
        }
        ++mCount;
    }
    void Add(int value) { Add(static_cast<double>(value)); }
    void Add(const ZEQKel3DVector& v)
    {
        Add(v.X());
        Add(v.Y());
        Add(v.Z());
    }
    void Add(const ZEQKel3DMatrix& m)
    {
        for (unsigned int i = 0; i < 3; ++i)
            Add(m[i]);
    }

    std::uint64_t Hash() const { return mHash; }
    unsigned long Count() const { return mCount; }

private:
    std::uint64_t mHash = 0xCBF29CE484222325u;
    unsigned long mCount = 0;
};

void VectorOperations(Random& random, Digest& digest)
{
    const ZEQKel3DVector a = random.Vector();
    const ZEQKel3DVector b = random.Vector();
    const double s = random.Real();
    const double t = random.Real();

    ZEQKel3DVector v(a);
    v *= s;
    v += b;
    digest.Add(v);
    v -= a;
    v /= t;
    digest.Add(v);

    digest.Add(a + b);
    digest.Add(a - b);
    digest.Add(-a);
    digest.Add(a * s);
    digest.Add(s * a);
    digest.Add(a / t);
    digest.Add(a * s + b * t);
    digest.Add(a - b * s);
    digest.Add((a + b) / s - a);

    digest.Add(a * b);
    digest.Add((a * s) * b);
    digest.Add(a ^ b);
    digest.Add(crossproduct(a * s, b) + a);
    digest.Add(a.SquareNorm());
    digest.Add(a.Norm());
    digest.Add(a.GetAngleTo(b));
    digest.Add(a.GetDistanceTo(b * s));
    ZEQKel3DVector unit = a * s;
    digest.Add(unit.Normalize());

    const double x = random.Short();
    const double y = random.Short();
    ZEQKel3DVector product(x * y, y * x, x * x);
    product += a;
    digest.Add(product);

    float f[3];
    (a * s).get(f);
    for (float component : f)
        digest.Add(static_cast<double>(component));
}

void MatrixOperations(Random& random, Digest& digest, unsigned int round)
{
    const ZEQKel3DMatrix m = random.Matrix();
    const ZEQKel3DMatrix n = random.Matrix();
    const ZEQKel3DVector a = random.Vector();
    const ZEQKel3DVector b = random.Vector();
    const double s = random.Real();
    const double t = random.Real();

    digest.Add(m + n);
    digest.Add(m - n);
    digest.Add(m * n);
    digest.Add(m * s);
    digest.Add(m / t);
    digest.Add(m * a);
    digest.Add(m * a + n * b);
    digest.Add(m.Transpose() * s + n);

    ZEQKel3DMatrix p(m);
    p *= s;
    p += n;
    p -= m / t;
    p /= t;
    digest.Add(p);
    p *= n;
    digest.Add(p);
    p *= p;
    digest.Add(-p);

    digest.Add(m.Trace());
    digest.Add((m * s).Trace());
    digest.Add(m.Determinant());
    digest.Add((m + n).Determinant());
    ZEQKel3DMatrix inverse;
    digest.Add(m.Inverse(inverse));
    digest.Add(inverse);
    ZEQKel3DVector x;
    digest.Add(solve(m * s, a + b, x));
    digest.Add(x);

    const ZEQKel3DMatrix rotation(s, round % 4);
    digest.Add(rotation);
    digest.Add(rotation * a);
    digest.Add(rotation * m * rotation.Transpose());

    // An inertia-like tensor, (r.r) I - r r^T, scaled and summed.
    digest.Add(ZEQKel3DMatrix::Zero());
    digest.Add(ZEQKel3DMatrix::ScaledIdentity(s));
    digest.Add(ZEQKel3DMatrix::OuterProduct(a, b));
    digest.Add(ZEQKel3DMatrix::OuterProduct(a * s, b) + m);
    digest.Add((ZEQKel3DMatrix::ScaledIdentity(a * a) - ZEQKel3DMatrix::OuterProduct(a, a)) * t +
               n);
}

void MassOperations(Random& random, ZEQKelMassMatrix& masses, unsigned int round)
{
    const ZEQKel3DVector a = random.Vector();
    const ZEQKel3DVector b = random.Vector();
    const double s = random.Real();
    const unsigned int node = round % masses.GetNumNodes();
    masses.AddMassValue(node, round % 3, a * b);
    masses.AddMassValue(node, (round + 1) % 3, a.Norm());
    masses.AddInertiaValue(node, round % 3, round / 3 % 3, (a * s) * b);
    masses.AddInertia(node, ZEQKel3DMatrix::OuterProduct(a, b * s));
    // The caller's own products into the inline accumulators and into a sum.
    const double x = random.Short();
    const double y = random.Short();
    masses.AddMassValue(node, (round + 2) % 3, x * y);
    masses.AddInertiaValue(node, round / 9 % 3, round % 3, y * x);
    masses.AddInertiaValue(node, round % 3, round % 3, x * y);
    if (round % 97 == 0)
        masses.SetInertia(node, masses.GetInertia(node) * s);
}

void AddMasses(const ZEQKelMassMatrix& masses, Digest& digest)
{
    for (unsigned int node = 0; node < masses.GetNumNodes(); ++node)
    {
        for (unsigned int i = 0; i < 3; ++i)
            digest.Add(masses.GetMassValue(node, i));
        digest.Add(masses.GetInertia(node));
    }
}

// A double from its bits, out of the reach of the program's own arithmetic.
double FromBits(std::uint64_t bits)
{
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// v through the library's own division by 1: the same bits, unknown to this
// program's compiler.
ZEQKel3DVector Hidden(const ZEQKel3DVector& v)
{
    return v / 1.0;
}

// Identities that hold for finite reals of one sign but not for the bits:
// x + 0 is x, x - x is 0, x * 0 is 0, sums may be regrouped. A caller's
// compiler that assumes them (-ffast-math) sees the inline operations'
// operands as constants, or as one value, and must still not apply them.
void SpecialValues(Digest& digest)
{
    const double infinity = FromBits(0x7FF0000000000000u);
    const double negativeZero = FromBits(0x8000000000000000u);
    const ZEQKel3DVector zero(0.0, 0.0, 0.0);
    const ZEQKel3DVector negativeZeros =
        Hidden(ZEQKel3DVector(negativeZero, negativeZero, negativeZero));
    const ZEQKel3DVector infinite = Hidden(ZEQKel3DVector(infinity, -infinity, infinity));
    const ZEQKel3DVector negative = Hidden(ZEQKel3DVector(-2.0, -3.0, -4.0));

    digest.Add(negativeZeros + zero); // +0
    digest.Add(zero + negativeZeros);
    digest.Add(negativeZeros - zero); // -0
    digest.Add(zero - negativeZeros); // +0
    digest.Add(zero - Hidden(zero));  // +0
    digest.Add(infinite - infinite);  // not a number
    digest.Add(infinite * 0.0);
    digest.Add(negative * 0.0); // -0
    digest.Add(0.0 * negative);
    ZEQKel3DVector v(infinite);
    v -= infinite;
    digest.Add(v);
    v = negativeZeros;
    v += zero;
    digest.Add(v);
    v = negative;
    v *= 0.0;
    digest.Add(v);
    const ZEQKel3DMatrix m(infinite, negativeZeros, negative);
    digest.Add(m - m);
    digest.Add(m * 0.0);
    digest.Add(m + ZEQKel3DMatrix::Zero());

    // Sums in the order written: (1 + 1e16) - 1e16 is 0, regrouped it is 1.
    const ZEQKel3DVector large(1e16, 1e16, 1e16);
    ZEQKel3DVector ones = Hidden(ZEQKel3DVector(1.0, 1.0, 1.0));
    ones += large;
    ones -= large;
    digest.Add(ones);
    ZEQKelMassMatrix masses(1, nullptr);
    masses.AddMassValue(0, 0, 1.0);
    masses.AddMassValue(0, 0, 1e16);
    masses.AddMassValue(0, 0, -1e16);
    digest.Add(masses.GetMassValue(0, 0));
    masses.AddInertiaValue(0, 0, 0, negativeZero);
    masses.AddInertiaValue(0, 0, 0, 0.0);
    digest.Add(masses.GetInertiaValue(0, 0, 0)); // +0
}

} // namespace

int main()
{
    Random random(20260101);
    Digest digest;
    ZEQKelMassMatrix masses(7, nullptr);

    // The fault that showed the need: 0.1 * 10 - 1 is 0, not 5.55e-17.
    ZEQKel3DVector c(0.1, 0.0, 0.0);
    c *= 10.0;
    c += ZEQKel3DVector(-1.0, 0.0, 0.0);
    digest.Add(c);
    SpecialValues(digest);

    for (unsigned int round = 0; round < 20000; ++round)
    {
        VectorOperations(random, digest);
        MatrixOperations(random, digest, round);
        MassOperations(random, masses, round);
    }
    AddMasses(masses, digest);

    std::printf("%016" PRIx64 " over %lu values; 0.1 * 10 - 1 = %a\n", digest.Hash(),
                digest.Count(), c.X());
    return 0;
}
