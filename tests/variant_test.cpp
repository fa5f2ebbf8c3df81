#include "ZEQKelVariant.h"

#include "ZEQKelTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

namespace
{

using Kind = ZEQKelVariant::eTypeInfo;

const Kind cAllKinds[] = {
    ZEQKelVariant::eKindNone,   ZEQKelVariant::eKindBool,         ZEQKelVariant::eKindChar,
    ZEQKelVariant::eKindShort,  ZEQKelVariant::eKindLong,         ZEQKelVariant::eKindFloat,
    ZEQKelVariant::eKindDouble, ZEQKelVariant::eKindComplexFloat, ZEQKelVariant::eKindComplexDouble,
    ZEQKelVariant::eKindString, ZEQKelVariant::eKindDate};

std::string Text(const ZEQKelVariant& v)
{
    const ZEQKelString s = v;
    return s.c_str();
}

// A variant of `kind` with a sample value unlike every assigned value below.
ZEQKelVariant Sample(Kind kind)
{
    switch (kind)
    {
    case ZEQKelVariant::eKindBool:
        return ZEQKelVariant(false);
    case ZEQKelVariant::eKindChar:
        return ZEQKelVariant(char(-5));
    case ZEQKelVariant::eKindShort:
        return ZEQKelVariant(short(-300));
    case ZEQKelVariant::eKindLong:
        return ZEQKelVariant(70000L);
    case ZEQKelVariant::eKindFloat:
        return ZEQKelVariant(0.75f);
    case ZEQKelVariant::eKindDouble:
        return ZEQKelVariant(0.1);
    case ZEQKelVariant::eKindComplexFloat:
        return ZEQKelVariant(1.5f, -2.0f);
    case ZEQKelVariant::eKindComplexDouble:
        return ZEQKelVariant(0.25, 4.0);
    case ZEQKelVariant::eKindString:
        return ZEQKelVariant(ZEQKelString("abc"));
    case ZEQKelVariant::eKindDate:
        return ZEQKelVariant(ZEQKelDate{1000});
    default:
        return ZEQKelVariant();
    }
}

// The kind and the value, read through the conversion the kind accepts.
std::string Describe(const ZEQKelVariant& v)
{
    std::string kind = std::to_string(v.GetType()) + ":";
    switch (v.GetType())
    {
    case ZEQKelVariant::eKindNone:
        return kind;
    case ZEQKelVariant::eKindComplexFloat:
    {
        const ZEQKelComplexFloat z = v;
        return kind + std::to_string(z.re) + "," + std::to_string(z.im);
    }
    case ZEQKelVariant::eKindComplexDouble:
    {
        const ZEQKelComplexDouble z = v;
        return kind + std::to_string(z.re) + "," + std::to_string(z.im);
    }
    case ZEQKelVariant::eKindString:
        return kind + Text(v);
    case ZEQKelVariant::eKindDate:
        return kind + std::to_string(static_cast<ZEQKelDate>(v).time);
    default:
        return kind + std::to_string(static_cast<double>(v));
    }
}

// The plain value kinds, each with the assignment of one value of that kind
// and the value it should leave, as a variant of the value's own kind.
struct Assignment
{
    const char* name;
    void (*assign)(ZEQKelVariant&);
    ZEQKelVariant (*asOwnKind)();
    bool accepted[11]; // by variant kind: None Bool Char Short Long Float Double CF CD String Date
};

const Assignment cAssignments[] = {
    {"bool",
     [](ZEQKelVariant& v) { v = true; },
     [] { return ZEQKelVariant(true); },
     {1, 1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
    {"char",
     [](ZEQKelVariant& v) { v = char(-7); },
     [] { return ZEQKelVariant(char(-7)); },
     {1, 0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
    {"short",
     [](ZEQKelVariant& v) { v = short(-3); },
     [] { return ZEQKelVariant(short(-3)); },
     {1, 0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
    {"long",
     [](ZEQKelVariant& v) { v = 7L; },
     [] { return ZEQKelVariant(7L); },
     {1, 0, 0, 0, 1, 1, 1, 0, 0, 0, 0}},
    {"float",
     [](ZEQKelVariant& v) { v = 1.5f; },
     [] { return ZEQKelVariant(1.5f); },
     {1, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
    {"double",
     [](ZEQKelVariant& v) { v = 2.5; },
     [] { return ZEQKelVariant(2.5); },
     {1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {"complex float",
     [](ZEQKelVariant& v) {
         v = ZEQKelComplexFloat{3.0f, -4.5f};
     },
     [] { return ZEQKelVariant(3.0f, -4.5f); },
     {1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
    {"complex double",
     [](ZEQKelVariant& v) {
         v = ZEQKelComplexDouble{5.0, 6.0};
     },
     [] { return ZEQKelVariant(5.0, 6.0); },
     {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
    {"string",
     [](ZEQKelVariant& v) { v = ZEQKelString("defgh"); },
     [] { return ZEQKelVariant(ZEQKelString("defgh")); },
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {"date",
     [](ZEQKelVariant& v) { v = ZEQKelDate{86400}; },
     [] { return ZEQKelVariant(ZEQKelDate{86400}); },
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
};

} // namespace

// An accepted value keeps the variant's kind (an untyped variant takes the
// value's) and reads back as the value; a refused one changes nothing.
TEST(Variant, AssignmentTable)
{
    for (const Assignment& a : cAssignments)
        for (Kind kind : cAllKinds)
        {
            ZEQKelVariant v = Sample(kind);
            ASSERT_EQ(v.GetType(), kind);
            const std::string before = Describe(v);
            a.assign(v);
            const ZEQKelVariant own = a.asOwnKind();
            std::string expected = before;
            if (a.accepted[kind] && kind == ZEQKelVariant::eKindNone)
                expected = Describe(own);
            else if (a.accepted[kind])
                expected = std::to_string(kind) + Describe(own).substr(Describe(own).find(':'));
            EXPECT_EQ(Describe(v), expected) << a.name << " into kind " << kind;
        }
}

namespace
{

// The conversions each kind accepts, by conversion: bool char short long
// float double, complex float, complex double, string, date.
struct Conversions
{
    Kind kind;
    bool accepted[10];
};

const Conversions cConversions[] = {
    {ZEQKelVariant::eKindNone, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    {ZEQKelVariant::eKindBool, {1, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
    {ZEQKelVariant::eKindChar, {0, 1, 1, 1, 1, 1, 0, 0, 0, 0}},
    {ZEQKelVariant::eKindShort, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
    {ZEQKelVariant::eKindLong, {0, 0, 0, 1, 1, 1, 0, 0, 0, 0}},
    {ZEQKelVariant::eKindFloat, {0, 0, 0, 0, 1, 1, 0, 0, 0, 0}},
    {ZEQKelVariant::eKindDouble, {0, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
    {ZEQKelVariant::eKindComplexFloat, {0, 0, 0, 0, 0, 0, 1, 1, 0, 0}},
    {ZEQKelVariant::eKindComplexDouble, {0, 0, 0, 0, 0, 0, 0, 1, 0, 0}},
    {ZEQKelVariant::eKindString, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0}},
    {ZEQKelVariant::eKindDate, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
};

} // namespace

// An accepted conversion gives the sample's value (a true bool for the bool
// conversion); a refused one gives zero, zero parts, an empty string.
TEST(Variant, ConversionTable)
{
    for (const Conversions& row : cConversions)
    {
        ZEQKelVariant v = Sample(row.kind);
        if (row.kind == ZEQKelVariant::eKindBool)
            v = true;
        const double numeric[] = {0, 1, -5, -300, 70000, 0.75, 0.1};
        const double value = row.kind <= ZEQKelVariant::eKindDouble ? numeric[row.kind] : 0.0;
        auto expect = [&](int column, double x) { return row.accepted[column] ? x : 0.0; };
        SCOPED_TRACE(row.kind);

        EXPECT_EQ(static_cast<bool>(v), row.accepted[0]);
        EXPECT_EQ(static_cast<char>(v), expect(1, value));
        EXPECT_EQ(static_cast<short>(v), expect(2, value));
        EXPECT_EQ(static_cast<long>(v), expect(3, value));
        EXPECT_EQ(static_cast<float>(v), static_cast<float>(expect(4, value)));
        EXPECT_EQ(static_cast<double>(v), expect(5, value));

        const ZEQKelComplexFloat cf = v;
        EXPECT_EQ(cf.re, expect(6, 1.5));
        EXPECT_EQ(cf.im, expect(6, -2.0));
        const ZEQKelComplexDouble cd = v;
        const bool fromFloat = row.kind == ZEQKelVariant::eKindComplexFloat;
        EXPECT_EQ(cd.re, expect(7, fromFloat ? 1.5 : 0.25));
        EXPECT_EQ(cd.im, expect(7, fromFloat ? -2.0 : 4.0));

        EXPECT_EQ(Text(v).empty(), !row.accepted[8]);
        if (row.kind == ZEQKelVariant::eKindString)
        {
            EXPECT_EQ(Text(v), "abc");
        }
        EXPECT_EQ(static_cast<ZEQKelDate>(v).time, expect(9, 1000));
    }
}

TEST(Variant, DefaultHasNoKind)
{
    const ZEQKelVariant v;
    EXPECT_EQ(v.GetType(), 0);
    EXPECT_FALSE(static_cast<bool>(v));
    EXPECT_EQ(Text(v), "");
    EXPECT_STREQ(v.IsA(), "ZEQKelVariant");
}

TEST(Variant, TypedVariantKeepsItsKind)
{
    ZEQKelVariant v;
    v = 7L;
    EXPECT_EQ(v.GetType(), ZEQKelVariant::eKindLong);
    v = 2.5;
    EXPECT_EQ(static_cast<long>(v), 7);
    v = short(-3);
    EXPECT_EQ(static_cast<long>(v), -3);

    ZEQKelVariant f(1.5f);
    f = 2L;
    EXPECT_EQ(f.GetType(), ZEQKelVariant::eKindFloat);
    EXPECT_EQ(static_cast<double>(f), 2.0);

    // An int is taken as a long.
    ZEQKelVariant i(42);
    EXPECT_EQ(i.GetType(), ZEQKelVariant::eKindLong);
    i = -1;
    EXPECT_EQ(static_cast<long>(i), -1);
}

TEST(Variant, WideningIsExactOrNearest)
{
    // The platform's long is held whole.
    const ZEQKelVariant big(LONG_MAX);
    EXPECT_EQ(static_cast<long>(big), LONG_MAX);
    EXPECT_EQ(static_cast<float>(ZEQKelVariant(16777217L)), 16777216.0f); // nearest float
    EXPECT_EQ(static_cast<double>(ZEQKelVariant(16777217L)), 16777217.0);

    ZEQKelVariant f(0.0f);
    f = 16777217L;
    EXPECT_EQ(static_cast<float>(f), 16777216.0f);
    ZEQKelVariant d(0.0);
    d = 0.1f;
    EXPECT_EQ(static_cast<double>(d), static_cast<double>(0.1f));

    const ZEQKelVariant minusOne(char(-1));
    EXPECT_EQ(static_cast<short>(minusOne), -1);
    EXPECT_EQ(static_cast<long>(minusOne), -1);
    EXPECT_EQ(static_cast<double>(minusOne), -1.0);
    ZEQKelVariant l(0L);
    l = char(-128);
    EXPECT_EQ(static_cast<long>(l), -128);
}

// Init clears the whole value, not only the bytes of the text pointer.
TEST(Variant, InitClearsTheWholeValue)
{
    ZEQKelVariant d(2.5);
    d.Init(ZEQKelVariant::eKindDouble);
    EXPECT_EQ(static_cast<double>(d), 0.0);
    ZEQKelVariant z(1.0, 2.0);
    z.Init(ZEQKelVariant::eKindComplexDouble);
    const ZEQKelComplexDouble cleared = z;
    EXPECT_EQ(cleared.re, 0.0);
    EXPECT_EQ(cleared.im, 0.0);

    ZEQKelVariant text(ZEQKelString("abc"));
    text.Init(ZEQKelVariant::eKindDouble);
    text = 2.5;
    EXPECT_EQ(static_cast<double>(text), 2.5);
}

TEST(Variant, InitAndAssignmentFromAnotherVariant)
{
    ZEQKelVariant v(7L);
    v = ZEQKelVariant(0.5); // takes the other's kind
    EXPECT_EQ(v.GetType(), ZEQKelVariant::eKindDouble);
    EXPECT_EQ(static_cast<double>(v), 0.5);
    v.Init(ZEQKelVariant(1.5f, 2.5f));
    EXPECT_EQ(Describe(v), Describe(ZEQKelVariant(1.5f, 2.5f)));

    ZEQKelVariant text(ZEQKelString("abc"));
    const ZEQKelVariant& same = text;
    text = same;
    text.Init(text);
    EXPECT_EQ(Text(text), "abc");
    v = ZEQKelVariant();
    EXPECT_EQ(v.GetType(), ZEQKelVariant::eKindNone);
}

TEST(Variant, OwnsItsText)
{
    const long long before = zeqkel_test::LiveAllocations();
    {
        // The source dies when the lambda returns; the copy outlives it.
        ZEQKelVariant copy = []
        {
            const ZEQKelVariant source(ZEQKelString("abc"));
            ZEQKelVariant copied(source);
            return copied;
        }();
        EXPECT_EQ(Text(copy), "abc");

        copy = ZEQKelString("defgh");
        EXPECT_EQ(Text(copy), "defgh");
        copy = 5L; // refused: the text stays
        EXPECT_EQ(Text(copy), "defgh");

        ZEQKelVariant assigned(1.0);
        assigned = copy;
        copy.Init(ZEQKelVariant::eKindString); // gives the text back, keeps the kind
        EXPECT_EQ(Text(assigned), "defgh");
        EXPECT_EQ(Text(copy), "");
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), before);
}

// A text literal is a text, not the true of a non-null pointer.
TEST(Variant, TextLiteralIsAText)
{
    ZEQKelVariant v("abc");
    EXPECT_EQ(v.GetType(), ZEQKelVariant::eKindString);
    EXPECT_EQ(Text(v), "abc");
    v = "de";
    EXPECT_EQ(Text(v), "de");
    v = static_cast<const char*>(nullptr);
    EXPECT_EQ(v.GetType(), ZEQKelVariant::eKindString);
    EXPECT_EQ(Text(v), "");
    char writable[] = "fg";
    v = &writable[0];
    EXPECT_EQ(Text(v), "fg");
    v = nullptr;
    EXPECT_EQ(Text(v), "");
    EXPECT_EQ(ZEQKelVariant(nullptr).GetType(), ZEQKelVariant::eKindString);
    EXPECT_EQ(Text(ZEQKelVariant(&writable[1])), "g");

    ZEQKelVariant flag(false);
    flag = "abc"; // refused like any text
    EXPECT_EQ(flag.GetType(), ZEQKelVariant::eKindBool);
    EXPECT_FALSE(static_cast<bool>(flag));
}

// A string kind without text converts to an empty string, copies as one and
// takes a text on the next assignment of a string.
TEST(Variant, StringKindWithoutText)
{
    ZEQKelVariant v(ZEQKelString("abc"));
    v.Init(ZEQKelVariant::eKindString);
    EXPECT_EQ(Text(v), "");
    const ZEQKelVariant copy(v);
    EXPECT_EQ(copy.GetType(), ZEQKelVariant::eKindString);
    EXPECT_EQ(Text(copy), "");
    v = ZEQKelString("xyz");
    EXPECT_EQ(Text(v), "xyz");
}
// A checked read answers exactly where the conversion accepts the kind, with
// the conversion's value; where it refuses, out keeps what it held (values
// unlike the zero a refused conversion gives).
TEST(Variant, CheckedReadsFollowTheConversionTable)
{
    for (const Conversions& row : cConversions)
    {
        ZEQKelVariant v = Sample(row.kind);
        if (row.kind == ZEQKelVariant::eKindBool)
            v = true;
        SCOPED_TRACE(row.kind);
        bool b = true;
        char c = 99;
        short s = 999;
        long l = 99999;
        float f = 9.5f;
        double d = 9.25;
        ZEQKelComplexFloat cf{9.0f, 9.0f};
        ZEQKelComplexDouble cd{9.0, 9.0};
        ZEQKelString text("sentinel");
        ZEQKelDate date{424242};

        EXPECT_EQ(v.Get(b), row.accepted[0]);
        EXPECT_EQ(b, row.accepted[0] ? static_cast<bool>(v) : true);
        EXPECT_EQ(v.Get(c), row.accepted[1]);
        EXPECT_EQ(c, row.accepted[1] ? static_cast<char>(v) : 99);
        EXPECT_EQ(v.Get(s), row.accepted[2]);
        EXPECT_EQ(s, row.accepted[2] ? static_cast<short>(v) : 999);
        EXPECT_EQ(v.Get(l), row.accepted[3]);
        EXPECT_EQ(l, row.accepted[3] ? static_cast<long>(v) : 99999);
        EXPECT_EQ(v.Get(f), row.accepted[4]);
        EXPECT_EQ(f, row.accepted[4] ? static_cast<float>(v) : 9.5f);
        EXPECT_EQ(v.Get(d), row.accepted[5]);
        EXPECT_EQ(d, row.accepted[5] ? static_cast<double>(v) : 9.25);

        const ZEQKelComplexFloat wantFloat = row.accepted[6] ? static_cast<ZEQKelComplexFloat>(v) : ZEQKelComplexFloat{9.0f, 9.0f};
        EXPECT_EQ(v.Get(cf), row.accepted[6]);
        EXPECT_EQ(cf.re, wantFloat.re);
        EXPECT_EQ(cf.im, wantFloat.im);
        const ZEQKelComplexDouble wantDouble = row.accepted[7] ? static_cast<ZEQKelComplexDouble>(v) : ZEQKelComplexDouble{9.0, 9.0};
        EXPECT_EQ(v.Get(cd), row.accepted[7]);
        EXPECT_EQ(cd.re, wantDouble.re);
        EXPECT_EQ(cd.im, wantDouble.im);

        EXPECT_EQ(v.Get(text), row.accepted[8]);
        EXPECT_EQ(std::string(text.c_str()), row.accepted[8] ? Text(v) : "sentinel");
        EXPECT_EQ(v.Get(date), row.accepted[9]);
        EXPECT_EQ(date.time, row.accepted[9] ? 1000 : 424242);
    }
}

// A stored zero reads as a value, unlike a refused kind; a string kind
// without text reads as the empty text; a text that cannot be copied for want
// of memory is refused with out untouched.
TEST(Variant, CheckedReadsTellAStoredZeroFromARefusal)
{
    double d = 1.0;
    EXPECT_TRUE(ZEQKelVariant(0L).Get(d));
    EXPECT_EQ(d, 0.0);
    d = 1.0;
    EXPECT_FALSE(ZEQKelVariant(ZEQKelComplexDouble{0.0, 0.0}).Get(d));
    EXPECT_EQ(d, 1.0);

    ZEQKelVariant noText;
    noText.Init(ZEQKelVariant::eKindString);
    ZEQKelString out("kept");
    EXPECT_TRUE(noText.Get(out));
    EXPECT_EQ(out.length(), 0u);

    const ZEQKelVariant text(ZEQKelString("a text to copy"));
    out = "kept";
    {
        zeqkel_test::FailNthAllocation failure(1);
        EXPECT_FALSE(text.Get(out));
        EXPECT_TRUE(failure.Fired());
    }
    EXPECT_EQ(std::string(out.c_str()), "kept");
}

// Texts in heap blocks of exactly their length and NUL, as the variant's own
// copies are: under the address sanitizer, a copy, a read or a text taken one
// byte too long is caught.
TEST(Variant, TextsStayInsideExactSizeBlocks)
{
    for (const char* sample : {"", "x", "a text of some length"})
    {
        const std::size_t length = std::strlen(sample);
        const std::unique_ptr<char[]> chars(new char[length + 1]);
        std::memcpy(chars.get(), sample, length + 1);

        ZEQKelVariant v(static_cast<const char*>(chars.get()));
        const ZEQKelVariant copy(v);
        ZEQKelVariant assigned(ZEQKelString("old"));
        assigned = copy;
        v = ZEQKelString(chars.get());
        EXPECT_EQ(Text(v), sample);
        EXPECT_EQ(Text(copy), sample);
        EXPECT_EQ(Text(assigned), sample);
        ZEQKelString read;
        EXPECT_TRUE(assigned.Get(read));
        EXPECT_EQ(std::string(read.c_str()), sample);
    }
}

TEST(Variant, TextWithoutMemoryLeavesAStringKindWithoutText)
{
    const ZEQKelString text("a text to copy");
    const long long before = zeqkel_test::LiveAllocations();
    {
        ZEQKelVariant v(1.0);
        v.Init(ZEQKelVariant::eKindString);
        {
            zeqkel_test::FailNthAllocation failure(1);
            v = text;
            EXPECT_TRUE(failure.Fired());
        }
        EXPECT_EQ(v.GetType(), ZEQKelVariant::eKindString);
        EXPECT_EQ(Text(v), "");
        {
            zeqkel_test::FailNthAllocation failure(1);
            const ZEQKelVariant copy{ZEQKelVariant(text)};
            EXPECT_TRUE(failure.Fired());
            EXPECT_EQ(copy.GetType(), ZEQKelVariant::eKindString);
        }
        v = text;
        EXPECT_EQ(Text(v), "a text to copy");
    }
    EXPECT_EQ(zeqkel_test::LiveAllocations(), before);
}

namespace
{

// Sets the time zone for one test and restores the previous one.
class TimeZone
{
public:
    explicit TimeZone(const char* zone)
    {
        const char* old = std::getenv("TZ");
        mHadZone = old != nullptr;
        if (mHadZone)
            mOldZone = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone()
    {
        if (mHadZone)
            setenv("TZ", mOldZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool mHadZone = false;
    std::string mOldZone;
};

} // namespace

TEST(Variant, DateTextIsTheLocalTimeInAsctimeForm)
{
    const struct
    {
        const char* zone;
        std::int32_t time;
        const char* text;
    } cases[] = {
        {"UTC0", 0, "Thu Jan  1 00:00:00 1970\n"},
        {"EST5", 0, "Wed Dec 31 19:00:00 1969\n"},
        {"UTC0", -1, "Wed Dec 31 23:59:59 1969\n"},
        {"UTC0", INT32_MAX, "Tue Jan 19 03:14:07 2038\n"},
        {"UTC0", INT32_MIN, "Fri Dec 13 20:45:52 1901\n"},
    };
    for (const auto& c : cases)
    {
        TimeZone zone(c.zone);
        EXPECT_EQ(Text(ZEQKelVariant(ZEQKelDate{c.time})), c.text) << c.zone << " " << c.time;
    }
}

// The text follows a time zone the program changes at run time without
// calling tzset itself, as the plain localtime would.
TEST(Variant, DateTextFollowsATimeZoneChangedAtRunTime)
{
    TimeZone zone("UTC0");
    const ZEQKelVariant epoch(ZEQKelDate{0});
    EXPECT_EQ(Text(epoch), "Thu Jan  1 00:00:00 1970\n");
    setenv("TZ", "<+05>-5", 1); // restored with the previous zone by `zone`
    EXPECT_EQ(Text(epoch), "Thu Jan  1 05:00:00 1970\n");
    setenv("TZ", "EST5", 1);
    EXPECT_EQ(Text(epoch), "Wed Dec 31 19:00:00 1969\n");
}
