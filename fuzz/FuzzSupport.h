// Helpers shared by the fuzz targets: a reader that turns the fuzzer's bytes
// into the values a target needs, a check that ends the run with a report
// (the fuzzer then keeps the input as a crash), and failure injection into
// the library's allocation seam, so that the drivers reach the out-of-memory
// paths too.
#ifndef ZEQKEL_FUZZ_SUPPORT_H
#define ZEQKEL_FUZZ_SUPPORT_H

#include "ZEQKelInternal.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

// Stops the run when `condition` is false, naming the check and its place.
#define FUZZ_CHECK(condition)                                                                     \
    do                                                                                            \
    {                                                                                             \
        if (!(condition))                                                                         \
        {                                                                                         \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                         \
        }                                                                                         \
    } while (0)

// The targets count and fail the library's requests from before its first
// static object is built (priority 101 runs ahead of ordinary constructors).
__attribute__((constructor(101))) static void SwitchTheAllocationSeamOn()
{
    detail::gAllocationSeam.on = true;
}

namespace zeqkel_fuzz
{

// Reads values from the front of the input; an exhausted input reads as zeros
// and empty texts, so every input is a valid sequence of operations.
class FuzzInput
{
public:
    FuzzInput(const std::uint8_t* data, std::size_t size) : mData(data), mSize(size) {}

    bool Empty() const { return mUsed >= mSize; }

    std::uint8_t Byte() { return Empty() ? 0 : mData[mUsed++]; }

    // A value in [0, bound), bound >= 1.
    unsigned int Below(unsigned int bound)
    {
        unsigned int value = Byte();
        if (bound > 256)
            value = value << 8 | Byte();
        return value % bound;
    }

    std::int32_t Int32()
    {
        std::uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | Byte();
        return static_cast<std::int32_t>(value);
    }

    // A text of up to `maxLength` bytes: a length byte, then the bytes (a NUL
    // among them is kept, so callers see embedded NULs too).
    std::string Text(std::size_t maxLength = 32)
    {
        std::size_t length = Byte() % (maxLength + 1);
        std::string text;
        while (length-- > 0 && !Empty())
            text.push_back(static_cast<char>(Byte()));
        return text;
    }

    // All the bytes not yet read.
    std::string Rest()
    {
        std::string rest(reinterpret_cast<const char*>(mData) + (Empty() ? mSize : mUsed),
                         Empty() ? 0 : mSize - mUsed);
        mUsed = mSize;
        return rest;
    }

private:
    const std::uint8_t* mData;
    std::size_t mSize;
    std::size_t mUsed = 0;
};

// Fails the n-th allocation request of the library (n >= 1) while alive and
// armed; n = 0 fails none.
class InjectedFailure
{
public:
    explicit InjectedFailure(long n) : mFailuresBefore(detail::gAllocationSeam.failures)
    {
        detail::gAllocationSeam.failAt = n;
    }
    ~InjectedFailure() { Disarm(); }
    // Ends the injection once the operation under test has returned, so that
    // the checks after it get their memory.
    void Disarm() { detail::gAllocationSeam.failAt = 0; }
    InjectedFailure(const InjectedFailure&) = delete;
    InjectedFailure& operator=(const InjectedFailure&) = delete;

    bool Fired() const { return detail::gAllocationSeam.failures != mFailuresBefore; }

private:
    unsigned long long mFailuresBefore;
};

} // namespace zeqkel_fuzz

#endif
