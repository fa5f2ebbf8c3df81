// The string, the constant string and the string cache. Each section below
// opens with its design: the shared block and its copy on write, the hash of
// a text, the views that never write, and the cache's set of shared texts
// with the index that finds them.

#include "ZEQKelString.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelStringInternal.h"
#include "ZEQKelTrace.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string_view>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#endif

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelString.cpp");

// ---- string and constant string -------------------------------------------
// Design. A string is two pointers: its characters and a header of two 32-bit
// words (count, stored length). A shared block is one allocation of
// length + 9 bytes: the header, the characters and a NUL, so the characters
// sit right behind the header. Copies only raise the count; every change of
// content builds a new block (or, for a lone holder, reuses its own) and lets
// go of the old header. Constant views keep their header inside the
// ZEQKelConstString and start at count 2, which keeps them away from both
// writing (count 1) and freeing (count 0).
//
// The static functions carry the work on plain character arrays; the members
// are thin layers over them. Character classes are fixed to the C locale's
// ASCII rules here rather than taken from the current locale, so a caller's
// setlocale cannot change how strings compare or which blanks are removed.

ZEQKEL_REGISTER_CLASS(ZEQKelString, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelConstString, ZEQKelString)

namespace
{

// Bytes in front of the characters (count and length) and behind them (NUL).
constexpr std::size_t kHeaderBytes = 2 * sizeof(unsigned int);
constexpr std::size_t kBlockExtra = kHeaderBytes + 1;
static_assert(kBlockExtra == 9, "a block is its length plus 9 bytes");

// The text behind the empty constant string; read-only, never written.
const char kEmptyText[1] = {'\0'};

char* CharsOf(unsigned int* header) noexcept
{
    return reinterpret_cast<char*>(header + 2);
}

// A block for `length` characters, count 1, with its NUL written, or null
// when the block does not fit the 32-bit size or cannot be had. The caller
// writes every character: the block is taken from the C heap without the
// zero fill of ZEQKelMalloc_F, which would only be overwritten, through the
// same counting and failure seam, and FreeBlock gives it back as
// ZEQKelFree_F would.
unsigned int* NewBlock(std::size_t length) noexcept
{
    unsigned int bytes = 0;
    if (!detail::ByteCount(length, 1, kBlockExtra, bytes))
        return nullptr;
    // Every block has room for a small block's bytes, so that any block with
    // a short text may be kept for reuse when it is freed (see FreeBlock).
    unsigned int* header = static_cast<unsigned int*>(
        bytes <= detail::kSmallBlockBytes ? detail::TakeSmallBlock() : detail::CHeapMalloc(bytes));
    if (!header)
        return nullptr;
    header[0] = 1;
    header[1] = static_cast<unsigned int>(length);
    reinterpret_cast<char*>(header + 2)[length] = '\0';
    return header;
}

// Copies at most n characters of text to chars and fills the rest up to n
// with NUL, as strncpy does.
void CopyPadded(char* chars, const char* text, std::size_t n) noexcept
{
    const std::size_t copied = strnlen(text, n);
    std::memcpy(chars, text, copied);
    std::memset(chars + copied, 0, n - copied);
}

// The C locale's white space: space, tab, line feed, vertical tab, form feed,
// carriage return. Bytes above 0x7F are not white space.
inline bool IsBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline unsigned char LowerAscii(char c) noexcept
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

inline unsigned int IndexOrNotFound(const char* found, const char* base) noexcept
{
    return found ? static_cast<unsigned int>(found - base) : ZEQKelString::npos;
}

inline int Sign(int r) noexcept
{
    return (r > 0) - (r < 0);
}

// The length of a caller's text into `length`; false when it does not fit the
// 32-bit length word, so that the text is refused rather than cut.
inline bool MeasureText(const char* text, unsigned int& length) noexcept
{
    const std::size_t measured = std::strlen(text);
    if (measured > UINT_MAX)
        return false;
    length = static_cast<unsigned int>(measured);
    return true;
}

ZEQKelConstString& EmptyConstant() noexcept
{
    static ZEQKelConstString empty(kEmptyText);
    return empty;
}

// ---- hash ----
// The code xors a group of four characters into h and then shifts h left 32
// times, xoring the polynomial in whenever a set bit leaves the top. Those 32
// steps (call them T) are linear over GF(2) in h, so they equal the xor of T
// applied to each byte of h on its own: four table lookups per group. Two
// groups w1, w2 at once: T(T(h ^ w1) ^ w2) = T(T(h ^ w1)) ^ T(w2), eight
// lookups of which only four wait for the previous h.
constexpr unsigned int kHashPolynomial = 0x140A0405u;

constexpr unsigned int ShiftThirtyTwoTimes(unsigned int h) noexcept
{
    for (int step = 0; step < 32; ++step)
        h = (h & 0x80000000u) ? (h << 1) ^ kHashPolynomial : (h << 1);
    return h;
}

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

constexpr HashTables kHashTables = MakeHashTables();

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

// Carries h over `remaining` more characters at p with the tables. Groups are
// taken four at a time: with g groups in a step, h ^ w0 goes through T g
// times, w1 g - 1 times and so on, so that the lookups of a step do not wait
// for each other.
unsigned int HashTail(unsigned int h, const unsigned char* p, std::size_t remaining) noexcept
{
    for (; remaining >= 16; remaining -= 16, p += 16)
        h = ApplyTable(kHashTables.fourfold, h ^ BigEndianWord(p)) ^
            ApplyTable(kHashTables.thrice, BigEndianWord(p + 4)) ^
            ApplyTable(kHashTables.twice, BigEndianWord(p + 8)) ^
            ApplyTable(kHashTables.once, BigEndianWord(p + 12));
    if (remaining == 0)
        return h;
    const std::size_t whole = (remaining - 1) / 4; // the groups before the last
    const unsigned int last = LastGroup(p + 4 * whole, remaining - 4 * whole);
    switch (whole)
    {
    case 0:
        return ApplyTable(kHashTables.once, h ^ last);
    case 1:
        return ApplyTable(kHashTables.twice, h ^ BigEndianWord(p)) ^
               ApplyTable(kHashTables.once, last);
    case 2:
        return ApplyTable(kHashTables.thrice, h ^ BigEndianWord(p)) ^
               ApplyTable(kHashTables.twice, BigEndianWord(p + 4)) ^
               ApplyTable(kHashTables.once, last);
    default:
        return ApplyTable(kHashTables.fourfold, h ^ BigEndianWord(p)) ^
               ApplyTable(kHashTables.thrice, BigEndianWord(p + 4)) ^
               ApplyTable(kHashTables.twice, BigEndianWord(p + 8)) ^
               ApplyTable(kHashTables.once, last);
    }
}

// ---- hash by carry-less multiplication ----
// Read as polynomials over GF(2), with the first character's top bit as the
// highest power, the groups step h to (h + w) * x^32 mod P, where P is x^32
// plus the polynomial word. So a text of k groups hashes to M * x^32 mod P,
// where M is the message: the groups one after another, 32 bits each (a short
// last group with its zero bytes on top), with h's starting value added to
// the first group. A 128-bit remainder X followed by a block D of 16
// characters becomes X * x^128 + D, which is congruent mod P to
// hi(X) * (x^192 mod P) + lo(X) * (x^128 mod P) + D: two carry-less products
// of 64 by 32 bits, a fold. Four remainders fold 64 characters at a time side
// by side and are then folded into one. The last 1 to 15 characters are one
// more message of k groups, M = X * x^(32k) + tail, built by one byte
// shuffle of the 16 characters that end the text; a text shorter than 16 is
// such a tail on its own. At the end h = X * x^32 mod P comes from Barrett's
// reduction, also by carry-less products.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZEQKEL_HASH_CARRYLESS 1

// x^e mod P.
constexpr unsigned int PowerOfX(int e) noexcept
{
    unsigned int r = 1;
    for (int step = 0; step < e; ++step)
        r = (r & 0x80000000u) ? (r << 1) ^ kHashPolynomial : (r << 1);
    return r;
}

// The constants that carry a remainder over n bits: x^(n+64) and x^n mod P.
#define ZEQKEL_FOLD_OVER(n)                                                                        \
    _mm_set_epi64x(static_cast<long long>(PowerOfX((n) + 64)), static_cast<long long>(PowerOfX(n)))

// 16 characters as one 128-bit polynomial, the first in the top byte.
__attribute__((target("avx,pclmul"))) inline __m128i Block(const unsigned char* at) noexcept
{
    const __m128i reverse = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at)), reverse);
}

// x * x^n mod P up to congruence, with `over` from ZEQKEL_FOLD_OVER(n).
__attribute__((target("avx,pclmul"))) inline __m128i Fold(__m128i x, __m128i over) noexcept
{
    return _mm_xor_si128(_mm_clmulepi64_si128(x, over, 0x11), _mm_clmulepi64_si128(x, over, 0x00));
}

// The groups of a tail of 1 to 15 characters in a 16-byte window that ends
// with the tail's last character. tail[t] shuffles the window into the
// message of the t characters, byte j of the result being the message's
// j-th lowest byte (0x80 gives a zero byte). start[k] is h's starting value
// in the first of k groups, fold[k] carries a remainder over k groups.
struct TailTables
{
    alignas(16) unsigned char tail[16][16];
    unsigned long long start[5][2]; // low and high half
    unsigned long long fold[5][2];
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
        t.start[groups][shift / 64] = 0xFFFFFFFFull << (shift % 64);
        t.fold[groups][0] = PowerOfX(32 * groups);
        t.fold[groups][1] = PowerOfX(32 * groups + 64);
    }
    return t;
}

constexpr TailTables kTailTables = MakeTailTables();

__attribute__((target("avx,pclmul"))) inline __m128i
Pair(const unsigned long long (&halves)[2]) noexcept
{
    return _mm_set_epi64x(static_cast<long long>(halves[1]), static_cast<long long>(halves[0]));
}

__attribute__((target("avx,pclmul"))) inline __m128i TailMessage(__m128i window,
                                                                   std::size_t length) noexcept
{
    return _mm_shuffle_epi8(
        window, _mm_load_si128(reinterpret_cast<const __m128i*>(kTailTables.tail[length])));
}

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

// The window of a text of 1 to 15 characters, read without going past its
// end: two overlapping reads (or, below four characters, the first, middle
// and last one), each moved so that it ends where the text ends. The bytes
// ahead of the text are zero; the shuffle never picks them.
__attribute__((target("avx,pclmul"))) inline __m128i ShortWindow(const unsigned char* p,
                                                                   std::size_t length) noexcept
{
    const unsigned int before = 8 * static_cast<unsigned int>(16 - length); // bits ahead of p[0]
    if (length >= 8)
        return _mm_set_epi64x(static_cast<long long>(LoadEight(p + length - 8)),
                              static_cast<long long>((LoadEight(p) << (before - 8)) << 8));
    unsigned long long top;
    if (length >= 4)
        top = (LoadFour(p + length - 4) << 32) | (LoadFour(p) << (before - 64));
    else
        top = (static_cast<unsigned long long>(p[0]) << (before - 64)) |
              (static_cast<unsigned long long>(p[length / 2]) << (before - 64 + 8 * (length / 2))) |
              (static_cast<unsigned long long>(p[length - 1]) << 56);
    return _mm_set_epi64x(static_cast<long long>(top), 0);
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
            window ^= (1ull << 32) | kHashPolynomial;
        }
        window <<= 1;
    }
    return bits;
}

// h = X * x^32 mod P for a 128-bit remainder X, by Barrett's reduction, which
// is exact for polynomials: with mu = floor(x^160 / P) = x^128 + M, the
// quotient is q = floor(X * mu / x^128) and h is the low word of q * P, in
// which the x^32 term of P adds nothing. That low word needs only the low
// word of q, the terms x^128 to x^159 of X * x^128 + X * M: the low word of
// X, of hi(X) * hi(M) and of the top half of hi(X) * lo(M) + lo(X) * hi(M).
// So three products side by side and one after them.
__attribute__((target("avx,pclmul"))) inline unsigned int Reduce(__m128i x) noexcept
{
    const __m128i mu = _mm_set_epi64x(static_cast<long long>(QuotientBits(160, 64)),
                                      static_cast<long long>(QuotientBits(160, 0)));
    const __m128i cross =
        _mm_xor_si128(_mm_clmulepi64_si128(x, mu, 0x01), _mm_clmulepi64_si128(x, mu, 0x10));
    const __m128i quotient = _mm_xor_si128(_mm_xor_si128(x, _mm_clmulepi64_si128(x, mu, 0x11)),
                                           _mm_srli_si128(cross, 8));
    const __m128i polynomial = _mm_cvtsi32_si128(static_cast<int>(kHashPolynomial));
    return static_cast<unsigned int>(
        _mm_cvtsi128_si32(_mm_clmulepi64_si128(quotient, polynomial, 0x00)));
}

// The same for a remainder below x^64: mu = floor(x^96 / P) = x^64 + M, and
// the low word of q is that of lo(X) + the top half of lo(X) * M.
__attribute__((target("avx,pclmul"))) inline unsigned int ReduceLowHalf(__m128i x) noexcept
{
    const __m128i mu = _mm_set_epi64x(0, static_cast<long long>(QuotientBits(96, 0)));
    const __m128i quotient = _mm_xor_si128(x, _mm_srli_si128(_mm_clmulepi64_si128(x, mu, 0x00), 8));
    const __m128i polynomial = _mm_cvtsi32_si128(static_cast<int>(kHashPolynomial));
    return static_cast<unsigned int>(
        _mm_cvtsi128_si32(_mm_clmulepi64_si128(quotient, polynomial, 0x00)));
}

// A text of 1 to 15 characters. Up to two groups the message is below x^64.
__attribute__((target("avx,pclmul"))) unsigned int ShortCarrylessHash(const unsigned char* p,
                                                                        std::size_t length) noexcept
{
    const std::size_t groups = (length + 3) / 4;
    const __m128i message =
        _mm_xor_si128(TailMessage(ShortWindow(p, length), length), Pair(kTailTables.start[groups]));
    return groups <= 2 ? ReduceLowHalf(message) : Reduce(message);
}

// The first block of a text, with the starting value of h in its first group.
__attribute__((target("avx,pclmul"))) inline __m128i FirstBlock(const unsigned char* p) noexcept
{
    return _mm_xor_si128(Block(p), _mm_set_epi64x(-0x100000000LL, 0));
}

// h from the remainder x of the text's first `done` characters, carried over
// the fewer than 16 that are left.
__attribute__((target("avx,pclmul"))) inline unsigned int
FinishWithTail(__m128i x, const unsigned char* p, std::size_t length, std::size_t done) noexcept
{
    const std::size_t rest = length - done;
    if (rest != 0)
    {
        const __m128i window = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + length - 16));
        x = _mm_xor_si128(Fold(x, Pair(kTailTables.fold[(rest + 3) / 4])),
                          TailMessage(window, rest));
    }
    return Reduce(x);
}

// A text of 16 to 31 characters: one block and a tail.
__attribute__((target("avx,pclmul"))) unsigned int
OneBlockCarrylessHash(const unsigned char* p, std::size_t length) noexcept
{
    return FinishWithTail(FirstBlock(p), p, length, 16);
}

// A text of 32 characters or more.
__attribute__((target("avx,pclmul"))) unsigned int CarrylessHash(const unsigned char* p,
                                                                   std::size_t length) noexcept
{
    const __m128i over128 = ZEQKEL_FOLD_OVER(128);
    __m128i x;
    std::size_t done;
    if (length >= 64)
    {
        const __m128i over512 = ZEQKEL_FOLD_OVER(512);
        __m128i x0 = FirstBlock(p);
        __m128i x1 = Block(p + 16);
        __m128i x2 = Block(p + 32);
        __m128i x3 = Block(p + 48);
        for (done = 64; done + 64 <= length; done += 64)
        {
            x0 = _mm_xor_si128(Fold(x0, over512), Block(p + done));
            x1 = _mm_xor_si128(Fold(x1, over512), Block(p + done + 16));
            x2 = _mm_xor_si128(Fold(x2, over512), Block(p + done + 32));
            x3 = _mm_xor_si128(Fold(x3, over512), Block(p + done + 48));
        }
        x = _mm_xor_si128(
            _mm_xor_si128(Fold(x0, ZEQKEL_FOLD_OVER(384)), Fold(x1, ZEQKEL_FOLD_OVER(256))),
            _mm_xor_si128(Fold(x2, over128), x3));
    }
    else
    {
        x = FirstBlock(p);
        done = 16;
    }
    for (; done + 16 <= length; done += 16)
        x = _mm_xor_si128(Fold(x, over128), Block(p + done));
    return FinishWithTail(x, p, length, done);
}

#undef ZEQKEL_FOLD_OVER

// The engine is compiled for AVX as well: its three-operand forms of the same
// 128-bit instructions save the register copies around each product.
// Processors with the products but without AVX take the tables.
bool DetectCarryless() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("avx");
}

// Set once at load, so that a hash costs no first-use check. A hash taken
// before this file's statics are set up finds false and takes the tables,
// which give the same result.
const bool kCarrylessAvailable = DetectCarryless();

inline bool CarrylessAvailable() noexcept
{
    return kCarrylessAvailable;
}

inline int CarrylessHashText(const unsigned char* p, std::size_t length) noexcept
{
    if (length == 0)
        return -1;
    if (length < 16)
        return static_cast<int>(ShortCarrylessHash(p, length));
    if (length < 32)
        return static_cast<int>(OneBlockCarrylessHash(p, length));
    return static_cast<int>(CarrylessHash(p, length));
}
#endif

} // namespace

// ---- construction ----

unsigned int* ZEQKelString::EmptyHeader() noexcept
{
    static unsigned int* const header = &EmptyConstant().mCount;
    return header;
}

void ZEQKelString::Adopt(unsigned int* header) noexcept
{
    if (header)
    {
        mHeader = header;
        mChars = CharsOf(header);
        return;
    }
    mHeader = EmptyHeader();
    mChars = const_cast<char*>(kEmptyText);
    ++mHeader[0];
}

ZEQKelString::ZEQKelString() noexcept
    : mChars(const_cast<char*>(kEmptyText)), mHeader(EmptyHeader())
{
    ++mHeader[0];
}

ZEQKelString::ZEQKelString(const char* text)
{
    if (!text)
    {
        Adopt(nullptr);
        return;
    }
    const std::size_t length = std::strlen(text);
    unsigned int* header = NewBlock(length);
    if (header)
        std::memcpy(CharsOf(header), text, length);
    Adopt(header);
}

ZEQKelString::ZEQKelString(const char* text, unsigned int n)
{
    if (!text)
    {
        Adopt(nullptr);
        return;
    }
    unsigned int* header = NewBlock(n);
    if (header)
        CopyPadded(CharsOf(header), text, n);
    Adopt(header);
}

ZEQKelString::ZEQKelString(std::string_view text)
{
    // Only the part before a NUL can be held: the characters end at the NUL.
    std::size_t length = text.size();
    if (length != 0)
        if (const void* nul = std::memchr(text.data(), '\0', length))
            length = static_cast<std::size_t>(static_cast<const char*>(nul) - text.data());
    unsigned int* header = NewBlock(length);
    if (header && length != 0)
        std::memcpy(CharsOf(header), text.data(), length);
    Adopt(header);
}

ZEQKelString::ZEQKelString(char c, unsigned int n)
{
    unsigned int* header = NewBlock(n);
    if (header)
    {
        char* const chars = CharsOf(header);
        if (n < detail::kStringBlockRoom)
        {
            // One store of a fixed size, then the NUL again.
            std::memset(chars, c, detail::kStringBlockRoom);
            chars[n] = '\0';
        }
        else
            std::memset(chars, c, n);
    }
    Adopt(header);
}

// What ZEQKelFree_F does with a block, without the call through the symbol
// table: the block goes back to the C heap, counted by the seam, a small one
// by way of the thread's kept blocks.
void ZEQKelString::FreeBlock(unsigned int* header) noexcept
{
    // The stored length never exceeds what the block was made for, and every
    // block is at least a small block.
    if (header[1] <= detail::kSmallBlockBytes - kBlockExtra)
        detail::GiveSmallBlock(header);
    else
        detail::CHeapFree(header);
}

// ---- assignment and concatenation ----

ZEQKelString& ZEQKelString::operator=(const char* text)
{
    if (!text)
    {
        ZEQKelString empty;
        swap(empty);
        return *this;
    }
    const std::size_t length = std::strlen(text);
    if (mHeader[0] == 1 && length <= mHeader[1])
    {
        // memmove: the text may be a part of this very string.
        std::memmove(mChars, text, length + 1);
        mHeader[1] = static_cast<unsigned int>(length);
        return *this;
    }
    unsigned int* header = NewBlock(length);
    if (header)
        std::memcpy(CharsOf(header), text, length);
    Release(); // only now: text may lie in this string's old block
    Adopt(header);
    return *this;
}

bool ZEQKelString::Append(const char* chars, unsigned int len)
{
    const unsigned int own = mHeader[1];
    if (len > UINT_MAX - own) // the combined length itself must not wrap
        return false;
    unsigned int* header = NewBlock(own + len);
    if (!header)
        return false;
    char* target = CharsOf(header);
    // The first part as the constructor from text and count makes it, then
    // the appended text; the terminator is written here rather than taken
    // from the source, whose stored length may lie beyond a changed NUL.
    CopyPadded(target, mChars, own);
    std::memcpy(target + own, chars, len);
    target[own + len] = '\0';
    Release(); // only now: chars may be this string's own
    mHeader = header;
    mChars = target;
    return true;
}

ZEQKelString& ZEQKelString::operator+=(const ZEQKelString& other)
{
    Append(other.mChars, other.mHeader[1]);
    return *this;
}

ZEQKelString& ZEQKelString::operator+=(const char* text)
{
    unsigned int length = 0;
    if (MeasureText(text, length))
        Append(text, length);
    return *this;
}

const ZEQKelString operator+(const ZEQKelString& a, const ZEQKelString& b)
{
    ZEQKelString sum(a);
    if (!sum.Append(b.mChars, b.mHeader[1]))
        return ZEQKelString();
    return sum;
}

const ZEQKelString operator+(const char* a, const ZEQKelString& b)
{
    unsigned int length = 0;
    if (!MeasureText(a, length))
        return ZEQKelString();
    return ZEQKelConstString(a) + b;
}

const ZEQKelString operator+(const ZEQKelString& a, const char* b)
{
    unsigned int length = 0;
    ZEQKelString sum(a);
    if (!MeasureText(b, length) || !sum.Append(b, length))
        return ZEQKelString();
    return sum;
}

std::ostream& operator<<(std::ostream& out, const ZEQKelString& s)
{
    return out << std::string_view(s.c_str());
}

// ---- access and copy on write ----

bool ZEQKelString::MakeOwner()
{
    if (mHeader[0] == 1)
        return true;
    ZEQKelString copy(mChars, mHeader[1]);
    if (copy.mHeader[0] != 1) // the empty string stands in for a failed copy
        return false;
    swap(copy);
    return true;
}

char& ZEQKelString::operator[](unsigned int i)
{
    if (MakeOwner())
        return mChars[i];
    // No private copy: hand out a stand-in so that the shared characters are
    // never written. It reads as the character; writes to it are lost.
    thread_local char standIn;
    standIn = mChars[i];
    return standIn;
}

char* ZEQKelString::data()
{
    return MakeOwner() ? mChars : nullptr;
}

int ZEQKelString::HashValue() const
{
    return HashValue(mChars);
}

// ---- comparison ----

int ZEQKelString::compare(const ZEQKelString& s) const
{
    if (mChars == s.mChars)
        return 0;
    return Sign(detail::ZEQKelTextOrder(mChars, s.mChars));
}

int ZEQKelString::compare(const char* s) const
{
    return Sign(detail::ZEQKelTextOrder(mChars, s));
}

int ZEQKelString::compare(unsigned int pos, unsigned int n, const ZEQKelString& s) const
{
    return std::strncmp(mChars + pos, s.mChars, n);
}

int ZEQKelString::compare(unsigned int pos, unsigned int n, const char* s) const
{
    return std::strncmp(mChars + pos, s, n);
}

int ZEQKelString::icompare(const ZEQKelString& s) const
{
    return icompare(mChars, s.mChars, npos);
}

int ZEQKelString::icompare(const char* s) const
{
    return icompare(mChars, s, npos);
}

int ZEQKelString::icompare(unsigned int pos, unsigned int n, const ZEQKelString& s) const
{
    return icompare(mChars + pos, s.mChars, n);
}

int ZEQKelString::icompare(unsigned int pos, unsigned int n, const char* s) const
{
    return icompare(mChars + pos, s, n);
}

// ---- searching ----

unsigned int ZEQKelString::find(char c) const
{
    return IndexOrNotFound(std::strchr(mChars, c), mChars);
}

unsigned int ZEQKelString::rfind(char c) const
{
    return IndexOrNotFound(std::strrchr(mChars, c), mChars);
}

unsigned int ZEQKelString::find(const char* s, unsigned int start) const
{
    return IndexOrNotFound(std::strstr(mChars + start, s), mChars);
}

unsigned int ZEQKelString::find(const ZEQKelString& s, unsigned int start) const
{
    return find(s.mChars, start);
}

unsigned int ZEQKelString::find_first_of(const char* set) const
{
    return IndexOrNotFound(std::strpbrk(mChars, set), mChars);
}

unsigned int ZEQKelString::find_first_not_of(const char* set) const
{
    return find_first_not_of(mChars, set);
}

unsigned int ZEQKelString::find_last_of(const char* set) const
{
    return find_last_of(mChars, set, mHeader[1]);
}

unsigned int ZEQKelString::find_last_not_of(const char* set) const
{
    return find_last_not_of(mChars, set, mHeader[1]);
}

// ---- changing ----

ZEQKelString& ZEQKelString::erase(unsigned int pos)
{
    if (pos == npos)
        return *this;
    if (mHeader[0] != 1)
    {
        // A private copy of the part that stays is all that is needed.
        ZEQKelString head(mChars, pos);
        if (head.mHeader[0] == 1 || pos == 0) // erase(0) may keep the empty string
            swap(head);
        return *this;
    }
    mChars[pos] = '\0';
    mHeader[1] = pos;
    return *this;
}

ZEQKelString& ZEQKelString::UpCase()
{
    if (MakeOwner())
        UpCase(mChars);
    return *this;
}

ZEQKelString& ZEQKelString::LowerCase()
{
    if (MakeOwner())
        LowerCase(mChars);
    return *this;
}

ZEQKelString& ZEQKelString::RemoveBlanks(int mode)
{
    if (MakeOwner())
    {
        RemoveBlanks(mChars, mode);
        mHeader[1] = static_cast<unsigned int>(std::strlen(mChars));
    }
    return *this;
}

// ---- static functions ----

char* ZEQKelString::find(char* s, const char* pattern)
{
    return std::strstr(s, pattern);
}

char* ZEQKelString::find_first_of(char* s, const char* set)
{
    return std::strpbrk(s, set);
}

unsigned int ZEQKelString::find_first_not_of(const char* s, const char* set)
{
    const std::size_t n = std::strspn(s, set);
    return s[n] != '\0' && n < npos ? static_cast<unsigned int>(n) : npos;
}

// The indices of a text longer than the 32-bit length cannot be told: npos.
unsigned int ZEQKelString::find_last_of(const char* s, const char* set, unsigned int len)
{
    if (len == npos && !MeasureText(s, len))
        return npos;
    for (unsigned int i = len; i-- > 0;)
        if (std::strchr(set, s[i]))
            return i;
    return npos;
}

unsigned int ZEQKelString::find_last_not_of(const char* s, const char* set, unsigned int len)
{
    if (len == npos && !MeasureText(s, len))
        return npos;
    for (unsigned int i = len; i-- > 0;)
        if (!std::strchr(set, s[i]))
            return i;
    return npos;
}

int ZEQKelString::icompare(const char* a, const char* b, unsigned int n)
{
    const bool whole = n > 0x7FFFFFFFu;
    for (std::size_t i = 0; whole || i < n; ++i)
    {
        const int ca = LowerAscii(a[i]);
        const int cb = LowerAscii(b[i]);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            break;
    }
    return 0;
}

void ZEQKelString::UpCase(char* s)
{
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z')
            *s = static_cast<char>(*s - ('a' - 'A'));
}

void ZEQKelString::LowerCase(char* s)
{
    for (; *s; ++s)
        *s = static_cast<char>(LowerAscii(*s));
}

int detail::HashByTables(const char* s, std::size_t length) noexcept
{
    return static_cast<int>(
        HashTail(0xFFFFFFFFu, reinterpret_cast<const unsigned char*>(s), length));
}

int detail::HashByCarrylessMultiplication(const char* s, std::size_t length) noexcept
{
#ifdef ZEQKEL_HASH_CARRYLESS
    if (CarrylessAvailable())
        return CarrylessHashText(reinterpret_cast<const unsigned char*>(s), length);
#endif
    return HashByTables(s, length);
}

int detail::HashCarrylessAvailable() noexcept
{
#ifdef ZEQKEL_HASH_CARRYLESS
    return CarrylessAvailable() ? 1 : 0;
#else
    return 0;
#endif
}

namespace
{

// The engine for this processor, inlined into both entry points so that a
// hash of a short text takes one call after the length.
inline int HashCharacters(const char* chars, std::size_t length) noexcept
{
    const unsigned char* const p = reinterpret_cast<const unsigned char*>(chars);
#ifdef ZEQKEL_HASH_CARRYLESS
    if (CarrylessAvailable())
        return CarrylessHashText(p, length);
#endif
    return static_cast<int>(HashTail(0xFFFFFFFFu, p, length));
}

} // namespace

int ZEQKelString::HashValue(const char* s)
{
    return HashCharacters(s, std::strlen(s));
}

// The same code for characters that need not end with a NUL (string views in
// the hashed containers' lookups).
int detail::ZEQKelHashText(const char* chars, std::size_t length) noexcept
{
    return HashCharacters(chars, length);
}

void ZEQKelString::RemoveBlanks(char* s, int mode)
{
    const bool keepOne = (mode & 8) != 0;
    char* read = s;
    char* write = s;
    char* end = s + std::strlen(s);

    if (mode & 4) // trailing; with keep-one the first trailing blank stays as it is
    {
        while (end > s && IsBlank(end[-1]))
            --end;
        if (keepOne && IsBlank(*end))
            ++end;
        *end = '\0';
    }
    if (mode & 1) // leading; with keep-one the last leading blank stays as it is
    {
        char* const start = read;
        while (IsBlank(*read))
            ++read;
        if (keepOne && read != start)
            --read;
    }
    if (mode & 2) // inside: runs before the last non-blank character
    {
        while (end > read && IsBlank(end[-1]))
            --end;
        if (end <= read)
        {
            const bool keepSpace = keepOne && s[0] == ' ';
            s[0] = keepSpace ? ' ' : '\0';
            if (keepSpace)
                s[1] = '\0';
            return;
        }
        while (read < end)
        {
            if (!IsBlank(*read))
            {
                *write++ = *read++;
                continue;
            }
            while (read < end && IsBlank(*read))
                ++read;
            if (keepOne)
                *write++ = ' ';
        }
    }
    if (write != read)
        std::memmove(write, read, std::strlen(read) + 1);
}

const char* ZEQKelString::StrTok(char* s, const char* delim)
{
    return std::strtok(s, delim);
}

// ---- constant string ----

ZEQKelConstString::ZEQKelConstString(const char* text) noexcept
    : ZEQKelConstString(text, text ? std::strlen(text) : 0, ConstViewTag{})
{
}

// A null text, or one whose length does not fit the length word, gives a view
// of the empty text.
ZEQKelConstString::ZEQKelConstString(const char* text, std::size_t length, ConstViewTag) noexcept
    : ZEQKelString(text && length <= UINT_MAX ? text : kEmptyText, &mCount, ConstViewTag{}),
      mCount(2), mLength(length <= UINT_MAX ? static_cast<unsigned int>(length) : 0)
{
}

ZEQKelConstString::ZEQKelConstString(const ZEQKelConstString& other) noexcept
    : ZEQKelString(other), mCount(other.mCount), mLength(other.mLength)
{
}

ZEQKelConstString& ZEQKelConstString::operator=(const ZEQKelConstString& other) noexcept
{
    ZEQKelString::operator=(other);
    mCount = other.mCount;
    mLength = other.mLength;
    return *this;
}

ZEQKelConstString::~ZEQKelConstString() {}

const ZEQKelString& ZEQKelConstString::EmptyString()
{
    return EmptyConstant();
}

// ---- end of string and constant string ------------------------------------

// ---- string cache ---------------------------------------------------------
// The cache is one process-wide set of strings in byte-wise order, built at
// load (after this file's cThisFile) and emptied at exit. An entry shares the
// block of the text it was made from; CheckCache drops the entries whose block
// the cache alone holds (count 1).
//
// A text is looked up before anything is built for it. First in a hash index
// beside the tree: one probe into a flat table that keeps each entry's
// address, hash and length, so a text already cached costs three memory
// visits (the slot, the entry, its characters) instead of a node and a block
// at every level of a descent. On a miss, the descent compares the entries'
// characters with the text in place (the order of operator<), so a text
// already cached still costs no allocation and no key copy. Only a new text
// gets its block, which the new entry then holds.
//
// The index is a helper of the tree, never a second owner: it may lack
// entries (when it could not grow), a lack only costs the descent, and it
// never holds an entry the tree has dropped, because CheckCache, the only
// place that drops entries, records the kept ones afresh.
//
// Out of memory. When no entry can be made for a new text, CreateInCache
// returns the cached empty text. So that there is one even then, the cache
// keeps a spare entry holding the empty constant string, made at load and
// remade after use, which can be linked in without allocating. The empty
// constant string's count never drops to 1, so CheckCache keeps that entry.

#include "ZEQKelRedBlackTree.h"
#include "ZEQKelStringCacheInternal.h"

#include <cstdint>

namespace
{

// One step of IndexHash: the word multiplied in, the high half folded down
// so that the low bits, which pick the slot, depend on every bit.
std::uint64_t MixWord(std::uint64_t h, std::uint64_t word) noexcept
{
    h = (h ^ word) * 0x9E3779B97F4A7C15ull;
    return h ^ (h >> 32);
}

// The index's own hash of a text of known length. Nobody sees it, so it only
// has to be quick on short texts and spread them over the slots: eight bytes
// at a time; the last word overlaps the one before it (the length, mixed in
// first, tells such texts apart).
unsigned int IndexHash(const char* text, std::size_t length) noexcept
{
    std::uint64_t h = (length + 1) * 0xC2B2AE3D27D4EB4Full;
    std::uint64_t word = 0;
    if (length >= 8)
    {
        for (std::size_t i = 0; i + 8 < length; i += 8)
        {
            std::memcpy(&word, text + i, 8);
            h = MixWord(h, word);
        }
        std::memcpy(&word, text + length - 8, 8);
    }
    else if (length >= 4)
    {
        std::uint32_t low = 0;
        std::uint32_t high = 0;
        std::memcpy(&low, text, 4);
        std::memcpy(&high, text + length - 4, 4);
        word = (static_cast<std::uint64_t>(high) << 32) | low;
    }
    else if (length > 0)
    {
        const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text);
        word = (static_cast<std::uint64_t>(bytes[0]) << 16) |
               (static_cast<std::uint64_t>(bytes[length / 2]) << 8) | bytes[length - 1];
    }
    h = MixWord(h, word) * 0xFF51AFD7ED558CCDull;
    return static_cast<unsigned int>(h ^ (h >> 29));
}

unsigned int IndexHash(const ZEQKelString& entry) noexcept
{
    return IndexHash(entry.c_str(), entry.length());
}

// An open-addressing table of the entries' strings (inside the tree's nodes)
// with linear probing: a power-of-two number of slots, at most three
// quarters of them used, so that a probe always ends at a free slot. Its
// storage comes from ZEQKelMalloc_F (zero slots are free ones). Nothing is
// ever taken out singly: Clear forgets all.
class TextIndex
{
public:
    TextIndex() : mSlots(nullptr), mCapacity(0), mCount(0) { Rehash(kMinCapacity); }
    ~TextIndex()
    {
        void* slots = mSlots;
        ZEQKelFree_F(&slots, 0, nullptr);
        mSlots = nullptr;
        mCapacity = 0;
        mCount = 0;
    }
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // The recorded entry equal to the text of `length` characters, or null.
    const ZEQKelString* Find(const char* text, unsigned int length,
                             unsigned int hash) const noexcept
    {
        if (mCapacity == 0)
            return nullptr;
        const unsigned int mask = mCapacity - 1;
        for (unsigned int i = hash & mask;; i = (i + 1) & mask)
        {
            const Slot& slot = mSlots[i];
            if (!slot.entry)
                return nullptr;
            if (slot.hash == hash && slot.length == length &&
                std::memcmp(slot.entry->c_str(), text, length) == 0)
                return slot.entry;
        }
    }

    // Records an entry not recorded yet. A full index grows first when
    // `mayGrow` allows it; one that cannot grow leaves the entry out.
    void Record(const ZEQKelString& entry, unsigned int hash, bool mayGrow) noexcept
    {
        if (Room() == 0 && !(mayGrow && Grow()))
            return;
        Place(Slot{&entry, hash, entry.length()});
        ++mCount;
    }

    // Forgets every entry and keeps the slots.
    void Clear() noexcept
    {
        if (mSlots)
            std::memset(static_cast<void*>(mSlots), 0, sizeof(Slot) * mCapacity);
        mCount = 0;
    }

    // Shrinks to the smallest table the recorded entries fill at most half,
    // when that is smaller (a failed shrink keeps the larger table).
    void Fit() noexcept
    {
        std::size_t wanted = kMinCapacity;
        while (wanted < 2 * std::size_t{mCount})
            wanted *= 2;
        if (wanted < mCapacity)
            Rehash(wanted);
    }

    // The number of entries recorded, and of those it takes before growing.
    unsigned int Count() const noexcept { return mCount; }
    unsigned int Room() const noexcept
    {
        const unsigned int most = mCapacity / 4 * 3;
        return mCount < most ? most - mCount : 0;
    }

private:
    // 16 bytes: the hash and the length settle nearly every probe that does
    // not match without a visit to the entry.
    struct Slot
    {
        const ZEQKelString* entry; // null: a free slot
        unsigned int hash;
        unsigned int length;
    };

    static constexpr std::size_t kMinCapacity = 64;

    // Doubles the slots; false when they cannot be had.
    bool Grow() noexcept
    {
        return Rehash(mCapacity == 0 ? kMinCapacity : 2 * std::size_t{mCapacity});
    }

    // Puts a slot into the first free place of its probe sequence.
    void Place(const Slot& slot) noexcept
    {
        const unsigned int mask = mCapacity - 1;
        unsigned int i = slot.hash & mask;
        while (mSlots[i].entry)
            i = (i + 1) & mask;
        mSlots[i] = slot;
    }

    // Moves the recorded entries into a table of `capacity` slots; false,
    // keeping the table as it is, when that cannot be had.
    bool Rehash(std::size_t capacity) noexcept
    {
        unsigned int bytes = 0;
        if (!detail::ByteCount(capacity, sizeof(Slot), 0, bytes))
            return false;
        Slot* const slots = static_cast<Slot*>(ZEQKelMalloc_F(bytes, 0, nullptr));
        if (!slots)
            return false;
        Slot* const old = mSlots;
        const unsigned int oldCapacity = mCapacity;
        mSlots = slots;
        mCapacity = static_cast<unsigned int>(capacity);
        for (unsigned int i = 0; i < oldCapacity; ++i)
            if (old[i].entry)
                Place(old[i]);
        void* oldSlots = old;
        ZEQKelFree_F(&oldSlots, 0, nullptr);
        return true;
    }

    Slot* mSlots;
    unsigned int mCapacity; // a power of two, or 0 without a table
    unsigned int mCount;
};

using StringSet = ZEQKelSet<ZEQKelString, ZEQKelLess<ZEQKelString>>;

class StringCache final : public StringSet
{
public:
    StringCache() : mSpare(nullptr) { RefillSpare(); }
    ~StringCache() override { delete mSpare; }
    StringCache(const StringCache&) = delete;
    StringCache& operator=(const StringCache&) = delete;

    // Makes a new spare entry when the last one was used.
    void RefillSpare()
    {
        if (!mSpare)
            mSpare = new Node(Nil(), red, ZEQKelString());
    }

    // The entry equal to text (not null), found or made; null when it cannot
    // be made.
    const ZEQKelString* Lookup(const char* text)
    {
        const std::size_t length = std::strlen(text);
        if (static_cast<unsigned int>(length) != length)
        {
            // Longer than any block holds: the tree alone tells.
            const iterator entry = FindOrEnter(text);
            return entry == end() ? nullptr : &*entry;
        }
        const unsigned int hash = IndexHash(text, length);
        if (const ZEQKelString* indexed =
                mIndex.Find(text, static_cast<unsigned int>(length), hash))
            return indexed;
        const unsigned int entriesBefore = size();
        const iterator entry = FindOrEnter(text);
        if (entry == end())
            return nullptr;
        // A text found in the tree costs no allocation: its record waits for
        // room that a new text makes.
        mIndex.Record(*entry, hash, size() != entriesBefore);
        return &*entry;
    }

    // The entry of the empty text: found, or made from the spare; end() when
    // there is neither.
    iterator EmptyTextEntry()
    {
        // The empty text is the smallest string.
        iterator first = begin();
        if (first != end() && first->empty())
            return first;
        if (!mSpare || !End())
            return end();
        Node* entry = mSpare;
        mSpare = nullptr;
        // The smallest node has no left child; in an empty tree LeftMost() is
        // the header, under which a first node goes to the left as well.
        ZEQKelRbtBase::Node* parent = LeftMost();
        entry->mParent = parent;
        Link(entry, parent, 1);
        return iterator(entry);
    }

    // CheckCache's walk: forget the index first, record each kept entry.
    void ForgetIndex() noexcept { mIndex.Clear(); }
    void Reindex(const ZEQKelString& kept) noexcept { mIndex.Record(kept, IndexHash(kept), true); }
    void FitIndex() noexcept { mIndex.Fit(); }

    const TextIndex& Index() const noexcept { return mIndex; }

private:
    // The entry equal to text, found by a descent or made; end() when it
    // cannot be made.
    iterator FindOrEnter(const char* text)
    {
        if (!End())
            return end();
        ZEQKelRbtBase::Node* const nil = Nil();
        ZEQKelRbtBase::Node* parent = End();
        bool asLeft = true; // under the header a first node goes to the left
        for (ZEQKelRbtBase::Node* node = Root(); node != nil;)
        {
            const int order =
                detail::ZEQKelTextOrder(text, static_cast<Node*>(node)->mValue.c_str());
            if (order == 0)
                return iterator(node);
            parent = node;
            asLeft = order < 0;
            node = asLeft ? node->mLeft : node->mRight;
        }
        const ZEQKelString entryText(text);
        if (entryText.c_str() == ZEQKelConstString::EmptyString().c_str())
            return end(); // no block: the empty string stands in for it
        Node* const entry = new Node(parent, red, entryText);
        if (!entry)
            return end();
        Link(entry, parent, asLeft ? 1 : 0);
        return iterator(entry);
    }

    Node* mSpare;
    TextIndex mIndex;
};

StringCache gStringCache;

} // namespace

const ZEQKelString& ZEQKelString::CreateInCache(const char* text)
{
    gStringCache.RefillSpare();
    // A null text stands for the empty string, which needs no block: the
    // spare entry holds it.
    if (text)
        if (const ZEQKelString* entry = gStringCache.Lookup(text))
            return *entry;
    StringSet::iterator entry = gStringCache.EmptyTextEntry();
    if (entry == gStringCache.end())
    {
        // No cache at all (its header or spare could not be had at load and
        // cannot be had now): an empty string of the cache's own.
        static const ZEQKelString cNoCache;
        return cNoCache;
    }
    return *entry;
}

void ZEQKelString::CheckCache()
{
    if (gStringCache.empty())
        return;
    gStringCache.ForgetIndex();
    for (StringSet::iterator entry = gStringCache.begin(); entry != gStringCache.end();)
    {
        if (entry->mHeader[0] == 1)
        {
            entry = gStringCache.erase(entry);
        }
        else
        {
            gStringCache.Reindex(*entry);
            ++entry;
        }
    }
    gStringCache.FitIndex();
}

unsigned int detail::StringCacheSize()
{
    return gStringCache.size();
}

int detail::StringCacheIsValid()
{
    return gStringCache.IsValid();
}

unsigned int detail::StringCacheIndexed()
{
    return gStringCache.Index().Count();
}

unsigned int detail::StringCacheIndexRoom()
{
    return gStringCache.Index().Room();
}

int detail::StringCacheIndexIsValid()
{
    // Each recorded entry is found under its own text, and every record
    // belongs to an entry of the tree: no stale or doubled record.
    const TextIndex& index = gStringCache.Index();
    unsigned int found = 0;
    for (StringSet::const_iterator entry = gStringCache.begin(); entry != gStringCache.end();
         ++entry)
    {
        const ZEQKelString* const indexed =
            index.Find(entry->c_str(), entry->length(), IndexHash(*entry));
        if (indexed && indexed != &*entry)
            return 0;
        if (indexed)
            ++found;
    }
    return found == index.Count() ? 1 : 0;
}

// ---- end of string cache --------------------------------------------------
