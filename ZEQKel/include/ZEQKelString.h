// The reference-counted copy-on-write string, constant strings and the string cache.
#ifndef ZEQKEL_STRING_H
#define ZEQKEL_STRING_H

#include "ZEQKelRoot.h"

// ---- string and constant string -------------------------------------------
// A string holds one header, two unsigned 32-bit words (reference count and
// stored length), and a pointer to its NUL-terminated characters. Behind the
// header stands either a shared block (one allocation: header, characters, NUL;
// count starts at 1) or a constant view (the header words live inside a
// ZEQKelConstString, the characters belong to someone else; count starts at 2
// and so never reaches 1 or 0: a view is never written and never freed).
//
// Copies share the header; a string writes into its characters only when it
// is the header's only holder (count 1) and copies them first otherwise.
// Counts are plain integers: a string and its sharers belong to one thread at
// a time.
//
// Out of memory. The constructors that build a block give the empty string
// when the block cannot be had (or when the length and header would not fit
// the 32-bit block size). A writing operation whose private copy cannot be
// made leaves the string as it was and never writes into a shared block or a
// constant view:
//   - operator+= leaves the string unchanged; operator+ then gives the empty
//     string;
//   - operator=(const char*) gives the empty string (as the constructor does);
//   - erase, UpCase, LowerCase, RemoveBlanks leave the string unchanged
//     (erase(0) still succeeds: it shares the empty string);
//   - data() returns null;
//   - the writing operator[] returns a reference to a scratch character whose
//     writes are thrown away.
class ZEQKelString;
ZEQKEL_EXPORT const ZEQKelString operator+(const ZEQKelString& a, const ZEQKelString& b);

class ZEQKEL_EXPORT ZEQKelString : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelString)
public:
    virtual ~ZEQKelString()
    {
        Release();
        mChars = nullptr;
        mHeader = nullptr;
    }

    // The result of the searches when nothing is found.
    static constexpr unsigned int npos = 0xFFFFFFFFu;

    // Shares the empty constant string; allocates nothing.
    ZEQKelString() noexcept;
    // A new block holding a copy of text; a null text gives the empty string.
    ZEQKelString(const char* text);
    // A new block of length n: at most n characters of text, NUL up to n.
    ZEQKelString(const char* text, unsigned int n);
    // A new block of n copies of c.
    ZEQKelString(char c, unsigned int n);
    // Shares other's header.
    ZEQKelString(const ZEQKelString& other) noexcept
        : ZEQKelRoot(other), mChars(other.mChars), mHeader(other.mHeader)
    {
        ++mHeader[0];
    }

    // Shares other's header; taking the new reference before dropping the old
    // makes self-assignment harmless.
    ZEQKelString& operator=(const ZEQKelString& other) noexcept
    {
        ++other.mHeader[0];
        Release();
        mChars = other.mChars;
        mHeader = other.mHeader;
        return *this;
    }
    // Reuses the block when this string holds it alone and text fits in the
    // stored length; builds a new block otherwise.
    ZEQKelString& operator=(const char* text);
    // Builds a block of exactly the combined length; unchanged on failure.
    ZEQKelString& operator+=(const ZEQKelString& other);
    ZEQKelString& operator+=(const char* text);

    const char* c_str() const noexcept { return mChars; }
    const char* begin() const noexcept { return mChars; }
    const char* end() const noexcept { return mChars + mHeader[1]; }
    unsigned int length() const noexcept { return mHeader[1]; }
    int empty() const noexcept { return mChars[0] == '\0' ? 1 : 0; }
    const char& operator[](unsigned int i) const noexcept { return mChars[i]; }
    char& operator[](unsigned int i);
    char* data();
    int HashValue() const;
    void swap(ZEQKelString& other) noexcept
    {
        char* chars = mChars;
        unsigned int* header = mHeader;
        mChars = other.mChars;
        mHeader = other.mHeader;
        other.mChars = chars;
        other.mHeader = header;
    }

    // Byte-wise, bytes unsigned: exactly -1, 0 or +1.
    int compare(const ZEQKelString& s) const;
    int compare(const char* s) const;
    // At most n characters from index pos against s, as strncmp.
    int compare(unsigned int pos, unsigned int n, const ZEQKelString& s) const;
    int compare(unsigned int pos, unsigned int n, const char* s) const;
    // Case-insensitive for ASCII letters (folded to lower case).
    int icompare(const ZEQKelString& s) const;
    int icompare(const char* s) const;
    int icompare(unsigned int pos, unsigned int n, const ZEQKelString& s) const;
    int icompare(unsigned int pos, unsigned int n, const char* s) const;

    // Indices from the first character; npos when nothing is found.
    unsigned int find(char c) const;
    unsigned int rfind(char c) const;
    unsigned int find(const char* s, unsigned int start = 0) const;
    unsigned int find(const ZEQKelString& s, unsigned int start = 0) const;
    unsigned int find_first_of(const char* set) const;
    unsigned int find_first_not_of(const char* set) const;
    unsigned int find_last_of(const char* set) const;
    unsigned int find_last_not_of(const char* set) const;

    // Truncates at pos (npos: nothing happens).
    ZEQKelString& erase(unsigned int pos);
    ZEQKelString& UpCase();
    ZEQKelString& LowerCase();
    ZEQKelString& RemoveBlanks(int mode);

    // ---- functions on plain NUL-terminated character arrays ----
    // strstr and strpbrk: null when absent.
    static char* find(char* s, const char* pattern);
    static char* find_first_of(char* s, const char* set);
    // Length n of the longest prefix made of set's characters; npos when that
    // prefix is all of s.
    static unsigned int find_first_not_of(const char* s, const char* set);
    // Scan from len - 1 down (len npos: strlen(s)). A NUL in the range counts
    // as a member of every set.
    static unsigned int find_last_of(const char* s, const char* set, unsigned int len = npos);
    static unsigned int find_last_not_of(const char* s, const char* set, unsigned int len = npos);
    // n with its top bit set compares the whole strings.
    static int icompare(const char* a, const char* b, unsigned int n);
    static void UpCase(char* s);
    static void LowerCase(char* s);
    // A 32-bit cyclic redundancy code over groups of four characters.
    static int HashValue(const char* s);
    // Mode bits: 1 leading, 2 inside, 4 trailing white space; 8 keeps one.
    static void RemoveBlanks(char* s, int mode);
    // strtok, with its hidden state.
    static const char* StrTok(char* s, const char* delim);

    // The process-wide cache of shared texts. CreateInCache returns the cached
    // string equal to text, entering a copy first when there is none;
    // CheckCache drops the entries that nobody else holds any more.
    static const ZEQKelString& CreateInCache(const char* text);
    static void CheckCache();

protected:
    // A constant view: stores both pointers and changes no count.
    struct ConstViewTag
    {
    };
    ZEQKelString(const char* chars, unsigned int* header, ConstViewTag) noexcept
        : mChars(const_cast<char*>(chars)), mHeader(header)
    {
    }
    // The header words of the empty constant string. They stay valid after
    // that string is destroyed at exit, so strings made later still work.
    static unsigned int* EmptyHeader() noexcept;

private:
    friend const ZEQKelString operator+(const ZEQKelString& a, const ZEQKelString& b);

    // Makes this string its header's only holder; false when the copy fails.
    bool MakeOwner();
    // Appends len + 1 bytes of chars (text and NUL); false on failure.
    bool Append(const char* chars, unsigned int len);
    // Lets go of the header: count - 1, freeing the block at 0.
    void Release() noexcept
    {
        if (--mHeader[0] == 0)
            FreeBlock(mHeader);
    }
    static void FreeBlock(unsigned int* header) noexcept;
    // Holds the new block `header` (count 1), or shares the empty string when
    // it is null (the block could not be made).
    void Adopt(unsigned int* header) noexcept;

    char* mChars;          // the first character
    unsigned int* mHeader; // [0] reference count, [1] stored length
};

inline void swap(ZEQKelString& a, ZEQKelString& b) noexcept
{
    a.swap(b);
}

ZEQKEL_EXPORT const ZEQKelString operator+(const char* a, const ZEQKelString& b);
ZEQKEL_EXPORT const ZEQKelString operator+(const ZEQKelString& a, const char* b);

// 1 or 0 from compare. The forms with a text compare in place, without making
// a string of the text.
inline int operator==(const ZEQKelString& a, const ZEQKelString& b)
{
    return a.compare(b) == 0;
}
inline int operator!=(const ZEQKelString& a, const ZEQKelString& b)
{
    return a.compare(b) != 0;
}
inline int operator<(const ZEQKelString& a, const ZEQKelString& b)
{
    return a.compare(b) < 0;
}
inline int operator>(const ZEQKelString& a, const ZEQKelString& b)
{
    return a.compare(b) > 0;
}
inline int operator<=(const ZEQKelString& a, const ZEQKelString& b)
{
    return a.compare(b) <= 0;
}
inline int operator>=(const ZEQKelString& a, const ZEQKelString& b)
{
    return a.compare(b) >= 0;
}
inline int operator==(const ZEQKelString& a, const char* b)
{
    return a.compare(b) == 0;
}
inline int operator!=(const ZEQKelString& a, const char* b)
{
    return a.compare(b) != 0;
}
inline int operator==(const char* a, const ZEQKelString& b)
{
    return b.compare(a) == 0;
}
inline int operator!=(const char* a, const ZEQKelString& b)
{
    return b.compare(a) != 0;
}

// A string standing for characters that someone else owns, without a copy.
// Strings that share the view point at the caller's characters and at the two
// header words inside this object: they must be released before this object
// goes, the characters must stay unchanged meanwhile, and a constant string is
// not assigned to while others share its view.
class ZEQKEL_EXPORT ZEQKelConstString : public ZEQKelString
{
    ZEQKEL_CLASS_PATTERN(ZEQKelConstString)
public:
    virtual ~ZEQKelConstString();

    // A view of text (a null text views the empty text).
    ZEQKelConstString(const char* text) noexcept;
    // Shares other's view; the two words take other's values.
    ZEQKelConstString(const ZEQKelConstString& other) noexcept;
    ZEQKelConstString& operator=(const ZEQKelConstString& other) noexcept;

    // The empty constant string, made on the first call and destroyed at exit.
    static const ZEQKelString& EmptyString();

private:
    friend class ZEQKelString;

    unsigned int mCount;  // reference count of the view
    unsigned int mLength; // length of the viewed text
};

// ---- end of string and constant string ------------------------------------

// ---- string cache ---------------------------------------------------------

// ---- end of string cache --------------------------------------------------

#endif
