// The string, the constant string and the string cache.
//
// The string's design (blocks, views, sharing, the immortal empty string) is
// told below; the hash engines live in ZEQKelStringHash.cpp, the cache's text
// index in ZEQKelStringIndex.cpp and the kept blocks in ZEQKelKeptBlocks.cpp.
#include "ZEQKelString.h"

#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelStringCacheInternal.h"
#include "ZEQKelStringHashInternal.h"
#include "ZEQKelStringIndexInternal.h"
#include "ZEQKelStringInternal.h"
#include "ZEQKelTrace.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string_view>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelString.cpp");

// ---- string and constant string -------------------------------------------
// Design. A string is two pointers: its characters and a header of two 32-bit
// words (count, stored length). A shared block is one allocation of
// length + 9 bytes: the header, the characters and a NUL, so the characters
// sit right behind the header. Copies only raise the count; every change of
// content builds a new block (or, for a lone holder, reuses its own) and lets
// go of the old header. Constant views keep their header inside the
// ZEQKelConstString and start at count 2, which keeps them away from both
// writing (count 1) and freeing (count 0). The empty constant string's count
// starts in the immortal range (2^31 and up), which no copy, assignment or
// release writes, so that threads may share it without a race.
//
// The static functions carry the work on plain character arrays; the members
// are thin layers over them. Character classes are fixed to the C locale's
// ASCII rules here rather than taken from the current locale, so a caller's
// setlocale cannot change how strings compare or which blanks are removed.

ZEQKEL_REGISTER_CLASS(ZEQKelString, ZEQKelRoot)
ZEQKEL_REGISTER_CLASS(ZEQKelConstString, ZEQKelString)

namespace
{

// Bytes in front of the characters (count and length) and behind them (NUL).
constexpr std::size_t cBlockExtra = detail::cBlockHeaderBytes + 1;
static_assert(cBlockExtra == 9, "a block header is two 32-bit words");
// The longest text of a small block.
constexpr std::size_t cSmallText = detail::cSmallBlockBytes - cBlockExtra;
static_assert(sizeof(ZEQKelString) == 3 * sizeof(void*),
              "a string is its class pointer, its characters and its header");

// The text behind the empty constant string; read-only, never written.
const char cEmptyText[1] = {'\0'};

char* CharsOf(unsigned int* header) noexcept
{
    return reinterpret_cast<char*>(header + 2);
}

// A block for `length` characters, count 1, with its NUL written, or null
// when the block does not fit the 32-bit size or cannot be had. The caller
// writes every character: the block is taken from the C heap without the
// zero fill of ZEQKelMalloc_F, which would only be overwritten, through the
// same counting and failure seam, and FreeBlock gives it back as
// ZEQKelFree_F would.
unsigned int* NewBlock(std::size_t length) noexcept
{
    unsigned int bytes = 0;
    if (!detail::ByteCount(length, 1, cBlockExtra, bytes))
        return nullptr;
    // Every block has room for a small block's bytes, so that any block with
    // a short text may be kept for reuse when it is freed (see FreeBlock).
    unsigned int* header = static_cast<unsigned int*>(
        bytes <= detail::cSmallBlockBytes ? detail::TakeSmallBlock() : detail::CHeapMalloc(bytes));
    if (!header)
        return nullptr;
    header[0] = 1;
    header[1] = static_cast<unsigned int>(length);
    reinterpret_cast<char*>(header + 2)[length] = '\0';
    return header;
}

// Copies at most n characters of text to chars and fills the rest up to n
// with NUL, as strncpy does.
void CopyPadded(char* chars, const char* text, std::size_t n) noexcept
{
    const std::size_t copied = strnlen(text, n);
    std::memcpy(chars, text, copied);
    std::memset(chars + copied, 0, n - copied);
}

// The C locale's white space: space, tab, line feed, vertical tab, form feed,
// carriage return. Bytes above 0x7F are not white space.
inline bool IsBlank(char c) noexcept
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

inline unsigned char LowerAscii(char c) noexcept
{
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

inline unsigned int IndexOrNotFound(const char* found, const char* base) noexcept
{
    return found ? static_cast<unsigned int>(found - base) : ZEQKelString::npos;
}

inline int Sign(int r) noexcept
{
    return (r > 0) - (r < 0);
}

// The length of a caller's text into `length`; false when it does not fit the
// 32-bit length word, so that the text is refused rather than cut.
inline bool MeasureText(const char* text, unsigned int& length) noexcept
{
    const std::size_t measured = std::strlen(text);
    if (measured > UINT_MAX)
        return false;
    length = static_cast<unsigned int>(measured);
    return true;
}

// The length of the view's part before its first NUL.
std::size_t PartBeforeNul(std::string_view text) noexcept
{
    if (text.empty())
        return 0;
    const void* nul = std::memchr(text.data(), '\0', text.size());
    return nul ? static_cast<std::size_t>(static_cast<const char*>(nul) - text.data())
               : text.size();
}

ZEQKelConstString& EmptyConstant() noexcept
{
    static ZEQKelConstString empty(cEmptyText);
    return empty;
}

} // namespace

// ---- construction ----

// The empty constant's count is set immortal before the header is handed
// out, once (a function's static is made under a lock, so threads that race
// to the first use see the count set).
unsigned int* ZEQKelString::EmptyHeader() noexcept
{
    static unsigned int* const header = [] {
        unsigned int* const count = &EmptyConstant().mCount;
        *count = cImmortalCount | (cImmortalCount >> 1);
        return count;
    }();
    return header;
}

void ZEQKelString::Adopt(unsigned int* header) noexcept
{
    if (header)
    {
        mHeader = header;
        mChars = CharsOf(header);
        return;
    }
    mHeader = EmptyHeader();
    mChars = const_cast<char*>(cEmptyText);
}

// The empty constant's header is immortal: sharing it changes nothing.
ZEQKelString::ZEQKelString() noexcept
    : mChars(const_cast<char*>(cEmptyText)), mHeader(EmptyHeader())
{
}

ZEQKelString::ZEQKelString(const char* text)
{
    if (!text)
    {
        Adopt(nullptr);
        return;
    }
    const std::size_t length = std::strlen(text);
    unsigned int* header = NewBlock(length);
    if (header)
        std::memcpy(CharsOf(header), text, length);
    Adopt(header);
}

ZEQKelString::ZEQKelString(const char* text, unsigned int n)
{
    if (!text)
    {
        Adopt(nullptr);
        return;
    }
    unsigned int* header = NewBlock(n);
    if (header)
        CopyPadded(CharsOf(header), text, n);
    Adopt(header);
}

ZEQKelString::ZEQKelString(std::string_view text)
{
    // Only the part before a NUL can be held: the characters end at the NUL.
    const std::size_t length = PartBeforeNul(text);
    unsigned int* header = NewBlock(length);
    if (header && length != 0)
        std::memcpy(CharsOf(header), text.data(), length);
    Adopt(header);
}

ZEQKelString::ZEQKelString(char c, unsigned int n)
{
    unsigned int* header = NewBlock(n);
    if (header)
    {
        char* const chars = CharsOf(header);
        if (n < detail::cStringBlockRoom)
        {
            // One store of a fixed size, then the NUL again.
            std::memset(chars, c, detail::cStringBlockRoom);
            chars[n] = '\0';
        }
        else
            std::memset(chars, c, n);
    }
    Adopt(header);
}

// What ZEQKelFree_F does with a block, without the call through the symbol
// table: the block goes back to the C heap, counted by the seam, a small one
// by way of the thread's kept blocks.
void ZEQKelString::FreeBlock(unsigned int* header) noexcept
{
    // The stored length never exceeds what the block was made for, and a long
    // text's block is never shortened in place to a short text (it moves into
    // a small block instead): a short stored length is a small block's.
    if (header[1] <= cSmallText)
        detail::GiveSmallBlock(header);
    else
        detail::CHeapFree(header);
}

// ---- assignment and concatenation ----

namespace
{

// Whether a lone block of `stored` characters would, shortened in place to n,
// look like a small block while it is a long one. FreeBlock keeps a block by
// its stored length, so such a block moves into a small one instead.
inline bool WouldLookSmall(unsigned int stored, std::size_t n) noexcept
{
    return stored > cSmallText && n <= cSmallText;
}

// Moves the first n characters of a lone long block into a new small block
// and frees the long one; false, nothing changed, when the small block cannot
// be had (the caller then shortens in place, and the long block may later be
// kept as a small one: larger than needed, never too small).
bool MoveIntoSmallBlock(char*& chars, unsigned int*& header, unsigned int n) noexcept
{
    unsigned int* const small = NewBlock(n);
    if (!small)
        return false;
    std::memcpy(CharsOf(small), chars, n);
    detail::CHeapFree(header);
    header = small;
    chars = CharsOf(small);
    return true;
}

// The characters a lone block has room for: its real size less the header and
// the NUL, or, where the C heap cannot tell, its stored length.
std::size_t RoomOf(unsigned int* header) noexcept
{
    const std::size_t real = detail::RealBlockSize(header);
    return real > cBlockExtra ? real - cBlockExtra : header[1];
}

} // namespace

bool detail::AssignCharacters(ZEQKelString& s, const char* chars, std::size_t n) noexcept
{
    if (n > UINT_MAX - cBlockExtra)
        return false;
    // The stored length never passes the real size: asking the C heap is
    // needed only for a longer text.
    if (s.mHeader[0] == 1 && !WouldLookSmall(s.mHeader[1], n) &&
        (n <= s.mHeader[1] || n <= RoomOf(s.mHeader)))
    {
        // memmove: the characters may be a part of this very string.
        std::memmove(s.mChars, chars, n);
        s.mChars[n] = '\0';
        s.mHeader[1] = static_cast<unsigned int>(n);
        return true;
    }
    unsigned int* header = nullptr;
    if (n != 0) // no text needs no block: the empty string stands for it
    {
        header = NewBlock(n);
        if (!header)
            return false;
        std::memcpy(CharsOf(header), chars, n);
    }
    s.Release(); // only now: chars may lie in the old block
    s.Adopt(header);
    return true;
}

ZEQKelString& ZEQKelString::operator=(const char* text)
{
    if (!text)
    {
        ZEQKelString empty;
        swap(empty);
        return *this;
    }
    if (!detail::AssignCharacters(*this, text, std::strlen(text)))
    {
        ZEQKelString empty; // as the constructor gives when the block cannot be had
        swap(empty);
    }
    return *this;
}

bool ZEQKelString::Append(const char* chars, unsigned int len)
{
    const unsigned int own = mHeader[1];
    if (len > UINT_MAX - own) // the combined length itself must not wrap
        return false;
    unsigned int* header = NewBlock(own + len);
    if (!header)
        return false;
    char* target = CharsOf(header);
    // The first part as the constructor from text and count makes it, then
    // the appended text; the terminator is written here rather than taken
    // from the source, whose stored length may lie beyond a changed NUL.
    CopyPadded(target, mChars, own);
    std::memcpy(target + own, chars, len);
    target[own + len] = '\0';
    Release(); // only now: chars may be this string's own
    mHeader = header;
    mChars = target;
    return true;
}

ZEQKelString& ZEQKelString::operator+=(const ZEQKelString& other)
{
    Append(other.mChars, other.mHeader[1]);
    return *this;
}

ZEQKelString& ZEQKelString::operator+=(const char* text)
{
    unsigned int length = 0;
    if (MeasureText(text, length))
        Append(text, length);
    return *this;
}

const ZEQKelString operator+(const ZEQKelString& a, const ZEQKelString& b)
{
    ZEQKelString sum(a);
    if (!sum.Append(b.mChars, b.mHeader[1]))
        return ZEQKelString();
    return sum;
}

const ZEQKelString operator+(const char* a, const ZEQKelString& b)
{
    unsigned int length = 0;
    if (!MeasureText(a, length))
        return ZEQKelString();
    return ZEQKelConstString(a) + b;
}

const ZEQKelString operator+(const ZEQKelString& a, const char* b)
{
    unsigned int length = 0;
    ZEQKelString sum(a);
    if (!MeasureText(b, length) || !sum.Append(b, length))
        return ZEQKelString();
    return sum;
}

std::ostream& operator<<(std::ostream& out, const ZEQKelString& s)
{
    return out << std::string_view(s.c_str());
}

// ---- access and copy on write ----

bool ZEQKelString::MakeOwner()
{
    if (mHeader[0] == 1)
        return true;
    ZEQKelString copy(mChars, mHeader[1]);
    if (copy.mHeader[0] != 1) // the empty string stands in for a failed copy
        return false;
    swap(copy);
    return true;
}

char& ZEQKelString::operator[](unsigned int i)
{
    if (MakeOwner())
        return mChars[i];
    // No private copy: hand out a stand-in so that the shared characters are
    // never written. It reads as the character; writes to it are lost.
    thread_local char standIn;
    standIn = mChars[i];
    return standIn;
}

char* ZEQKelString::data()
{
    return MakeOwner() ? mChars : nullptr;
}

// The stored length spares the measuring; the engine still stops the code
// at a NUL inside the stored characters.
int ZEQKelString::HashValue() const
{
    return detail::HashEngineInUse().stored(mChars, mHeader[1]);
}

// ---- comparison ----

int ZEQKelString::compare(const ZEQKelString& s) const
{
    if (mChars == s.mChars)
        return 0;
    return Sign(detail::ZEQKelTextOrder(mChars, s.mChars));
}

int ZEQKelString::compare(const char* s) const
{
    return Sign(detail::ZEQKelTextOrder(mChars, s));
}

int ZEQKelString::compare(unsigned int pos, unsigned int n, const ZEQKelString& s) const
{
    return std::strncmp(mChars + pos, s.mChars, n);
}

int ZEQKelString::compare(unsigned int pos, unsigned int n, const char* s) const
{
    return std::strncmp(mChars + pos, s, n);
}

int ZEQKelString::icompare(const ZEQKelString& s) const
{
    return icompare(mChars, s.mChars, npos);
}

int ZEQKelString::icompare(const char* s) const
{
    return icompare(mChars, s, npos);
}

int ZEQKelString::icompare(unsigned int pos, unsigned int n, const ZEQKelString& s) const
{
    return icompare(mChars + pos, s.mChars, n);
}

int ZEQKelString::icompare(unsigned int pos, unsigned int n, const char* s) const
{
    return icompare(mChars + pos, s, n);
}

// ---- searching ----

unsigned int ZEQKelString::find(char c) const
{
    return IndexOrNotFound(std::strchr(mChars, c), mChars);
}

unsigned int ZEQKelString::rfind(char c) const
{
    return IndexOrNotFound(std::strrchr(mChars, c), mChars);
}

unsigned int ZEQKelString::find(const char* s, unsigned int start) const
{
    return IndexOrNotFound(std::strstr(mChars + start, s), mChars);
}

unsigned int ZEQKelString::find(const ZEQKelString& s, unsigned int start) const
{
    return find(s.mChars, start);
}

unsigned int ZEQKelString::find_first_of(const char* set) const
{
    return IndexOrNotFound(std::strpbrk(mChars, set), mChars);
}

unsigned int ZEQKelString::find_first_not_of(const char* set) const
{
    return find_first_not_of(mChars, set);
}

unsigned int ZEQKelString::find_last_of(const char* set) const
{
    return find_last_of(mChars, set, mHeader[1]);
}

unsigned int ZEQKelString::find_last_not_of(const char* set) const
{
    return find_last_not_of(mChars, set, mHeader[1]);
}

// ---- changing ----

ZEQKelString& ZEQKelString::erase(unsigned int pos)
{
    if (pos == npos)
        return *this;
    if (mHeader[0] != 1)
    {
        // A private copy of the part that stays is all that is needed.
        ZEQKelString head(mChars, pos);
        if (head.mHeader[0] == 1 || pos == 0) // erase(0) may keep the empty string
            swap(head);
        return *this;
    }
    if (WouldLookSmall(mHeader[1], pos) && MoveIntoSmallBlock(mChars, mHeader, pos))
        return *this;
    mChars[pos] = '\0';
    mHeader[1] = pos;
    return *this;
}

ZEQKelString& ZEQKelString::UpCase()
{
    if (MakeOwner())
        UpCase(mChars);
    return *this;
}

ZEQKelString& ZEQKelString::LowerCase()
{
    if (MakeOwner())
        LowerCase(mChars);
    return *this;
}

ZEQKelString& ZEQKelString::RemoveBlanks(int mode)
{
    if (MakeOwner())
    {
        RemoveBlanks(mChars, mode);
        const unsigned int length = static_cast<unsigned int>(std::strlen(mChars));
        if (!WouldLookSmall(mHeader[1], length) || !MoveIntoSmallBlock(mChars, mHeader, length))
            mHeader[1] = length;
    }
    return *this;
}

// ---- static functions ----

char* ZEQKelString::find(char* s, const char* pattern)
{
    return std::strstr(s, pattern);
}

char* ZEQKelString::find_first_of(char* s, const char* set)
{
    return std::strpbrk(s, set);
}

unsigned int ZEQKelString::find_first_not_of(const char* s, const char* set)
{
    const std::size_t n = std::strspn(s, set);
    return s[n] != '\0' && n < npos ? static_cast<unsigned int>(n) : npos;
}

// The indices of a text longer than the 32-bit length cannot be told: npos.
unsigned int ZEQKelString::find_last_of(const char* s, const char* set, unsigned int len)
{
    if (len == npos && !MeasureText(s, len))
        return npos;
    for (unsigned int i = len; i-- > 0;)
        if (std::strchr(set, s[i]))
            return i;
    return npos;
}

unsigned int ZEQKelString::find_last_not_of(const char* s, const char* set, unsigned int len)
{
    if (len == npos && !MeasureText(s, len))
        return npos;
    for (unsigned int i = len; i-- > 0;)
        if (!std::strchr(set, s[i]))
            return i;
    return npos;
}

int ZEQKelString::icompare(const char* a, const char* b, unsigned int n)
{
    const bool whole = n > 0x7FFFFFFFu;
    for (std::size_t i = 0; whole || i < n; ++i)
    {
        const int ca = LowerAscii(a[i]);
        const int cb = LowerAscii(b[i]);
        if (ca != cb)
            return ca - cb;
        if (ca == 0)
            break;
    }
    return 0;
}

void ZEQKelString::UpCase(char* s)
{
    for (; *s; ++s)
        if (*s >= 'a' && *s <= 'z')
            *s = static_cast<char>(*s - ('a' - 'A'));
}

void ZEQKelString::LowerCase(char* s)
{
    for (; *s; ++s)
        *s = static_cast<char>(LowerAscii(*s));
}

int ZEQKelString::HashValue(const char* s)
{
    return detail::HashEngineInUse().text(s, std::strlen(s));
}

// The same code for characters that need not end with a NUL (string views in
// the hashed containers' lookups).
int detail::ZEQKelHashText(const char* chars, std::size_t length) noexcept
{
    return HashEngineInUse().text(chars, length);
}

void ZEQKelString::RemoveBlanks(char* s, int mode)
{
    const bool keepOne = (mode & 8) != 0;
    char* read = s;
    char* write = s;
    char* end = s + std::strlen(s);

    if (mode & 4) // trailing; with keep-one the first trailing blank stays as it is
    {
        while (end > s && IsBlank(end[-1]))
            --end;
        if (keepOne && IsBlank(*end))
            ++end;
        *end = '\0';
    }
    if (mode & 1) // leading; with keep-one the last leading blank stays as it is
    {
        char* const start = read;
        while (IsBlank(*read))
            ++read;
        if (keepOne && read != start)
            --read;
    }
    if (mode & 2) // inside: runs before the last non-blank character
    {
        while (end > read && IsBlank(end[-1]))
            --end;
        if (end <= read)
        {
            const bool keepSpace = keepOne && s[0] == ' ';
            s[0] = keepSpace ? ' ' : '\0';
            if (keepSpace)
                s[1] = '\0';
            return;
        }
        while (read < end)
        {
            if (!IsBlank(*read))
            {
                *write++ = *read++;
                continue;
            }
            while (read < end && IsBlank(*read))
                ++read;
            if (keepOne)
                *write++ = ' ';
        }
    }
    if (write != read)
        std::memmove(write, read, std::strlen(read) + 1);
}

const char* ZEQKelString::StrTok(char* s, const char* delim)
{
    return std::strtok(s, delim);
}

// ---- constant string ----

ZEQKelConstString::ZEQKelConstString(const char* text) noexcept
    : ZEQKelConstString(text, text ? std::strlen(text) : 0, ConstViewTag{})
{
}

// A null text, or one whose length does not fit the length word, gives a view
// of the empty text.
ZEQKelConstString::ZEQKelConstString(const char* text, std::size_t length, ConstViewTag) noexcept
    : ZEQKelString(text && length <= UINT_MAX ? text : cEmptyText, &mCount, ConstViewTag{}),
      mCount(2), mLength(length <= UINT_MAX ? static_cast<unsigned int>(length) : 0)
{
}

ZEQKelConstString::ZEQKelConstString(const ZEQKelConstString& other) noexcept
    : ZEQKelString(other), mCount(other.mCount), mLength(other.mLength)
{
}

ZEQKelConstString& ZEQKelConstString::operator=(const ZEQKelConstString& other) noexcept
{
    ZEQKelString::operator=(other);
    mCount = other.mCount;
    mLength = other.mLength;
    return *this;
}

ZEQKelConstString::~ZEQKelConstString() {}

const ZEQKelString& ZEQKelConstString::EmptyString()
{
    EmptyHeader(); // immortal before anyone shares it
    return EmptyConstant();
}

namespace
{

// Reaches the empty constant's header, which only strings may see.
struct EmptyHeaderReader : ZEQKelString
{
    static unsigned int Count() noexcept { return *EmptyHeader(); }
};

} // namespace

unsigned int detail::EmptyStringCount() noexcept
{
    return EmptyHeaderReader::Count();
}

// ---- end of string and constant string ------------------------------------

// ---- string cache ---------------------------------------------------------
// The cache is one process-wide set of strings in byte-wise order, built at
// load (after this file's cThisFile) and emptied at exit. An entry shares the
// block of the text it was made from; CheckCache drops the entries whose block
// the cache alone holds (count 1). The tree is a private member of the cache,
// and only CheckCache may drop its entries: the text index beside it
// (ZEQKelStringIndexInternal.h) must never hold an entry the tree has dropped,
// so every drop is followed by recording the kept entries afresh.
//
// A text is looked up before anything is built for it: first in the index,
// then by a descent that compares the entries' characters with the text in
// place (the order of operator<), so a text already cached still costs no
// allocation and no key copy. Only a new text gets its block, which the new
// entry then holds.
//
// Out of memory. When no entry can be made for a new text, CreateInCache
// returns the cached empty text. So that there is one even then, the cache
// keeps a spare entry holding the empty constant string, made at load and
// remade after use, which can be linked in without allocating. The empty
// constant string is never held alone, so CheckCache keeps that entry.

namespace
{

using StringSet = ZEQKelSet<ZEQKelString, ZEQKelLess<ZEQKelString>>;

// The byte-wise order of a text of `length` characters against an entry
// (whose stored length is its text's), as operator< orders the entries. The
// first bytes, which most often differ, are compared in place.
int KeyOrder(const char* text, std::size_t length, const ZEQKelString& entry) noexcept
{
    const unsigned char x = static_cast<unsigned char>(length != 0 ? text[0] : '\0');
    const unsigned char y = static_cast<unsigned char>(entry.c_str()[0]);
    if (x != y)
        return x < y ? -1 : 1;
    const std::size_t other = entry.length();
    const int order = std::memcmp(text, entry.c_str(), length < other ? length : other);
    if (order != 0)
        return order;
    return length < other ? -1 : (length > other ? 1 : 0);
}

// The tree with the node-level steps the cache needs.
class CacheTree final : public StringSet
{
public:
    CacheTree() : mSpare(nullptr) { RefillSpare(); }
    ~CacheTree() override { delete mSpare; }
    CacheTree(const CacheTree&) = delete;
    CacheTree& operator=(const CacheTree&) = delete;

    // Makes a new spare entry when the last one was used.
    void RefillSpare()
    {
        if (!mSpare)
            mSpare = new Node(Nil(), red, ZEQKelString());
    }

    // The entry equal to the `length` characters of text, found by a descent
    // or made; null when it cannot be made.
    const ZEQKelString* FindOrEnter(const char* text, std::size_t length)
    {
        if (!End())
            return nullptr;
        ZEQKelRbtBase::Node* const nil = Nil();
        ZEQKelRbtBase::Node* parent = End();
        bool asLeft = true; // under the header a first node goes to the left
        for (ZEQKelRbtBase::Node* node = Root(); node != nil;)
        {
            const ZEQKelString& entry = static_cast<Node*>(node)->mValue;
            const int order = KeyOrder(text, length, entry);
            if (order == 0)
                return &entry;
            parent = node;
            asLeft = order < 0;
            node = asLeft ? node->mLeft : node->mRight;
        }
        const ZEQKelString entryText(std::string_view(text, length));
        if (entryText.c_str() == ZEQKelConstString::EmptyString().c_str())
            return nullptr; // no block: the empty string stands in for it
        Node* const entry = new Node(parent, red, entryText);
        if (!entry)
            return nullptr;
        Link(entry, parent, asLeft ? 1 : 0);
        return &entry->mValue;
    }

    // The entry of the empty text: found, or made from the spare; null when
    // there is neither.
    const ZEQKelString* EmptyTextEntry()
    {
        // The empty text is the smallest string.
        const_iterator first = begin();
        if (first != end() && first->empty())
            return &*first;
        if (!mSpare || !End())
            return nullptr;
        Node* entry = mSpare;
        mSpare = nullptr;
        // The smallest node has no left child; in an empty tree LeftMost() is
        // the header, under which a first node goes to the left as well.
        ZEQKelRbtBase::Node* parent = LeftMost();
        entry->mParent = parent;
        Link(entry, parent, 1);
        return &entry->mValue;
    }

    // Exchanges the texts of two entries, which breaks the order (for the
    // test suite's checks of the checks).
    void SwapValues(iterator a, iterator b) noexcept
    {
        const_cast<ZEQKelString&>(*a).swap(const_cast<ZEQKelString&>(*b));
    }

private:
    Node* mSpare;
};

class StringCache
{
public:
    StringCache() = default;
    StringCache(const StringCache&) = delete;
    StringCache& operator=(const StringCache&) = delete;

    // The entry equal to the `length` characters of text (no NUL among them),
    // found or made; null when it cannot be made.
    const ZEQKelString* Lookup(const char* text, std::size_t length)
    {
        mTree.RefillSpare();
        if (static_cast<unsigned int>(length) != length)
            return mTree.FindOrEnter(text, length); // longer than any block: the tree alone
        const unsigned int hash = detail::IndexHash(text, length);
        if (const ZEQKelString* indexed =
                mIndex.Find(text, static_cast<unsigned int>(length), hash))
            return indexed;
        const unsigned int entriesBefore = mTree.size();
        const ZEQKelString* const entry = mTree.FindOrEnter(text, length);
        // A text found in the tree costs no allocation: its record waits for
        // room that a new text makes.
        if (entry)
            mIndex.Record(*entry, hash, mTree.size() != entriesBefore);
        return entry;
    }

    // The cached empty text; null when the cache has none and cannot make one.
    const ZEQKelString* EmptyText() { return mTree.EmptyTextEntry(); }

    const StringSet& Tree() const noexcept { return mTree; }
    const detail::TextIndex& Index() const noexcept { return mIndex; }

private:
    friend void ZEQKelString::CheckCache();
    friend void detail::StringCacheBreak(detail::CacheBreakage);

    // Drops the entries that `drop` picks, then records the kept ones afresh.
    template <typename Pick> void DropEntries(Pick drop)
    {
        mIndex.Clear();
        for (StringSet::iterator entry = mTree.begin(); entry != mTree.end();)
        {
            if (drop(*entry))
                entry = mTree.erase(entry);
            else
            {
                Reindex(*entry);
                ++entry;
            }
        }
        mIndex.Fit();
    }

    // The empty text is never looked up in the index (it has the spare's
    // entry), so that the entry it keeps after memory ran out leaves the
    // index empty and its table free to go.
    void Reindex(const ZEQKelString& kept) noexcept
    {
        if (kept.length() != 0)
            mIndex.Record(kept, detail::IndexHash(kept.c_str(), kept.length()), true);
    }

    CacheTree mTree;
    detail::TextIndex mIndex;
};

StringCache gStringCache;

const ZEQKelString& CachedText(const char* text, std::size_t length)
{
    if (length != 0)
        if (const ZEQKelString* entry = gStringCache.Lookup(text, length))
            return *entry;
    if (const ZEQKelString* empty = gStringCache.EmptyText())
        return *empty;
    // No cache at all (its header or spare could not be had at load and
    // cannot be had now): an empty string of the cache's own.
    static const ZEQKelString cNoCache;
    return cNoCache;
}

} // namespace

// A null text stands for the empty string, which needs no block: the spare
// entry holds it.
const ZEQKelString& ZEQKelString::CreateInCache(const char* text)
{
    return CachedText(text, text ? std::strlen(text) : 0);
}

const ZEQKelString& ZEQKelString::CreateInCache(std::string_view text)
{
    return CachedText(text.data(), PartBeforeNul(text));
}

void ZEQKelString::CheckCache()
{
    if (gStringCache.Tree().empty())
        return;
    gStringCache.DropEntries([](const ZEQKelString& entry) { return entry.mHeader[0] == 1; });
}

unsigned int detail::StringCacheSize()
{
    return gStringCache.Tree().size();
}

int detail::StringCacheIsValid()
{
    return gStringCache.Tree().IsValid();
}

unsigned int detail::StringCacheIndexed()
{
    return gStringCache.Index().Count();
}

unsigned int detail::StringCacheIndexRoom()
{
    return gStringCache.Index().Room();
}

unsigned int detail::StringCacheIndexCapacity()
{
    return gStringCache.Index().Capacity();
}

int detail::StringCacheIndexIsValid()
{
    // Each recorded entry is found under its own text, and every record
    // belongs to an entry of the tree: no stale or doubled record.
    const detail::TextIndex& index = gStringCache.Index();
    unsigned int found = 0;
    const StringSet& tree = gStringCache.Tree();
    for (StringSet::const_iterator entry = tree.begin(); entry != tree.end(); ++entry)
    {
        const ZEQKelString* const indexed = index.Find(
            entry->c_str(), entry->length(), IndexHash(entry->c_str(), entry->length()));
        if (indexed && indexed != &*entry)
            return 0;
        if (indexed)
            ++found;
    }
    return found == index.Count() ? 1 : 0;
}

void detail::StringCacheBreak(CacheBreakage breakage)
{
    // A string of its own, which the tree never holds.
    static const ZEQKelString cStray("a text the tree lacks");
    StringCache& cache = gStringCache;
    switch (breakage)
    {
    case CacheBreakage::cStrayRecord:
        cache.mIndex.Record(cStray, IndexHash(cStray.c_str(), cStray.length()), true);
        break;
    case CacheBreakage::cDoubledRecord:
        for (const ZEQKelString& entry : cache.mTree)
            if (entry.length() != 0)
            {
                cache.Reindex(entry);
                break;
            }
        break;
    case CacheBreakage::cSwappedEntries:
        if (cache.mTree.size() >= 2)
            cache.mTree.SwapValues(cache.mTree.begin(), ++cache.mTree.begin());
        break;
    case CacheBreakage::cRepair:
        if (cache.mTree.size() >= 2 && !cache.mTree.IsValid())
            cache.mTree.SwapValues(cache.mTree.begin(), ++cache.mTree.begin());
        cache.DropEntries([](const ZEQKelString&) { return false; });
        break;
    }
}

// ---- end of string cache --------------------------------------------------
