/// \file ZEQKelString.h
/// The reference-counted copy-on-write string, constant strings and the string cache.
#ifndef ZEQKEL_STRING_H
#define ZEQKEL_STRING_H

#include "ZEQKelExport.h"
#include "ZEQKelRoot.h"

#include <cstring>
#include <iosfwd>
// The library is built as C++17; the forms that meet std::string_view (and
// std::hash, declared with it) are there for consumers of C++17 and later.
#if __cplusplus >= 201703L
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#endif
// Under C++20 the string and the file position also have the three-way
// comparison, so that records holding them can default theirs.
#if defined(__cpp_impl_three_way_comparison) && defined(__has_include)
#if __has_include(<compare>)
#include <compare>
#endif
#endif
/// \def ZEQKEL_HAS_THREE_WAY_COMPARISON
/// 1 when the compiler and its standard library have operator<=> (C++20), so
/// that the string and the file position offer it; 0 otherwise.
#if defined(__cpp_impl_three_way_comparison) && defined(__cpp_lib_three_way_comparison)
#define ZEQKEL_HAS_THREE_WAY_COMPARISON 1
#else
#define ZEQKEL_HAS_THREE_WAY_COMPARISON 0
#endif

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
// a time. The one header the library shares between threads by itself, the
// empty constant string's (every default string, and the library's own
// empty results), is immortal: its count is never written.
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
//
// Texts too long for the 32-bit length. A block holds at most 2^32 - 10
// characters and a view at most 2^32 - 1. A longer text is refused, never cut
// to its length modulo 2^32: the constructors and operator=(const char*) give
// the empty string, operator+= leaves the string unchanged, operator+ gives
// the empty string, and a ZEQKelConstString views the empty text.
class ZEQKelString;
namespace detail
{
/// The library's own assignment of n characters into s, reusing s's block
/// where s holds it alone and it has room; false, with s unchanged, when
/// memory runs out. Not exported: for the library's own files.
bool AssignCharacters(ZEQKelString& s, const char* chars, std::size_t n) noexcept;
} // namespace detail
/// Concatenation: a new string of a's text followed by b's; the empty string
/// when the block cannot be had.
ZEQKEL_EXPORT const ZEQKelString operator+(const ZEQKelString& a, const ZEQKelString& b);
/// Concatenation of a string and a text (not null).
ZEQKEL_EXPORT const ZEQKelString operator+(const ZEQKelString& a, const char* b);

/// The library's reference-counted, copy-on-write string of 8-bit characters.
///
/// The characters end with a NUL. Comparisons, searches, empty() and view()
/// work on the characters up to the first NUL; length() is the stored length,
/// which can be larger (see the constructor from text and count). No operation
/// throws; failures to get memory are told above.
class ZEQKEL_EXPORT ZEQKelString : public ZEQKelRoot
{
    ZEQKEL_CLASS_PATTERN(ZEQKelString)
public:
    /// Lets go of the header (the last holder of a block frees it).
    virtual ~ZEQKelString()
    {
        Release();
        mChars = nullptr;
        mHeader = nullptr;
    }

    /// The result of the searches when nothing is found.
    static constexpr unsigned int npos = 0xFFFFFFFFu;

    /// Shares the empty constant string; allocates nothing.
    ZEQKelString() noexcept;
    /// A new block holding a copy of text; a null text gives the empty string.
    ZEQKelString(const char* text);
    /// A new block of length n: at most n characters of text, NUL up to n.
    ZEQKelString(const char* text, unsigned int n);
    /// A new block of n copies of c.
    ZEQKelString(char c, unsigned int n);
#if __cplusplus >= 201703L
    /// A new block holding the view's characters up to its first NUL, if it
    /// has one: a string cannot hold a NUL inside its text, so the stored
    /// length is that of the part before the NUL. An empty view gives an empty
    /// block of its own, as an empty text does.
    explicit ZEQKelString(std::string_view text);
#endif
    /// Shares other's header.
    ZEQKelString(const ZEQKelString& other) noexcept
        : ZEQKelRoot(other), mChars(other.mChars), mHeader(other.mHeader)
    {
        Hold(mHeader);
    }

    /// Takes other's header, no count changed and nothing allocated; other is
    /// left the empty string.
    ZEQKelString(ZEQKelString&& other) noexcept : ZEQKelString() { swap(other); }
    /// Takes other's header and lets go of this string's old one; other is
    /// left the empty string. A self-move keeps the text.
    ZEQKelString& operator=(ZEQKelString&& other) noexcept
    {
        ZEQKelString taken(static_cast<ZEQKelString&&>(other));
        swap(taken);
        return *this;
    }
    /// Shares other's header; taking the new reference before dropping the
    /// old makes self-assignment harmless.
    ZEQKelString& operator=(const ZEQKelString& other) noexcept
    {
        Hold(other.mHeader);
        Release();
        mChars = other.mChars;
        mHeader = other.mHeader;
        return *this;
    }
    /// Reuses the block when this string holds it alone and text fits in the
    /// block's real size (at least the stored length); builds a new block
    /// otherwise.
    ZEQKelString& operator=(const char* text);
    /// Appends other's text into a block of exactly the combined length;
    /// unchanged on failure.
    ZEQKelString& operator+=(const ZEQKelString& other);
    /// Appends text (not null) as the form above does.
    ZEQKelString& operator+=(const char* text);

    /// The characters, NUL-terminated.
    const char* c_str() const noexcept { return mChars; }
    /// The first character; with end() a random-access range for range-for
    /// and the standard algorithms.
    const char* begin() const noexcept { return mChars; }
    /// begin() + length(): behind the stored length of characters.
    const char* end() const noexcept { return mChars + mHeader[1]; }
    /// The stored length.
    unsigned int length() const noexcept { return mHeader[1]; }
    /// length(), under the standard containers' name (std::size).
    unsigned int size() const noexcept { return mHeader[1]; }
    /// The characters, read-only and never null; with size() the contiguous
    /// range of std::data and std::span<const char>. A non-const string
    /// chooses the writable data() below, which copies a shared text: take
    /// this one through a const string (std::as_const).
    const char* data() const noexcept { return mChars; }
    /// 1 when the first character is NUL, else 0.
    int empty() const noexcept { return mChars[0] == '\0' ? 1 : 0; }
#if __cplusplus >= 201703L
    /// The characters up to the first NUL: the text that comparisons and
    /// searches work on. Valid while this string keeps its header.
    std::string_view view() const noexcept
    {
        return std::string_view(mChars, std::strlen(mChars));
    }
    /// view(), so that a string can be handed to code taking a view.
    operator std::string_view() const noexcept { return view(); }
    /// True when the text (up to the first NUL) begins with prefix.
    bool starts_with(std::string_view prefix) const noexcept
    {
        const std::string_view text = view();
        return text.size() >= prefix.size() &&
               std::string_view(text.data(), prefix.size()) == prefix;
    }
    /// True when the text (up to the first NUL) ends with suffix.
    bool ends_with(std::string_view suffix) const noexcept
    {
        const std::string_view text = view();
        return text.size() >= suffix.size() &&
               std::string_view(text.data() + (text.size() - suffix.size()), suffix.size()) ==
                   suffix;
    }
    /// A new string of at most n characters of the text (up to the first
    /// NUL) from index pos. A pos past the text's end, or nothing to take,
    /// gives the empty string without allocating; so does a block that
    /// cannot be had, as the constructors do.
    ZEQKelString substr(unsigned int pos = 0, unsigned int n = npos) const
    {
        const std::size_t textLength = std::strlen(mChars);
        if (pos >= textLength || n == 0)
            return ZEQKelString();
        const std::size_t rest = textLength - pos;
        const std::size_t count = n < rest ? n : rest;
        return ZEQKelString(mChars + pos, static_cast<unsigned int>(count));
    }
#endif
    /// Character i, read-only; no bounds check.
    const char& operator[](unsigned int i) const noexcept { return mChars[i]; }
    /// Character i, writable: copies a shared text first; no bounds check.
    char& operator[](unsigned int i);
    /// The writable characters (a shared text is copied first); null when the
    /// copy cannot be made.
    char* data();
    /// The static HashValue of the characters.
    int HashValue() const;
    /// Exchanges the two strings' pointers; no count changes.
    void swap(ZEQKelString& other) noexcept
    {
        char* chars = mChars;
        unsigned int* header = mHeader;
        mChars = other.mChars;
        mHeader = other.mHeader;
        other.mChars = chars;
        other.mHeader = header;
    }

    /// Byte-wise, bytes unsigned: exactly -1, 0 or +1.
    int compare(const ZEQKelString& s) const;
    /// Byte-wise against a text, as above.
    int compare(const char* s) const;
    /// At most n characters from index pos against s, as strncmp.
    int compare(unsigned int pos, unsigned int n, const ZEQKelString& s) const;
    /// At most n characters from index pos against a text, as strncmp.
    int compare(unsigned int pos, unsigned int n, const char* s) const;
    /// Case-insensitive for ASCII letters (folded to lower case).
    int icompare(const ZEQKelString& s) const;
    /// Case-insensitive against a text.
    int icompare(const char* s) const;
    /// Case-insensitive, at most n characters from index pos.
    int icompare(unsigned int pos, unsigned int n, const ZEQKelString& s) const;
    /// Case-insensitive against a text, at most n characters from index pos.
    int icompare(unsigned int pos, unsigned int n, const char* s) const;

    /// Index of the first c (NUL: of the terminator), or npos.
    unsigned int find(char c) const;
    /// Index of the last c (NUL: of the terminator), or npos.
    unsigned int rfind(char c) const;
    /// Index of the first occurrence of s at or after start, or npos.
    unsigned int find(const char* s, unsigned int start = 0) const;
    /// Index of the first occurrence of s at or after start, or npos.
    unsigned int find(const ZEQKelString& s, unsigned int start = 0) const;
    /// Index of the first character in set, or npos.
    unsigned int find_first_of(const char* set) const;
    /// The static form on the characters.
    unsigned int find_first_not_of(const char* set) const;
    /// The static form on the characters, with len = length().
    unsigned int find_last_of(const char* set) const;
    /// The static form on the characters, with len = length().
    unsigned int find_last_not_of(const char* set) const;

    /// Truncates at pos (npos: nothing happens).
    ZEQKelString& erase(unsigned int pos);
    /// ASCII letters to upper case.
    ZEQKelString& UpCase();
    /// ASCII letters to lower case.
    ZEQKelString& LowerCase();
    /// The static RemoveBlanks on the characters; sets the stored length.
    ZEQKelString& RemoveBlanks(int mode);

    // ---- functions on plain NUL-terminated character arrays ----
    /// strstr: null when absent.
    static char* find(char* s, const char* pattern);
    /// strpbrk: null when absent.
    static char* find_first_of(char* s, const char* set);
    /// Length n of the longest prefix made of set's characters; npos when that
    /// prefix is all of s (or longer than an index can tell).
    static unsigned int find_first_not_of(const char* s, const char* set);
    /// The last index below len whose character is in set, scanning from
    /// len - 1 down (len npos: strlen(s)), or npos. A NUL in the range counts
    /// as a member of every set. A text too long for an index gives npos.
    static unsigned int find_last_of(const char* s, const char* set, unsigned int len = npos);
    /// As find_last_of, for a character that is not in set.
    static unsigned int find_last_not_of(const char* s, const char* set, unsigned int len = npos);
    /// Case-insensitive comparison; n with its top bit set compares the whole
    /// strings.
    static int icompare(const char* a, const char* b, unsigned int n);
    /// ASCII letters to upper case, in place.
    static void UpCase(char* s);
    /// ASCII letters to lower case, in place.
    static void LowerCase(char* s);
    /// A 32-bit cyclic redundancy code over groups of four characters.
    static int HashValue(const char* s);
    /// Removes white space in place. Mode bits: 1 leading, 2 inside,
    /// 4 trailing; 8 keeps one character of each run.
    static void RemoveBlanks(char* s, int mode);
    /// strtok, with its hidden state.
    static const char* StrTok(char* s, const char* delim);

    /// The cached string equal to text, entering a copy first when there is
    /// none. The reference stays valid until CheckCache drops the entry.
    static const ZEQKelString& CreateInCache(const char* text);
#if __cplusplus >= 201703L
    /// The cached string equal to the view's characters up to its first NUL,
    /// if it has one, as CreateInCache(const char*) caches a text: a prefix
    /// or a token is cached without a string built first.
    static const ZEQKelString& CreateInCache(std::string_view text);
#endif
    /// Drops the cached texts that nobody else holds any more.
    static void CheckCache();

protected:
    /// Selects the constructor that makes a constant view.
    struct ConstViewTag
    {
    };
    /// A constant view: stores both pointers and changes no count.
    ZEQKelString(const char* chars, unsigned int* header, ConstViewTag) noexcept
        : mChars(const_cast<char*>(chars)), mHeader(header)
    {
    }
    /// The header words of the empty constant string. They stay valid after
    /// that string is destroyed at exit, so strings made later still work.
    static unsigned int* EmptyHeader() noexcept;

private:
    friend bool detail::AssignCharacters(ZEQKelString& s, const char* chars,
                                         std::size_t n) noexcept;
    friend const ZEQKelString operator+(const ZEQKelString& a, const ZEQKelString& b);
    friend const ZEQKelString operator+(const ZEQKelString& a, const char* b);

    // Makes this string its header's only holder; false when the copy fails.
    bool MakeOwner();
    // Appends len + 1 bytes of chars (text and NUL); false on failure.
    bool Append(const char* chars, unsigned int len);
    // Counts from here up belong to immortal headers (the empty constant
    // string's), which no copy, assignment or release ever writes, so that
    // threads sharing nothing else may share them.
    static constexpr unsigned int cImmortalCount = 0x80000000u;
    // Takes one more reference to header.
    static void Hold(unsigned int* header) noexcept
    {
        if (header[0] < cImmortalCount)
            ++header[0];
    }
    // Lets go of the header: count - 1, the last holder freeing the block.
    void Release() noexcept
    {
        const unsigned int count = mHeader[0];
        if (count >= cImmortalCount)
            return;
        if (count == 1)
            FreeBlock(mHeader);
        else
            mHeader[0] = count - 1;
    }
    static void FreeBlock(unsigned int* header) noexcept;
    // Holds the new block `header` (count 1), or shares the empty string when
    // it is null (the block could not be made).
    void Adopt(unsigned int* header) noexcept;

    char* mChars;          // the first character
    unsigned int* mHeader; // [0] reference count, [1] stored length
};

/// Exchanges the two strings (a.swap(b)).
inline void swap(ZEQKelString& a, ZEQKelString& b) noexcept
{
    a.swap(b);
}

/// Concatenation of a text (not null) and a string.
ZEQKEL_EXPORT const ZEQKelString operator+(const char* a, const ZEQKelString& b);

namespace detail
{

/// The byte-wise order of two NUL-terminated texts, bytes unsigned, as the
/// sign of strcmp: negative, zero or positive. The first bytes, which most
/// often differ, are compared in place.
inline int ZEQKelTextOrder(const char* a, const char* b) noexcept
{
    const unsigned char x = static_cast<unsigned char>(*a);
    const unsigned char y = static_cast<unsigned char>(*b);
    if (x != y)
        return x < y ? -1 : 1;
    return x == 0 ? 0 : std::strcmp(a + 1, b + 1);
}

/// The string hash of `length` characters that need not end with a NUL:
/// the same value as ZEQKelString::HashValue of the same text. The range must
/// hold no NUL.
ZEQKEL_EXPORT int ZEQKelHashText(const char* chars, std::size_t length) noexcept;

} // namespace detail

// The comparisons give 1 or 0, from the byte-wise order of the characters up
// to the first NUL (bytes unsigned), as compare does. They compare in place,
// also the forms with a text, which make no string of it.

/// 1 when the texts are equal. With equal stored lengths the stored bytes are
/// compared in one go: equal bytes make equal texts, wherever a NUL among
/// them ends the texts. Otherwise different first characters settle it, and
/// what is left is settled on the NUL-terminated texts, which may end before
/// their stored lengths (so unequal stored lengths alone do not make the
/// texts differ).
inline int operator==(const ZEQKelString& a, const ZEQKelString& b)
{
    const char* const x = a.c_str();
    const char* const y = b.c_str();
    if (x == y)
        return 1;
    if (a.length() == b.length() && std::memcmp(x, y, a.length()) == 0)
        return 1;
    if (*x != *y)
        return 0;
    return std::strcmp(x, y) == 0;
}
/// 1 when the texts differ.
inline int operator!=(const ZEQKelString& a, const ZEQKelString& b)
{
    return !(a == b);
}
/// 1 when a's text comes before b's.
inline int operator<(const ZEQKelString& a, const ZEQKelString& b)
{
    return detail::ZEQKelTextOrder(a.c_str(), b.c_str()) < 0;
}
/// 1 when a's text comes after b's.
inline int operator>(const ZEQKelString& a, const ZEQKelString& b)
{
    return detail::ZEQKelTextOrder(a.c_str(), b.c_str()) > 0;
}
/// 1 when a's text does not come after b's.
inline int operator<=(const ZEQKelString& a, const ZEQKelString& b)
{
    return detail::ZEQKelTextOrder(a.c_str(), b.c_str()) <= 0;
}
/// 1 when a's text does not come before b's.
inline int operator>=(const ZEQKelString& a, const ZEQKelString& b)
{
    return detail::ZEQKelTextOrder(a.c_str(), b.c_str()) >= 0;
}
#if ZEQKEL_HAS_THREE_WAY_COMPARISON
/// The order of <, == and the others as one standard ordering, so that a
/// record holding strings can default its own <=>. Equal means equal texts,
/// as ==: stored lengths beyond a NUL do not count.
inline std::strong_ordering operator<=>(const ZEQKelString& a, const ZEQKelString& b) noexcept
{
    return detail::ZEQKelTextOrder(a.c_str(), b.c_str()) <=> 0;
}
#endif
/// 1 when the string's text equals the text b.
inline int operator==(const ZEQKelString& a, const char* b)
{
    return std::strcmp(a.c_str(), b) == 0;
}
/// 1 when the string's text differs from the text b.
inline int operator!=(const ZEQKelString& a, const char* b)
{
    return std::strcmp(a.c_str(), b) != 0;
}
/// 1 when the text a equals the string's text.
inline int operator==(const char* a, const ZEQKelString& b)
{
    return std::strcmp(b.c_str(), a) == 0;
}
/// 1 when the text a differs from the string's text.
inline int operator!=(const char* a, const ZEQKelString& b)
{
    return std::strcmp(b.c_str(), a) != 0;
}

/// Writes the string's characters up to the first NUL, as a std::string_view
/// is written (the stream's width and fill apply). Also prints constant and
/// unicode strings.
ZEQKEL_EXPORT std::ostream& operator<<(std::ostream& out, const ZEQKelString& s);

/// A string standing for characters that someone else owns, without a copy.
///
/// Strings that share the view point at the caller's characters and at the
/// two header words inside this object: they must be released before this
/// object goes, the characters must stay unchanged meanwhile, and a constant
/// string is not assigned to while others share its view.
class ZEQKEL_EXPORT ZEQKelConstString : public ZEQKelString
{
    ZEQKEL_CLASS_PATTERN(ZEQKelConstString)
public:
    /// Nothing is freed: the view's count never reaches 0.
    ~ZEQKelConstString() override;

    /// A view of text. A null text, or one too long for the 32-bit length
    /// (2^32 - 1 characters or more), views the empty text instead.
    ZEQKelConstString(const char* text) noexcept;
    /// Shares other's view; the two words take other's values.
    ZEQKelConstString(const ZEQKelConstString& other) noexcept;
    /// Shares other's view; the two words take other's values.
    ZEQKelConstString& operator=(const ZEQKelConstString& other) noexcept;

    /// The empty constant string, made on the first call and destroyed at exit.
    static const ZEQKelString& EmptyString();

private:
    friend class ZEQKelString;

    // The view of text, whose strlen is length.
    ZEQKelConstString(const char* text, std::size_t length, ConstViewTag) noexcept;

    unsigned int mCount;  // reference count of the view
    unsigned int mLength; // length of the viewed text
};

#if __cplusplus >= 201703L
namespace std
{
/// Hashes a string by its HashValue, so that it can key the standard
/// unordered containers.
template <> struct hash<ZEQKelString>
{
    /// The string's HashValue as an unsigned value.
    std::size_t operator()(const ZEQKelString& s) const noexcept
    {
        return static_cast<std::size_t>(static_cast<unsigned int>(s.HashValue()));
    }
};
} // namespace std
#endif

// ---- tokenizer -------------------------------------------------------------
#if __cplusplus >= 201703L
/// Splits a text into tokens at a set of delimiter characters, as StrTok does,
/// but without writing into the text and without hidden state: a tokenizer
/// holds its own position only, so any number of them can run at once, nested
/// or on other threads, and on constant texts.
///
/// A token is a longest run of bytes that are not delimiters; runs of
/// delimiters between, before and after tokens give no empty tokens. For a
/// text and a delimiter set without NUL bytes the tokens are exactly those
/// that StrTok gives. Every byte of both views counts, a NUL too: in the text
/// it is an ordinary byte unless the delimiter set holds a NUL, in which case
/// it separates tokens. (StrTok stops at the first NUL of either; to split a
/// C text as it does, pass std::string_view(text), which ends there.)
///
/// The tokens are views into the text: they stay valid while the text does.
/// The delimiter set is taken into a 256-bit table when the tokenizer is made,
/// so the delimiters' view may go at once; each token costs one pass over its
/// bytes and the delimiters before it.
class ZEQKelTokenizer
{
public:
    /// A tokenizer over text, splitting at every byte of delimiters.
    ZEQKelTokenizer(std::string_view text, std::string_view delimiters) noexcept
        : mNext(text.data()), mEnd(text.data() + text.size()), mDelimiters{}, mOnlyDelimiter(-1)
    {
        int distinct = 0;
        for (const char c : delimiters)
        {
            const unsigned char byte = static_cast<unsigned char>(c);
            if (!IsDelimiter(c))
            {
                ++distinct;
                mOnlyDelimiter = byte;
            }
            mDelimiters[byte >> 6] |= std::uint64_t{1} << (byte & 63u);
        }
        if (distinct != 1)
            mOnlyDelimiter = -1;
    }

    /// The next token into token, and true; false with token unchanged when
    /// no token is left (and on every later call).
    bool Next(std::string_view& token) noexcept { return Scan(mNext, token); }

    /// A forward iterator over the tokens that Next would give from here on;
    /// it does not move the tokenizer, which must outlive it.
    class iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag; ///< A forward iterator.
        using value_type = std::string_view;                 ///< A token.
        using difference_type = std::ptrdiff_t;              ///< Distance between positions.
        using pointer = const std::string_view*;             ///< Points at the token.
        using reference = const std::string_view&;           ///< The token.

        /// The end of every tokenizer's tokens.
        iterator() noexcept : mOwner(nullptr), mNext(nullptr), mToken() {}
        /// The current token.
        reference operator*() const noexcept { return mToken; }
        /// The current token's members.
        pointer operator->() const noexcept { return &mToken; }
        /// On to the next token, or to the end.
        iterator& operator++() noexcept
        {
            if (!mOwner->Scan(mNext, mToken))
                *this = iterator();
            return *this;
        }
        /// On to the next token; returns the iterator as it was.
        iterator operator++(int) noexcept
        {
            iterator before = *this;
            ++*this;
            return before;
        }
        /// True when both stand at the same token of one text, or both at the end.
        friend bool operator==(const iterator& a, const iterator& b) noexcept
        {
            return a.mToken.data() == b.mToken.data() && a.mOwner == b.mOwner;
        }
        /// True when the two stand at different tokens.
        friend bool operator!=(const iterator& a, const iterator& b) noexcept
        {
            return !(a == b);
        }

    private:
        friend class ZEQKelTokenizer;
        iterator(const ZEQKelTokenizer* owner, const char* next) noexcept
            : mOwner(owner), mNext(next), mToken()
        {
            ++*this;
        }

        const ZEQKelTokenizer* mOwner; // null at the end
        const char* mNext;             // where the token after this one is looked for
        std::string_view mToken;
    };

    /// The first of the tokens left.
    iterator begin() const noexcept { return iterator(this, mNext); }
    /// Behind the last token.
    iterator end() const noexcept { return iterator(); }

private:
    // 1 when c is a delimiter, else 0.
    std::uint64_t DelimiterBit(char c) const noexcept
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        return (mDelimiters[byte >> 6] >> (byte & 63u)) & 1u;
    }
    bool IsDelimiter(char c) const noexcept { return DelimiterBit(c) != 0; }

    // The token at or after next into token, moving next behind the delimiter
    // that ends it; false when only delimiters are left.
    bool Scan(const char*& next, std::string_view& token) const noexcept
    {
        const char* at = next;
        while (at != mEnd && IsDelimiter(*at))
            ++at;
        if (at == mEnd)
        {
            next = mEnd;
            return false;
        }
        const char* const start = at;
        if (mOnlyDelimiter >= 0)
        {
            // One delimiter: the C library's memchr finds it many bytes at a time.
            const void* const stop = std::memchr(at, mOnlyDelimiter, static_cast<std::size_t>(mEnd - at));
            at = stop ? static_cast<const char*>(stop) : mEnd;
        }
        else
        {
            // Four bytes a round while they last: one test of four
            // look-ups, which long tokens pass at once.
            ++at;
            while (mEnd - at >= 4 && (DelimiterBit(at[0]) | DelimiterBit(at[1]) |
                                      DelimiterBit(at[2]) | DelimiterBit(at[3])) == 0)
                at += 4;
            while (at != mEnd && !IsDelimiter(*at))
                ++at;
        }
        token = std::string_view(start, static_cast<std::size_t>(at - start));
        next = at == mEnd ? at : at + 1;
        return true;
    }

    const char* mNext; // where the next token is looked for
    const char* mEnd;  // behind the text
    std::uint64_t mDelimiters[4]; // bit c of the 256 is set for each delimiter c
    int mOnlyDelimiter;           // the delimiter when there is only one, else -1
};
#endif

// ---- end of string and constant string ------------------------------------

#endif
