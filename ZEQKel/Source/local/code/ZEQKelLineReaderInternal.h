// Reading one line from a C stream, for ZEQKelFile::GetLine.
//
// Layers. A line is read in two layers, so that what depends on how the C
// library keeps a stream's characters stays in one small place:
//
//   LineReader<Buffer>  the line logic: a line ends after its line feed, or
//                       where the caller's room is used up; its text ends at
//                       its first NUL; a read that a signal interrupts
//                       (EINTR) goes on, so that no character read before it
//                       is lost; the end of the stream and its errors are
//                       told apart through errno.
//   Buffer (a policy)   the stream: which characters it has buffered already,
//                       taking some of them, and getting one more from the C
//                       library when none is buffered (which refills the
//                       buffer), with the stream's two indicators.
//
// The file class on top trims the line end and keeps the characters; the
// reader keeps nothing between lines. All state is the stream's, so lines,
// blocks, positions and other C calls mix freely on one stream.
//
// Policies.
//   GlibcStreamBuffer     glibc keeps a FILE's buffered characters between
//                         the read pointers of its public FILE structure,
//                         _IO_read_ptr and _IO_read_end, where the inline
//                         getc_unlocked takes them from too. The reader
//                         searches them where they lie, many at a time,
//                         and takes a line by moving _IO_read_ptr: a line
//                         that lies whole in the buffer is handed out in
//                         place, with no copy at all (TakeBufferedLine).
//   PortableStreamBuffer  shows no buffered characters: every character comes
//                         through getc_unlocked (POSIX), on any C library.
// StreamBuffer names the one that ZEQKelFile uses: glibc's where glibc is,
// the portable one elsewhere and when the build defines ZEQKEL_PORTABLE_STDIO
// (one CI configuration does, so that the whole suite runs over the portable
// path on machines that have the other). Both are compiled in every build
// with glibc, and the reader's own tests run both.
//
// Neither policy takes the stream's lock for its characters: a file is used
// by one thread at a time.
//
// Errors. Before the C library is asked for characters errno is cleared, so
// that after a read that gave nothing errno is 0 at the end of the stream and
// the C library's number after an error. An interrupted read (EINTR without
// the end of the stream) is no error: the error indicator it set is cleared
// again, unless the stream had it set before the read began, and so is errno.
#ifndef ZEQKEL_LINE_READER_INTERNAL_H
#define ZEQKEL_LINE_READER_INTERNAL_H

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace detail
{

// The first line feed or NUL in [from, stop), else stop: one pass for both.
// With SSE2, thirty-two characters a step while there are so many, then the
// last sixteen, which may overlap characters already searched (they hold no
// hit, so the first hit found is still the first). Nothing outside
// [from, stop) is read.
inline const char* FindLineFeedOrNul(const char* from, const char* stop) noexcept
{
    const char* p = from;
#if defined(__SSE2__)
    if (stop - p >= 16)
    {
        const __m128i feed = _mm_set1_epi8('\n');
        const __m128i nul = _mm_setzero_si128();
        const auto hitsAt = [&](const char* at)
        {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
            return static_cast<unsigned int>(_mm_movemask_epi8(
                _mm_or_si128(_mm_cmpeq_epi8(chunk, feed), _mm_cmpeq_epi8(chunk, nul))));
        };
        for (; stop - p >= 32; p += 32)
        {
            const unsigned int hits = hitsAt(p) | hitsAt(p + 16) << 16;
            if (hits != 0)
                return p + __builtin_ctz(hits);
        }
        if (stop - p > 16)
        {
            const unsigned int hits = hitsAt(p);
            if (hits != 0)
                return p + __builtin_ctz(hits);
        }
        if (p == stop)
            return stop;
        const unsigned int hits = hitsAt(stop - 16);
        return hits != 0 ? stop - 16 + __builtin_ctz(hits) : stop;
    }
#endif
    for (; p != stop; ++p)
        if (*p == '\n' || *p == '\0')
            return p;
    return stop;
}

#if defined(__GLIBC__)
// glibc's stream: the buffered characters lie between its read pointers.
class GlibcStreamBuffer
{
public:
    explicit GlibcStreamBuffer(std::FILE* stream) noexcept : mStream(stream) {}

    // The characters buffered and not yet read: [Begin(), End()).
    const char* Begin() const noexcept { return mStream->_IO_read_ptr; }
    const char* End() const noexcept { return mStream->_IO_read_end; }
    // Takes the first n of them.
    void Consume(std::size_t n) noexcept { mStream->_IO_read_ptr += n; }
    // The next character, or EOF; refills the buffer.
    int Next() noexcept { return getc_unlocked(mStream); }
    bool AtEnd() const noexcept { return feof_unlocked(mStream) != 0; }
    bool HasError() const noexcept { return ferror_unlocked(mStream) != 0; }
    void ClearIndicators() noexcept { clearerr_unlocked(mStream); }

private:
    std::FILE* mStream;
};
#endif

// Any C library's stream: no buffered character is visible.
class PortableStreamBuffer
{
public:
    explicit PortableStreamBuffer(std::FILE* stream) noexcept : mStream(stream) {}

    const char* Begin() const noexcept { return nullptr; }
    const char* End() const noexcept { return nullptr; }
    void Consume(std::size_t) noexcept {}
    int Next() noexcept { return getc_unlocked(mStream); }
    bool AtEnd() const noexcept { return std::feof(mStream) != 0; }
    bool HasError() const noexcept { return std::ferror(mStream) != 0; }
    void ClearIndicators() noexcept { std::clearerr(mStream); }

private:
    std::FILE* mStream;
};

#if defined(__GLIBC__) && !defined(ZEQKEL_PORTABLE_STDIO)
using StreamBuffer = GlibcStreamBuffer;
#else
using StreamBuffer = PortableStreamBuffer;
#endif

// The characters of one line from a stream, as fgets reads them, with the
// differences told at the top of this file. One reader serves one line.
template <class Buffer> class LineReader
{
public:
    enum class End
    {
        LineFeed, // the line is complete, its line feed included
        Full,     // the room is taken up
        Stream    // the end of the stream, or an error other than EINTR (errno tells)
    };

    explicit LineReader(std::FILE* stream) noexcept : mBuffer(stream), mFirstNul(cNoNul) {}

    // When the stream has buffered the whole next line, its line feed within
    // `room` characters and no NUL before it: takes the line, points `chars`
    // at it where it lies in the stream's buffer (valid until the stream is
    // used again) and sets `count` to its characters, the line feed included.
    // Otherwise takes nothing and answers false.
    bool TakeBufferedLine(std::size_t room, const char*& chars, std::size_t& count) noexcept
    {
        const char* const from = mBuffer.Begin();
        const std::size_t buffered = static_cast<std::size_t>(mBuffer.End() - from);
        const char* const stop = from + std::min(buffered, room);
        const char* const feed = FindLineFeedOrNul(from, stop);
        if (feed == stop || *feed != '\n')
            return false;
        chars = from;
        count = static_cast<std::size_t>(feed - from) + 1;
        mBuffer.Consume(count);
        return true;
    }

    // Appends characters to out[count, room) up to and including a line
    // feed; count grows by the characters taken.
    End Read(char* out, std::size_t room, std::size_t& count) noexcept
    {
        const char* line;
        std::size_t length;
        if (count < room && TakeBufferedLine(room - count, line, length))
        {
            std::memcpy(out + count, line, length);
            count += length;
            return End::LineFeed;
        }
        return ReadOnward(out, room, count);
    }

    // The length of the line's text when `count` characters were read: up to
    // the first NUL, as the C string it becomes.
    std::size_t TextLength(std::size_t count) const noexcept { return std::min(count, mFirstNul); }

private:
    static constexpr std::size_t cNoNul = static_cast<std::size_t>(-1);

    // Read the long way: a line that crosses the end of the stream's buffer,
    // holds a NUL, needs the C library or does not fit the room.
    End ReadOnward(char* out, std::size_t room, std::size_t& count) noexcept;
    bool Interrupted(bool errorBefore) noexcept;
    void Keep(char* out, std::size_t& count, char c) noexcept;

    Buffer mBuffer;
    std::size_t mFirstNul; // where the text ends; cNoNul while no NUL was seen
};

#if defined(__GLIBC__)
extern template class LineReader<GlibcStreamBuffer>;
#endif
extern template class LineReader<PortableStreamBuffer>;

// The reader that ZEQKelFile uses.
using FileLineReader = LineReader<StreamBuffer>;

} // namespace detail

#endif
