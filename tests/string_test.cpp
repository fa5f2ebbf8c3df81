/*
 * Checks the string classes through what a caller can observe: equal c_str() addresses mean shared
 * characters, BlockCount gives the number of strings holding a block, and RequestCounter shows
 * whether memory was asked for. A typical test makes a copy so that a block is shared, runs one
 * operation, then looks at both the changed string and the one that must not have changed. The
 * out-of-memory tests arm a failing allocation and expect the empty string or the old text,
 * depending on the operation. Counters and failures act from the point where they are declared, so
 * their place among the other declarations matters.
 */
#include "ZEQKelFile.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelString.h"
#include "ZEQKelUnicodeString.h"
#include "ZEQKelStringInternal.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace
{

using zeqkel_test::BlockCount;

// Counts allocation requests over a scope.
struct RequestCounter
{
    // Read when the object is created, so blocks made earlier are left out. Declare a counter
    // after the strings a test sets up; Made() can be read repeatedly.
    unsigned long long before = zeqkel_test::AllocationRequests();
    unsigned long long Made() const { return zeqkel_test::AllocationRequests() - before; }
};

// Takes a reference and returns by value, so the return has to make a copy, which the sharing test
// expects to cost no allocation.
ZEQKelString MakeReturned(const ZEQKelString& s)
{
    return s;
}

} // namespace

TEST(StringConstruction, KindsOfStorage)
{
    const ZEQKelString byDefault;
    const ZEQKelString fromNull(static_cast<const char*>(nullptr));
    // A null text wins over the count: the result is the shared empty string, not four NULs.
    const ZEQKelString fromNullCounted(nullptr, 4u);
    const ZEQKelString fromEmpty("");
    EXPECT_EQ(byDefault.c_str(), ZEQKelConstString::EmptyString().c_str());
    EXPECT_EQ(fromNull.c_str(), byDefault.c_str());
    EXPECT_EQ(fromNullCounted.c_str(), byDefault.c_str());
    EXPECT_NE(fromEmpty.c_str(), byDefault.c_str()); // a block of its own
    EXPECT_EQ(BlockCount(fromEmpty), 1u);
    EXPECT_EQ(fromEmpty.length(), 0u);
    EXPECT_EQ(fromEmpty.empty(), 1);

    // The count becomes the stored length and a shorter text is filled up with NULs, so "ab" with
    // 5 has length 5 while strlen sees 2. end() follows the stored length.
    const ZEQKelString padded("ab", 5u);
    EXPECT_EQ(padded.length(), 5u);
    EXPECT_STREQ(padded.c_str(), "ab");
    EXPECT_EQ(padded.empty(), 0);
    EXPECT_EQ(padded.end(), padded.begin() + 5);
    // Six bytes are compared: two letters, three NULs of padding and the terminator at index 5,
    // just behind the stored length.
    EXPECT_EQ(std::memcmp(padded.c_str(), "ab\0\0\0\0", 6), 0);
    const ZEQKelString cut("abcdef", 3u);
    EXPECT_STREQ(cut.c_str(), "abc");
    const ZEQKelString none0("abc", 0); // a literal 0 picks the count, not a view
    EXPECT_EQ(none0.length(), 0u);
    EXPECT_NE(none0.c_str(), byDefault.c_str());

    // Zero characters asked for by count still get a block, unlike a default-constructed string.
    // Only the address tells the two apart, since both have length 0.
    const ZEQKelString none('x', 0u);
    EXPECT_NE(none.c_str(), byDefault.c_str());
    EXPECT_EQ(none.length(), 0u);
    const ZEQKelString dashes('-', 3u);
    EXPECT_STREQ(dashes.c_str(), "---");
    EXPECT_EQ(dashes.length(), 3u);

    EXPECT_STREQ(dashes.IsA(), "ZEQKelString");
    EXPECT_EQ(ZEQKelConstString::MetaObject()->IsAKindOf(ZEQKelString::MetaObject()), 1);
}

TEST(StringSharing, CopiesAssignmentsAndReturnsAllocateNothing)
{
    ZEQKelString original("a text of some length");
    RequestCounter counter;
    {
        ZEQKelString copy(original);
        ZEQKelString assigned;
        assigned = original;
        // Three other strings hold the same block here, so a share lost or gained by the
        // self-assignment would not crash; it would show in the BlockCount of 4 below.
        ZEQKelString& alias = assigned;
        assigned = alias; // self-assignment is harmless
        ZEQKelString returned = MakeReturned(original);
        ZEQKelString defaults[3];
        EXPECT_EQ(copy.c_str(), original.c_str());
        EXPECT_EQ(assigned.c_str(), original.c_str());
        EXPECT_EQ(returned.c_str(), original.c_str());
        // The four holders are original, copy, assigned and returned. alias is only a reference,
        // and the defaults share the empty string.
        EXPECT_EQ(BlockCount(original), 4u);
        // The const reference selects the reading operator[]. The one for a non-const string must
        // assume a write and would give copy a block of its own.
        const ZEQKelString& constCopy = copy;
        EXPECT_EQ(constCopy[2], 't'); // reading through a const string never copies
        EXPECT_EQ(copy.c_str(), original.c_str());
        EXPECT_EQ(defaults[2].c_str(), ZEQKelConstString::EmptyString().c_str());
        // Made before swapCounter starts, so its block counts in the outer counter but not against
        // the swap, which must only exchange what the two strings hold.
        ZEQKelString other("x");
        RequestCounter swapCounter;
        swap(other, copy);
        EXPECT_STREQ(copy.c_str(), "x");
        EXPECT_EQ(other.c_str(), original.c_str());
        EXPECT_EQ(swapCounter.Made(), 0u);
    }
    EXPECT_EQ(counter.Made(), 1u); // only the string "x"
    EXPECT_EQ(BlockCount(original), 1u);
}

TEST(StringSharing, WritingCopiesFirst)
{
    const ZEQKelString original("abc");
    ZEQKelString copy(original);
    // The non-const operator[] has to detach copy before it returns the reference, because it
    // cannot see whether the caller will write. The original is left as its block's only holder.
    copy[0] = 'X';
    EXPECT_STREQ(original.c_str(), "abc");
    EXPECT_STREQ(copy.c_str(), "Xbc");
    EXPECT_EQ(BlockCount(original), 1u);

    // An exclusive string writes in place.
    const char* before = copy.c_str();
    copy[1] = 'Y';
    copy.data()[2] = 'Z';
    EXPECT_EQ(copy.c_str(), before);
    EXPECT_STREQ(copy.c_str(), "XYZ");

    // Through a constant view: the viewed characters are never written.
    char viewed[] = "view";
    const ZEQKelConstString view(viewed);
    // Making a plain string from a view copies no characters: sharer points at the caller's array,
    // which must therefore outlive it. UpCase then has to take a block even though no other string
    // owns the array.
    ZEQKelString sharer(view);
    EXPECT_EQ(sharer.c_str(), viewed);
    sharer.UpCase();
    EXPECT_STREQ(viewed, "view");
    EXPECT_STREQ(sharer.c_str(), "VIEW");
}

TEST(StringAssignment, TextReusesAnExclusiveBlockWhenItFits)
{
    // Texts longer than a small block's, so that the block is a long text's.
    const std::string text(40, 'a');
    ZEQKelString s(text.c_str());
    const char* block = s.c_str();
    s = text.substr(0, 30).c_str();
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.length(), 30u);
    // Longer than the stored length, as long as the block's real size holds.
    const std::size_t room =
        detail::RealBlockSize(const_cast<char*>(block) - detail::cBlockHeaderBytes) - 9;
    ASSERT_GE(room, 40u);
    {
        // The std::string temporary is too long to live without heap memory of its own, yet 0 is
        // expected, so this check holds only while AllocationRequests() leaves out the standard
        // library's allocations.
        const RequestCounter counter;
        s = std::string(room, 'b').c_str();
        EXPECT_EQ(counter.Made(), 0u);
    }
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.length(), room);
    s = std::string(room + 1, 'z').c_str(); // beyond the real size: a new block
    EXPECT_NE(s.c_str(), block);
    EXPECT_EQ(s.length(), room + 1);
    s = "abcd";

    // A shared block is never reused.
    ZEQKelString sharer(s);
    s = "xy";
    EXPECT_STREQ(sharer.c_str(), "abcd");
    EXPECT_STREQ(s.c_str(), "xy");

    // A text taken from the string itself.
    ZEQKelString self("hello world");
    // The source lies inside the target's own block, at offset 6 of "hello world". The characters
    // must be moved before the block is given up, and in a way that allows source and target to
    // overlap.
    self = self.c_str() + 6;
    EXPECT_STREQ(self.c_str(), "world");
    ZEQKelString grow("ab");
    // The temporary lives until the end of the full expression, so its characters are still there
    // while the assignment copies them.
    grow = ZEQKelString("abcdef").c_str();
    EXPECT_STREQ(grow.c_str(), "abcdef");

    s = static_cast<const char*>(nullptr);
    EXPECT_EQ(s.c_str(), ZEQKelConstString::EmptyString().c_str());
}

// The library's assignment of counted characters: into a lone block that has
// the room, never into a shared one, no block for no text, and the string
// unchanged when memory runs out.
TEST(StringAssignment, CountedCharactersReuseALoneBlock)
{
    ZEQKelString s(std::string(60, 'a').c_str());
    const char* const block = s.c_str();
    {
        const RequestCounter counter;
        // The count of 22 ends just before the newline. The characters are taken by count alone,
        // so the source needs no NUL there and the string has to add its own.
        ASSERT_TRUE(detail::AssignCharacters(s, "the first line of text\nrest", 22));
        ASSERT_TRUE(detail::AssignCharacters(s, std::string(60, 'b').c_str(), 60));
        // Offset 40 plus 20 characters ends exactly at the 60 stored ones. Source and target share
        // one block, so the text has to be moved down in place, leaving twenty 'b'.
        ASSERT_TRUE(detail::AssignCharacters(s, s.c_str() + 40, 20)); // its own characters
        EXPECT_EQ(counter.Made(), 0u);
    }
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.length(), 20u);
    EXPECT_STREQ(s.c_str(), std::string(20, 'b').c_str());

    // A short text never stays in a long text's block, which would then be
    // taken for a small one: it gets a small block of its own.
    ASSERT_TRUE(detail::AssignCharacters(s, "bb", 2));
    EXPECT_NE(s.c_str(), block);
    EXPECT_STREQ(s.c_str(), "bb");

    const ZEQKelString sharer(s);
    // The small block has room for "xyz", but sharer holds it too, so writing in place would
    // change sharer's text.
    ASSERT_TRUE(detail::AssignCharacters(s, "xyz", 3));
    EXPECT_NE(s.c_str(), sharer.c_str());
    EXPECT_STREQ(sharer.c_str(), "bb");
    EXPECT_STREQ(s.c_str(), "xyz");

    ZEQKelString shared(sharer);
    // With the block shared, zero characters lead to the common empty string. A string alone in a
    // small block keeps that block instead, as the empty line in the next test shows.
    ASSERT_TRUE(detail::AssignCharacters(shared, "", 0));
    EXPECT_EQ(shared.c_str(), ZEQKelConstString::EmptyString().c_str());

    ZEQKelString refused(sharer);
    {
        // Declared after refused exists, so the first request it can fail is the one for the 25
        // new characters.
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_FALSE(detail::AssignCharacters(refused, "a longer text than before", 25));
        EXPECT_TRUE(failure.Fired());
    }
    // The old block may be released only once the new one is there. After the failure refused
    // still shares with sharer; s and shared left that block earlier, hence a count of 2.
    EXPECT_EQ(refused.c_str(), sharer.c_str());
    EXPECT_EQ(BlockCount(sharer), 2u); // sharer and refused
}

// Lines read into one string reuse its block while they fit.
TEST(StringAssignment, LinesIntoOneStringReuseItsBlock)
{
    const zeqkel_test::TempDir dir;
    const std::string path = dir.File("lines");
    {
        std::FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        // The lines have 40, 16, 23, 2 and 0 characters. The longest comes first, so its block is
        // large enough for the two that follow.
        std::fputs("a line of some forty characters or so...\nsixteen chars ok\n"
                   "a middling line of text\nab\n\n",
                   out);
        // Closing writes out the buffered text, which has to be in the file before it is opened
        // for reading.
        std::fclose(out);
    }
    ZEQKelFile in(ZEQKelString(path.c_str()), "r");
    ZEQKelString line;
    ASSERT_TRUE(in.GetLine(line, 0));
    const char* const block = line.c_str();
    // Started after the first line was read, since that line has to get its block from somewhere.
    const RequestCounter counter;
    for (const char* expected : {"sixteen chars ok", "a middling line of text"})
    {
        ASSERT_TRUE(in.GetLine(line, 0));
        EXPECT_STREQ(line.c_str(), expected);
        EXPECT_EQ(line.length(), std::strlen(expected));
        EXPECT_EQ(line.c_str(), block);
    }
    // Checked before the line "ab" is read, because that line leaves the long block and may need a
    // request.
    EXPECT_EQ(counter.Made(), 0u);
    // A short line moves into a small block, which an empty line reuses.
    ASSERT_TRUE(in.GetLine(line, 0));
    EXPECT_STREQ(line.c_str(), "ab");
    EXPECT_NE(line.c_str(), block);
    const char* const small = line.c_str();
    ASSERT_TRUE(in.GetLine(line, 0));
    EXPECT_STREQ(line.c_str(), "");
    EXPECT_EQ(line.length(), 0u);
    EXPECT_EQ(line.c_str(), small);
    // The empty line before this returned true with length 0; false means that there was no
    // further line.
    EXPECT_FALSE(in.GetLine(line, 0));
}

TEST(StringConcatenation, AppendsIntoAnExactBlock)
{
    ZEQKelString s("ab");
    // Source and target are the same string, so the old characters must stay readable until both
    // halves are written: "ab" becomes "abab".
    s += s;
    EXPECT_STREQ(s.c_str(), "abab");
    EXPECT_EQ(s.length(), 4u);
    s += "cd";
    EXPECT_STREQ(s.c_str(), "ababcd");
    ZEQKelString empty;
    empty += "";
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_STREQ((ZEQKelString("x") + ZEQKelString("y")).c_str(), "xy");
    EXPECT_STREQ(("pre" + ZEQKelString("fix")).c_str(), "prefix");
    const ZEQKelString sum = ZEQKelString("suf") + "fix";
    EXPECT_STREQ(sum.c_str(), "suffix");
    EXPECT_EQ(sum.length(), 6u);
    EXPECT_EQ(BlockCount(sum), 1u);

    // The stored length counts, even past an early NUL.
    ZEQKelString padded("ab", 4u);
    // The new character goes to index 4, the stored length, and not to the first NUL at index 2.
    // The bytes are then 'a', 'b', NUL, NUL, 'c': length 5, but "ab" to strlen.
    padded += "c";
    EXPECT_EQ(padded.length(), 5u);
    EXPECT_STREQ(padded.c_str(), "ab");
    EXPECT_EQ(padded.c_str()[4], 'c');
}

TEST(StringCompare, BytesAreUnsignedAndResultsExact)
{
    // The expected values are exactly -1, 0 and 1, not just signs. "\xE9" against "z" fixes the
    // byte order: unsigned, 233 is above 122, while as a signed char it would be -23 and sort
    // first.
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    } cases[] = {{"a", "ab", -1}, {"b", "a", 1},    {"abc", "abc", 0},      {"", "", 0},
                 {"", "a", -1},   {"\xE9", "z", 1}, {"zzzzzzzzzz", "a", 1}, {"A", "a", -1}};
    for (const Case& c : cases)
    {
        const ZEQKelString a(c.a), b(c.b);
        EXPECT_EQ(a.compare(b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(a.compare(c.b), c.expected) << c.a << " / " << c.b;
        EXPECT_EQ(a == b, c.expected == 0);
        EXPECT_EQ(a != b, c.expected != 0);
        EXPECT_EQ(a < b, c.expected < 0);
        EXPECT_EQ(a > b, c.expected > 0);
        EXPECT_EQ(a <= b, c.expected <= 0);
        EXPECT_EQ(a >= b, c.expected >= 0);
        EXPECT_EQ(a == c.b, c.expected == 0);
        EXPECT_EQ(c.a == b, c.expected == 0);
    }
    const ZEQKelString s("prefix-body");
    EXPECT_EQ(s.compare(7, 4, "body"), 0);
    // The count limits both sides, so "bo" meets the first two characters of "bozo" and the answer
    // is 0. std::string::compare with the same arguments would use the whole of "bozo" and give a
    // negative result.
    EXPECT_EQ(s.compare(7, 2, "bozo"), 0);
    EXPECT_LT(s.compare(7, 3, ZEQKelString("bz")), 0);
    EXPECT_GT(s.compare(0, 3, "pra"), 0);
}

// Strings whose stored length says nothing about their text: padded by the
// constructor from text and count, or cut short by a NUL written through
// data() with other bytes left behind it. The operators must still compare
// the texts up to the first NUL, as the model (std::string of c_str()) does.
TEST(StringCompare, OperatorsFollowTheTextsWhateverTheStoredLength)
{
    // The fixed seed gives the same strings on every run, so a failing pair can be found again.
    // Texts of 0 to 4 characters from three letters make equal texts and common prefixes frequent.
    std::mt19937 random(11);
    const char alphabet[] = {'a', 'b', '\xE9'};
    const ZEQKelConstString view("ab"); // outlives the strings that share it
    std::vector<ZEQKelString> strings;
    for (int i = 0; i < 120; ++i)
    {
        std::string text;
        for (std::size_t n = random() % 5; n > 0; --n)
            text += alphabet[random() % 3];
        switch (random() % 4)
        {
        case 0:
            strings.emplace_back(text.c_str());
            break;
        case 1: // padded with NULs up to a longer stored length
            strings.emplace_back(text.c_str(),
                                 static_cast<unsigned int>(text.size() + random() % 3));
            break;
        case 2: // a NUL written inside, the rest left behind it
        {
            ZEQKelString s((text + "ab").c_str());
            // The NUL lands at an index from 0 to text.size(), and the appended "ab" leaves at
            // least the 'b' behind it. The stored length stays text.size() + 2, so equal lengths
            // or equal whole blocks say nothing here about equal texts.
            s.data()[random() % (text.size() + 1)] = '\0';
            strings.push_back(s);
            break;
        }
        default:
            strings.push_back(view);
        }
    }
    for (const ZEQKelString& a : strings)
        for (const ZEQKelString& b : strings)
        {
            const std::string x(a.c_str()), y(b.c_str());
            // std::string promises only a sign, while compare is expected to give exactly -1, 0 or
            // 1, so the model's answer is reduced first. std::string also orders char as unsigned,
            // which matters for '\xE9'.
            const int order = x.compare(y) < 0 ? -1 : (x.compare(y) > 0 ? 1 : 0);
            ASSERT_EQ(a.compare(b), order) << x << " / " << y;
            ASSERT_EQ(a == b, x == y) << x << " / " << y;
            ASSERT_EQ(a != b, x != y) << x << " / " << y;
            ASSERT_EQ(a < b, x < y) << x << " / " << y;
            ASSERT_EQ(a > b, x > y) << x << " / " << y;
            ASSERT_EQ(a <= b, x <= y) << x << " / " << y;
            ASSERT_EQ(a >= b, x >= y) << x << " / " << y;
            ASSERT_EQ(ZEQKelLess<ZEQKelString>()(a, b), x < y) << x << " / " << y;
        }
}

TEST(StringCompare, CaseInsensitiveFoldsToLowerCase)
{
    // The "_" cases tell the direction of folding: '_' is 0x5F, below 'a' (0x61) but above 'A'
    // (0x41), so folding to upper case would turn the sign. "\xC9" and "\xE9" must stay different,
    // as only ASCII letters fold. The count 0x80000000 must work as a large unsigned limit and not
    // as a negative number.
    struct Case
    {
        const char* a;
        const char* b;
        unsigned int n;
        int sign;
    } cases[] = {{"ABC", "abd", ZEQKelString::npos, -1},
                 {"ABC", "abc", ZEQKelString::npos, 0},
                 {"_", "a", ZEQKelString::npos, -1},
                 {"_", "A", ZEQKelString::npos, -1},
                 {"ABCx", "abcY", 3, 0},
                 {"abc", "ABCD", ZEQKelString::npos, -1},
                 {"ab", "ab", 0, 0},
                 {"\xC9", "\xE9", ZEQKelString::npos, -1},
                 {"Hello", "hELLO!", 0x80000000u, -1}};
    for (const Case& c : cases)
    {
        const int r = ZEQKelString::icompare(c.a, c.b, c.n);
        // Reduces the result to -1, 0 or 1, because for icompare only the sign is checked.
        EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " / " << c.b << " n " << c.n;
    }
    const ZEQKelString s("Path/FILE.txt");
    EXPECT_EQ(s.icompare("path/file.TXT"), 0);
    EXPECT_EQ(s.icompare(ZEQKelString("PATH/FILE.TXT")), 0);
    EXPECT_EQ(s.icompare(5, 4, "file"), 0);
    // A count of npos means up to the end of the string.
    EXPECT_EQ(s.icompare(5, ZEQKelString::npos, ZEQKelString("file.txt")), 0);
}

// Exact answers where a turned comparison or an off-by-one would still give
// a plausible one.
TEST(StringResults, ExactAnswersAtTheBoundaries)
{
    const ZEQKelString one("a"), other("b"), same("a"), none;
    // These answers are ints and are compared with exactly 0 and 1, so another non-zero value for
    // true would fail.
    EXPECT_EQ(one.empty(), 0);
    EXPECT_EQ(none.empty(), 1);
    EXPECT_EQ(one != other, 1);
    EXPECT_EQ(one != same, 0);
    EXPECT_EQ(one == other, 0);
    EXPECT_EQ("b" != one, 1);
    EXPECT_EQ("a" != one, 0);
    EXPECT_EQ(one != "b", 1);
    EXPECT_EQ(one != "a", 0);

    // Copy on write of a shared one-character text.
    ZEQKelString writer(one);
    EXPECT_EQ(BlockCount(one), 2u);
    writer[0] = 'z';
    EXPECT_STREQ(one.c_str(), "a");
    EXPECT_STREQ(writer.c_str(), "z");
    EXPECT_EQ(BlockCount(one), 1u);
    EXPECT_EQ(BlockCount(writer), 1u);

    // The only match at index 0, searched from the end.
    const ZEQKelString abc("abc");
    // A backward search with an unsigned index must still look at index 0 before it stops; ending
    // one step early would give npos.
    EXPECT_EQ(abc.find_last_of("a"), 0u);
    EXPECT_EQ(ZEQKelString::find_last_of("abc", "a"), 0u);
    EXPECT_EQ(abc.find_last_not_of("bc"), 0u);
    EXPECT_EQ(abc.find_last_of("x"), ZEQKelString::npos);

    // Comparisons from a position past 0, and case-insensitive ones of
    // different texts, by sign.
    const ZEQKelString text("xxabc");
    EXPECT_EQ(text.compare(2, 3, "abc"), 0);
    EXPECT_LT(text.compare(2, 3, "abd"), 0);
    EXPECT_GT(text.compare(2, 3, ZEQKelString("abb")), 0);
    // Three characters from index 1 of "xxabc" are "xab", so the position moves the start in the
    // string only, never in the other text.
    EXPECT_EQ(text.compare(1, 3, ZEQKelString("xab")), 0);
    EXPECT_LT(text.icompare(2, 3, "ABD"), 0);
    EXPECT_GT(text.icompare(ZEQKelString("XXABB")), 0);
    EXPECT_LT(text.icompare("XXABCD"), 0);
    EXPECT_GT(abc.icompare(ZEQKelString("AB")), 0);

    // The letters' ends, and the characters just beyond them.
    ZEQKelString upper("az@[`{");
    upper.UpCase();
    EXPECT_STREQ(upper.c_str(), "AZ@[`{");
    ZEQKelString lower("AZ@[`{");
    lower.LowerCase();
    EXPECT_STREQ(lower.c_str(), "az@[`{");
}

TEST(StringSearch, MembersReturnIndicesOrNotFound)
{
    const unsigned int no = ZEQKelString::npos;
    EXPECT_EQ(no, 0xFFFFFFFFu);
    const ZEQKelString abc("abc"), abcabc("abcabc"), path("a/b/c"), blanks("   "), empty;
    // Searching for NUL finds the terminator, so "abc" gives 3, its length. A start position is
    // itself searched, but nothing before it: "c" from 3 in "abcabc" gives 5. An empty text is
    // found at 0, while searches from the end of an empty string give npos.
    struct Case
    {
        unsigned int got;
        unsigned int expected;
    } cases[] = {
        {abc.find('\0'), 3},
        {abc.rfind('\0'), 3},
        {abcabc.find('c'), 2},
        {abcabc.rfind('c'), 5},
        {abcabc.find('z'), no},
        {abcabc.rfind('z'), no},
        {abcabc.find("c", 1), 2},
        {abcabc.find("c", 3), 5},
        {abcabc.find("ca"), 2},
        {abcabc.find("cab", 3), no},
        {abcabc.find(abc, 1), 3},
        {abcabc.find(""), 0},
        {path.find_first_of("/"), 1},
        {path.find_first_of("xyz"), no},
        {path.find_last_of("/"), 3},
        {path.find_last_of("q"), no},
        {path.find_first_not_of("a/"), 2},
        {path.find_last_not_of("c"), 3},
        {blanks.find_first_not_of(" "), no},
        {empty.find_last_not_of(" "), no},
        {empty.find_last_of("a"), no},
        {abc.find_first_not_of(""), 0},
    };
    for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(StringSearch, StaticFormsOnPlainArrays)
{
    char text[] = "key = value";
    // The static forms differ in what they return: find and find_first_of give a pointer or null,
    // the others an index or npos.
    EXPECT_EQ(ZEQKelString::find(text, "val"), text + 6);
    EXPECT_EQ(ZEQKelString::find(text, "none"), nullptr);
    EXPECT_EQ(ZEQKelString::find_first_of(text, "=!"), text + 4);
    EXPECT_EQ(ZEQKelString::find_first_of(text, "!"), nullptr);
    EXPECT_EQ(ZEQKelString::find_first_not_of(text, "yek "), 4u);
    EXPECT_EQ(ZEQKelString::find_last_of(text, " "), 5u);
    // The third argument is the length to search, not a last index: with 5, indices 0 to 4 are
    // looked at, so the space at 5 is left out and the one at 3 is found.
    EXPECT_EQ(ZEQKelString::find_last_of(text, " ", 5), 3u);
    EXPECT_EQ(ZEQKelString::find_last_not_of(text, "eulav"), 5u);
    // A NUL inside the range is a member of every set.
    const char padded[] = "ab\0\0";
    EXPECT_EQ(ZEQKelString::find_last_of(padded, "x", 4), 3u);
    EXPECT_EQ(ZEQKelString::find_last_not_of(padded, "x", 4), 1u);
    const ZEQKelString counted("ab", 4u);
    // The member passes over the first NUL and searches the stored length of 4, so it meets the
    // padding at index 3 first.
    EXPECT_EQ(counted.find_last_of("x"), 3u);
}

TEST(StringChange, EraseTruncatesWithoutTouchingSharers)
{
    ZEQKelString s("abcdef");
    ZEQKelString sharer(s);
    RequestCounter counter;
    // A position at or past the end removes nothing, so the string must not even detach from its
    // sharer.
    s.erase(ZEQKelString::npos);
    EXPECT_EQ(s.c_str(), sharer.c_str()); // nothing at all, still shared
    EXPECT_EQ(counter.Made(), 0u);
    s.erase(0);
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(s.length(), 0u);
    EXPECT_STREQ(sharer.c_str(), "abcdef");

    ZEQKelString t(sharer);
    t.erase(3);
    EXPECT_STREQ(t.c_str(), "abc");
    EXPECT_EQ(t.length(), 3u);
    EXPECT_STREQ(sharer.c_str(), "abcdef");
    const char* block = sharer.c_str();
    // s and t have both left the block by now, so cutting in place cannot change another string.
    sharer.erase(4); // exclusive now: in place
    EXPECT_EQ(sharer.c_str(), block);
    EXPECT_STREQ(sharer.c_str(), "abcd");
    EXPECT_EQ(sharer.length(), 4u);
}

TEST(StringChange, CaseChangeIsAsciiOnly)
{
    // \xC9 and \xE9 differ by 0x20, just as an ASCII letter pair does, so a change that did not
    // check the letter range would alter them.
    ZEQKelString s("MiXeD 123 \xC9t\xE9");
    ZEQKelString upper(s), lower(s);
    upper.UpCase();
    lower.LowerCase();
    EXPECT_STREQ(upper.c_str(), "MIXED 123 \xC9T\xE9");
    EXPECT_STREQ(lower.c_str(), "mixed 123 \xC9t\xE9");
    EXPECT_STREQ(s.c_str(), "MiXeD 123 \xC9t\xE9");
    EXPECT_EQ(upper.length(), s.length());
}

TEST(StringHash, KnownValues)
{
    // Fixed codes pin the hash itself: a change that is still consistent with itself fails here.
    // The static form and the member must agree on each text.
    struct Case
    {
        const char* text;
        unsigned int code;
    } cases[] = {{"", 0xFFFFFFFFu},
                 {"a", 0x39D3D2F3u},
                 {"abc", 0xE79F6E0Eu},
                 {"abcd", 0x21A25959u},
                 {"abcde", 0x06997DD6u}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(static_cast<unsigned int>(ZEQKelString::HashValue(c.text)), c.code) << c.text;
        EXPECT_EQ(static_cast<unsigned int>(ZEQKelString(c.text).HashValue()), c.code) << c.text;
    }
    // The result is signed: 0xE79F6E0E is 3885985294, and less 2^32 that is -408982002.
    EXPECT_EQ(ZEQKelString::HashValue("abc"), -408982002);
}

TEST(StringBlanks, ModesOnPlainArrays)
{
    // The table shows the mode as bits: 1 strips leading blanks, 2 leading and inner ones, 4
    // trailing ones, and 8 leaves one blank per treated run. So 10 turns "a\t\tb" into "a b", with
    // a space for the tabs, while 9 keeps the last leading blank and 12 a trailing tab. All-blank
    // texts are a case of their own: under 15 a lone space stays and a lone tab goes. \xA0 is no
    // blank.
    struct Case
    {
        const char* input;
        int mode;
        const char* expected;
    } cases[] = {
        {"  a  b  ", 0, "  a  b  "},
        {"  a  b  ", 1, "a  b  "},
        {"  a  b  ", 2, "ab  "},
        {"  a  b  ", 3, "ab  "},
        {"  a  b  ", 4, "  a  b"},
        {"  a  b  ", 7, "ab"},
        {"  a  b  ", 15, " a b "},
        {"  a  b  ", 10, " a b  "},
        {"a\t\tb", 10, "a b"},
        {"a\t\t", 12, "a\t"},
        {"   ", 1, ""},
        {"   ", 2, ""},
        {"   ", 4, ""},
        {"   ", 7, ""},
        {"   ", 9, " "},
        {"   ", 10, " "},
        {"   ", 12, " "},
        {"   ", 15, " "},
        {" \t ", 11, " "},
        {"\t", 15, ""},
        {" ", 15, " "},
        {"\t\t", 10, ""},
        {"\t\t", 12, "\t"},
        {"", 15, ""},
        {"\t\nx", 9, "\nx"},
        {"x \xA0y", 2, "x\xA0y"},
        {" \r\v\fz", 1, "z"},
    };
    for (const Case& c : cases)
    {
        // A buffer of exactly the text's size: a write or read one byte past
        // it shows under the address sanitizer.
        const std::size_t size = std::strlen(c.input) + 1;
        const std::unique_ptr<char[]> buffer(new char[size]);
        std::memcpy(buffer.get(), c.input, size);
        ZEQKelString::RemoveBlanks(buffer.get(), c.mode);
        EXPECT_STREQ(buffer.get(), c.expected) << "'" << c.input << "' mode " << c.mode;
    }
}

TEST(StringBlanks, MemberSetsTheLength)
{
    ZEQKelString s("  a  b  ");
    const ZEQKelString sharer(s);
    // The length drops from 8 to 5 and must be stored anew. sharer still holds the old block, so
    // the work has to be done on a private copy.
    s.RemoveBlanks(15);
    EXPECT_STREQ(s.c_str(), " a b ");
    EXPECT_EQ(s.length(), 5u);
    EXPECT_STREQ(sharer.c_str(), "  a  b  ");
}

TEST(StringTokens, ContinuesThePreviousText)
{
    char text[] = "one, two,,three";
    // Null as the first argument goes on where the previous call stopped, so these calls depend on
    // their order. Neighbouring delimiters count as one, so "two,,three" gives no empty token, and
    // null marks the end.
    EXPECT_STREQ(ZEQKelString::StrTok(text, ", "), "one");
    EXPECT_STREQ(ZEQKelString::StrTok(nullptr, ", "), "two");
    EXPECT_STREQ(ZEQKelString::StrTok(nullptr, ", "), "three");
    EXPECT_EQ(ZEQKelString::StrTok(nullptr, ", "), nullptr);
}

TEST(ConstString, EmptyStringIsOneSharedView)
{
    const ZEQKelString& empty = ZEQKelConstString::EmptyString();
    EXPECT_EQ(&empty, &ZEQKelConstString::EmptyString());
    EXPECT_EQ(empty.length(), 0u);
    EXPECT_EQ(empty.empty(), 1);
    EXPECT_STREQ(empty.IsA(), "ZEQKelConstString");

    // Writing through a sharer makes a block of its own.
    ZEQKelString s;
    // data() hands out a writable pointer without knowing what will be written, so even storing
    // the NUL that is already there needs a private block.
    s.data()[0] = '\0';
    EXPECT_NE(s.c_str(), empty.c_str());
    s = "x";
    s[0] = 'y';
    EXPECT_STREQ(empty.c_str(), "");
}

TEST(ConstString, ViewsNeverCopyOrFree)
{
    static const char text[] = "literal";
    const long long live = zeqkel_test::LiveAllocations();
    RequestCounter counter;
    {
        const ZEQKelConstString view(text);
        EXPECT_EQ(view.c_str(), text);
        EXPECT_EQ(view.length(), 7u);
        ZEQKelConstString copy(view);
        EXPECT_EQ(copy.c_str(), text);
        ZEQKelConstString assigned("other");
        // Assigning a view redirects it to the other text; the characters of "other" are not
        // written.
        assigned = view;
        EXPECT_EQ(assigned.c_str(), text);
        ZEQKelString sharer(copy);
        EXPECT_EQ(sharer.c_str(), text);
        const ZEQKelConstString fromNull(nullptr);
        EXPECT_STREQ(fromNull.c_str(), "");
        EXPECT_EQ(fromNull.length(), 0u);
    }
    EXPECT_EQ(counter.Made(), 0u);
    // Checked after the inner scope, so the destructors have run. A view that freed characters it
    // does not own would show here or crash.
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

// ---- out of memory ----

TEST(StringOutOfMemory, ConstructorsGiveTheEmptyString)
{
    // The address is what the cases below compare: a block holding "" would have the same text,
    // but would mean that memory had been obtained after all.
    const char* empty = ZEQKelConstString::EmptyString().c_str();
    {
        zeqkel_test::FailNthAllocation failure(1);
        const ZEQKelString s("text");
        EXPECT_TRUE(failure.Fired());
        EXPECT_EQ(s.c_str(), empty);
    }
    {
        zeqkel_test::FailNthAllocation failure(1);
        const ZEQKelString s("text", 9u);
        EXPECT_EQ(s.c_str(), empty);
        EXPECT_EQ(s.length(), 0u);
    }
    {
        zeqkel_test::FailNthAllocation failure(1);
        const ZEQKelString s('c', 9u);
        EXPECT_EQ(s.c_str(), empty);
    }
    {
        zeqkel_test::FailNthAllocation failure(1);
        const ZEQKelString s(std::string_view("a view"));
        EXPECT_TRUE(failure.Fired());
        EXPECT_EQ(s.c_str(), empty);
    }
    {
        ZEQKelString s("longer text");
        // Armed after s has its first block, so the assignment's request is the one that fails.
        // Here the old text is lost and s becomes empty, unlike AssignCharacters and +=, which
        // keep it.
        zeqkel_test::FailNthAllocation failure(1);
        s = "a text longer than before";
        EXPECT_TRUE(failure.Fired());
        EXPECT_EQ(s.c_str(), empty);
    }
}

TEST(StringOutOfMemory, LengthsBeyondTheBlockSizeFailWithoutAllocating)
{
    RequestCounter counter;
    // Counts this near UINT_MAX leave no room for the header and terminator: UINT_MAX + 1 is
    // already 0 in 32 bits. The zero requests show that the limit is checked before the heap is
    // asked.
    const ZEQKelString tooLong("x", UINT_MAX - 8);
    const ZEQKelString tooMany('x', UINT_MAX);
    EXPECT_EQ(tooLong.c_str(), ZEQKelConstString::EmptyString().c_str());
    EXPECT_EQ(tooMany.c_str(), ZEQKelConstString::EmptyString().c_str());
    EXPECT_EQ(counter.Made(), 0u);

    // Two halves whose sum does not fit: the append fails, nothing is
    // allocated for it and the string stays as it was. (The half is mapped but
    // never touched.)
    ZEQKelString half("", 0x80000000u);
    // A failed constructor gives the empty string, so a length other than the one asked for means
    // that the block was not available.
    if (half.length() != 0x80000000u)
        GTEST_SKIP() << "no room for a block of 2 GiB";
    ZEQKelString whole(half);
    RequestCounter appendCounter;
    // 0x80000000 twice is 2^32, which is 0 in 32 bits, so a plain sum would look like a tiny
    // block. whole must go on sharing half's block.
    whole += half;
    EXPECT_EQ(appendCounter.Made(), 0u);
    EXPECT_EQ(whole.c_str(), half.c_str());
    EXPECT_EQ(whole.length(), 0x80000000u);
}

TEST(StringOutOfMemory, WritingOperationsNeverWriteSharedStorage)
{
    // Each operation works on a sharing copy, so it needs one private block:
    // when that block cannot be had the copy stays as it was.
    struct Case
    {
        const char* name;
        void (*operation)(ZEQKelString&);
        const char* done;
    } cases[] = {
        {"+= text", [](ZEQKelString& s) { s += "!"; }, "Shared Text!"},
        {"+= string", [](ZEQKelString& s) { s += ZEQKelString(s); }, "Shared TextShared Text"},
        {"operator[]", [](ZEQKelString& s) { s[0] = 's'; }, "shared Text"},
        {"data",
         [](ZEQKelString& s)
         {
             // data() can return null when no private block can be had, so a caller has to test
             // the pointer before writing.
             if (char* d = s.data())
                 d[1] = 'H';
         },
         "SHared Text"},
        {"UpCase", [](ZEQKelString& s) { s.UpCase(); }, "SHARED TEXT"},
        {"LowerCase", [](ZEQKelString& s) { s.LowerCase(); }, "shared text"},
        {"RemoveBlanks", [](ZEQKelString& s) { s.RemoveBlanks(7); }, "SharedText"},
        {"erase", [](ZEQKelString& s) { s.erase(6); }, "Shared"},
    };
    const long long live = zeqkel_test::LiveAllocations();
    {
        const ZEQKelString original("Shared Text");
        for (const Case& c : cases)
        {
            const long rounds = zeqkel_test::SweepAllocationFailures(
                [&](const zeqkel_test::FailNthAllocation& f)
                {
                    ZEQKelString s(original);
                    c.operation(s);
                    // After a failure even operator[] must leave the text alone. It still returns
                    // a reference that the caller writes through, so that reference must not lead
                    // to the shared characters.
                    EXPECT_STREQ(s.c_str(), f.Fired() ? "Shared Text" : c.done) << c.name;
                    EXPECT_STREQ(original.c_str(), "Shared Text") << c.name;
                });
            // One round for each operation shows that one block is requested. The temporary
            // ZEQKelString(s) in "+= string" adds none, as a copy shares.
            EXPECT_EQ(rounds, 1) << c.name;
        }
        zeqkel_test::SweepAllocationFailures(
            [&](const zeqkel_test::FailNthAllocation& f)
            {
                const ZEQKelString sum = original + "?";
                // A failed + has no old value to keep and gives the empty string, unlike a failed
                // +=.
                EXPECT_STREQ(sum.c_str(), f.Fired() ? "" : "Shared Text?");
                ZEQKelString t(original);
                t.erase(0); // needs no block when it cannot have one
                EXPECT_STREQ(t.c_str(), "");
            });
        // The empty constant string itself is never written.
        zeqkel_test::SweepAllocationFailures(
            [&](const zeqkel_test::FailNthAllocation&)
            {
                ZEQKelString s;
                s[0] = 'X';
            });
        EXPECT_STREQ(ZEQKelConstString::EmptyString().c_str(), "");
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

#if ZEQKEL_KEEP_SMALL_BLOCKS
// A short text's block is kept by the thread that frees it and handed out
// again, up to a bound; a long text's block goes back to the heap; what a
// thread keeps is freed when the thread ends.
TEST(StringSmallBlocks, ShortBlocksAreReusedUpToABound)
{
    // Kept only to compare addresses; the string that owned these characters is gone by then, so
    // they must not be read.
    const char* freed;
    {
        const ZEQKelString first("abc");
        freed = first.c_str();
    }
    EXPECT_GE(detail::SmallBlocksKept(), 1u);
    const ZEQKelString second("xyz");
    EXPECT_EQ(second.c_str(), freed);

    const unsigned int keptNow = detail::SmallBlocksKept();
    {
        const ZEQKelString longText(std::string(40, 'x').c_str());
    }
    EXPECT_EQ(detail::SmallBlocksKept(), keptNow);

    const long long liveBefore = zeqkel_test::LiveAllocations();
    {
        std::vector<ZEQKelString> many;
        // Three times the bound are alive at once, so their destruction has to fill the store and
        // send the rest back to the heap.
        for (int i = 0; i < 3 * static_cast<int>(detail::cKeptBlocks); ++i)
            many.emplace_back(std::to_string(i).c_str());
    }
    EXPECT_EQ(detail::SmallBlocksKept(), detail::cKeptBlocks);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore); // a kept block is not live
}

// A long text's block shortened in place (erase, a shorter text assigned,
// blanks removed) is freed, never kept: the heap in use comes back within
// the thread's few kept small blocks.
TEST(StringSmallBlocks, ShortenedLongBlocksAreNotKept)
{
    if (zeqkel_test::HeapBytesInUse() < 0)
        GTEST_SKIP() << "the C heap does not tell its bytes in use";
    std::thread worker(
        []
        {
            const std::string big(1 << 20, 'x');
            // Read after big exists, so that its megabyte is not counted as growth.
            const long long before = zeqkel_test::HeapBytesInUse();
            for (int i = 0; i < 3 * static_cast<int>(detail::cKeptBlocks); ++i)
            {
                ZEQKelString erased(big.c_str());
                // The text is now short but the block is still a megabyte. Judging by the stored
                // length would put it among the small blocks, and a few of those would exceed the
                // limit below by far.
                erased.erase(2);
                ZEQKelString assigned(big.c_str());
                assigned = "ab";
                ZEQKelString blanks((std::string(1000, ' ') + "a").c_str());
                blanks.RemoveBlanks(1);
                EXPECT_STREQ(blanks.c_str(), "a");
            }
            // The kept small chunks, and the few freed chunks the C heap
            // caches per thread and still counts as in use.
            const long long grown = zeqkel_test::HeapBytesInUse() - before;
            EXPECT_LE(grown,
                      static_cast<long long>(detail::cKeptBlocks * 4 * sizeof(void*)) + 4096);
            const ZEQKelString next("ab"); // a kept block, if any, is a small one
            // The block handed out for "ab" must have exactly the small size; a shortened long
            // block that had been kept would be larger.
            EXPECT_EQ(detail::RealBlockSize(const_cast<char*>(next.c_str()) - 8),
                      detail::cSmallBlockBytes);
        });
    worker.join();
}

TEST(StringSmallBlocks, AThreadsKeptBlocksAreFreedWhenItEnds)
{
    const unsigned long long freedBefore = detail::gAllocationSeam.keptFreed;
    unsigned int keptInThread = 0;
    std::thread worker(
        [&keptInThread]
        {
            for (int i = 0; i < 5; ++i)
            {
                // Three strings alive together need three blocks. Each later round takes the same
                // three again, so 3 are kept after five rounds, not 15.
                ZEQKelString a("a"), b("bb"), c("ccc");
            }
            // Read inside the worker, because the count belongs to the calling thread.
            keptInThread = detail::SmallBlocksKept();
        });
    // The kept blocks are freed as the thread ends, so both values may be read only after the
    // join. keptFreed is a running total, hence the difference.
    worker.join();
    EXPECT_EQ(keptInThread, 3u);
    EXPECT_EQ(detail::gAllocationSeam.keptFreed - freedBefore, 3u);
}
#endif

TEST(ConstString, StringsStillWorkAfterTheEmptyStringIsDestroyed)
{
    // What strings do while a process is exiting can be seen only from outside it, so a child
    // process runs the scenario and its output and exit state are checked.
    const zeqkel_test::ChildResult result = zeqkel_test::RunChild("strings_at_exit");
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.signal, 0);
    EXPECT_EQ(result.output, "made\nat exit: 'late' 4 empty 1\n");
}

TEST(UnicodeString, SameBytesUnderItsOwnClass)
{
    const ZEQKelUnicodeString wide("abc");
    const ZEQKelString narrow("abc");
    EXPECT_EQ(wide.length(), 3u);
    // Four bytes take in the terminator, so the class stores one byte per character just as
    // ZEQKelString does.
    EXPECT_EQ(std::memcmp(wide.c_str(), narrow.c_str(), 4), 0);
    EXPECT_STREQ(wide.IsA(), "ZEQKelUnicodeString");
    EXPECT_EQ(wide.IsAKindOf("ZEQKelString"), 1);
    // The class name must come from the object itself and not from the type of the reference.
    const ZEQKelString& asString = wide;
    EXPECT_STREQ(asString.IsA(), "ZEQKelUnicodeString");

    RequestCounter counter;
    const ZEQKelString shared(wide);
    ZEQKelUnicodeString copy(wide);
    ZEQKelUnicodeString fromString(narrow);
    ZEQKelUnicodeString assigned;
    assigned = copy;
    EXPECT_EQ(shared.c_str(), wide.c_str());
    EXPECT_EQ(copy.c_str(), wide.c_str());
    EXPECT_EQ(assigned.c_str(), wide.c_str());
    EXPECT_EQ(fromString.c_str(), narrow.c_str());
    // Checked before the string of two 'w' below, which needs characters of its own.
    EXPECT_EQ(counter.Made(), 0u);
    EXPECT_EQ(ZEQKelUnicodeString().c_str(), ZEQKelConstString::EmptyString().c_str());
    EXPECT_STREQ(ZEQKelUnicodeString('w', 2u).c_str(), "ww");

    copy[0] = 'X'; // copy on write as for any string
    EXPECT_STREQ(wide.c_str(), "abc");
}

TEST(StringPair, EqualityIsCaseSensitiveOnBothStrings)
{
    const ZEQKelStringPair ab("a", "b");
    struct Case
    {
        ZEQKelStringPair other;
        int expected;
    } cases[] = {{ZEQKelStringPair("a", "b"), 1},
                 {ZEQKelStringPair("a", "c"), 0},
                 {ZEQKelStringPair("A", "b"), 0},
                 {ZEQKelStringPair(), 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ab == c.other, c.expected) << c.other.first.c_str() << c.other.second.c_str();

    ZEQKelStringPair copy(ab);
    // Copying a pair shares both blocks, so equal addresses are expected here, not just equal
    // texts.
    EXPECT_EQ(copy.first.c_str(), ab.first.c_str());
    EXPECT_EQ(copy.second.c_str(), ab.second.c_str());
    ZEQKelStringPair assigned;
    EXPECT_EQ(assigned.first.c_str(), ZEQKelConstString::EmptyString().c_str());
    assigned = ab;
    EXPECT_EQ(assigned.second.c_str(), ab.second.c_str());
    EXPECT_EQ(assigned == ab, 1);
}
