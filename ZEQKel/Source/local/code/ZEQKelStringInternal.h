// The string's block layout, for the library's own files and the test suite.
// Not exported.
#ifndef ZEQKEL_STRINGINTERNAL_H
#define ZEQKEL_STRINGINTERNAL_H

#include "ZEQKelKeptBlocksInternal.h"

#include <cstddef>

namespace detail
{

// A block: a header of two 32-bit words (count, stored length), then the
// characters and their NUL.
constexpr std::size_t cBlockHeaderBytes = 2 * sizeof(unsigned int);

// Every string block has room for at least this many bytes at its characters
// (the text and its NUL), however short its text: a short text may be
// written with one copy of this fixed size and its NUL then put behind it.
constexpr std::size_t cStringBlockRoom = cSmallBlockBytes - cBlockHeaderBytes;

// The empty constant string's count, which nothing changes.
unsigned int EmptyStringCount() noexcept;

} // namespace detail

#endif
