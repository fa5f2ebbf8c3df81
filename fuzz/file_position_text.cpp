// Position texts from outside: ZEQKelFilePos::Set over any bytes (up to the
// first NUL), checked against the rule it implements (an optional leading '!'
// for a negative value, then base-64 digits written as the byte less 48, the
// byte taken as signed, wrapping in 64 bits), against its own text form and
// stored form, and ZEQKelFile::SetPos(const char*) on an open file.
#include "FuzzSupport.h"

#include "ZEQKelFile.h"

#include <cstring>
#include <string>
#include <unistd.h>

namespace
{

std::int64_t ExpectedValue(const char* text)
{
    const bool negative = *text == '!';
    if (negative)
        ++text;
    std::uint64_t value = 0;
    for (; *text; ++text)
        value = value * 64 + static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<signed char>(*text) - 48));
    if (negative)
        value = 0 - value;
    std::int64_t signedValue;
    std::memcpy(&signedValue, &value, sizeof value);
    return signedValue;
}

std::int64_t ValueOf(const ZEQKelFilePos& pos)
{
    unsigned int low;
    int high;
    pos.Get(low, high);
    const std::uint64_t bits = static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32 | low;
    std::int64_t value;
    std::memcpy(&value, &bits, sizeof bits);
    return value;
}

// One scratch file for the whole run, opened for update.
ZEQKelFile& ScratchFile()
{
    static ZEQKelFile* file = [] {
        const char* base = std::getenv("TMPDIR");
        std::string path = std::string(base && *base ? base : "/tmp") + "/zeqkel-fuzz-pos-" +
                           std::to_string(static_cast<long>(getpid()));
        ZEQKelFile* opened = new ZEQKelFile(ZEQKelString(path.c_str()), "w+b");
        std::remove(path.c_str()); // the open stream keeps it until the run ends
        return opened;
    }();
    return *file;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const char* text = bytes.c_str();

    ZEQKelFilePos pos;
    pos.Set(text);
    const std::int64_t value = ValueOf(pos);
    FUZZ_CHECK(value == ExpectedValue(text));

    // Its own text reads back as the same value and is never longer than 12.
    const ZEQKelString own = pos.Get();
    FUZZ_CHECK(own.length() <= static_cast<unsigned int>(ZEQKelFilePos::cMaxTextLength));
    FUZZ_CHECK(std::strlen(own.c_str()) == own.length());
    ZEQKelFilePos again;
    again.Set(own.c_str());
    FUZZ_CHECK(again == pos);

    // The stored form: eight big-endian bytes.
    char stored[8];
    const std::uint64_t bits = static_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i)
        stored[i] = static_cast<char>(bits >> (56 - 8 * i));
    ZEQKelFilePos fromBuffer;
    fromBuffer.ReadFromBuffer(stored);
    FUZZ_CHECK(fromBuffer == pos);

    // A file takes the position when the C library accepts it, and then
    // reports the same one back.
    ZEQKelFile& file = ScratchFile();
    FUZZ_CHECK(!file.SetPos(static_cast<const char*>(nullptr)));
    if (file.SetPos(text))
    {
        ZEQKelFilePos now;
        FUZZ_CHECK(file.GetPos(now));
        FUZZ_CHECK(now == pos);
        FUZZ_CHECK(std::strcmp(file.GetPos(), own.c_str()) == 0);
    }
    else
    {
        FUZZ_CHECK(file.GetErrno() != 0);
    }
    return 0;
}
