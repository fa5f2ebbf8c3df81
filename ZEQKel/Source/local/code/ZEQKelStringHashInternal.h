// The string hash engines: the byte tables, which run anywhere, and the
// carry-less multiplication of x86-64 processors that have it. Both give the
// code of the bitwise definition (see ZEQKelStringHash.cpp). One engine is
// chosen when the library is loaded; the string's hash functions call it
// through HashEngineInUse(). Not exported.
#ifndef ZEQKEL_STRINGHASHINTERNAL_H
#define ZEQKEL_STRINGHASHINTERNAL_H

#include <cstddef>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define ZEQKEL_HASH_CARRYLESS 1
#else
#define ZEQKEL_HASH_CARRYLESS 0
#endif

namespace detail
{

// An engine's two entries: the hash of `length` characters that hold no NUL,
// and the hash of a string's stored characters, which may hold one: the
// code of the part before the first NUL (the definition stops there).
struct HashEngine
{
    int (*text)(const char* chars, std::size_t length) noexcept;
    int (*stored)(const char* chars, std::size_t length) noexcept;
};

// The engine chosen at load: the carry-less one on a processor with PCLMUL
// and AVX, the tables otherwise. Before the choice is made (a hash taken by
// another file's static objects) it is the tables, which give the same codes.
extern const HashEngine* gHashEngine;
inline const HashEngine& HashEngineInUse() noexcept
{
    return *gHashEngine;
}

// The table engine, on any processor.
extern const HashEngine cHashByTables;
#if ZEQKEL_HASH_CARRYLESS
// The carry-less engine: only for a processor that has PCLMUL and AVX.
extern const HashEngine cHashByCarrylessMultiplication;
#endif
// 1 when this processor has what the carry-less engine needs.
int HashCarrylessAvailable() noexcept;

} // namespace detail

#endif
