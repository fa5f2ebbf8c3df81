// GetLine over arbitrary file contents: the first input byte picks the buffer
// size (0 to 255), the second whether the line start is remembered, the rest
// is the file. Every line must match what fgets would give with that buffer
// (up to size - 1 bytes, through a line feed), cut at an embedded NUL and
// stripped of trailing control characters, and the remembered mark must be
// the line's start. The whole-line form must give the lines a buffer larger
// than the file gives.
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

const std::string& ScratchPath()
{
    static const std::string path = [] {
        const char* base = std::getenv("TMPDIR");
        return std::string(base && *base ? base : "/tmp") + "/zeqkel-fuzz-lines-" +
               std::to_string(static_cast<long>(getpid()));
    }();
    static const bool removedAtExit = std::atexit([] { std::remove(path.c_str()); }) == 0;
    (void)removedAtExit;
    return path;
}

struct ExpectedLine
{
    std::string text;
    long start;
};

std::vector<ExpectedLine> ExpectedLines(const std::string& contents, int size)
{
    std::vector<ExpectedLine> lines;
    std::size_t at = 0;
    while (at < contents.size())
    {
        std::size_t end = at;
        while (end < contents.size() && end - at < static_cast<std::size_t>(size - 1))
            if (contents[end++] == '\n')
                break;
        std::string text = contents.substr(at, end - at);
        text = text.substr(0, std::strlen(text.c_str()));
        while (!text.empty() && (static_cast<unsigned char>(text.back()) < 32 || text.back() == 127))
            text.pop_back();
        lines.push_back({text, static_cast<long>(at)});
        at = end;
    }
    return lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zeqkel_fuzz::FuzzInput input(data, size);
    const int bufferSize = input.Byte();
    const int remember = input.Byte() & 1;
    const std::string contents = input.Rest();

    std::FILE* out = std::fopen(ScratchPath().c_str(), "wb");
    FUZZ_CHECK(out != nullptr);
    FUZZ_CHECK(std::fwrite(contents.data(), 1, contents.size(), out) == contents.size());
    std::fclose(out);

    ZEQKelFile file(ZEQKelString(ScratchPath().c_str()), "rb");
    FUZZ_CHECK(file.good() || contents.empty());
    const auto checkMark = [&](long start)
    {
        if (!remember)
            return;
        ZEQKelFilePos mark;
        mark.Set(file.GetLinePos());
        unsigned int low;
        int high;
        mark.Get(low, high);
        FUZZ_CHECK(high == 0 && static_cast<long>(low) == start);
    };

    ZEQKelString whole("before");
    for (const ExpectedLine& line : ExpectedLines(contents, static_cast<int>(contents.size()) + 2))
    {
        FUZZ_CHECK(file.GetLine(whole, remember));
        FUZZ_CHECK(line.text == std::string(whole.c_str(), whole.length()));
        checkMark(line.start);
    }
    const std::string last(whole.c_str(), whole.length());
    FUZZ_CHECK(!file.GetLine(whole, remember));
    FUZZ_CHECK(last == std::string(whole.c_str(), whole.length()));
    FUZZ_CHECK(file.eof() && file.GetErrno() == 0);
    FUZZ_CHECK(file.SetPos(0u, 0));

    // Two bytes more than the buffer size, to see a write past it.
    std::vector<char> buffer(static_cast<std::size_t>(bufferSize) + 2, '#');
    if (bufferSize < 2)
    {
        FUZZ_CHECK(!file.GetLine(buffer.data(), bufferSize, remember));
        FUZZ_CHECK(buffer[0] == (bufferSize == 0 ? '#' : '\0'));
        FUZZ_CHECK(buffer[1] == '#');
        return 0;
    }
    for (const ExpectedLine& line : ExpectedLines(contents, bufferSize))
    {
        FUZZ_CHECK(file.GetLine(buffer.data(), bufferSize, remember));
        FUZZ_CHECK(buffer[static_cast<std::size_t>(bufferSize)] == '#');
        FUZZ_CHECK(line.text == buffer.data());
        checkMark(line.start);
    }
    FUZZ_CHECK(!file.GetLine(buffer.data(), bufferSize, remember));
    FUZZ_CHECK(buffer[0] == '\0');
    FUZZ_CHECK(file.eof());
    return 0;
}
