// What every vocabulary program shares: a check that reports the failed
// expression and its line and lets the program go on, and the exit status.
// Each program includes the library's headers as a consumer does, and uses
// only what they declare.
#ifndef ZEQKEL_VOCABULARY_CHECK_H
#define ZEQKEL_VOCABULARY_CHECK_H

#include <cstdio>

namespace vocabulary
{
inline int& Failures()
{
    static int failures = 0;
    return failures;
}
inline void Check(bool holds, const char* expression, const char* file, int line)
{
    if (!holds)
    {
        std::printf("%s:%d: check failed: %s\n", file, line, expression);
        ++Failures();
    }
}
// The program's exit status: 0 when every check held.
inline int Result(const char* program)
{
    std::printf("%s: %d failed checks (C++ %ld)\n", program, Failures(),
                static_cast<long>(__cplusplus));
    return Failures() == 0 ? 0 : 1;
}
} // namespace vocabulary

#define VOCABULARY_CHECK(expression)                                                              \
    ::vocabulary::Check(static_cast<bool>(expression), #expression, __FILE__, __LINE__)

#endif
