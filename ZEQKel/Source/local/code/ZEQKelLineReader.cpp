// The long way of reading a line (see ZEQKelLineReaderInternal.h): a line
// that does not lie whole in the stream's buffer, or holds a NUL, is taken
// piece by piece, each buffered run with one search and one copy, and a
// character from the C library whenever the buffer is empty. Compiled once
// for each buffer policy.
#include "ZEQKelLineReaderInternal.h"

#include <cerrno>

namespace detail
{

template <class Buffer>
typename LineReader<Buffer>::End LineReader<Buffer>::ReadOnward(char* out, std::size_t room,
                                                                std::size_t& count) noexcept
{
    errno = 0;
    // The indicator as it was before the line: an interruption that an
    // earlier call for the same line met has had what it set cleared.
    const bool errorBefore = mBuffer.HasError();
    while (count < room)
    {
        const char* const from = mBuffer.Begin();
        const std::size_t buffered = static_cast<std::size_t>(mBuffer.End() - from);
        if (buffered == 0)
        {
            const int c = mBuffer.Next();
            if (c == EOF)
            {
                if (Interrupted(errorBefore))
                    continue;
                return End::Stream;
            }
            Keep(out, count, static_cast<char>(c));
            if (c == '\n')
                return End::LineFeed;
            continue;
        }
        const char* const stop = from + std::min(buffered, room - count);
        // Searched in the stream's buffer, not in the copy made below, whose
        // reads would wait for the copy's stores.
        const char* feed = FindLineFeedOrNul(from, stop);
        if (feed != stop && *feed == '\0')
        {
            if (mFirstNul == cNoNul)
                mFirstNul = count + static_cast<std::size_t>(feed - from);
            feed = static_cast<const char*>(
                std::memchr(feed, '\n', static_cast<std::size_t>(stop - feed)));
            if (feed == nullptr)
                feed = stop;
        }
        const std::size_t taken = static_cast<std::size_t>(feed - from) + (feed != stop ? 1 : 0);
        std::memcpy(out + count, from, taken);
        mBuffer.Consume(taken);
        count += taken;
        if (feed != stop)
            return End::LineFeed;
    }
    return End::Full;
}

// After a read that gave nothing: true when a signal interrupted it, and the
// stream and errno are made as they were, so that the line goes on.
template <class Buffer> bool LineReader<Buffer>::Interrupted(bool errorBefore) noexcept
{
    if (errno != EINTR || mBuffer.AtEnd())
        return false;
    if (!errorBefore)
        mBuffer.ClearIndicators();
    errno = 0;
    return true;
}

template <class Buffer> void LineReader<Buffer>::Keep(char* out, std::size_t& count, char c) noexcept
{
    if (c == '\0' && mFirstNul == cNoNul)
        mFirstNul = count;
    out[count++] = c;
}

#if defined(__GLIBC__)
template class LineReader<GlibcStreamBuffer>;
#endif
template class LineReader<PortableStreamBuffer>;

} // namespace detail
