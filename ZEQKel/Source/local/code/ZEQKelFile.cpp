// Files, file positions and binary format conversion.
//
// Byte order. Stored numbers are big-endian; every conversion goes through the
// platform's ntohl, which reverses the four bytes on this little-endian host
// and serves in both directions. Values are moved through memcpy, never
// through casts of pointers, so any representation (float, double) can be
// converted without aliasing trouble.
//
// Positions. ZEQKelFilePos holds a signed 64-bit value. All arithmetic on it,
// and the reading of position texts of arbitrary bytes, is done in unsigned
// 64-bit arithmetic, which wraps exactly as two's complement does and never
// overflows a signed type.
//
// Files. ZEQKelFile keeps one C stream. The library is built with 64-bit file
// offsets, so ftello/fseeko carry the whole ZEQKelFilePos value and stat
// reports sizes beyond 4 GiB. Before each C library call errno is cleared, so
// that the number recorded for GetErrno() is the one of that call (0 when a
// read merely reached the end of the file). The owner's account name comes
// from the account database (getpwuid_r).
//
// Lines. The characters of a line come from the line reader
// (ZEQKelLineReaderInternal.h), which alone knows how the C library keeps a
// stream's buffer. A whole line is handed out where it lies in that buffer
// and copied once, into the caller's buffer or the line's string; a line
// that cannot be handed out is put back, so that the next call reads it
// again.
#include "ZEQKelFile.h"

#include "ZEQKelInternal.h"
#include "ZEQKelLineReaderInternal.h"
#include "ZEQKelStringInternal.h"
#include "ZEQKelTrace.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstring>
#include <ostream>

static_assert(sizeof(off_t) == 8, "the library is built with 64-bit file offsets");

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelFile.cpp");

ZEQKEL_REGISTER_CLASS(ZEQKelFormatConversion, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelFilePos, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelFile, ZEQKelNonCopyable)

namespace
{

std::uint32_t Swap32(std::uint32_t value)
{
    return ntohl(value);
}

std::uint32_t BitsOf(int value)
{
    return static_cast<std::uint32_t>(value);
}

// The two's-complement value of 32 bits, without implementation-defined casts.
int SignedOf(std::uint32_t bits)
{
    return bits <= 0x7FFFFFFFu ? static_cast<int>(bits) : -static_cast<int>(~bits) - 1;
}

std::int64_t SignedOf64(std::uint64_t bits)
{
    return bits <= 0x7FFFFFFFFFFFFFFFull ? static_cast<std::int64_t>(bits)
                                         : -static_cast<std::int64_t>(~bits) - 1;
}

// The number at `text` as atoi reads it: white space, a sign, digits.
int LeadingNumber(const char* text)
{
    while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
        ++text;
    bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    int value = 0;
    for (; *text >= '0' && *text <= '9'; ++text)
        value = value * 10 + (*text - '0');
    return negative ? -value : value;
}

} // namespace

// ---- binary format conversion ---------------------------------------------

void ZEQKelFormatConversion::ConvInt(int in, int& out)
{
    out = SignedOf(Swap32(BitsOf(in)));
}

void ZEQKelFormatConversion::ConvInt(int in, unsigned int& out)
{
    out = Swap32(BitsOf(in));
}

void ZEQKelFormatConversion::ConvInt(long in, long& out)
{
    out = SignedOf(Swap32(static_cast<std::uint32_t>(static_cast<unsigned long>(in))));
}

void ZEQKelFormatConversion::ConvFlt(float in, float& out)
{
    static_assert(sizeof(float) == 4, "a stored float has four bytes");
    std::uint32_t bits;
    std::memcpy(&bits, &in, sizeof bits);
    bits = Swap32(bits);
    std::memcpy(&out, &bits, sizeof out);
}

void ZEQKelFormatConversion::ConvDbl(int* const words, char* const out)
{
    std::uint32_t w[2];
    std::memcpy(w, words, sizeof w);
    const std::uint32_t converted[2] = {Swap32(w[1]), Swap32(w[0])};
    std::memcpy(words, converted, sizeof converted);
    std::memcpy(out, converted, sizeof converted);
}

void ZEQKelFormatConversion::ConvDbl(int* const words, double& out)
{
    static_assert(sizeof(double) == 8, "a stored double has eight bytes");
    char bytes[8];
    ConvDbl(words, bytes);
    std::memcpy(&out, bytes, sizeof out);
}

void ZEQKelFormatConversion::ConvString(int in, int& out)
{
    char c[4];
    std::memcpy(c, &in, sizeof c);
    // Both numbers end at byte 3 at the latest.
    const char first[4] = {c[1], c[2], c[3], '\0'};
    const char second[2] = {c[3], '\0'};
    out = 10 * LeadingNumber(first) + LeadingNumber(second);
}

// ---- end of binary format conversion --------------------------------------

// ---- file position --------------------------------------------------------

namespace
{

// What the position text of a value is made of: an optional '!' and the
// base-64 digits of the magnitude (none for 0).
struct PositionTextParts
{
    std::uint64_t magnitude; // 2^63 for -2^63 too
    bool negative;
    int digits;

    explicit PositionTextParts(std::int64_t value)
        : magnitude(value < 0 ? 0 - static_cast<std::uint64_t>(value)
                              : static_cast<std::uint64_t>(value)),
          negative(value < 0),
          digits(magnitude == 0 ? 0 : (64 - __builtin_clzll(magnitude) + 5) / 6)
    {
    }
};

// The eight base-64 digits of the low 48 bits of v as characters, the highest
// digit in the lowest byte of the result as it lies in memory: the 6-bit
// digits are spread apart to one a byte by halving the fields three times,
// then turned around and shifted up to their characters ('0' + digit).
std::uint64_t EightDigitCharacters(std::uint64_t v) noexcept
{
    static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
                  "the characters are stored as one word");
    v &= 0xFFFFFFFFFFFFull;
    v = (v & 0xFFFFFFull) | ((v >> 24) << 32);                            // 24-bit fields
    v = (v & 0x00000FFF00000FFFull) | ((v & 0x00FFF00000FFF000ull) << 4); // 12-bit fields
    v = (v & 0x003F003F003F003Full) | ((v & 0x0FC00FC00FC00FC0ull) << 2); // 6-bit fields
    return __builtin_bswap64(v) + 0x3030303030303030ull;
}

// Writes all eleven base-64 digits of `magnitude` backwards from `end`,
// leading zeros included, in a fixed number of steps.
void WriteElevenDigitsBefore(char* end, std::uint64_t magnitude) noexcept
{
    static_assert(ZEQKelFilePos::cMaxTextLength - 1 == 11, "eleven digits make 64 bits");
    const std::uint64_t low = EightDigitCharacters(magnitude);
    std::memcpy(end - 8, &low, 8);
    const unsigned int high = static_cast<unsigned int>(magnitude >> 48);
    end[-9] = static_cast<char>('0' + (high & 63));
    end[-10] = static_cast<char>('0' + ((high >> 6) & 63));
    end[-11] = static_cast<char>('0' + (high >> 12));
}

// Builds the position text of `value` backwards from `end`, which must have
// cMaxTextLength characters in front of it; returns the first character.
// All digit places are written, leading zeros too, and the text then starts
// at the highest digit that is not zero: a fixed number of steps, so that the
// length of the text costs no mispredicted loop exit.
char* PositionTextBefore(char* end, std::int64_t value)
{
    const PositionTextParts parts(value);
    WriteElevenDigitsBefore(end, parts.magnitude);
    char* const first = end - parts.digits;
    // The place in front of the highest digit is a leading zero or spare.
    first[-1] = '!';
    return parts.negative ? first - 1 : first;
}

std::int64_t PositionTextValue(const char* text)
{
    bool negative = false;
    if (*text == '!')
    {
        negative = true;
        ++text;
    }
    std::uint64_t value = 0;
    for (; *text != '\0'; ++text)
    {
        const int digit = static_cast<signed char>(*text) - '0';
        value = value * 64 + static_cast<std::uint64_t>(static_cast<std::int64_t>(digit));
    }
    if (negative)
        value = 0 - value;
    return SignedOf64(value);
}

std::uint64_t BitsOf64(std::int64_t value)
{
    return static_cast<std::uint64_t>(value);
}

} // namespace

ZEQKelFilePos::ZEQKelFilePos(unsigned int low, int high) noexcept
    : mPos(SignedOf64(BitsOf64(high) << 32 | low))
{
}

void ZEQKelFilePos::Set(const char* text)
{
    if (text != nullptr)
        mPos = PositionTextValue(text);
}

void ZEQKelFilePos::Get(unsigned int& low, int& high) const
{
    const std::uint64_t bits = BitsOf64(mPos);
    low = static_cast<unsigned int>(bits & 0xFFFFFFFFu);
    high = SignedOf(static_cast<std::uint32_t>(bits >> 32));
}

ZEQKelString ZEQKelFilePos::Get() const
{
    // The text is made in place with a fixed number of steps and moved into
    // the string's block with one copy of a fixed size where the block has
    // the room, so that neither depends on the length.
    char place[ZEQKelFilePos::cMaxTextLength + detail::cStringBlockRoom] = {};
    char* const end = place + ZEQKelFilePos::cMaxTextLength;
    const char* const first = PositionTextBefore(end, mPos);
    const unsigned int length = static_cast<unsigned int>(end - first);
    if (length == 0)
        return ZEQKelString();
    ZEQKelString text('!', length);
    if (text.length() != length) // memory ran out: the empty string
        return text;
    char* const chars = text.data();
    if (length < detail::cStringBlockRoom)
    {
        std::memcpy(chars, first, detail::cStringBlockRoom);
        chars[length] = '\0';
    }
    else
        std::memcpy(chars, first, length);
    return text;
}

bool ZEQKelFilePos::WriteToFile(ZEQKelFile& file) const
{
    unsigned int low;
    int high;
    Get(low, high);
    int storedHigh, storedLow;
    ZEQKelFormatConversion::ConvInt(high, storedHigh);
    ZEQKelFormatConversion::ConvInt(static_cast<int>(low), storedLow);
    if (!file.good())
        return false;
    file.Write(&storedHigh, sizeof storedHigh);
    if (!file.good())
        return false;
    file.Write(&storedLow, sizeof storedLow);
    return file.good();
}

bool ZEQKelFilePos::ReadFromFile(ZEQKelFile& file)
{
    if (!file.good())
        return false;
    char stored[8];
    file.Read(stored, sizeof stored);
    if (!file.good())
        return false;
    ReadFromBuffer(stored);
    return true;
}

void ZEQKelFilePos::ReadFromBuffer(const char* const buffer)
{
    int stored[2];
    std::memcpy(stored, buffer, sizeof stored);
    int high;
    unsigned int low;
    ZEQKelFormatConversion::ConvInt(stored[0], high);
    ZEQKelFormatConversion::ConvInt(stored[1], low);
    *this = ZEQKelFilePos(low, high);
}

ZEQKelFilePos& ZEQKelFilePos::operator+=(const ZEQKelFilePos& other)
{
    mPos = SignedOf64(BitsOf64(mPos) + BitsOf64(other.mPos));
    return *this;
}

ZEQKelFilePos& ZEQKelFilePos::operator-=(const ZEQKelFilePos& other)
{
    mPos = SignedOf64(BitsOf64(mPos) - BitsOf64(other.mPos));
    return *this;
}

ZEQKelFilePos& ZEQKelFilePos::operator+=(const unsigned int& n)
{
    mPos = SignedOf64(BitsOf64(mPos) + n);
    return *this;
}

ZEQKelFilePos& ZEQKelFilePos::operator*=(int n)
{
    mPos = SignedOf64(BitsOf64(mPos) * BitsOf64(n));
    return *this;
}

ZEQKelFilePos operator+(const ZEQKelFilePos& a, const ZEQKelFilePos& b)
{
    ZEQKelFilePos sum(a);
    return sum += b;
}

ZEQKelFilePos operator-(const ZEQKelFilePos& a, const ZEQKelFilePos& b)
{
    ZEQKelFilePos difference(a);
    return difference -= b;
}

ZEQKelFilePos operator*(const int& n, const ZEQKelFilePos& p)
{
    ZEQKelFilePos product(p);
    return product *= n;
}

ZEQKelFilePos operator*(const ZEQKelFilePos& p, const int& n)
{
    return n * p;
}

std::ostream& operator<<(std::ostream& os, const ZEQKelFilePos& pos)
{
    char text[ZEQKelFilePos::cMaxTextLength + 1];
    char* const end = text + ZEQKelFilePos::cMaxTextLength;
    *end = '\0';
    unsigned int low;
    int high;
    pos.Get(low, high);
    return os << PositionTextBefore(end, SignedOf64(BitsOf64(high) << 32 | low));
}

// ---- end of file position -------------------------------------------------

// ---- file -----------------------------------------------------------------

namespace
{

void PrintCantOpen(const ZEQKelString& name, int error)
{
    std::printf("Can't open '%s'\n%s\n", name.c_str(), std::strerror(error));
}

// fopen that refuses a null mode instead of handing it to the C library.
std::FILE* OpenStream(const char* name, const char* mode)
{
    errno = 0;
    if (mode == nullptr)
    {
        errno = EINVAL;
        return nullptr;
    }
    return std::fopen(name, mode);
}

bool IsControlCharacter(char c)
{
    const unsigned char code = static_cast<unsigned char>(c);
    return code < 32 ? true : code == 127;
}

// The length of a line's text of `length` characters, less its trailing
// control characters.
std::size_t TrimmedLength(const char* chars, std::size_t length)
{
    const char* end = chars + length;
    while (end != chars && IsControlCharacter(end[-1]))
        --end;
    return static_cast<std::size_t>(end - chars);
}

// The characters of one whole line: where they lie in the stream's buffer
// when the line is there whole, else copied, on the stack while they fit and
// then in a block of the C heap that doubles as the line grows.
class LineStore
{
public:
    // The most characters a line may have: a string's length is 32 bits.
    static constexpr std::size_t cMaxRoom = UINT_MAX - 64;

    LineStore() : mChars(mLocal), mRoom(sizeof mLocal), mCount(0), mLine(mLocal) {}
    ~LineStore()
    {
        if (mChars != mLocal)
            detail::CHeapFree(mChars);
    }
    LineStore(const LineStore&) = delete;
    LineStore& operator=(const LineStore&) = delete;

    // The line's characters and their number.
    const char* Chars() const { return mLine; }
    std::size_t& Count() { return mCount; }

    // Reads the next line from `reader`, up to and including its line feed.
    // 0 when it is whole or the stream has ended (Count() tells what was
    // read); otherwise the error number of a line that cannot be held
    // (ENOMEM, or EOVERFLOW past cMaxRoom), Count() characters taken.
    int ReadLine(detail::FileLineReader& reader)
    {
        const char* inPlace;
        if (reader.TakeBufferedLine(cMaxRoom, inPlace, mCount))
        {
            mLine = inPlace;
            return 0;
        }
        while (reader.Read(mChars, mRoom, mCount) == detail::FileLineReader::End::Full)
        {
            if (!Grow())
                return mRoom < cMaxRoom ? ENOMEM : EOVERFLOW;
        }
        mLine = mChars;
        return 0;
    }

private:
    // Twice the room, the characters kept; false when memory runs out or the
    // room would pass cMaxRoom.
    bool Grow()
    {
        if (mRoom >= cMaxRoom)
            return false;
        // Doubling could wrap a 32-bit size.
        const std::size_t room = mRoom > cMaxRoom / 2 ? cMaxRoom : 2 * mRoom;
        char* const chars =
            static_cast<char*>(detail::CHeapRealloc(mChars == mLocal ? nullptr : mChars, room));
        if (chars == nullptr)
            return false;
        if (mChars == mLocal)
            std::memcpy(chars, mLocal, mCount);
        mChars = chars;
        mRoom = room;
        return true;
    }

    char mLocal[256];
    char* mChars;      // where characters are copied to
    std::size_t mRoom; // of mChars
    std::size_t mCount;
    const char* mLine; // the line: mChars, or in the stream's buffer
};

// Moves the stream back over the count characters just read, so that a line
// that could not be handed out is read again by the next call. A stream that
// cannot be positioned (a pipe) keeps going.
void PutBack(std::FILE* stream, std::size_t count)
{
    const off_t at = ftello(stream);
    if (at >= 0 && static_cast<std::uint64_t>(at) >= count)
        fseeko(stream, at - static_cast<off_t>(count), SEEK_SET);
}

int TimeAsInt(time_t seconds)
{
    if (seconds > INT_MAX)
        return INT_MAX;
    if (seconds < INT_MIN)
        return INT_MIN;
    return static_cast<int>(seconds);
}

bool StatusOf(const ZEQKelString& path, struct stat& status)
{
    return ::stat(path.c_str(), &status) == 0;
}

} // namespace

ZEQKelFile::ZEQKelFile() : mFile(nullptr), mErrno(0), mPosText() {}

ZEQKelFile::ZEQKelFile(const ZEQKelString& name, const char* mode)
    : mFile(nullptr), mFileName(name), mErrno(0), mPosText()
{
    mFile = OpenStream(mFileName.c_str(), mode);
    if (mFile == nullptr)
    {
        mErrno = errno;
        PrintCantOpen(mFileName, mErrno);
    }
}

ZEQKelFile::~ZEQKelFile()
{
    if (mFile != nullptr)
        CloseStream();
}

bool ZEQKelFile::CloseStream()
{
    errno = 0;
    const bool closed = std::fclose(mFile) == 0;
    mFile = nullptr;
    return closed;
}

bool ZEQKelFile::Open(const ZEQKelString& name, const char* mode)
{
    // A copy first: `name` may be this file's own name, cleared below.
    const ZEQKelString newName(name);
    if (mFile != nullptr)
    {
        CloseStream();
        mFileName = ZEQKelString();
    }
    mFile = OpenStream(newName.c_str(), mode);
    if (mFile == nullptr)
    {
        mErrno = errno;
        PrintCantOpen(newName, mErrno);
        return false;
    }
    mErrno = 0;
    mFileName = newName;
    return true;
}

bool ZEQKelFile::Close()
{
    if (mFile == nullptr)
        return true;
    const bool closed = CloseStream();
    mErrno = closed ? 0 : errno;
    return closed;
}

bool ZEQKelFile::Read(void* buffer, unsigned int n)
{
    return mFile != nullptr && ReadAndReturnSize(buffer, n) == n;
}

unsigned int ZEQKelFile::ReadAndReturnSize(void* buffer, unsigned int n)
{
    if (mFile == nullptr)
        return 0;
    errno = 0;
    const std::size_t read = std::fread(buffer, 1, n, mFile);
    mErrno = read == n ? 0 : errno;
    return static_cast<unsigned int>(read);
}

bool ZEQKelFile::Write(const void* buffer, unsigned int n)
{
    if (mFile == nullptr)
        return false;
    errno = 0;
    const std::size_t written = std::fwrite(buffer, 1, n, mFile);
    mErrno = written == n ? 0 : errno;
    if (written > 0)
        mWritePos += static_cast<unsigned int>(written);
    return written == n;
}

bool ZEQKelFile::GetLine(char* buffer, int size, int rememberPos)
{
    if (size < 1)
    {
        // No room even for the terminator: the buffer is not touched.
        if (mFile != nullptr)
            mErrno = EINVAL;
        return false;
    }
    buffer[0] = '\0';
    if (mFile == nullptr)
        return false;
    if (size < 2)
    {
        // A line of no characters would be an empty line, again and again.
        mErrno = EINVAL;
        return false;
    }
    if (rememberPos)
        GetPos(mWritePos);
    detail::FileLineReader reader(mFile);
    std::size_t count = 0;
    reader.Read(buffer, static_cast<std::size_t>(size) - 1, count);
    if (count == 0)
    {
        // 0 at the end of the file, the C library's number after an error.
        mErrno = errno;
        return false;
    }
    mErrno = 0;
    buffer[TrimmedLength(buffer, reader.TextLength(count))] = '\0';
    return true;
}

bool ZEQKelFile::GetLine(ZEQKelString& line, int rememberPos)
{
    if (mFile == nullptr)
        return false;
    if (rememberPos)
        GetPos(mWritePos);
    detail::FileLineReader reader(mFile);
    LineStore store;
    const int storeError = store.ReadLine(reader);
    if (storeError != 0)
    {
        mErrno = storeError;
        PutBack(mFile, store.Count());
        return false;
    }
    if (store.Count() == 0)
    {
        mErrno = errno;
        return false;
    }
    // The characters may lie in the stream's buffer: nothing below uses the
    // stream before they are copied.
    const std::size_t length = TrimmedLength(store.Chars(), reader.TextLength(store.Count()));
    // Into the string's own block when it holds it alone and the line fits;
    // an empty line otherwise shares the empty string and needs no memory.
    if (!detail::AssignCharacters(line, store.Chars(), length))
    {
        mErrno = ENOMEM;
        PutBack(mFile, store.Count());
        return false;
    }
    mErrno = 0;
    return true;
}

bool ZEQKelFile::Skip(int n)
{
    if (mFile == nullptr)
        return false;
    std::int64_t pos;
    if (!TellStream(pos))
        return false;
    ZEQKelFilePos target;
    target.mPos = pos;
    target += ZEQKelFilePos(static_cast<unsigned int>(n), n < 0 ? -1 : 0);
    return SeekStream(target.mPos);
}

int ZEQKelFile::PrintF(const char* format, ...)
{
    if (mFile == nullptr)
        return 0;
    std::va_list arguments;
    va_start(arguments, format);
    const int result = std::vfprintf(mFile, format, arguments);
    va_end(arguments);
    return result;
}

bool ZEQKelFile::eof() const
{
    return mFile == nullptr || std::feof(mFile) != 0;
}

bool ZEQKelFile::good() const
{
    return !eof() && std::ferror(mFile) == 0;
}

bool ZEQKelFile::TellStream(std::int64_t& pos) const
{
    errno = 0;
    const off_t at = ftello(mFile);
    if (at < 0)
    {
        mErrno = errno;
        return false;
    }
    pos = at;
    return true;
}

bool ZEQKelFile::SeekStream(std::int64_t pos)
{
    errno = 0;
    const bool moved = fseeko(mFile, static_cast<off_t>(pos), SEEK_SET) == 0;
    mErrno = moved ? 0 : errno;
    return moved;
}

bool ZEQKelFile::SetPos(unsigned int low, int high)
{
    return SetPos(ZEQKelFilePos(low, high));
}

bool ZEQKelFile::SetPos(const char* text)
{
    if (text == nullptr)
        return false;
    ZEQKelFilePos pos;
    pos.Set(text);
    return SetPos(pos);
}

bool ZEQKelFile::SetPos(const ZEQKelFilePos& pos)
{
    return mFile != nullptr && SeekStream(pos.mPos);
}

bool ZEQKelFile::GetPos(ZEQKelFilePos& pos) const
{
    if (mFile == nullptr)
        return false;
    std::int64_t at;
    if (!TellStream(at))
        return false;
    mErrno = 0;
    pos.mPos = at;
    return true;
}

bool ZEQKelFile::GetPos(unsigned int& low, int& high) const
{
    std::int64_t at;
    if (mFile == nullptr)
    {
        mErrno = errno;
        return false;
    }
    if (!TellStream(at))
        return false;
    ZEQKelFilePos pos;
    pos.mPos = at;
    pos.Get(low, high);
    return true;
}

const char* ZEQKelFile::GetPos() const
{
    char* const end = mPosText + sizeof mPosText - 1;
    *end = '\0';
    std::int64_t at;
    if (mFile == nullptr)
        return end;
    if (!TellStream(at))
        return end;
    return PositionTextBefore(end, at);
}

const char* ZEQKelFile::GetLinePos() const
{
    char* const end = mPosText + sizeof mPosText - 1;
    *end = '\0';
    if (mFile == nullptr)
        return end;
    return PositionTextBefore(end, mWritePos.mPos);
}

int ZEQKelFile::ModificationTime(const ZEQKelString& path)
{
    struct stat status;
    return StatusOf(path, status) ? TimeAsInt(status.st_mtime) : 0;
}

int ZEQKelFile::CreationTime(const ZEQKelString& path)
{
    struct statx status;
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME | STATX_CTIME, &status) != 0)
        return 0;
    if (status.stx_mask & STATX_BTIME)
        return TimeAsInt(static_cast<time_t>(status.stx_btime.tv_sec));
    return TimeAsInt(static_cast<time_t>(status.stx_ctime.tv_sec));
}

int ZEQKelFile::AccessTime(const ZEQKelString& path)
{
    struct stat status;
    return StatusOf(path, status) ? TimeAsInt(status.st_atime) : 0;
}

bool ZEQKelFile::ReadAccess(const ZEQKelString& path)
{
    return ::access(path.c_str(), R_OK) == 0;
}

bool ZEQKelFile::WriteAccess(const ZEQKelString& path)
{
    return ::access(path.c_str(), W_OK) == 0;
}

int ZEQKelFile::Owner(const ZEQKelString& path)
{
    struct stat status;
    return StatusOf(path, status) ? static_cast<int>(status.st_uid) : -1;
}

int ZEQKelFile::OwnerName(const ZEQKelString& path, ZEQKelString& name)
{
    struct stat status;
    if (!StatusOf(path, status))
        return -1;
    // The account record's strings live in a buffer of ours, grown while the
    // database asks for more room.
    std::size_t bufferSize = 1024;
    for (;;)
    {
        char* buffer = static_cast<char*>(detail::CHeapMalloc(bufferSize));
        if (buffer == nullptr)
            return -2;
        struct passwd record;
        struct passwd* found = nullptr;
        const int error = ::getpwuid_r(status.st_uid, &record, buffer, bufferSize, &found);
        if (error == ERANGE && bufferSize < (std::size_t(1) << 20))
        {
            detail::CHeapFree(buffer);
            bufferSize *= 2;
            continue;
        }
        int result = -2;
        if (error == 0 && found != nullptr)
        {
            const ZEQKelString account(found->pw_name);
            // A string that could not get its block comes out empty.
            if (account.length() == std::strlen(found->pw_name))
            {
                name = account;
                result = 0;
            }
        }
        detail::CHeapFree(buffer);
        return result;
    }
}

double ZEQKelFile::Size(const ZEQKelString& path)
{
    struct stat status;
    return StatusOf(path, status) ? static_cast<double>(status.st_size) : -1.0;
}

int ZEQKelFile::Remove(const ZEQKelString& path)
{
    return ::unlink(path.c_str()) == 0 ? 0 : -1;
}

bool ZEQKelFile::Exists(const ZEQKelString& path)
{
    // A named pipe is there whether or not it may be read, and opening one
    // would wait for a writer (or, without waiting, release a writer that
    // waits for a reader, and leave it without one).
    struct stat status;
    if (StatusOf(path, status) && S_ISFIFO(status.st_mode))
        return true;
    // The open does not wait, for a device either, and takes no terminal.
    errno = 0;
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor >= 0)
    {
        ::close(descriptor);
        return true;
    }
    return errno == EACCES;
}

// ---- end of file ----------------------------------------------------------
