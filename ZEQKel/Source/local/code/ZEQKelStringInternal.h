// The string's block layout, for the library's own files and the test suite.
// Not exported.
#ifndef ZEQKEL_STRINGINTERNAL_H
#define ZEQKEL_STRINGINTERNAL_H

#include "ZEQKelKeptBlocksInternal.h"

#include <cstddef>

class ZEQKelString;

namespace detail
{

// A block: a header of two 32-bit words (count, stored length), then the
// characters and their NUL.
constexpr std::size_t cBlockHeaderBytes = 2 * sizeof(unsigned int);

// Every string block has room for at least this many bytes at its characters
// (the text and its NUL), however short its text: a short text may be
// written with one copy of this fixed size and its NUL then put behind it.
constexpr std::size_t cStringBlockRoom = cSmallBlockBytes - cBlockHeaderBytes;

// Assigns the n characters at chars, taken as they are, to s: into s's own
// block when s holds it alone and the block's real size has the room (no
// new block, no free), into a new block otherwise. The characters may lie in
// s's own block. False, s unchanged, when memory ran out or n passes the
// 32-bit length.
bool AssignCharacters(ZEQKelString& s, const char* chars, std::size_t n) noexcept;

// The empty constant string's count, which nothing changes.
unsigned int EmptyStringCount() noexcept;

} // namespace detail

#endif
