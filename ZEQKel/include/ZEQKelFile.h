/// \file ZEQKelFile.h
/// Files, file positions and binary format conversion.
///
///   ZEQKelFormatConversion  big-endian (network order) numbers read from or
///                           written to files, turned into host values and back.
///   ZEQKelFilePos           a signed 64-bit byte position with a 32-bit pair
///                           form, a compact text form and an 8-byte stored form.
///   ZEQKelFile              one C stream with 64-bit positions, and static
///                           queries on paths.
#ifndef ZEQKEL_FILE_H
#define ZEQKEL_FILE_H

#include "ZEQKelExport.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstdint>
#include <cstdio>
#include <iosfwd>

class ZEQKelFile;

// The three classes of this header keep the public, non-virtual destructor of
// their fixed layout although their root has virtual functions: they are
// values or owners, never deleted through a base pointer.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

// ---- binary format conversion ---------------------------------------------

/// Byte-order conversion of stored 32-bit integers and floats, 64-bit doubles
/// and a four-character version field.
///
/// Each conversion serves both directions: big-endian (network order) to host
/// and host to big-endian. The class holds no data; all work is static.
class ZEQKEL_EXPORT ZEQKelFormatConversion : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFormatConversion)
public:
    /// Nothing to set up: the class holds no data.
    ZEQKelFormatConversion() = default;
    /// Copies nothing beyond the root part.
    ZEQKelFormatConversion(const ZEQKelFormatConversion&) = default;
    /// Copies nothing beyond the root part.
    ZEQKelFormatConversion& operator=(const ZEQKelFormatConversion&) = default;
    /// Public and not virtual, as the layout fixes it.
    ~ZEQKelFormatConversion() = default;

    /// `out` = the four bytes of `in` in reverse order (network to host order
    /// and back).
    static void ConvInt(int in, int& out);
    /// `out` = the four bytes of `in` in reverse order, as an unsigned number.
    static void ConvInt(int in, unsigned int& out);
    /// A 32-bit operation on a 64-bit long: the upper half of `in` is ignored,
    /// the low four bytes are reversed and the 32-bit result is sign-extended,
    /// so a stored 32-bit long reads as the same number it was written as.
    static void ConvInt(long in, long& out);
    /// The four bytes of the float's representation reversed; no numeric
    /// conversion takes place.
    static void ConvFlt(float in, float& out);
    /// Reverses the 8 bytes at `words` in place (both words swap and each is
    /// byte-reversed) and copies the result, 8 bytes, to `out`.
    static void ConvDbl(int* const words, double& out);
    /// As ConvDbl(int* const, double&), the 8 result bytes copied to `out`.
    static void ConvDbl(int* const words, char* const out);
    /// A version field 'V1.2': the number at byte 1 (read as atoi reads, never
    /// past byte 3) times 10, plus the number at byte 3. Byte 0 is ignored.
    static void ConvString(int in, int& out);
};

// ---- end of binary format conversion --------------------------------------

// ---- file position --------------------------------------------------------

/// A byte position in a file, beyond 4 GiB if need be: a signed 64-bit value
/// whose arithmetic wraps in 64-bit two's complement.
///
/// Pair form: the low 32 bits unsigned and the high 32 bits signed.
///
/// Text form: '!' for a negative value, then the magnitude in base 64, most
/// significant digit first, digit d written as the character 48 + d ('0'..'9',
/// ':'..'@', 'A'..'Z', '['..'`', 'a'..'o'). Zero is the empty text. The one
/// value -2^63, whose magnitude is 2^63, is "!80000000000"; it reads back as
/// -2^63. At most 12 characters.
///
/// Stored form: the value as 8 bytes of big-endian two's complement, high half
/// first.
class ZEQKEL_EXPORT ZEQKelFilePos : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFilePos)
public:
    /// Characters of the longest position text, without a terminator.
    static constexpr int cMaxTextLength = 12;

    /// Position 0.
    ZEQKelFilePos() noexcept : mPos(0) {}
    /// Position high * 2^32 + low.
    ZEQKelFilePos(unsigned int low, int high) noexcept;
    /// A copy of the value.
    ZEQKelFilePos(const ZEQKelFilePos& other) noexcept : ZEQKelRoot(), mPos(other.mPos) {}
    /// Takes the value of `other`; returns this object.
    ZEQKelFilePos& operator=(const ZEQKelFilePos& other) noexcept
    {
        mPos = other.mPos;
        return *this;
    }
    /// Public and not virtual, as the layout fixes it.
    ~ZEQKelFilePos() = default;

    /// The value of a position text. Every byte counts as a digit (its code
    /// less 48, the byte taken as signed); a value too large for 64 bits wraps.
    /// A null text leaves the position unchanged.
    void Set(const char* text);
    /// The pair form: the low 32 bits unsigned, the high 32 bits signed.
    void Get(unsigned int& low, int& high) const;
    /// The position text; the empty string when memory runs out.
    ZEQKelString Get() const;

    /// Writes the stored form to `file`. False when the file is not good()
    /// before or after the transfer.
    bool WriteToFile(ZEQKelFile& file) const;
    /// Reads the stored form from `file`. False when the file is not good()
    /// before or after the transfer; a failed read keeps the value.
    bool ReadFromFile(ZEQKelFile& file);
    /// The value of the 8 stored bytes at `buffer`.
    void ReadFromBuffer(const char* const buffer);

    /// The signed 64-bit value: high * 2^32 + low.
    std::int64_t Value() const noexcept { return mPos; }
    /// The position of the signed 64-bit value.
    static ZEQKelFilePos FromValue(std::int64_t value) noexcept
    {
        ZEQKelFilePos pos;
        pos.mPos = value;
        return pos;
    }

    // The comparisons order positions by their signed 64-bit values.

    /// True when both values are equal.
    bool operator==(const ZEQKelFilePos& other) const { return mPos == other.mPos; }
    /// True when the values differ.
    bool operator!=(const ZEQKelFilePos& other) const noexcept { return mPos != other.mPos; }
    /// True when this value is below other's.
    bool operator<(const ZEQKelFilePos& other) const noexcept { return mPos < other.mPos; }
    /// True when this value is not above other's.
    bool operator<=(const ZEQKelFilePos& other) const noexcept { return mPos <= other.mPos; }
    /// True when this value is above other's.
    bool operator>(const ZEQKelFilePos& other) const noexcept { return mPos > other.mPos; }
    /// True when this value is not below other's.
    bool operator>=(const ZEQKelFilePos& other) const noexcept { return mPos >= other.mPos; }
#if ZEQKEL_HAS_THREE_WAY_COMPARISON
    /// The same order as one standard ordering, so that a record holding
    /// positions can default its own <=>.
    std::strong_ordering operator<=>(const ZEQKelFilePos& other) const noexcept
    {
        return mPos <=> other.mPos;
    }
#endif
    /// Adds `other`, wrapping; returns this object.
    ZEQKelFilePos& operator+=(const ZEQKelFilePos& other);
    /// Subtracts `other`, wrapping; returns this object.
    ZEQKelFilePos& operator-=(const ZEQKelFilePos& other);
    /// Adds n zero-extended; returns this object.
    ZEQKelFilePos& operator+=(const unsigned int& n);
    /// Multiplies by n sign-extended, keeping the low 64 bits of the product;
    /// returns this object.
    ZEQKelFilePos& operator*=(int n);

private:
    friend class ZEQKelFile;

    std::int64_t mPos;
};

/// The sum a + b, wrapping in 64 bits.
ZEQKEL_EXPORT ZEQKelFilePos operator+(const ZEQKelFilePos& a, const ZEQKelFilePos& b);
/// The difference a - b, wrapping in 64 bits.
ZEQKEL_EXPORT ZEQKelFilePos operator-(const ZEQKelFilePos& a, const ZEQKelFilePos& b);
/// The product n * p, keeping its low 64 bits.
ZEQKEL_EXPORT ZEQKelFilePos operator*(const int& n, const ZEQKelFilePos& p);
/// The product p * n, keeping its low 64 bits.
ZEQKEL_EXPORT ZEQKelFilePos operator*(const ZEQKelFilePos& p, const int& n);
/// Prints the position text of `pos` (nothing at all for position 0) as a C
/// string is printed, so the stream's width, fill and adjustment apply; needs
/// no memory of its own. Returns `os`.
ZEQKEL_EXPORT std::ostream& operator<<(std::ostream& os, const ZEQKelFilePos& pos);

// ---- end of file position -------------------------------------------------

// ---- file -----------------------------------------------------------------

/// One C stream with 64-bit positions, and static queries on paths.
///
/// Operations report success by their result and keep the C library's error
/// number of the operation in GetErrno() (0 after one that succeeded). Stream
/// operations on a closed file fail at once and record nothing. The only
/// output is the message for a file that cannot be opened: "Can't open
/// '<name>'" and the error's description.
///
/// The mark position starts at 0, grows by the bytes of every Write and is set
/// to the start of a line by a GetLine asked to remember it; it survives
/// closing and reopening.
///
/// A file object belongs to one thread at a time.
class ZEQKEL_EXPORT ZEQKelFile : public ZEQKelNonCopyable
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFile)
public:
    /// No file open, the empty name, error number 0, mark position 0.
    ZEQKelFile();
    /// Sets the name, then opens the file with fopen and `mode`. The name
    /// stays set when the open fails (the message is then printed).
    ZEQKelFile(const ZEQKelString& name, const char* mode);
    /// Closes an open file. Public and not virtual, as the layout fixes it.
    ~ZEQKelFile();

    /// Closes an open file first (and clears the name). On success the name
    /// becomes `name`; on failure it stays as it was after that close and the
    /// message is printed.
    bool Open(const ZEQKelString& name, const char* mode);
    /// True when no file was open or the close succeeded; the file counts as
    /// closed afterwards in any case. The name is kept.
    bool Close();
    /// The file's name.
    const ZEQKelString& FileName() const { return mFileName; }
    /// The C library's error number recorded by the last operation that
    /// records one; 0 when that operation succeeded.
    int GetErrno() const { return mErrno; }

    /// True when all n bytes were read.
    bool Read(void* buffer, unsigned int n);
    /// The number of bytes read, up to n.
    unsigned int ReadAndReturnSize(void* buffer, unsigned int n);
    /// True when all n bytes were written; the bytes written count to the mark.
    bool Write(const void* buffer, unsigned int n);
    /// One line of at most size - 1 characters into buffer, up to and
    /// including its line feed, its trailing control characters (line feed,
    /// carriage return, tabs, ...) then removed; the text ends at an embedded
    /// NUL. With rememberPos, the mark becomes the position where the line
    /// starts.
    ///
    /// A line longer than size - 1 characters is split without notice: this
    /// call returns its first size - 1 characters as if they were a line and
    /// the next call goes on with the rest. Use
    /// GetLine(ZEQKelString&, int) for lines of any length.
    ///
    /// False, with the empty text in buffer, only when nothing could be read:
    /// at the end of the file (GetErrno() 0, eof() true), on a read error
    /// (GetErrno() the error) and for a buffer too small to hold a character
    /// (size below 2, GetErrno() EINVAL; a size below 1 leaves the buffer
    /// untouched). A line cut short by a read error is handed out, the
    /// stream's error indicator set (good() false). A read interrupted by a signal (EINTR) is
    /// resumed, so no character is lost to it.
    bool GetLine(char* buffer, int size, int rememberPos);
    /// One whole line of any length into `line`, trimmed and ended at an
    /// embedded NUL exactly as GetLine(char*, int, int) with a buffer large
    /// enough would give it; rememberPos as there. An interrupted read is
    /// resumed as there.
    ///
    /// False with `line` unchanged when no line could be read: at the end of
    /// the file GetErrno() is 0 (and eof() true), on a read error it is the
    /// error. When memory runs out (ENOMEM), or a line exceeds what a string
    /// holds (EOVERFLOW), the result is false with `line` unchanged too, and a
    /// file that can be positioned is put back to the start of the line, so
    /// that the next call reads it again; a pipe has lost it.
    bool GetLine(ZEQKelString& line, int rememberPos);
    /// Moves the stream position by n bytes, back for negative n.
    bool Skip(int n);
    /// vfprintf to the stream; its result, or 0 when no file is open.
    int PrintF(const char* format, ...) __attribute__((format(printf, 2, 3)));

    /// True when no file is open or the end-of-file indicator is set.
    bool eof() const;
    /// Not eof() and no error indicator set.
    bool good() const;

    /// Sets the stream position high * 2^32 + low.
    bool SetPos(unsigned int low, int high);
    /// Sets the stream position to the position text (see ZEQKelFilePos);
    /// false for a null text.
    bool SetPos(const char* text);
    /// Sets the stream position to `pos`.
    bool SetPos(const ZEQKelFilePos& pos);
    /// The stream position into `pos`. Records 0 or the error; a closed file
    /// fails and records nothing.
    bool GetPos(ZEQKelFilePos& pos) const;
    /// The stream position in its pair form. Records nothing on success; on a
    /// closed file or a failure it records the C library's current error
    /// number.
    bool GetPos(unsigned int& low, int& high) const;
    /// The position text of the stream position, the empty text when no file
    /// is open or the position cannot be read (which is recorded). The text
    /// lives in this object until the next GetPos() or GetLinePos().
    const char* GetPos() const;
    /// The mark position.
    const ZEQKelFilePos& GetWritePos() const { return mWritePos; }
    /// The position text of the mark, the empty text when no file is open;
    /// it lives in this object as the text of GetPos() does.
    const char* GetLinePos() const;

    /// The time of the last modification of the file at `path`, in seconds
    /// since 1970-01-01 UTC limited to the range of int; 0 when the file
    /// status cannot be read. None of the queries on a path waits: a named
    /// pipe answers at once.
    static int ModificationTime(const ZEQKelString& path);
    /// The birth time where the file system records one, else the time of
    /// the last status change; seconds as ModificationTime.
    static int CreationTime(const ZEQKelString& path);
    /// The time of the last access; seconds as ModificationTime.
    static int AccessTime(const ZEQKelString& path);
    /// True when the caller may read the file.
    static bool ReadAccess(const ZEQKelString& path);
    /// True when the caller may write the file.
    static bool WriteAccess(const ZEQKelString& path);
    /// The owner's user id; -1 when the file status cannot be read.
    static int Owner(const ZEQKelString& path);
    /// 0: name holds the owner's account name; -1: the owner cannot be read;
    /// -2: the owner has no account name or memory ran out (name is then
    /// unchanged).
    static int OwnerName(const ZEQKelString& path, ZEQKelString& name);
    /// Bytes, also of files beyond 4 GiB; -1.0 when the status cannot be read.
    static double Size(const ZEQKelString& path);
    /// unlink: 0 on success, -1 on failure.
    static int Remove(const ZEQKelString& path);
    /// True when the file opens for reading, or is there but may not be read.
    /// A named pipe is not opened (that would wait for a writer): it exists.
    static bool Exists(const ZEQKelString& path);

private:
    // The stream position into `pos`; a failure is recorded.
    bool TellStream(std::int64_t& pos) const;
    // Sets the stream position and records the outcome.
    bool SeekStream(std::int64_t pos);
    // Closes an open stream; errno tells a failure.
    bool CloseStream();

    ZEQKelFilePos mWritePos;
    std::FILE* mFile;
    ZEQKelString mFileName;
    mutable int mErrno;
    mutable char mPosText[20];
};

#pragma GCC diagnostic pop

// ---- end of file ----------------------------------------------------------

#endif
