// User messages: parameters, the default text expansion, the default display's
// lines, replacement displays through the factory, the ignore list and
// transactions, and the out-of-memory paths of the display's own copies.
#include "ZEQKelMessageInternal.h"
#include "ZEQKelMetaClass.h"
#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using Param = ZEQKelWrappedParameter;
using zeqkel_test::StandardOutputOf;

// Numbers keep six significant digits, so 1234567.0 becomes 1.23457e+06. A null text, a parameter
// built without a value and the default parameter give an empty text rather than a null pointer.
TEST(MessageParameter, TextsOfTheCommonKinds)
{
    struct Case
    {
        Param parameter;
        const char* text;
    } cases[] = {
        {Param(-5), "-5"},
        {Param(LONG_MIN),
         sizeof(long) > 4 ? "-9223372036854775808" : "-2147483648"}, // the whole long
        {Param(0.5), "0.5"},
        {Param(1234567.0), "1.23457e+06"},
        {Param("a.txt"), "a.txt"},
        {Param(static_cast<const char*>(nullptr)), ""},
        {Param(), ""},
        {Param::ZEQKelDefaultParameter(), ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.parameter.Text(), c.text);
}

TEST(MessageParameter, LongTextsAreCutTo299)
{
    // 299 characters pass whole, 300 lose one and 5000 lose all the rest, without an error.
    const std::string exact(299, 'x');
    EXPECT_EQ(Param(exact.c_str()).Text(), exact);
    for (std::size_t length : {300u, 5000u})
    {
        const std::string text(length, 'y');
        EXPECT_EQ(Param(text.c_str()).Text(), std::string(299, 'y')) << length;
    }
}

TEST(MessageParameter, CopyAndAssignment)
{
    Param source("model.dat");
    Param copy(source);
    EXPECT_STREQ(copy.Text(), "model.dat");
    Param target(42);
    // The target goes from a number to a text here, so nothing of the old 42 may remain.
    target = source;
    EXPECT_STREQ(target.Text(), "model.dat");
    Param& self = target;
    // A self-assignment by way of a reference: clearing the target before copying would lose the
    // text.
    target = self;
    EXPECT_STREQ(target.Text(), "model.dat");
}

// ---- displays ------------------------------------------------------------

namespace
{

// What the test displays saw; they are made by the factory for one message,
// so the record outlives them.
struct Recorder
{
    // What DisplayMessage returns. 16 is among the answers that reach the caller unchanged, so
    // tests that do not care about answers can leave it.
    unsigned long answer = 16;
    int shown = 0;
    unsigned long type = 0;
    std::string catalog, msgId, text;
    int closes = 0;
    int closeMode = 0;
    // A catalog lookup: when `lookupAnswer` is set, GetNLSMessage writes
    // `lookupText` (or fills the whole area when `fillArea`) and returns it.
    bool lookupAnswer = false;
    std::string lookupText;
    bool fillArea = false;
    std::vector<std::string> lookupParams;
    int lookupParamCount = 0, lookupOutSize = 0;
    std::string lookupPreset;
};
// One record for the whole program, because the factory is a plain function without arguments and
// cannot tell a display which test it belongs to. SetUp resets it.
Recorder gRecord;

// A replacement display that prints nothing: it writes what it receives into gRecord and answers
// with the values set there. It also makes protected members of the base class reachable for the
// tests.
class TestDisplay final : public ZEQKelMsgDisplay
{
public:
    TestDisplay() = default;
    explicit TestDisplay(const char* catalog) : ZEQKelMsgDisplay(catalog) {}

    // Both have the form SetFactory takes. MakeNone plays a factory that cannot deliver a display.
    static ZEQKelMsgDisplay* Make() { return new TestDisplay; }
    static ZEQKelMsgDisplay* MakeNone() { return nullptr; }

    using ZEQKelMsgDisplay::IgnoreMsg;
    using ZEQKelMsgDisplay::IsMsgEnabled;
    static int Transactions() { return m_TransactionCount; }
    // The count is static and shared by all displays, so transactions left open by one test would
    // shift the results of the next.
    static void ResetTransactions() { m_TransactionCount = 0; }

protected:
    unsigned long DisplayMessage(unsigned long type, const char* catalog, const char* msgId,
                                 const char* text) override
    {
        ++gRecord.shown;
        gRecord.type = type;
        // The texts are copied because the display and its catalog name may be gone when a test
        // reads them. Null is stored as "(null)" to keep it apart from an empty string.
        gRecord.catalog = catalog ? catalog : "(null)";
        gRecord.msgId = msgId ? msgId : "(null)";
        gRecord.text = text ? text : "(null)";
        return gRecord.answer;
    }

    bool GetNLSMessage(const char*, const char*, const char** params, int paramCount, char* out,
                       int outSize) override
    {
        gRecord.lookupParams.assign(params, params + paramCount);
        gRecord.lookupParamCount = paramCount;
        gRecord.lookupOutSize = outSize;
        // Has to be read before the area is overwritten below, as it shows what the caller had put
        // there.
        gRecord.lookupPreset = out;
        if (gRecord.fillArea)
            std::memset(out, 'n', static_cast<std::size_t>(outSize)); // no terminator
        else
            std::snprintf(out, static_cast<std::size_t>(outSize), "%s", gRecord.lookupText.c_str());
        // The answer does not depend on what was written, so a test can say yes with an empty area
        // or no with a filled one.
        return gRecord.lookupAnswer;
    }

    void CloseDisplayWindow(int mode) override
    {
        ++gRecord.closes;
        gRecord.closeMode = mode;
    }
};

// The default display with its protected operations in reach.
class DefaultProbe final : public ZEQKelMsgDisplay
{
public:
    using ZEQKelMsgDisplay::DisplayMessage;
    using ZEQKelMsgDisplay::IsMsgEnabled;
};

// Gives the tests a fresh record and puts back the state they share through static members: the
// factory, the ignore list and the transaction count.
class MessageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        gRecord = Recorder();
        // The ignore list outlives a single test, so sizes are compared with this starting value
        // and not with zero.
        mIgnoredBefore = detail::IgnoreListSize();
    }
    void TearDown() override
    {
        ZEQKelMsgDisplay::SetFactory(&ZEQKelMsgDisplay::CreateInstance);
        // Starting a transaction drops the ignored messages of its catalog, and "" covers null as
        // well. A test that ignores messages under another name must clean up itself or add the
        // name here, or the size check below fails.
        for (const char* catalog : {"CAT", "cat", "CAT2", "\xE4\xF6", ""})
            ZEQKelMsgDisplay::StartTransaction(catalog);
        // Has to follow the loop, which raises the count once for each name.
        TestDisplay::ResetTransactions();
        EXPECT_EQ(detail::IgnoreListSize(), mIgnoredBefore);
    }

    // A message of catalog "CAT" through the test display.
    static unsigned long Show(const char* defaultText,
                              const Param& p1 = Param::ZEQKelDefaultParameter(),
                              const Param& p2 = Param::ZEQKelDefaultParameter())
    {
        // The test display stays installed after the call, until TearDown puts the default factory
        // back. Texts and numbers passed for p1 and p2 turn into parameters by implicit
        // conversion.
        ZEQKelMsgDisplay::SetFactory(&TestDisplay::Make);
        return ZEQKelMsgDisplay::PrintInfoMessageOfCatalog("CAT", "I1", defaultText, p1, p2);
    }

    int mIgnoredBefore = 0;
};

} // namespace

// /P1 to /P9 stand for the parameters and // for one slash, read from left to right. In ///P1 the
// first two characters give / and the rest gives a.txt; in //P2 the pair is used up and P2 stays
// plain text. A slash followed by anything else, as in /P0, /Px or a final /P, is kept as written.
TEST_F(MessageTest, DefaultTextExpansion)
{
    struct Case
    {
        const char* defaultText;
        const char* expected;
    } cases[] = {
        {"File /P1 not found (//P2)", "File a.txt not found (/P2)"},
        {"/P0 and /Px and /p1 and /P", "/P0 and /Px and /p1 and /P"},
        {"[/P3]", "[]"}, // a slot the caller left at the default parameter
        {"/P2/P1/P2", "7a.txt7"},
        {"///P1 ends in /", "/a.txt ends in /"},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases)
    {
        // In a block of its exact size, so that a read past the text shows.
        std::vector<char> exact;
        // The + 1 takes the terminator along, which makes it the last byte of the block.
        if (c.defaultText)
            exact.assign(c.defaultText, c.defaultText + std::strlen(c.defaultText) + 1);
        EXPECT_EQ(Show(c.defaultText ? exact.data() : nullptr, "a.txt", 7), 16u);
        EXPECT_EQ(gRecord.text, c.expected) << (c.defaultText ? c.defaultText : "(null)");
    }
    ZEQKelMsgDisplay* display = TestDisplay::Make();
    ASSERT_NE(display, nullptr);
    // This display was given no catalog, so null arrives as its name. The nine arguments equal
    // their slot numbers, so slots 9, 8 and 1 give 981.
    display->PrintWarningMessage("W", "/P9/P8/P1", 1, 2, 3, 4, 5, 6, 7, 8, 9);
    EXPECT_EQ(gRecord.text, "981");
    EXPECT_EQ(gRecord.type, 17u);
    EXPECT_EQ(gRecord.catalog, "(null)"); // no catalog set
    // Printing through an object leaves it alive, so whoever made it has to delete it.
    delete display;
}

TEST_F(MessageTest, ComposedTextIsCutAt2999)
{
    const std::string long299(299, 'L');
    std::string references;
    for (int i = 0; i < 12; ++i) // 12 * 299 = 3588 characters
        references += "/P1";
    // Ten references fill 2990 characters and the eleventh adds 9 more; with the terminator that
    // is the area of 3000.
    EXPECT_EQ(Show(references.c_str(), long299.c_str()), 16u);
    EXPECT_EQ(gRecord.text, std::string(2999, 'L'));

    // Plain text beyond the area, and a parameter cut in the middle.
    const std::string plain = std::string(2990, 'a') + "/P1" + std::string(100, 'b');
    // The cut falls inside the parameter, of which 9 characters still fit, and the b's behind it
    // are dropped.
    Show(plain.c_str(), long299.c_str());
    EXPECT_EQ(gRecord.text, std::string(2990, 'a') + std::string(9, 'L'));
}

TEST_F(MessageTest, CatalogLookupReplacesTheDefaultText)
{
    gRecord.lookupAnswer = true;
    gRecord.lookupText = "From the catalog /P1"; // used as it is, no expansion
    Show("default /P1", "a", 2);
    EXPECT_EQ(gRecord.text, "From the catalog /P1");
    // The lookup receives all nine slots as texts, with empty strings for those the caller left
    // out.
    EXPECT_EQ(gRecord.lookupParamCount, 9);
    EXPECT_EQ(gRecord.lookupOutSize, 3000);
    // The area is preset with "?", so a lookup that answers yes without writing anything can be
    // recognised.
    EXPECT_EQ(gRecord.lookupPreset, "?");
    EXPECT_EQ(gRecord.lookupParams,
              (std::vector<std::string>{"a", "2", "", "", "", "", "", "", ""}));

    // A lookup that says yes but leaves "?" or nothing: the default text.
    for (const char* left : {"?", "?partial", ""})
    {
        // The first character decides: "?partial" counts as no text, just like "?" alone.
        gRecord.lookupText = left;
        Show("default /P1", "a");
        EXPECT_EQ(gRecord.text, "default a") << left;
    }
    // After a no, whatever stands in the area is ignored.
    gRecord.lookupAnswer = false;
    gRecord.lookupText = "written but not found";
    Show("default");
    EXPECT_EQ(gRecord.text, "default");

    // A lookup that fills the whole area without a terminator is cut.
    gRecord.lookupAnswer = true;
    gRecord.fillArea = true;
    Show("default");
    // The last of the 3000 bytes has to give way to the terminator, which leaves 2999.
    EXPECT_EQ(gRecord.text, std::string(2999, 'n'));
}

// 16 and 32 are returned unchanged and the other answers listed here become ULONG_MAX. The whole
// value is compared, not single bits: 48 is 16 + 32 and still refused, and 81 is not taken for 80,
// the answer that ignores a message.
TEST_F(MessageTest, AnswersReachTheCaller)
{
    struct Case
    {
        unsigned long answer;
        unsigned long returned;
    } cases[] = {{16, 16},        {32, 32},        {0, ULONG_MAX},  {1, ULONG_MAX},
                 {48, ULONG_MAX}, {64, ULONG_MAX}, {81, ULONG_MAX}, {ULONG_MAX, ULONG_MAX}};
    // ULONG_MAX: every bit of the platform's long (64 here, 32 on a 32-bit layout).
    for (const Case& c : cases)
    {
        gRecord.answer = c.answer;
        EXPECT_EQ(Show("text"), c.returned) << c.answer;
    }
    EXPECT_EQ(detail::IgnoreListSize(), mIgnoredBefore); // only 80 ignores
}

TEST_F(MessageTest, DefaultDisplayLines)
{
    // No factory is set in this test, so the messages go through the default display to standard
    // output, which is captured.
    const std::string output = StandardOutputOf(
        []
        {
            EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog(
                          "CAT", "E1", "File /P1 not found (//P2)", "a.txt", 7),
                      16u);
            EXPECT_EQ(
                ZEQKelMsgDisplay::PrintWarningMessageOfCatalog("CAT", "W1", "Check /P1", 0.25),
                16u);
            EXPECT_EQ(ZEQKelMsgDisplay::PrintInfoMessageOfCatalog("CAT", "I1", "Done"), 16u);
            // The prefix depends on the whole type. 0, 16, 48 and 112 print Information, one more
            // than these prints Warning and two more prints Error, while 32 and 64 print the bare
            // text although their low bits are 0 too.
            for (unsigned long type : {0ul, 16ul, 48ul, 112ul, 1ul, 17ul, 49ul, 113ul, 2ul, 18ul,
                                       50ul, 114ul, 3ul, 32ul, 64ul, 19ul, 115ul})
                ZEQKelMsgDisplay::PrintMessageOfCatalog(type, "CAT", "T", "t/P1",
                                                        static_cast<long>(type));
            DefaultProbe probe;
            // The print methods turn a null default text into an empty one, so null is handed to
            // DisplayMessage directly. It prints <null> instead of passing the pointer on to the
            // output.
            EXPECT_EQ(probe.DisplayMessage(2, "CAT", "N", nullptr), 16u);
        });
    EXPECT_EQ(output, "Error: File a.txt not found (/P2)\n"
                      "Warning: Check 0.25\n"
                      "Information: Done\n"
                      "Information: t0\nInformation: t16\nInformation: t48\nInformation: t112\n"
                      "Warning: t1\nWarning: t17\nWarning: t49\nWarning: t113\n"
                      "Error: t2\nError: t18\nError: t50\nError: t114\n"
                      "t3\nt32\nt64\nt19\nt115\n"
                      "Error: <null>\n");
}

TEST_F(MessageTest, IgnoredUntilATransactionOfTheCatalog)
{
    ZEQKelMsgDisplay::SetFactory(&TestDisplay::Make);
    // 80 asks that the message not be shown again. It is returned as it is this time; later calls
    // with the same catalog and identifier return 0 without reaching the display.
    gRecord.answer = 80;
    EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("CAT", "E1", "Disk full"), 80u);
    EXPECT_EQ(gRecord.shown, 1);
    EXPECT_EQ(gRecord.type, 114u);
    EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("CAT", "E1", "Disk full"), 0u);
    EXPECT_EQ(gRecord.shown, 1);
    // Other pairs are not affected, the same identifier in another catalog neither.
    EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("cat", "E1", "Disk full"), 80u);
    EXPECT_EQ(gRecord.shown, 2);

    // Forgets what was ignored under "CAT", so the same call is shown again. "cat" differs in case
    // and counts as another catalog.
    ZEQKelMsgDisplay::StartTransaction("CAT");
    gRecord.answer = 16;
    EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("CAT", "E1", "Disk full"), 16u);
    EXPECT_EQ(gRecord.shown, 3);
    EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("cat", "E1", "Disk full"),
              0u); // still ignored
    // Balances the start above and brings the count back to zero.
    ZEQKelMsgDisplay::EndTransaction(0);
}

TEST_F(MessageTest, TransactionRemovesOnlyItsCatalog)
{
    TestDisplay display;
    const char* pairs[][2] = {
        {"CAT", "E1"}, {"CAT", "E2"}, {"cat", "E1"}, {"CAT2", "E1"}, {nullptr, "E1"}};
    for (auto& pair : pairs)
        display.IgnoreMsg(pair[0], pair[1]);
    display.IgnoreMsg("CAT", "E1"); // at most once
    // Six calls but five entries, as the repeated pair is not added again.
    EXPECT_EQ(detail::IgnoreListSize(), mIgnoredBefore + 5);
    for (auto& pair : pairs)
        EXPECT_FALSE(display.IsMsgEnabled(pair[0], pair[1]));
    EXPECT_FALSE(display.IsMsgEnabled("", "E1")); // null and "" are one catalog
    EXPECT_FALSE(display.IsMsgEnabled("E1"));     // the display has no catalog
    EXPECT_TRUE(display.IsMsgEnabled("CAT", "e1"));

    ZEQKelMsgDisplay::StartTransaction("CAT");
    EXPECT_TRUE(display.IsMsgEnabled("CAT", "E1"));
    EXPECT_TRUE(display.IsMsgEnabled("CAT", "E2"));
    EXPECT_FALSE(display.IsMsgEnabled("cat", "E1"));
    EXPECT_FALSE(display.IsMsgEnabled("CAT2", "E1"));
    EXPECT_FALSE(display.IsMsgEnabled(nullptr, "E1"));
    // Both "CAT" entries went, whatever their identifier: 5 - 2 = 3.
    EXPECT_EQ(detail::IgnoreListSize(), mIgnoredBefore + 3);
}

// The bucket is the sum of the bytes of both texts modulo 113, with bytes above 127 counted as
// negative. A negative remainder is moved up by 113: -384 leaves -45, which gives 68. "\xFC" is
// written apart from "E1" because E and 1 are hexadecimal digits and would join the escape.
TEST_F(MessageTest, BytesAboveAsciiHashIntoTheTable)
{
    struct Case
    {
        const char* catalog;
        const char* msgId;
        int bucket;
    } cases[] = {
        {"A", "B", 131 % 113},
        {nullptr, nullptr, 0},
        {"\xFF", "", 112},        // sum -1
        {"\x80\x80", "\x80", 68}, // sum -384
        {"\xE4\xF6",
         "\xFC"
         "E1",
         76}, // -28 - 10 - 4 + 69 + 49
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::IgnoreListBucket(c.catalog, c.msgId), c.bucket);

    std::string bigNegative(1000, '\x80'); // sum -128000
    const int bucket = detail::IgnoreListBucket(bigNegative.c_str(), "");
    // The % of C++ rounds towards zero, so -128000 leaves -84 and adding 113 gives 29. The second
    // % keeps a remainder of 0 at 0 instead of 113, one past the last bucket.
    EXPECT_EQ(bucket, ((-128000 % 113) + 113) % 113);

    TestDisplay display("\xE4\xF6");
    // The form with one argument uses the display's own catalog, so the entry is found below under
    // the full pair.
    display.IgnoreMsg("\xFC\xFF");
    EXPECT_FALSE(display.IsMsgEnabled("\xE4\xF6", "\xFC\xFF"));
    EXPECT_TRUE(display.IsMsgEnabled("\xE4\xF6", "\xFC"));
    ZEQKelMsgDisplay::StartTransaction("\xE4\xF6");
    EXPECT_TRUE(display.IsMsgEnabled("\xFC\xFF"));
}

TEST_F(MessageTest, TransactionsCloseTheWindowAtTheOutermostEnd)
{
    ZEQKelMsgDisplay::SetFactory(&TestDisplay::Make);
    ZEQKelMsgDisplay::StartTransaction("CAT");
    ZEQKelMsgDisplay::StartTransaction("CAT");
    // Two starts made the count 2. This end brings it to 1 and closes nothing; the next one
    // reaches 0 and closes with its own mode, so the 1 given here is dropped.
    ZEQKelMsgDisplay::EndTransaction(1);
    EXPECT_EQ(gRecord.closes, 0);
    ZEQKelMsgDisplay::EndTransaction(2);
    EXPECT_EQ(gRecord.closes, 1);
    EXPECT_EQ(gRecord.closeMode, 2);
    ZEQKelMsgDisplay::EndTransaction(3); // unbalanced: below zero, closes again
    EXPECT_EQ(gRecord.closes, 2);
    EXPECT_EQ(gRecord.closeMode, 3);
    EXPECT_EQ(TestDisplay::Transactions(), -1);

    // Without a display from the factory only the count changes.
    ZEQKelMsgDisplay::SetFactory(&TestDisplay::MakeNone);
    ZEQKelMsgDisplay::EndTransaction(4);
    EXPECT_EQ(gRecord.closes, 2);
    EXPECT_EQ(TestDisplay::Transactions(), -2);
    // With no display to show it, a message is answered with 0, the same value as for an ignored
    // one.
    EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("CAT", "E1", "x"), 0u);
}

TEST_F(MessageTest, FactoryIsNeverNull)
{
    ZEQKelMsgDisplay::SetFactory(&TestDisplay::Make);
    // A null factory is not taken over: the test display set before stays in use, as the recorded
    // message shows.
    ZEQKelMsgDisplay::SetFactory(nullptr);
    ZEQKelMsgDisplay* display = ZEQKelMsgDisplay::Create();
    ASSERT_NE(display, nullptr);
    display->SetMsgCatalog("CAT");
    EXPECT_EQ(display->PrintInfoMessage("I1", "hello"), 16u);
    EXPECT_EQ(gRecord.shown, 1); // through the test display
    EXPECT_EQ(gRecord.catalog, "CAT");
    // A new catalog name replaces the old one.
    display->SetMsgCatalog("CAT2");
    display->PrintInfoMessage("I1", "hello");
    const std::string seen = gRecord.catalog;
    delete display;
    EXPECT_EQ(seen, "CAT2");
}

TEST_F(MessageTest, SettingTheCatalogFromItsOwnCopy)
{
    // The name handed in may be the display's current copy (as a replacement
    // display sees it in DisplayMessage): it is copied before the old one goes.
    class Renaming final : public ZEQKelMsgDisplay
    {
    public:
        explicit Renaming(const char* catalog) : ZEQKelMsgDisplay(catalog) {}
        const char* seen = nullptr;

    protected:
        unsigned long DisplayMessage(unsigned long, const char* catalog, const char*,
                                     const char*) override
        {
            // Keeps the pointer itself and not a copy of the text, so that the test holds the
            // address of the display's own name.
            seen = catalog;
            return 16;
        }
    };
    Renaming display("CAT");
    display.PrintInfoMessage("I1", "x");
    ASSERT_NE(display.seen, nullptr);
    display.SetMsgCatalog(display.seen);
    // The name that seen pointed to has been replaced by now. This second message stores the new
    // address before the text is read through it.
    display.PrintInfoMessage("I1", "x");
    EXPECT_STREQ(display.seen, "CAT");
}

// ---- out of memory ----------------------------------------------------------

TEST_F(MessageTest, NoDisplayWithoutMemory)
{
    // Taken before anything is made to fail, so that the last check can show that both attempts
    // left nothing behind.
    const long long live = zeqkel_test::LiveAllocations();
    {
        // Makes the first allocation in this block fail. Fired confirms that one was attempted, so
        // the null result has no other cause.
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_EQ(ZEQKelMsgDisplay::CreateInstance(), nullptr);
        EXPECT_TRUE(failure.Fired());
    }
    const std::string output = StandardOutputOf(
        []
        {
            // Armed inside the lambda so that it meets an allocation of the message call and not
            // one made while the capture is set up.
            zeqkel_test::FailNthAllocation failure(1);
            EXPECT_EQ(ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("CAT", "E1", "not shown"), 0u);
        });
    EXPECT_EQ(output, "");
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

TEST_F(MessageTest, EveryAllocationOfAMessageMayFail)
{
    // Display, catalog copy, ignore-list entry: whichever fails, nothing
    // leaks; a message shown under its catalog is answered as usual, and a
    // missing list entry only means the message will be shown again.
    ZEQKelMsgDisplay::SetFactory(&TestDisplay::Make);
    gRecord.answer = 80;
    const long long live = zeqkel_test::LiveAllocations();
    // Traced by failure: without a display nothing is shown and the answer is 0; without the
    // catalog copy the message must not appear under a missing name; without the list entry it is
    // shown and answered with 80, but not ignored.
    const long rounds = zeqkel_test::SweepAllocationFailures(
        [&](const zeqkel_test::FailNthAllocation& failure)
        {
            // Cleared for every round, because the checks below ask whether this round's message
            // was shown.
            gRecord.shown = 0;
            const unsigned long answer =
                ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("CAT", "E1", "Disk full");
            const bool ignored = detail::IgnoreListSize() == mIgnoredBefore + 1;
            EXPECT_EQ(answer, gRecord.shown ? 80u : 0u);
            if (gRecord.shown)
            {
                EXPECT_EQ(gRecord.catalog, "CAT"); // never shown under a lost catalog name
            }
            // An ignored message accounts for a single live block, so an entry that kept its texts
            // in blocks of their own would fail here.
            EXPECT_EQ(zeqkel_test::LiveAllocations(), live + (ignored ? 1 : 0));
            if (!failure.Fired())
            {
                EXPECT_TRUE(ignored);
            }
            // Removes the entry again, so that the next round finds the message enabled and goes
            // through the same allocations. The count raised by this is reset right after.
            ZEQKelMsgDisplay::StartTransaction("CAT");
            TestDisplay::ResetTransactions();
        });
    // Three, matching the allocations named above. A further allocation on this path would change
    // the number.
    EXPECT_EQ(rounds, 3);
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
}

TEST_F(MessageTest, CatalogCopyWithoutMemory)
{
    TestDisplay display("CAT");
    {
        zeqkel_test::FailNthAllocation failure(1);
        display.SetMsgCatalog("CAT2");
        EXPECT_TRUE(failure.Fired());
    }
    display.PrintInfoMessage("I1", "x");
    EXPECT_EQ(gRecord.catalog, "(null)"); // the old name is gone, the new one could not be kept
    {
        zeqkel_test::FailNthAllocation failure(1);
        // Running out of memory is silent here: no error is raised, and the message simply stays
        // enabled.
        display.IgnoreMsg("CAT", "E1");
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_TRUE(display.IsMsgEnabled("CAT", "E1"));
}

// ---- exact answers, long and colliding pairs, the catalog's own copy ------

TEST_F(MessageTest, EachMemberPrintAnswersWithItsType)
{
    TestDisplay display("CAT");
    struct Kind
    {
        // Default arguments are not part of a member function's type, so a call through this
        // pointer has to pass all nine parameters.
        unsigned long (ZEQKelMsgDisplay::*print)(const char*, const char*, const Param&,
                                                 const Param&, const Param&, const Param&,
                                                 const Param&, const Param&, const Param&,
                                                 const Param&, const Param&);
        unsigned long type;
    } kinds[] = {{&ZEQKelMsgDisplay::PrintErrorMessage, 114},
                 {&ZEQKelMsgDisplay::PrintWarningMessage, 17},
                 {&ZEQKelMsgDisplay::PrintInfoMessage, 0}};
    const Param& none = Param::ZEQKelDefaultParameter();
    for (const Kind& kind : kinds)
        for (unsigned long answer : {16ul, 32ul, 0ul, 81ul})
        {
            gRecord.answer = answer;
            const unsigned long returned = (display.*kind.print)("M1", "text /P1", "x", none, none,
                                                                 none, none, none, none, none, none);
            // The three kinds share one rule for answers and differ in the type they hand to the
            // display.
            EXPECT_EQ(returned, answer == 16 || answer == 32 ? answer : ULONG_MAX) << answer;
            EXPECT_EQ(gRecord.type, kind.type);
            EXPECT_EQ(gRecord.catalog, "CAT");
            EXPECT_EQ(gRecord.text, "text x");
        }
    // 80: ignored from then on, and answered 0 without showing.
    gRecord.answer = 80;
    // Adds an entry for M2 under "CAT", the display's own catalog, which TearDown clears.
    EXPECT_EQ(display.PrintErrorMessage("M2", "t"), 80u);
    const int shown = gRecord.shown;
    EXPECT_EQ(display.PrintErrorMessage("M2", "t"), 0u);
    EXPECT_EQ(gRecord.shown, shown);
}

TEST_F(MessageTest, LongCatalogsAndIdsAreKeptWhole)
{
    // Pairs that agree on their first 23, 24 or more bytes: each is its own.
    TestDisplay display;
    const std::string catalog(30, 'C'), msgId(40, 'I');
    const std::string texts[] = {std::string(23, 'x'), std::string(24, 'x'),
                                 std::string(25, 'x'), catalog, ""};
    // The identifiers are 40 to 70 characters long and begin alike, so an entry that stored a
    // shortened text would match its neighbours.
    for (const std::string& text : texts) // every length gets an exact-size block
        display.IgnoreMsg(catalog.c_str(), (msgId + text).c_str());
    display.IgnoreMsg((catalog + "!").c_str(), msgId.c_str());
    EXPECT_EQ(detail::IgnoreListSize(), mIgnoredBefore + 6);
    for (const std::string& text : texts)
    {
        EXPECT_FALSE(display.IsMsgEnabled(catalog.c_str(), (msgId + text).c_str())) << text.size();
        // One more character makes an identifier that merely begins like a stored one, which must
        // not match.
        EXPECT_TRUE(display.IsMsgEnabled(catalog.c_str(), (msgId + text + "y").c_str()));
    }
    EXPECT_FALSE(display.IsMsgEnabled((catalog + "!").c_str(), msgId.c_str()));
    EXPECT_TRUE(display.IsMsgEnabled(catalog.substr(0, 24).c_str(), msgId.c_str()));
    EXPECT_TRUE(display.IsMsgEnabled((catalog + "?").c_str(), msgId.c_str()));
    // Takes out the five entries of this catalog. The name that is longer by "!" keeps its entry,
    // so names have to be compared to their end.
    ZEQKelMsgDisplay::StartTransaction(catalog.c_str());
    EXPECT_FALSE(display.IsMsgEnabled((catalog + "!").c_str(), msgId.c_str()));
    ZEQKelMsgDisplay::StartTransaction((catalog + "!").c_str());
    EXPECT_EQ(detail::IgnoreListSize(), mIgnoredBefore);
}

TEST_F(MessageTest, PairsInOneBucketAreFoundAndRemovedAlone)
{
    // The same byte sum (430), so one bucket. Added in this order, the chain
    // holds them newest first, so each removal below takes a different link.
    const char* pairs[][2] = {{"CAT", "kk"}, {"CAT2", "RR"}, {"cat", "E1"}};
    // The sums are 216 + 214, 266 + 164 and 312 + 118, and 430 % 113 is 91.
    const int bucket = detail::IgnoreListBucket("CAT", "kk");
    for (auto& pair : pairs)
        ASSERT_EQ(detail::IgnoreListBucket(pair[0], pair[1]), bucket) << pair[0];
    TestDisplay display;
    for (auto& pair : pairs)
        display.IgnoreMsg(pair[0], pair[1]);
    for (auto& pair : pairs)
        EXPECT_FALSE(display.IsMsgEnabled(pair[0], pair[1])) << pair[0];
    EXPECT_TRUE(display.IsMsgEnabled("CAT", "RR"));  // same bucket, not ignored
    EXPECT_TRUE(display.IsMsgEnabled("CAT2", "kk"));
    // From head to tail the chain is cat, CAT2, CAT. Taking out the middle link has to join the
    // other two, or the entry for "CAT" behind it would be lost.
    ZEQKelMsgDisplay::StartTransaction("CAT2"); // the middle link
    EXPECT_TRUE(display.IsMsgEnabled("CAT2", "RR"));
    EXPECT_FALSE(display.IsMsgEnabled("CAT", "kk"));
    EXPECT_FALSE(display.IsMsgEnabled("cat", "E1"));
    // Now the first link goes, so the bucket itself has to point to the one that remains.
    ZEQKelMsgDisplay::StartTransaction("cat"); // the head
    EXPECT_TRUE(display.IsMsgEnabled("cat", "E1"));
    EXPECT_FALSE(display.IsMsgEnabled("CAT", "kk"));
    EXPECT_EQ(detail::IgnoreListSize(), mIgnoredBefore + 1);
}

TEST_F(MessageTest, CatalogMessagesOfNoneAndOneCharacter)
{
    // The lookup answers yes throughout, so the text alone decides. An empty one or one that
    // begins with ? falls back to the default, while "x?" and a lone line feed are shown as found.
    gRecord.lookupAnswer = true;
    struct Case
    {
        const char* found;
        const char* shown;
    } cases[] = {{"", "default a"}, {"x", "x"}, {"?", "default a"}, {"x?", "x?"}, {"\n", "\n"}};
    for (const Case& c : cases)
    {
        gRecord.lookupText = c.found;
        Show("default /P1", "a");
        EXPECT_EQ(gRecord.text, c.shown) << "'" << c.found << "'";
    }
}

TEST_F(MessageTest, TheOldCatalogNameIsFreed)
{
    // Names beyond the sizes the heap caches per thread, so that the heap's
    // own count shows every block that stays.
    const std::string first(5000, 'A'), second(6000, 'B');
    // A negative value means that the heap cannot report its own count; the checks in bytes are
    // then left out and the number of live allocations is tested alone.
    const long long before = zeqkel_test::HeapBytesInUse();
    const long long live = zeqkel_test::LiveAllocations();
    {
        TestDisplay display(first.c_str());
        const long long withFirst = zeqkel_test::HeapBytesInUse();
        // Even rounds set the second name and odd ones the first, so these 20 calls and the one
        // after them each replace a name of the other length.
        for (int i = 0; i < 20; ++i)
            display.SetMsgCatalog((i % 2 ? first : second).c_str());
        display.SetMsgCatalog(second.c_str());
        // The display is a local object, so the single block is its current name.
        EXPECT_EQ(zeqkel_test::LiveAllocations(), live + 1);
        if (before >= 0)
        {
            // First shows that the heap's count sees such a copy at all. After the changes the
            // name is 1000 bytes longer, and 1024 bytes are left as slack; the 21 replaced names,
            // had they stayed, would take 115000 bytes.
            EXPECT_GE(withFirst, before + 5000);
            EXPECT_LE(zeqkel_test::HeapBytesInUse(), withFirst + 1000 + 1024);
        }
        // Null drops the name without a new block taking its place.
        display.SetMsgCatalog(nullptr);
        EXPECT_EQ(zeqkel_test::LiveAllocations(), live);
        if (before >= 0)
        {
            EXPECT_LE(zeqkel_test::HeapBytesInUse(), before + 1024);
        }
        // Gives the destructor a name to free, which the check after the block relies on.
        display.SetMsgCatalog(first.c_str());
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), live); // the destructor frees it
    if (before >= 0)
    {
        EXPECT_LE(zeqkel_test::HeapBytesInUse(), before + 1024);
    }
}

TEST(MessageIgnoreList, EmptiedAtProgramEndWhileItHoldsMessages)
{
    if (zeqkel_test::HeapBytesInUse() < 0)
        GTEST_SKIP() << "the heap's own count is not at hand (sanitizer heap)";
    // What happens as a program ends cannot be checked from within it, so a child program runs
    // twice: once without ignored messages and once with some still on the list at its end.
    const auto none = zeqkel_test::RunChild("messages_at_exit", {"none"});
    const auto hold = zeqkel_test::RunChild("messages_at_exit", {"hold"});
    ASSERT_EQ(none.exitCode, 0);
    ASSERT_EQ(hold.exitCode, 0);
    // The expected beginning is exactly 20 characters long; the line with the heap's count is
    // searched for separately.
    ASSERT_EQ(hold.output.compare(0, 20, "start\nignored 1\nend\n"), 0) << hold.output;
    // The number starts 5 characters after the position found, behind "heap ". Comparing the two
    // runs cancels out whatever the program itself still holds.
    const std::size_t atNone = none.output.find("heap "), atHold = hold.output.find("heap ");
    ASSERT_NE(atNone, std::string::npos) << none.output;
    ASSERT_NE(atHold, std::string::npos) << hold.output;
    // Five entries of over 3000 bytes each would stay.
    EXPECT_EQ(std::stoll(hold.output.substr(atHold + 5)), std::stoll(none.output.substr(atNone + 5)));
}
