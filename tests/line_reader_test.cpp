// The line reader over each of its buffer policies, whichever one the file
// class uses in this build: the lines of a stream against a model, where
// each read leaves the stream, lines handed out in place, the end told from
// an error, and reads that signals interrupt.
#include "ZEQKelLineReaderInternal.h"
#include "ZEQKelSignalSupport.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{

template <class Buffer> class LineReaderTest : public testing::Test
{
protected:
    using Reader = detail::LineReader<Buffer>;
    using End = typename Reader::End;

    ~LineReaderTest() override
    {
        if (mStream != nullptr)
            std::fclose(mStream);
    }

    // A stream over a file of `content`, buffered by the C library as it
    // chooses (bufferSize < 0), unbuffered (0) or through a buffer of
    // bufferSize bytes.
    std::FILE* Open(const std::string& content, int bufferSize = -1)
    {
        if (mStream != nullptr)
            std::fclose(mStream);
        std::ofstream(mDir.File("lines.txt"), std::ios::binary) << content;
        mStream = std::fopen(mDir.File("lines.txt").c_str(), "rb");
        if (bufferSize == 0)
            std::setvbuf(mStream, nullptr, _IONBF, 0);
        else if (bufferSize > 0)
        {
            mStreamBuffer.assign(static_cast<std::size_t>(bufferSize), '\0');
            std::setvbuf(mStream, mStreamBuffer.data(), _IOFBF, mStreamBuffer.size());
        }
        return mStream;
    }

    // A read at the end of `stream` gives nothing, and tells the end from an
    // error.
    static void ExpectTheEnd(std::FILE* stream)
    {
        char out[10];
        std::size_t count = 0;
        errno = EBADF;
        EXPECT_EQ(Reader(stream).Read(out, sizeof out, count), End::Stream);
        EXPECT_EQ(count, 0u);
        EXPECT_EQ(errno, 0);
        EXPECT_TRUE(std::feof(stream));
        EXPECT_FALSE(std::ferror(stream));
    }

    zeqkel_test::TempDir mDir;
    std::vector<char> mStreamBuffer;
    std::FILE* mStream = nullptr;
};

#if defined(__GLIBC__)
using Policies = testing::Types<detail::GlibcStreamBuffer, detail::PortableStreamBuffer>;
#else
using Policies = testing::Types<detail::PortableStreamBuffer>;
#endif
struct PolicyNames
{
    template <class Buffer> static std::string GetName(int)
    {
        return std::is_same_v<Buffer, detail::PortableStreamBuffer> ? "Portable" : "Glibc";
    }
};
TYPED_TEST_SUITE(LineReaderTest, Policies, PolicyNames);

// What one read of at most `room` characters from `at` gives.
template <class End> struct ModelRead
{
    End end;
    std::string chars;
    std::size_t textLength;
};

template <class End>
ModelRead<End> ModelReadAt(const std::string& content, std::size_t at, std::size_t room)
{
    std::size_t n = std::min(content.size() - at, room);
    End end = n == room ? End::Full : End::Stream;
    const std::size_t feed = content.find('\n', at);
    if (feed != std::string::npos && feed - at < n)
    {
        n = feed - at + 1;
        end = End::LineFeed;
    }
    const std::string chars = content.substr(at, n);
    return {end, chars, std::min(chars.size(), chars.find('\0'))};
}

long PositionOf(std::FILE* stream)
{
    return static_cast<long>(ftello(stream));
}

} // namespace

TYPED_TEST(LineReaderTest, ReadsLinesAsTheModelSays)
{
    using Reader = typename TestFixture::Reader;
    using End = typename TestFixture::End;
    std::mt19937 random(20270102);
    const char alphabet[] = {'a', '\n', '\0', '\r', 'b'};
    const std::size_t rooms[] = {1, 2, 3, 15, 16, 17, 31, 32, 33, 64, 100, 5000};
    for (const int bufferSize : {-1, 0, 1, 7, 16, 64})
        for (int round = 0; round < 12; ++round)
        {
            std::string content;
            const std::size_t length = random() % (round % 3 == 0 ? 9000 : 400);
            for (std::size_t i = 0; i < length; ++i)
                content += random() % 3 ? 'x' : alphabet[random() % sizeof alphabet];
            SCOPED_TRACE("buffer " + std::to_string(bufferSize) + ", round " +
                         std::to_string(round));
            std::FILE* const stream = this->Open(content, bufferSize);
            ASSERT_NE(stream, nullptr);
            std::vector<char> out(10000);
            for (std::size_t at = 0; at < content.size();)
            {
                // A read of `room` characters, and at times a second read
                // with more room that goes on with the same line, as a
                // growing store does.
                const std::size_t room = rooms[random() % std::size(rooms)];
                const std::size_t more = random() % 2 ? rooms[random() % std::size(rooms)] : 0;
                Reader reader(stream);
                std::size_t count = 0;
                std::size_t totalRoom = room;
                End end = reader.Read(out.data(), room, count);
                if (end == End::Full && more > 0)
                {
                    totalRoom += more;
                    end = reader.Read(out.data(), totalRoom, count);
                }
                const ModelRead<End> model = ModelReadAt<End>(content, at, totalRoom);
                ASSERT_EQ(std::string(out.data(), count), model.chars) << "at " << at;
                ASSERT_EQ(end, model.end) << "at " << at;
                ASSERT_EQ(reader.TextLength(count), model.textLength) << "at " << at;
                at += count;
                ASSERT_EQ(PositionOf(stream), static_cast<long>(at));
            }
            TestFixture::ExpectTheEnd(stream);
        }
}

TYPED_TEST(LineReaderTest, HandsOutWholeBufferedLinesInPlace)
{
    using Reader = typename TestFixture::Reader;
    using End = typename TestFixture::End;
    const bool seesBuffer = !std::is_same_v<TypeParam, detail::PortableStreamBuffer>;
    std::FILE* const stream = this->Open(std::string("ab\ncd\n\0x\nlong line\nend", 22));
    ASSERT_NE(stream, nullptr);
    const char* chars = nullptr;
    std::size_t count = 0;
    // Nothing is buffered before the first read.
    EXPECT_FALSE(Reader(stream).TakeBufferedLine(100, chars, count));
    char out[32];
    ASSERT_EQ(Reader(stream).Read(out, sizeof out, count), End::LineFeed);
    EXPECT_EQ(count, 3u);

    const auto takesInPlace = [&](std::size_t room, const std::string& line)
    {
        const long before = PositionOf(stream);
        count = 0;
        chars = nullptr;
        if (!Reader(stream).TakeBufferedLine(room, chars, count))
        {
            EXPECT_EQ(PositionOf(stream), before) << "nothing is taken";
            return false;
        }
        EXPECT_EQ(std::string(chars, count), line);
        EXPECT_EQ(PositionOf(stream), before + static_cast<long>(line.size()));
        return true;
    };
    EXPECT_EQ(takesInPlace(100, "cd\n"), seesBuffer);
    if (!seesBuffer)
    {
        ASSERT_EQ(Reader(stream).Read(out, sizeof out, count), End::LineFeed);
    }
    // A line with a NUL goes the long way, and its text ends there.
    EXPECT_FALSE(takesInPlace(100, ""));
    Reader withNul(stream);
    count = 0;
    ASSERT_EQ(withNul.Read(out, sizeof out, count), End::LineFeed);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(withNul.TextLength(count), 0u);
    // Only a line whose line feed lies within the room.
    EXPECT_FALSE(takesInPlace(9, ""));
    EXPECT_EQ(takesInPlace(10, "long line\n"), seesBuffer);
    if (!seesBuffer)
    {
        ASSERT_EQ(Reader(stream).Read(out, sizeof out, count), End::LineFeed);
    }
    // The last line has no line feed.
    EXPECT_FALSE(takesInPlace(100, ""));
    count = 0;
    EXPECT_EQ(Reader(stream).Read(out, sizeof out, count), End::Stream);
    EXPECT_EQ(std::string(out, count), "end");
}

TYPED_TEST(LineReaderTest, TellsAnErrorFromTheEnd)
{
    using Reader = typename TestFixture::Reader;
    using End = typename TestFixture::End;
    // A folder opens for reading, but reading it fails.
    std::FILE* const folder = std::fopen(this->mDir.Path().c_str(), "rb");
    ASSERT_NE(folder, nullptr);
    char out[8];
    std::size_t count = 0;
    errno = EBADF;
    EXPECT_EQ(Reader(folder).Read(out, sizeof out, count), End::Stream);
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(std::ferror(folder));
    EXPECT_FALSE(std::feof(folder));
    std::fclose(folder);

    TestFixture::ExpectTheEnd(this->Open(""));
}

TYPED_TEST(LineReaderTest, InterruptedReadsGoOn)
{
    using Reader = typename TestFixture::Reader;
    using End = typename TestFixture::End;
    using zeqkel_test::gAlarms;
    const zeqkel_test::SignalAction countAlarms(SIGALRM, zeqkel_test::CountAlarm);
    // The stream's error indicator, clear or set before the line, is as it
    // was after it.
    for (const bool errorBefore : {false, true})
    {
        SCOPED_TRACE(errorBefore ? "error set before" : "no error before");
        int ends[2];
        ASSERT_EQ(pipe(ends), 0);
        std::FILE* const stream = fdopen(ends[0], "r");
        ASSERT_NE(stream, nullptr);
        if (errorBefore)
        {
            // A write to a stream opened for reading fails and sets it.
            EXPECT_EQ(std::fputc('x', stream), EOF);
            ASSERT_TRUE(std::ferror(stream));
        }

        // The writer waits for a few signals to interrupt the waiting
        // reader, this thread, before each part (a second at most).
        gAlarms = 0;
        const auto afterAlarms = [](int n)
        {
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            while (gAlarms < n && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::microseconds(100));
        };
        std::optional<zeqkel_test::AlarmBlocked> blocked(std::in_place);
        std::thread writer(
            [&]
            {
                afterAlarms(3);
                EXPECT_EQ(write(ends[1], "ab", 2), 2);
                afterAlarms(6);
                EXPECT_EQ(write(ends[1], "c\n", 2), 2);
                afterAlarms(9);
                close(ends[1]);
            });
        blocked.reset();
        {
            const zeqkel_test::IntervalTimer timer(2000);
            char out[16];
            std::size_t count = 0;
            errno = 0;
            EXPECT_EQ(Reader(stream).Read(out, sizeof out, count), End::LineFeed);
            EXPECT_EQ(std::string(out, count), "abc\n");
            EXPECT_EQ(errno, 0);
            EXPECT_EQ(std::ferror(stream) != 0, errorBefore);
            // The end of the stream after interruptions: no error.
            count = 0;
            EXPECT_EQ(Reader(stream).Read(out, sizeof out, count), End::Stream);
            EXPECT_EQ(count, 0u);
            EXPECT_EQ(errno, 0);
            EXPECT_TRUE(std::feof(stream));
            EXPECT_EQ(std::ferror(stream) != 0, errorBefore);
        }
        writer.join();
        EXPECT_GE(gAlarms.load(), 9) << "the timer did not interrupt the reading";
        std::fclose(stream);
    }
}

TEST(LineReader, TheFileClassTakesTheBuildsPath)
{
#if defined(__GLIBC__) && !defined(ZEQKEL_PORTABLE_STDIO)
    EXPECT_TRUE((std::is_same_v<detail::FileLineReader, detail::LineReader<detail::GlibcStreamBuffer>>));
#else
    EXPECT_TRUE(
        (std::is_same_v<detail::FileLineReader, detail::LineReader<detail::PortableStreamBuffer>>));
#endif
}
