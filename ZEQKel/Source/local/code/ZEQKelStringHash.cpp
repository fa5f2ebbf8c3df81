// The string hash engines.
//
// Definition. The code starts at h = 0xFFFFFFFF and takes the text in groups
// of four characters, the first in the top byte (a short last group has its
// characters at the bottom). Each group w steps h to T(h ^ w), where T shifts
// h left 32 times and xors the polynomial word 0x140A0405 in whenever a set
// bit leaves the top.
//
// The table engine. T is linear over GF(2) in h, so it equals the xor of T
// applied to each byte of h on its own: four lookups per group. Two groups at
// once: T(T(h ^ w1) ^ w2) = T(T(h ^ w1)) ^ T(w2), eight lookups of which only
// four wait for the previous h; the engine takes four groups a step.
//
// The carry-less engine. Read as polynomials over GF(2), with P = x^32 plus
// the polynomial word, a step is h -> (h + w) * x^32 mod P, so a text of k
// groups hashes to M * x^32 mod P, where M is the message: the groups one
// after another, 32 bits each, with 0xFFFFFFFF added to the first. A 128-bit
// remainder X followed by a block D of 16 characters becomes X * x^128 + D,
// congruent mod P to hi(X) * (x^192 mod P) + lo(X) * (x^128 mod P) + D: two
// carry-less products, a fold. Four remainders fold 64 characters at a time
// side by side and are then folded into one. The last 1 to 15 characters are
// one more message of k groups, built by one byte shuffle of the 16
// characters that end the text; a text shorter than 16 is such a message on
// its own. At the end, h = X * x^32 mod P comes from Barrett's reduction,
// also by carry-less products.
//
// A worked example, "abcde". The tables: h ^ "abcd" = 0xFFFFFFFF ^
// 0x61626364 = 0x9E9D9C9B, T of it 0x21A25959; then T(0x21A25959 ^ 0x65) =
// T(0x21A2593C) = 0x06997DD6. Carry-less: two groups, so the message is
// M = 0x9E9D9C9B_00000065, below x^64, and the code is M * x^32 mod P. With
// mu = floor(x^96 / P) = x^64 + 0x150E5AFB4349F8AF, the quotient's low 64
// bits are q = M + the top half of M * 0x150E5AFB4349F8AF = 0x959736ED231E946E,
// and the low word of q * P is 0x06997DD6, the tables' code.
//
// The engine is chosen once when the library is loaded (HashEngineInUse);
// neither engine looks at the processor again. The carry-less engine is
// compiled for PCLMUL and AVX in one region of this file: AVX's
// three-operand forms of the same 128-bit instructions save the register
// copies around each product. Its constants are computed by the compiler, so
// a build without optimisation computes nothing at run time either.
#include "ZEQKelStringHashInternal.h"

#include <cstdint>
#include <cstring>

#if ZEQKEL_HASH_CARRYLESS
#include <immintrin.h>
#endif

namespace
{

constexpr unsigned int cHashPolynomial = 0x140A0405u;
constexpr unsigned int cHashStart = 0xFFFFFFFFu;

constexpr unsigned int ShiftThirtyTwoTimes(unsigned int h) noexcept
{
    for (int step = 0; step < 32; ++step)
        h = (h & 0x80000000u) ? (h << 1) ^ cHashPolynomial : (h << 1);
    return h;
}

// ---- the table engine ----

struct HashTables
{
    unsigned int once[4][256];   // once[k][b] = T(b << (8 * k))
    unsigned int twice[4][256];  // twice[k][b] = T(T(b << (8 * k)))
    unsigned int thrice[4][256]; // T applied three times
    unsigned int fourfold[4][256];
};

constexpr HashTables MakeHashTables() noexcept
{
    HashTables t{};
    for (int k = 0; k < 4; ++k)
        for (unsigned int b = 0; b < 256; ++b)
        {
            t.once[k][b] = ShiftThirtyTwoTimes(b << (8 * k));
            t.twice[k][b] = ShiftThirtyTwoTimes(t.once[k][b]);
            t.thrice[k][b] = ShiftThirtyTwoTimes(t.twice[k][b]);
            t.fourfold[k][b] = ShiftThirtyTwoTimes(t.thrice[k][b]);
        }
    return t;
}

constexpr HashTables cHashTables = MakeHashTables();

inline unsigned int ApplyTable(const unsigned int (&table)[4][256], unsigned int v) noexcept
{
    return table[3][v >> 24] ^ table[2][(v >> 16) & 0xFFu] ^ table[1][(v >> 8) & 0xFFu] ^
           table[0][v & 0xFFu];
}

// Four characters as one word, the first in the top byte.
inline unsigned int BigEndianWord(const unsigned char* p) noexcept
{
    return (static_cast<unsigned int>(p[0]) << 24) | (static_cast<unsigned int>(p[1]) << 16) |
           (static_cast<unsigned int>(p[2]) << 8) | p[3];
}

// The last group of a text, 1 to 4 characters at q, its bytes at the bottom
// of the word. Three characters are read as the first, the middle and the
// last one, which also covers one and two characters by overlapping reads.
inline unsigned int LastGroup(const unsigned char* q, std::size_t count) noexcept
{
    if (count == 4)
        return BigEndianWord(q);
    const unsigned int top = 8 * static_cast<unsigned int>(count - 1);
    return (static_cast<unsigned int>(q[0]) << top) |
           (static_cast<unsigned int>(q[count / 2]) << (top - 8 * (count / 2))) | q[count - 1];
}

// Carries h over `remaining` more characters at p. With g groups in a step,
// h ^ w0 goes through T g times, w1 g - 1 times and so on, so that the
// lookups of a step do not wait for each other.
unsigned int HashTail(unsigned int h, const unsigned char* p, std::size_t remaining) noexcept
{
    const HashTables& t = cHashTables;
    for (; remaining >= 16; remaining -= 16, p += 16)
        h = ApplyTable(t.fourfold, h ^ BigEndianWord(p)) ^
            ApplyTable(t.thrice, BigEndianWord(p + 4)) ^ ApplyTable(t.twice, BigEndianWord(p + 8)) ^
            ApplyTable(t.once, BigEndianWord(p + 12));
    if (remaining == 0)
        return h;
    const std::size_t whole = (remaining - 1) / 4; // the groups before the last
    const unsigned int last = LastGroup(p + 4 * whole, remaining - 4 * whole);
    switch (whole)
    {
    case 0:
        return ApplyTable(t.once, h ^ last);
    case 1:
        return ApplyTable(t.twice, h ^ BigEndianWord(p)) ^ ApplyTable(t.once, last);
    case 2:
        return ApplyTable(t.thrice, h ^ BigEndianWord(p)) ^
               ApplyTable(t.twice, BigEndianWord(p + 4)) ^ ApplyTable(t.once, last);
    default:
        return ApplyTable(t.fourfold, h ^ BigEndianWord(p)) ^
               ApplyTable(t.thrice, BigEndianWord(p + 4)) ^
               ApplyTable(t.twice, BigEndianWord(p + 8)) ^ ApplyTable(t.once, last);
    }
}

int TablesHashText(const char* chars, std::size_t length) noexcept
{
    return static_cast<int>(
        HashTail(cHashStart, reinterpret_cast<const unsigned char*>(chars), length));
}

// The tables read every character anyway: the part before a NUL is measured
// first.
int TablesHashStored(const char* chars, std::size_t length) noexcept
{
    const void* nul = std::memchr(chars, '\0', length);
    return TablesHashText(
        chars, nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - chars) : length);
}

#if ZEQKEL_HASH_CARRYLESS

// ---- the carry-less engine's constants ----

// x^e mod P.
constexpr unsigned long long PowerOfX(int e) noexcept
{
    unsigned int r = 1;
    for (int step = 0; step < e; ++step)
        r = (r & 0x80000000u) ? (r << 1) ^ cHashPolynomial : (r << 1);
    return r;
}

// 64 bits of floor(x^power / P), from x^lowest up, by long division.
constexpr unsigned long long QuotientBits(int power, int lowest) noexcept
{
    unsigned long long window = 1ull << 32; // the remainder's terms x^(e+32) down to x^e
    unsigned long long bits = 0;
    for (int e = power - 32; e >= 0; --e)
    {
        if (window & (1ull << 32))
        {
            if (e >= lowest && e < lowest + 64)
                bits |= 1ull << (e - lowest);
            window ^= (1ull << 32) | cHashPolynomial;
        }
        window <<= 1;
    }
    return bits;
}

// The pairs that carry a remainder over n bits: {x^n mod P, x^(n+64) mod P},
// the low half first as a 128-bit load takes it.
struct alignas(16) ConstantPair
{
    unsigned long long low;
    unsigned long long high;
};

constexpr ConstantPair cOver128 = {PowerOfX(128), PowerOfX(192)}; // x^128, x^192 mod P
constexpr ConstantPair cOver256 = {PowerOfX(256), PowerOfX(320)}; // x^256, x^320 mod P
constexpr ConstantPair cOver384 = {PowerOfX(384), PowerOfX(448)}; // x^384, x^448 mod P
constexpr ConstantPair cOver512 = {PowerOfX(512), PowerOfX(576)}; // x^512, x^576 mod P
// floor(x^160 / P) less its x^128 term: the terms x^0 to x^63, x^64 to x^127.
constexpr ConstantPair cQuotient160 = {QuotientBits(160, 0), QuotientBits(160, 64)};
// floor(x^96 / P) less its x^64 term: the terms x^0 to x^63.
constexpr ConstantPair cQuotient96 = {QuotientBits(96, 0), 0};
// P less its x^32 term, which adds nothing to a low word.
constexpr ConstantPair cPolynomial = {cHashPolynomial, 0};
// 0xFFFFFFFF in a 128-bit block's first group: the starting value of h.
constexpr ConstantPair cFirstBlockStart = {0, 0xFFFFFFFF00000000ull};

// The messages of tails of 1 to 15 characters in a 16-byte window that ends
// with the tail's last character. tail[t] shuffles the window into the
// message of the t characters, byte j of the result being the message's
// j-th lowest byte (0x80 gives a zero byte). start[k] is h's starting value
// in the first of k groups; fold[k] carries a remainder over k groups:
// {x^(32k), x^(32k+64)} mod P.
struct TailTables
{
    alignas(16) unsigned char tail[16][16];
    ConstantPair start[5];
    ConstantPair fold[5];
};

constexpr TailTables MakeTailTables() noexcept
{
    TailTables t{};
    for (int length = 1; length < 16; ++length)
    {
        const int groups = (length + 3) / 4;
        const int lastCount = length - 4 * (groups - 1);
        for (int j = 0; j < 16; ++j)
        {
            const int fromTop = 4 * groups - 1 - j; // the byte's place in the message
            int source = 0x80;
            if (j < lastCount)
                source = 15 - j; // the last group, at the bottom
            else if (fromTop >= 0 && fromTop < 4 * (groups - 1))
                source = 16 - length + fromTop; // a whole group
            t.tail[length][j] = static_cast<unsigned char>(source);
        }
    }
    for (int groups = 1; groups <= 4; ++groups)
    {
        const int shift = 32 * (groups - 1);
        if (shift < 64)
            t.start[groups].low = 0xFFFFFFFFull << shift;
        else
            t.start[groups].high = 0xFFFFFFFFull << (shift - 64);
        t.fold[groups] = {PowerOfX(32 * groups), PowerOfX(32 * groups + 64)};
    }
    return t;
}

constexpr TailTables cTailTables = MakeTailTables();

inline unsigned long long LoadEight(const unsigned char* at) noexcept
{
    unsigned long long v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

inline unsigned long long LoadFour(const unsigned char* at) noexcept
{
    unsigned int v;
    std::memcpy(&v, at, sizeof v);
    return v;
}

// Nonzero when a byte of v is zero.
constexpr unsigned long long ZeroBytes(unsigned long long v) noexcept
{
    return (v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull;
}

// ---- the carry-less engine: every function below is compiled for PCLMUL
// and AVX ----
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx,pclmul"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx,pclmul")
#endif

inline __m128i Load(const ConstantPair& pair) noexcept
{
    return _mm_load_si128(reinterpret_cast<const __m128i*>(&pair));
}

// Whether the hashed characters held a NUL, for a string's stored
// characters; the plain text entry watches nothing, which costs nothing.
template <bool cWatch> struct NulWatch
{
    void Bytes(__m128i) noexcept {}
    void Words(unsigned long long) noexcept {}
    bool Seen() const noexcept { return false; }
};

template <> struct NulWatch<true>
{
    __m128i zeros = _mm_setzero_si128();
    unsigned long long words = 0;

    void Bytes(__m128i raw) noexcept
    {
        zeros = _mm_or_si128(zeros, _mm_cmpeq_epi8(raw, _mm_setzero_si128()));
    }
    void Words(unsigned long long found) noexcept { words |= found; }
    bool Seen() const noexcept { return words != 0 || _mm_movemask_epi8(zeros) != 0; }
};

// 16 characters as one 128-bit polynomial, the first in the top byte.
template <bool cWatch>
inline __m128i Block(const unsigned char* at, NulWatch<cWatch>& watch) noexcept
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const __m128i raw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    watch.Bytes(raw);
    return _mm_shuffle_epi8(raw, reverse);
}

// The first block, with the starting value of h in its first group.
template <bool cWatch>
inline __m128i FirstBlock(const unsigned char* at, NulWatch<cWatch>& watch) noexcept
{
    return _mm_xor_si128(Block(at, watch), Load(cFirstBlockStart));
}

// x * x^n mod P up to congruence, with `over` the pair for n.
inline __m128i Fold(__m128i x, __m128i over) noexcept
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, over, 0x11), _mm_clmulepi64_si128(x, over, 0x00));
}

inline __m128i TailMessage(__m128i window, std::size_t length) noexcept
{
    return _mm_shuffle_epi8(
        window, _mm_load_si128(reinterpret_cast<const __m128i*>(cTailTables.tail[length])));
}

// The window of a text of 1 to 15 characters, read without going past either
// end: two overlapping reads (or, below four characters, the first, middle
// and last one), each moved so that it ends where the text ends. The bytes
// ahead of the text are zero; the shuffle never picks them.
template <bool cWatch>
inline __m128i ShortWindow(const unsigned char* p, std::size_t length,
                           NulWatch<cWatch>& watch) noexcept
{
    const unsigned int before = 8 * static_cast<unsigned int>(16 - length); // bits ahead of p[0]
    if (length >= 8)
    {
        const unsigned long long last = LoadEight(p + length - 8);
        const unsigned long long first = LoadEight(p);
        watch.Words(ZeroBytes(last) | ZeroBytes(first));
        return _mm_set_epi64x(static_cast<long long>(last),
                              static_cast<long long>((first << (before - 8)) << 8));
    }
    unsigned long long top;
    if (length >= 4)
    {
        const unsigned long long last = LoadFour(p + length - 4);
        const unsigned long long first = LoadFour(p);
        watch.Words(ZeroBytes(last | 0xFFFFFFFF00000000ull) |
                    ZeroBytes(first | 0xFFFFFFFF00000000ull));
        top = (last << 32) | (first << (before - 64));
    }
    else
    {
        watch.Words(p[0] == 0 || p[length / 2] == 0 || p[length - 1] == 0);
        top = (static_cast<unsigned long long>(p[0]) << (before - 64)) |
              (static_cast<unsigned long long>(p[length / 2]) << (before - 64 + 8 * (length / 2))) |
              (static_cast<unsigned long long>(p[length - 1]) << 56);
    }
    return _mm_set_epi64x(static_cast<long long>(top), 0);
}

// h = X * x^32 mod P for a 128-bit remainder X, by Barrett's reduction, which
// is exact for polynomials: with mu = floor(x^160 / P) = x^128 + M, the
// quotient is q = floor(X * mu / x^128) and h is the low word of q * P, in
// which the x^32 term of P adds nothing. That low word needs only the low
// word of q, the terms x^128 to x^159 of X * x^128 + X * M: the low word of
// X, of hi(X) * hi(M) and of the top half of hi(X) * lo(M) + lo(X) * hi(M).
// So three products side by side and one after them.
inline unsigned int Reduce(__m128i x) noexcept
{
    const __m128i mu = Load(cQuotient160);
    const __m128i cross =
        _mm_xor_si128(_mm_clmulepi64_si128(x, mu, 0x01), _mm_clmulepi64_si128(x, mu, 0x10));
    const __m128i quotient = _mm_xor_si128(_mm_xor_si128(x, _mm_clmulepi64_si128(x, mu, 0x11)),
                                           _mm_srli_si128(cross, 8));
    return static_cast<unsigned int>(
        _mm_cvtsi128_si32(_mm_clmulepi64_si128(quotient, Load(cPolynomial), 0x00)));
}

// The same for a remainder below x^64: mu = floor(x^96 / P) = x^64 + M, and
// the low word of q is that of lo(X) + the top half of lo(X) * M.
inline unsigned int ReduceLowHalf(__m128i x) noexcept
{
    const __m128i quotient =
        _mm_xor_si128(x, _mm_srli_si128(_mm_clmulepi64_si128(x, Load(cQuotient96), 0x00), 8));
    return static_cast<unsigned int>(
        _mm_cvtsi128_si32(_mm_clmulepi64_si128(quotient, Load(cPolynomial), 0x00)));
}

// A text of 1 to 15 characters. Up to two groups the message is below x^64.
template <bool cWatch>
unsigned int ShortCarrylessHash(const unsigned char* p, std::size_t length,
                                NulWatch<cWatch>& watch) noexcept
{
    const std::size_t groups = (length + 3) / 4;
    const __m128i message = _mm_xor_si128(TailMessage(ShortWindow(p, length, watch), length),
                                          Load(cTailTables.start[groups]));
    return groups <= 2 ? ReduceLowHalf(message) : Reduce(message);
}

// h from the remainder x of the text's first `done` characters, carried over
// the fewer than 16 that are left (a window ending with the text's end).
template <bool cWatch>
inline unsigned int FinishWithTail(__m128i x, const unsigned char* p, std::size_t length,
                                   std::size_t done, NulWatch<cWatch>& watch) noexcept
{
    const std::size_t rest = length - done;
    if (rest != 0)
    {
        const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + length - 16));
        watch.Bytes(window);
        x = _mm_xor_si128(Fold(x, Load(cTailTables.fold[(rest + 3) / 4])),
                          TailMessage(window, rest));
    }
    return Reduce(x);
}

// A text of 16 characters or more.
template <bool cWatch>
unsigned int LongCarrylessHash(const unsigned char* p, std::size_t length,
                               NulWatch<cWatch>& watch) noexcept
{
    const __m128i over128 = Load(cOver128);
    __m128i x = FirstBlock(p, watch);
    std::size_t done = 16;
    if (length >= 64)
    {
        const __m128i over512 = Load(cOver512);
        __m128i x1 = Block(p + 16, watch);
        __m128i x2 = Block(p + 32, watch);
        __m128i x3 = Block(p + 48, watch);
        for (done = 64; done + 64 <= length; done += 64)
        {
            x = _mm_xor_si128(Fold(x, over512), Block(p + done, watch));
            x1 = _mm_xor_si128(Fold(x1, over512), Block(p + done + 16, watch));
            x2 = _mm_xor_si128(Fold(x2, over512), Block(p + done + 32, watch));
            x3 = _mm_xor_si128(Fold(x3, over512), Block(p + done + 48, watch));
        }
        x = _mm_xor_si128(_mm_xor_si128(Fold(x, Load(cOver384)), Fold(x1, Load(cOver256))),
                          _mm_xor_si128(Fold(x2, over128), x3));
    }
    for (; done + 16 <= length; done += 16)
        x = _mm_xor_si128(Fold(x, over128), Block(p + done, watch));
    return FinishWithTail(x, p, length, done, watch);
}

template <bool cWatch>
inline int CarrylessHash(const char* chars, std::size_t length, NulWatch<cWatch>& watch) noexcept
{
    const unsigned char* const p = reinterpret_cast<const unsigned char*>(chars);
    if (length == 0)
        return static_cast<int>(cHashStart);
    if (length < 16)
        return static_cast<int>(ShortCarrylessHash(p, length, watch));
    return static_cast<int>(LongCarrylessHash(p, length, watch));
}

int CarrylessHashText(const char* chars, std::size_t length) noexcept
{
    NulWatch<false> none;
    return CarrylessHash(chars, length, none);
}

// A NUL among the stored characters is rare: the code of the part before
// it is then taken afresh.
int CarrylessHashStored(const char* chars, std::size_t length) noexcept
{
    NulWatch<true> watch;
    const int code = CarrylessHash(chars, length, watch);
    if (!watch.Seen())
        return code;
    return CarrylessHashText(chars, std::strlen(chars));
}

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
// ---- end of the carry-less engine ----

bool ProcessorHasCarryless() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx");
}
#else
bool ProcessorHasCarryless() noexcept
{
    return false;
}
#endif

} // namespace

namespace detail
{

const HashEngine cHashByTables = {TablesHashText, TablesHashStored};
#if ZEQKEL_HASH_CARRYLESS
const HashEngine cHashByCarrylessMultiplication = {CarrylessHashText, CarrylessHashStored};
#endif

// The tables until the choice below is made at load.
const HashEngine* gHashEngine = &cHashByTables;

namespace
{

const HashEngine* ChooseHashEngine() noexcept
{
#if ZEQKEL_HASH_CARRYLESS
    if (ProcessorHasCarryless())
        return &cHashByCarrylessMultiplication;
#endif
    return &cHashByTables;
}

struct HashEngineChoice
{
    HashEngineChoice() noexcept { gHashEngine = ChooseHashEngine(); }
} const cHashEngineChoice;

} // namespace

int HashCarrylessAvailable() noexcept
{
    return ProcessorHasCarryless() ? 1 : 0;
}

} // namespace detail
