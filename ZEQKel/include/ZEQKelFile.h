// Files, file positions and binary format conversion.
//
//   ZEQKelFormatConversion  big-endian (network order) numbers read from or
//                           written to files, turned into host values and back.
//   ZEQKelFilePos           a signed 64-bit byte position with a 32-bit pair
//                           form, a compact text form and an 8-byte stored form.
//   ZEQKelFile              one C stream with 64-bit positions, and static
//                           queries on paths.
#ifndef ZEQKEL_FILE_H
#define ZEQKEL_FILE_H

#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRoot.h"
#include "ZEQKelString.h"

#include <cstdint>
#include <cstdio>

class ZEQKelFile;

// ---- binary format conversion ---------------------------------------------

// Byte-order conversion of stored 32-bit integers and floats, 64-bit doubles
// and a four-character version field. Each conversion serves both directions:
// big-endian to host and host to big-endian.
class ZEQKEL_EXPORT ZEQKelFormatConversion : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFormatConversion)
public:
    ZEQKelFormatConversion() = default;
    ZEQKelFormatConversion(const ZEQKelFormatConversion&) = default;
    ZEQKelFormatConversion& operator=(const ZEQKelFormatConversion&) = default;
    ~ZEQKelFormatConversion() = default;

    // out = the four bytes of in in reverse order (network to host order).
    static void ConvInt(int in, int& out);
    static void ConvInt(int in, unsigned int& out);
    // A 32-bit operation on a 64-bit long: the upper half of `in` is ignored,
    // the low four bytes are reversed and the 32-bit result is sign-extended,
    // so a stored 32-bit long reads as the same number it was written as.
    static void ConvInt(long in, long& out);
    // The four bytes of the float's representation reversed; no numeric
    // conversion takes place.
    static void ConvFlt(float in, float& out);
    // Reverses the 8 bytes at `words` in place (both words swap and each is
    // byte-reversed) and copies the result, 8 bytes, to `out`.
    static void ConvDbl(int* const words, double& out);
    static void ConvDbl(int* const words, char* const out);
    // A version field 'V1.2': the number at byte 1 (read as atoi reads, never
    // past byte 3) times 10, plus the number at byte 3. Byte 0 is ignored.
    static void ConvString(int in, int& out);
};

// ---- end of binary format conversion --------------------------------------

// ---- file position --------------------------------------------------------

// A byte position in a file, beyond 4 GiB if need be. All arithmetic wraps in
// 64-bit two's complement.
//
// Text form: '!' for a negative value, then the magnitude in base 64, most
// significant digit first, digit d written as the character 48 + d ('0'..'9',
// ':'..'@', 'A'..'Z', '['..'`', 'a'..'o'). Zero is the empty text. The one
// value -2^63, whose magnitude is 2^63, is "!80000000000"; it reads back as
// -2^63. At most 12 characters.
//
// Stored form: the value as 8 bytes of big-endian two's complement, high half
// first.
class ZEQKEL_EXPORT ZEQKelFilePos : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFilePos)
public:
    // Characters of the longest position text, without a terminator.
    static constexpr int cMaxTextLength = 12;

    ZEQKelFilePos() noexcept : mPos(0) {}
    ZEQKelFilePos(unsigned int low, int high) noexcept;
    ZEQKelFilePos(const ZEQKelFilePos& other) noexcept : ZEQKelRoot(), mPos(other.mPos) {}
    ZEQKelFilePos& operator=(const ZEQKelFilePos& other) noexcept
    {
        mPos = other.mPos;
        return *this;
    }
    ~ZEQKelFilePos() = default;

    // The value of a position text. Every byte counts as a digit (its code
    // less 48, the byte taken as signed); a value too large for 64 bits wraps.
    // A null text leaves the position unchanged.
    void Set(const char* text);
    // The pair form: the low 32 bits unsigned, the high 32 bits signed.
    void Get(unsigned int& low, int& high) const;
    // The position text.
    ZEQKelString Get() const;

    // The stored form to or from `file`. Each fails (false) when the file is
    // not good() before or after the transfer; a failed read keeps the value.
    bool WriteToFile(ZEQKelFile& file) const;
    bool ReadFromFile(ZEQKelFile& file);
    // The value of the 8 stored bytes at `buffer`.
    void ReadFromBuffer(const char* const buffer);

    bool operator==(const ZEQKelFilePos& other) const { return mPos == other.mPos; }
    ZEQKelFilePos& operator+=(const ZEQKelFilePos& other);
    ZEQKelFilePos& operator-=(const ZEQKelFilePos& other);
    // Adds n zero-extended.
    ZEQKelFilePos& operator+=(const unsigned int& n);
    // Multiplies by n sign-extended, keeping the low 64 bits of the product.
    ZEQKelFilePos& operator*=(int n);

private:
    friend class ZEQKelFile;

    std::int64_t mPos;
};

ZEQKEL_EXPORT ZEQKelFilePos operator+(const ZEQKelFilePos& a, const ZEQKelFilePos& b);
ZEQKEL_EXPORT ZEQKelFilePos operator-(const ZEQKelFilePos& a, const ZEQKelFilePos& b);
ZEQKEL_EXPORT ZEQKelFilePos operator*(const int& n, const ZEQKelFilePos& p);
ZEQKEL_EXPORT ZEQKelFilePos operator*(const ZEQKelFilePos& p, const int& n);

// ---- end of file position -------------------------------------------------

// ---- file -----------------------------------------------------------------

// One C stream with 64-bit positions. Operations report success by their
// result and keep the C library's error number of the operation in GetErrno()
// (0 after one that succeeded). Stream operations on a closed file fail at
// once and record nothing. The only output is the message for a file that
// cannot be opened: "Can't open '<name>'" and the error's description.
//
// The mark position starts at 0, grows by the bytes of every Write and is set
// to the start of a line by a GetLine asked to remember it; it survives
// closing and reopening.
class ZEQKEL_EXPORT ZEQKelFile : public ZEQKelNonCopyable
{
    ZEQKEL_CLASS_PATTERN(ZEQKelFile)
public:
    ZEQKelFile();
    // Sets the name, then opens the file with fopen and `mode`. The name stays
    // set when the open fails.
    ZEQKelFile(const ZEQKelString& name, const char* mode);
    ~ZEQKelFile();

    // Closes an open file first (and clears the name). On success the name
    // becomes `name`; on failure it stays as it was after that close.
    bool Open(const ZEQKelString& name, const char* mode);
    // True when no file was open or the close succeeded; the file counts as
    // closed afterwards in any case. The name is kept.
    bool Close();
    const ZEQKelString& FileName() const { return mFileName; }
    int GetErrno() const { return mErrno; }

    // True when all n bytes were read.
    bool Read(void* buffer, unsigned int n);
    // The number of bytes read, up to n.
    unsigned int ReadAndReturnSize(void* buffer, unsigned int n);
    // True when all n bytes were written; the bytes written count to the mark.
    bool Write(const void* buffer, unsigned int n);
    // One line of at most size - 1 characters into buffer, its trailing control
    // characters (line feed, carriage return, tabs, ...) removed. With
    // rememberPos, the mark becomes the position where the line starts. False
    // at end of file, on an error, and for a buffer too small to hold a
    // character (size below 2; a size below 1 leaves the buffer untouched).
    bool GetLine(char* buffer, int size, int rememberPos);
    // Moves the stream position by n bytes, back for negative n.
    bool Skip(int n);
    // vfprintf to the stream; its result, or 0 when no file is open.
    int PrintF(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // True when no file is open or the end-of-file indicator is set.
    bool eof() const;
    // Not eof() and no error indicator set.
    bool good() const;

    bool SetPos(unsigned int low, int high);
    // The position text of ZEQKelFilePos; false for a null text.
    bool SetPos(const char* text);
    bool SetPos(const ZEQKelFilePos& pos);
    // Records 0 or the error; a closed file fails and records nothing.
    bool GetPos(ZEQKelFilePos& pos) const;
    // Records nothing on success; on a closed file or a failure it records
    // the C library's current error number.
    bool GetPos(unsigned int& low, int& high) const;
    // The position text of the stream position, the empty text when no file
    // is open or the position cannot be read (which is recorded). The text
    // lives in this object until the next GetPos() or GetLinePos().
    const char* GetPos() const;
    const ZEQKelFilePos& GetWritePos() const { return mWritePos; }
    // The position text of the mark, the empty text when no file is open.
    const char* GetLinePos() const;

    // Queries on a path. The times are seconds since 1970-01-01 UTC, limited
    // to the range of int, and 0 when the file status cannot be read.
    static int ModificationTime(const ZEQKelString& path);
    // The birth time where the file system records one, else the time of the
    // last status change.
    static int CreationTime(const ZEQKelString& path);
    static int AccessTime(const ZEQKelString& path);
    static bool ReadAccess(const ZEQKelString& path);
    static bool WriteAccess(const ZEQKelString& path);
    // The owner's user id; -1 when the file status cannot be read.
    static int Owner(const ZEQKelString& path);
    // 0: name holds the owner's account name; -1: the owner cannot be read;
    // -2: the owner has no account name (name is then unchanged).
    static int OwnerName(const ZEQKelString& path, ZEQKelString& name);
    // Bytes, also of files beyond 4 GiB; -1.0 when the status cannot be read.
    static double Size(const ZEQKelString& path);
    // unlink: 0 on success, -1 on failure.
    static int Remove(const ZEQKelString& path);
    // True when the file opens for reading, or is there but may not be read.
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

// ---- end of file ----------------------------------------------------------

#endif
