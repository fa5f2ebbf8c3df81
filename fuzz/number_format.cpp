// Number formatting with any double and any field settings: the result is
// -1 with the buffer untouched when it does not fit, else the characters
// written, never past the buffer; without padding the text is the C library's
// "%.*e" of the value.
#include "FuzzSupport.h"

#include "ZEQKel3DVector.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zeqkel_fuzz::FuzzInput input(data, size);
    std::uint64_t bits = 0;
    for (int i = 0; i < 8; ++i)
        bits = bits << 8 | input.Byte();
    double value;
    std::memcpy(&value, &bits, sizeof value);
    // Mostly small settings, now and then extreme ones.
    const bool extreme = (input.Byte() & 7) == 0;
    const int bufferSize = extreme ? input.Int32() : static_cast<int>(input.Below(64));
    const int precision = extreme ? input.Int32() : static_cast<int>(input.Below(24)) - 2;
    const int width = extreme ? input.Int32() : static_cast<int>(input.Below(48)) - 2;
    const char fill = static_cast<char>(input.Below(255) + 1); // a NUL fill would cut the text
    const int alignment = static_cast<int>(input.Below(4));
    const int upper = input.Byte() & 1;

    // A heap buffer of exactly the size given (small), so that a write past it shows.
    const std::size_t room = bufferSize > 0 && bufferSize <= 4096 ? static_cast<std::size_t>(bufferSize) : 0;
    std::vector<char> buffer(room + 1, '#');
    char* const start = room ? buffer.data() : nullptr;
    if (!start && bufferSize > 0)
        return 0; // a size larger than the memory behind it is the caller's error
    const int written = ZEQKelConvertDoubleToString(value, start, bufferSize, precision, width, fill, alignment,
                                                     upper, 0);
    if (written < 0)
    {
        FUZZ_CHECK(written == -1);
        for (std::size_t i = 0; i < room; ++i)
            FUZZ_CHECK(buffer[i] == '#');
        return 0;
    }
    FUZZ_CHECK(start != nullptr && written < bufferSize);
    FUZZ_CHECK(buffer[static_cast<std::size_t>(written)] == '\0');
    FUZZ_CHECK(std::strlen(start) == static_cast<std::size_t>(written));

    if (std::isfinite(value) && precision >= 1 && precision <= 20)
    {
        char expected[64];
        std::snprintf(expected, sizeof expected, upper ? "%.*E" : "%.*e", precision, value);
        if (width <= static_cast<int>(std::strlen(expected)))
            FUZZ_CHECK(std::strcmp(start, expected) == 0);
        else
            FUZZ_CHECK(written == width && std::strstr(start, expected + (expected[0] == '-')) != nullptr);
    }
    return 0;
}
