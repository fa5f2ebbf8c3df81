// Stored numbers from outside: the byte-order conversions over any bytes.
// ConvString reads a version field such as 'V1.2' and must never read past
// its four bytes, whatever they hold; the other conversions reverse bytes and
// so are their own inverses.
#include "FuzzSupport.h"

#include "ZEQKelFile.h"

#include <cstdlib>
#include <cstring>

namespace
{

// atoi over at most the given bytes.
int LeadingNumber(const char* bytes, std::size_t count)
{
    char text[5] = {};
    std::memcpy(text, bytes, count);
    return std::atoi(text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 8)
        return 0;
    // The fuzzer's buffer is exactly `size` bytes: a read past a field shows.
    int field;
    std::memcpy(&field, data, 4);
    char bytes[4];
    std::memcpy(bytes, data, 4);

    int version = 0;
    ZEQKelFormatConversion::ConvString(field, version);
    FUZZ_CHECK(version == 10 * LeadingNumber(bytes + 1, 3) + LeadingNumber(bytes + 3, 1));

    int in = field, out = 0, back = 0;
    ZEQKelFormatConversion::ConvInt(in, out);
    ZEQKelFormatConversion::ConvInt(out, back);
    FUZZ_CHECK(back == in);
    unsigned int unsignedOut = 0;
    ZEQKelFormatConversion::ConvInt(in, unsignedOut);
    FUZZ_CHECK(static_cast<int>(unsignedOut) == out);
    long longOut = 0;
    ZEQKelFormatConversion::ConvInt(static_cast<long>(in), longOut);
    FUZZ_CHECK(longOut == static_cast<long>(out));

    float f, fOut, fBack;
    std::memcpy(&f, data, 4);
    ZEQKelFormatConversion::ConvFlt(f, fOut);
    ZEQKelFormatConversion::ConvFlt(fOut, fBack);
    FUZZ_CHECK(std::memcmp(&fBack, &f, 4) == 0);

    int words[2];
    std::memcpy(words, data, 8);
    double d;
    ZEQKelFormatConversion::ConvDbl(words, d);
    ZEQKelFormatConversion::ConvDbl(words, d); // words are reversed in place: back again
    FUZZ_CHECK(std::memcmp(words, data, 8) == 0);
    return 0;
}
