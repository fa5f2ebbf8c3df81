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
#include "ZEQKelFile.h"

#include "ZEQKelInternal.h"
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

// Builds the position text of `value` backwards from `end`, which must have
// cMaxTextLength characters in front of it; returns the first character.
char* PositionTextBefore(char* end, std::int64_t value)
{
    const bool negative = value < 0;
    // The magnitude in unsigned arithmetic: 2^63 for -2^63 too.
    std::uint64_t magnitude = static_cast<std::uint64_t>(value);
    if (negative)
        magnitude = 0 - magnitude;
    char* first = end;
    while (magnitude != 0)
    {
        *--first = static_cast<char>('0' + magnitude % 64);
        magnitude /= 64;
    }
    if (negative)
        *--first = '!';
    return first;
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
    char text[cMaxTextLength + 1];
    char* const end = text + cMaxTextLength;
    *end = '\0';
    const char* const first = PositionTextBefore(end, mPos);
    return ZEQKelString(first, static_cast<unsigned int>(end - first));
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
    return code < 32 || code == 127;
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
        // fgets would read nothing and report an empty line, again and again.
        mErrno = EINVAL;
        return false;
    }
    if (rememberPos)
        GetPos(mWritePos);
    errno = 0;
    if (std::fgets(buffer, size, mFile) == nullptr)
    {
        buffer[0] = '\0';
        mErrno = errno;
        return false;
    }
    mErrno = 0;
    std::size_t length = std::strlen(buffer);
    while (length > 0 && IsControlCharacter(buffer[length - 1]))
        --length;
    buffer[length] = '\0';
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
    std::FILE* stream = OpenStream(path.c_str(), "rb");
    if (stream != nullptr)
    {
        std::fclose(stream);
        return true;
    }
    return errno == EACCES;
}

// ---- end of file ----------------------------------------------------------
