// Reading arbitrary file contents through ZEQKelFile: a random sequence of
// reads, skips, position changes, stored positions and lines, checked against
// a model of the stream (the contents, the position and the end-of-file
// indicator). The first input byte picks the contents' length, the bytes
// after them are the operations.
#include "FuzzSupport.h"

#include "ZEQKelFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using zeqkel_fuzz::FuzzInput;

// The process id in the name keeps fuzzing processes that run side by side off each other's file;
// one process rewrites the same file for every input.
const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        return std::string(base && *base ? base : "/tmp") + "/zeqkel-fuzz-read-" +
               std::to_string(static_cast<long>(getpid()));
    }();
    // Registered once, on the first call. path was constructed before this, and exit work runs in
    // reverse order, so the file is removed while path still exists.
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

// pos may lie beyond the end of contents; only a read that comes up short sets eof.
struct Stream
{
    std::string contents;
    long long pos = 0;
    bool eof = false;

    std::string Take(unsigned int n)
    {
        const long long left = pos < static_cast<long long>(contents.size())
                                   ? static_cast<long long>(contents.size()) - pos
                                   : 0;
        const long long got = left < n ? left : n;
        std::string taken = got > 0 ? contents.substr(static_cast<std::size_t>(pos), static_cast<std::size_t>(got)) : "";
        pos += got;
        // Reaching the end is not enough: with 5 bytes, Take(5) leaves eof false and the next
        // Take(1) sets it. Take(0) never does.
        if (got < n)
            eof = true;
        return taken;
    }

    // fseeko's rule: a negative position is refused and changes nothing; any
    // other clears the end-of-file indicator.
    bool Seek(long long to)
    {
        if (to < 0)
            return false;
        pos = to;
        eof = false;
        return true;
    }
};

long long PositionOf(const ZEQKelFile& file)
{
    unsigned int low = 0;
    int high = 0;
    FUZZ_CHECK(file.GetPos(low, high));
    return static_cast<long long>(static_cast<unsigned long long>(static_cast<unsigned int>(high)) << 32 | low);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    FuzzInput input(data, size);
    Stream model;
    const unsigned int length = input.Byte();
    for (unsigned int i = 0; i < length && !input.Empty(); ++i)
        model.contents.push_back(static_cast<char>(input.Byte()));

    // "wb" empties what the previous input left. The fclose below must come before the file is
    // opened for reading, or buffered bytes could be missing.
    std::FILE* out = std::fopen(ScratchPath().c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(std::fwrite(model.contents.data(), 1, model.contents.size(), out) == model.contents.size());
    std::fclose(out);
    ZEQKelFile file(ZEQKelString(ScratchPath().c_str()), "rb");

    for (int step = 0; step < 64 && !input.Empty(); ++step)
    {
        switch (input.Below(6))
        {
        case 0:
        case 1:
        {
            const unsigned int n = input.Below(80);
            std::vector<char> buffer(n + 1, '#');
            const bool whole = input.Byte() & 1;
            const std::string expected = model.Take(n);
            // Read tells only whether all n bytes came, ReadAndReturnSize how many. A short read
            // must still deliver the bytes there were, which the memcmp checks either way.
            if (whole)
                FUZZ_CHECK(file.Read(buffer.data(), n) == (expected.size() == n));
            else
                FUZZ_CHECK(file.ReadAndReturnSize(buffer.data(), n) == expected.size());
            FUZZ_CHECK(std::memcmp(buffer.data(), expected.data(), expected.size()) == 0);
            FUZZ_CHECK(buffer[n] == '#');
            break;
        }
        case 2:
        {
            // From -300 to 299, with at most 255 bytes of contents: a target before the start must
            // be refused, one past the end accepted.
            const int n = static_cast<int>(input.Below(600)) - 300;
            FUZZ_CHECK(file.Skip(n) == model.Seek(model.pos + n));
            break;
        }
        case 3:
        {
            const std::string text = input.Text(4);
            ZEQKelFilePos target;
            target.Set(text.c_str());
            unsigned int low;
            int high;
            target.Get(low, high);
            // The target comes from the class's own parsing of the text, so this step checks the
            // move and not how the text is read.
            const long long to = static_cast<long long>(static_cast<unsigned long long>(static_cast<unsigned int>(high)) << 32 | low);
            const bool moved = file.SetPos(text.c_str());
            FUZZ_CHECK(moved == model.Seek(to));
            break;
        }
        case 4:
        {
            // A stored position: eight big-endian bytes.
            const bool goodBefore = !model.eof;
            ZEQKelFilePos pos(7, 0);
            const bool read = pos.ReadFromFile(file);
            if (!goodBefore)
            {
                // With the end-of-file indicator already set, the read must fail without consuming
                // anything, so the model takes nothing.
                FUZZ_CHECK(!read);
                break;
            }
            // A short read still uses up what is left: with 5 bytes remaining the position moves
            // by 5, eof is set and the value stays 7.
            const std::string bytes = model.Take(8);
            FUZZ_CHECK(read == (bytes.size() == 8));
            unsigned int low;
            int high;
            pos.Get(low, high);
            if (!read)
            {
                FUZZ_CHECK(low == 7 && high == 0); // a failed read keeps the value
                break;
            }
            // The bytes 00 00 00 01 00 00 00 02 give high 1 and low 2. The cast to unsigned char
            // keeps a byte above 127 from spreading sign bits.
            unsigned long long expected = 0;
            for (char c : bytes)
                expected = expected << 8 | static_cast<unsigned char>(c);
            FUZZ_CHECK(low == static_cast<unsigned int>(expected) &&
                       high == static_cast<int>(static_cast<unsigned int>(expected >> 32)));
            break;
        }
        default:
        {
            char line[40];
            const bool got = file.GetLine(line, sizeof line, 1);
            // fgets: up to 39 bytes, through a line feed; nothing left is a failure.
            std::string expected;
            // Taken byte by byte, so eof is set only when a byte is wanted and missing: a line of
            // 39 bytes that ends the file leaves it clear, a shorter one without a line feed sets
            // it and still succeeds.
            while (expected.size() < sizeof line - 1)
            {
                const std::string next = model.Take(1);
                if (next.empty())
                    break;
                expected += next;
                if (next[0] == '\n')
                    break;
            }
            FUZZ_CHECK(got == !expected.empty());
            // The contents may hold NULs, so only the part of line before its first NUL is
            // compared.
            if (got)
                FUZZ_CHECK(std::strlen(line) <= expected.size() &&
                           std::memcmp(line, expected.data(), std::strlen(line)) == 0);
            break;
        }
        }
        // A break above leaves only the switch, so refused and failed operations are checked here
        // too.
        FUZZ_CHECK(PositionOf(file) == model.pos);
        FUZZ_CHECK(file.eof() == model.eof);
        FUZZ_CHECK(file.good() == !model.eof);
    }
    return 0;
}
