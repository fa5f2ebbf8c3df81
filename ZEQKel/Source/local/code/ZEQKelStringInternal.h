// The string's hash engines, reached by the test suite. Not exported.
#ifndef ZEQKEL_STRINGINTERNAL_H
#define ZEQKEL_STRINGINTERNAL_H

#include <cstddef>

namespace detail
{

// The string hash of the `length` characters at s, with the byte tables.
int HashByTables(const char* s, std::size_t length) noexcept;
// The same hash by carry-less multiplication where the processor has it,
// otherwise by the tables.
int HashByCarrylessMultiplication(const char* s, std::size_t length) noexcept;
// 1 when the processor's carry-less multiplication is used.
int HashCarrylessAvailable() noexcept;

} // namespace detail

#endif
