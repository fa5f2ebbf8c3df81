// Texts longer than a string's 32-bit length can record: every operation
// that measures a caller's text refuses it instead of cutting it to its
// length modulo 2^32.
#include "ZEQKelString.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <climits>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>

namespace
{

// A NUL-terminated text of 2^32 + 5 'x' that takes little memory: one piece of
// 'x' from a memory file mapped again and again, then a last page holding
// "xxxxx" and the NUL.
class HugeText
{
public:
    static constexpr std::uint64_t cLength = (std::uint64_t{1} << 32) + 5;

    HugeText()
    {
        if (sizeof(void*) < 8)
            return;
        const int fd = memfd_create("huge-text", 0);
        if (fd < 0)
            return;
        mReady = Build(fd);
        close(fd);
    }
    ~HugeText()
    {
        if (mBase)
            munmap(mBase, mSize);
    }
    HugeText(const HugeText&) = delete;
    HugeText& operator=(const HugeText&) = delete;

    // Null when the text could not be made (a 32-bit process, or no mappings).
    const char* Text() const { return mReady ? mBase : nullptr; }

private:
    static constexpr std::size_t cPiece = std::size_t{2} << 20;

    bool Build(int fd)
    {
        const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
        if (ftruncate(fd, static_cast<off_t>(cPiece + page)) != 0)
            return false;
        void* writable = mmap(nullptr, cPiece + page, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (writable == MAP_FAILED)
            return false;
        std::memset(writable, 'x', cPiece);
        std::memcpy(static_cast<char*>(writable) + cPiece, "xxxxx", 6);
        munmap(writable, cPiece + page);

        mSize = static_cast<std::size_t>(cLength - 5) + page;
        void* base =
            mmap(nullptr, mSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED)
            return false;
        mBase = static_cast<char*>(base);
        for (std::size_t offset = 0; offset < cLength - 5; offset += cPiece)
            if (!Map(mBase + offset, cPiece, fd, 0))
                return false;
        return Map(mBase + (cLength - 5), page, fd, static_cast<off_t>(cPiece));
    }
    static bool Map(char* at, std::size_t size, int fd, off_t offset)
    {
        return mmap(at, size, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd, offset) == at;
    }

    char* mBase = nullptr;
    std::size_t mSize = 0;
    bool mReady = false;
};

// What a result shows: its stored length and the start of its characters.
struct Shown
{
    unsigned int length;
    std::string start; // up to 16 characters

    static Shown Of(const ZEQKelString& s)
    {
        return {s.length(), std::string(s.c_str(), strnlen(s.c_str(), 16))};
    }
    bool operator==(const Shown& other) const
    {
        return length == other.length && start == other.start;
    }
};

std::ostream& operator<<(std::ostream& out, const Shown& shown)
{
    return out << "length " << shown.length << " '" << shown.start << "'";
}

} // namespace

TEST(StringLongText, IsRefusedNotCut)
{
    if (sizeof(void*) < 8)
        GTEST_SKIP() << "a text of 2^32 characters cannot exist in a 32-bit process";
    const HugeText huge;
    const char* const text = huge.Text();
    if (!text)
        GTEST_SKIP() << "no memory mappings for the long text";
    ASSERT_EQ(std::strlen(text), HugeText::cLength);

    struct Case
    {
        const char* operation;
        std::function<Shown()> result;
        Shown expected;
    } cases[] = {
        {"s += text",
         [&]
         {
             ZEQKelString s("ab");
             s += text;
             return Shown::Of(s);
         },
         {2, "ab"}},
        {"string + text", [&] { return Shown::Of(ZEQKelString("ab") + text); }, {0, ""}},
        // A text whose own length fits but whose sum with the string's does not.
        {"string + text of 2^32 - 2",
         [&] { return Shown::Of(ZEQKelString("ab") + (text + (HugeText::cLength - (UINT_MAX - 1)))); },
         {0, ""}},
        {"text + string", [&] { return Shown::Of(text + ZEQKelString("ab")); }, {0, ""}},
        {"constant view",
         [&]
         {
             const ZEQKelConstString view(text);
             return Shown::Of(view);
         },
         {0, ""}},
        {"constructor", [&] { return Shown::Of(ZEQKelString(text)); }, {0, ""}},
        {"view constructor",
         [&] { return Shown::Of(ZEQKelString(std::string_view(text))); },
         {0, ""}},
        {"assignment",
         [&]
         {
             ZEQKelString s("ab");
             s = text;
             return Shown::Of(s);
         },
         {0, ""}},
        {"cache", [&] { return Shown::Of(ZEQKelString::CreateInCache(text)); }, {0, ""}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result(), c.expected) << c.operation;

    // The static searches cannot tell an index that large: not found.
    EXPECT_EQ(ZEQKelString::find_last_of(text, "x"), ZEQKelString::npos);
    EXPECT_EQ(ZEQKelString::find_last_not_of(text, "y"), ZEQKelString::npos);
    EXPECT_EQ(ZEQKelString::find_first_not_of(text, "x"), ZEQKelString::npos);
    ZEQKelString::CheckCache();
}
