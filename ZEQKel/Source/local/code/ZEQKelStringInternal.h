// The string's block room and hash engines, for the library's own files and
// the test suite. Not exported.
#ifndef ZEQKEL_STRINGINTERNAL_H
#define ZEQKEL_STRINGINTERNAL_H

#include "ZEQKelInternal.h"

#include <cstddef>

namespace detail
{

// Every string block has room for at least this many bytes at its characters
// (the text and its NUL), however short its text: a short text may be
// written with one copy of this fixed size and its NUL then put behind it.
constexpr std::size_t kStringBlockRoom = kSmallBlockBytes - 2 * sizeof(unsigned int);

// The string hash of the `length` characters at s, with the byte tables.
int HashByTables(const char* s, std::size_t length) noexcept;
// The same hash by carry-less multiplication where the processor has it,
// otherwise by the tables.
int HashByCarrylessMultiplication(const char* s, std::size_t length) noexcept;
// 1 when the processor's carry-less multiplication is used.
int HashCarrylessAvailable() noexcept;

} // namespace detail

#endif
