// The allocation-failure sweep: every operation of the library that takes
// memory, run with its 1st, 2nd, ... allocation request failing until a round
// runs through without a failure. One table lists the operations. At each n
// the round checks that the operation gives its documented failure result or
// succeeds in full, that its object is still consistent and usable, and the
// sweep checks that no block is left behind once the objects are gone.
//
// A round prepares its objects and inspects the results under
// PauseAllocationFailures, so that only the swept operation's own requests
// count, and destroys everything it made before it returns.
#include "ZEQKel3DVector.h"
#include "ZEQKelFile.h"
#include "ZEQKelFunctions.h"
#include "ZEQKelHashMap.h"
#include "ZEQKelInternal.h"
#include "ZEQKelMassMatrix.h"
#include "ZEQKelMessageInternal.h"
#include "ZEQKelMetaClass.h"
#include "ZEQKelNodeAllocator.h"
#include "ZEQKelRedBlackTree.h"
#include "ZEQKelRefCount.h"
#include "ZEQKelSortAndSearch.h"
#include "ZEQKelString.h"
#include "ZEQKelStringCacheInternal.h"
#include "ZEQKelSweepSupport.h"
#include "ZEQKelTestSupport.h"
#include "ZEQKelTrace.h"
#include "ZEQKelUnicodeString.h"
#include "ZEQKelVariant.h"
#include "ZEQKelVector.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace
{

using Failure = zeqkel_test::FailNthAllocation;
using Pause = zeqkel_test::PauseAllocationFailures;

// Made at namespace scope, before any round runs, so building it is not counted among a round's
// requests. The naming forms of new and delete take it by reference, ZEQKelMalloc_F and
// ZEQKelFree_F by address.
const ZEQKelSourceFile cSweepFile("tests/robustness_test.cpp");

// A caller's countable object, destroyed through its virtual destructor.
class SweptObject : public ZEQKelCountable
{
public:
    virtual ~SweptObject() = default;
};

// ---- the object model and the allocation pair -----------------------------

void RootNew(const Failure& failure)
{
    // A failed request shows up here as a null pointer and not as std::bad_alloc. That depends on
    // the class's operator new being declared non-throwing: only then does the language skip the
    // constructor when the allocation returns null.
    SweptObject* object = new SweptObject;
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(object, nullptr);
        return;
    }
    ASSERT_NE(object, nullptr);
    // The answer 1 shows that a new object starts with a count of 0. The round then deletes the
    // object directly and does not go through the count.
    EXPECT_EQ(object->IncRef(), 1);
    delete object;
}

void RootNewArray(const Failure& failure)
{
    // One request covers all five elements, so a failure gives null for the whole array and not a
    // shorter one. On success the loop below checks that each element was constructed with a count
    // of 0.
    SweptObject* objects = new SweptObject[5];
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(objects, nullptr);
        return;
    }
    ASSERT_NE(objects, nullptr);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(objects[i].GetRef(), 0);
    delete[] objects;
}

void RootNewNamingTheSource(const Failure& failure)
{
    SweptObject* object = new (__LINE__, cSweepFile) SweptObject;
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(object, nullptr);
        return;
    }
    ASSERT_NE(object, nullptr);
    // SweptObject does not override IsA, so the name reported is the one inherited from its base.
    EXPECT_STREQ(object->IsA(), "ZEQKelCountable");
    // Called as a function because a delete expression has no way to pass the line and the source
    // file.
    ZEQKelRoot::operator delete(object, __LINE__, cSweepFile);
}

void MallocF(const Failure& failure)
{
    // The block must come back zero-filled: on success all 100 bytes are compared with a static
    // array of zeros. The matching free takes the address of the pointer, not the pointer itself.
    void* block = ZEQKelMalloc_F(100, __LINE__, &cSweepFile);
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(block, nullptr);
        return;
    }
    ASSERT_NE(block, nullptr);
    static const char zeros[100] = {};
    EXPECT_EQ(std::memcmp(block, zeros, sizeof zeros), 0);
    ZEQKelFree_F(&block, __LINE__, &cSweepFile);
}

// A failed growth keeps the old block and its contents.
void CHeapRealloc(const Failure& failure)
{
    // The pattern of most rounds: setup keeps failures off while the objects are prepared,
    // Resume() arms them just before the swept call, and a second Pause turns them off again
    // before anything is inspected.
    Pause setup;
    char* block = nullptr;
    block = static_cast<char*>(detail::CHeapMalloc(8));
    ASSERT_NE(block, nullptr);
    std::memcpy(block, "kept", 5);
    setup.Resume();
    // The result goes into a pointer of its own. When the growth fails, block is still owned by
    // the round and has to be freed; assigning the null to block would lose it.
    char* grown = static_cast<char*>(detail::CHeapRealloc(block, 1 << 16));
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(grown, nullptr);
        EXPECT_STREQ(block, "kept");
        detail::CHeapFree(block);
        return;
    }
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(grown, "kept");
    // Writes offset 65535, the last byte of the 65536 requested, so the block must really have the
    // new size and not just a copy of the old 8 bytes.
    grown[(1 << 16) - 1] = 'x';
    detail::CHeapFree(grown);
}

// ---- strings and the string cache -----------------------------------------

bool Holds(const ZEQKelString& s, const char* text)
{
    // Compares the stored length as well as the characters, since strcmp alone would miss a length
    // left out of step with the text, such as 5 recorded for "abc".
    return s.length() == std::strlen(text) && std::strcmp(s.c_str(), text) == 0;
}

bool IsTheEmptyString(const ZEQKelString& s)
{
    // Compares addresses, not text: a string whose allocation failed must point at the one shared
    // empty block. A string with a private block that happens to hold no characters would not
    // pass.
    return s.c_str() == ZEQKelConstString::EmptyString().c_str();
}

void StringFromText(const Failure& failure)
{
    ZEQKelString s("a text of its own");
    Pause pause;
    EXPECT_TRUE(failure.Fired() ? IsTheEmptyString(s) : Holds(s, "a text of its own"));
    // Appending with failures paused shows that the string is usable either way: the failed string
    // goes from 0 characters to 1, the complete one from 17 to 18.
    s += "!";
    EXPECT_EQ(s.length(), failure.Fired() ? 1u : 18u);
}

void StringOfRepeatedCharacter(const Failure& failure)
{
    ZEQKelString s('x', 40);
    Pause pause;
    EXPECT_TRUE(failure.Fired() ? IsTheEmptyString(s) : Holds(s, std::string(40, 'x').c_str()));
}

void UnicodeStringFromText(const Failure& failure)
{
    const ZEQKelUnicodeString s("wide text");
    Pause pause;
    EXPECT_TRUE(failure.Fired() ? IsTheEmptyString(s) : Holds(s, "wide text"));
    // The object reports its own class even when its text could not be stored, because only the
    // text is lost and not the construction.
    EXPECT_STREQ(s.IsA(), "ZEQKelUnicodeString");
}

// Appending to a shared string: unchanged on failure, the sharer never changes.
void StringAppend(const Failure& failure)
{
    Pause setup;
    ZEQKelString s, sharer;
    s = "abc";
    sharer = s;
    setup.Resume();
    // The appended text is wrapped in a ZEQKelConstString, and s shares its text with sharer at
    // this point. The result must therefore go to a block other than the shared one.
    s += ZEQKelConstString("defgh");
    Pause pause;
    EXPECT_TRUE(Holds(s, failure.Fired() ? "abc" : "abcdefgh"));
    EXPECT_TRUE(Holds(sharer, "abc"));
}

void StringConcatenation(const Failure& failure)
{
    Pause setup;
    ZEQKelString a, b;
    a = "left ";
    b = "right";
    setup.Resume();
    const ZEQKelString sum = a + b;
    Pause pause;
    // The sum is all or nothing: a failure gives an empty text, not "left " alone. Only the text
    // is compared here, not the address of the shared empty block.
    EXPECT_TRUE(failure.Fired() ? Holds(sum, "") : Holds(sum, "left right"));
    EXPECT_TRUE(Holds(a, "left ") && Holds(b, "right"));
}

void StringAssignText(const Failure& failure)
{
    Pause setup;
    ZEQKelString s;
    s = "short";
    setup.Resume();
    // Unlike a failed append, a failed assignment does not keep the old text: the string ends up
    // as the shared empty one, not as "short".
    s = "a text longer than the block";
    Pause pause;
    EXPECT_TRUE(failure.Fired() ? IsTheEmptyString(s) : Holds(s, "a text longer than the block"));
}

// The writing operations of a shared string each need a private copy first:
// without one the string keeps its text, and the sharer never changes.
template <typename Write>
void WriteOnSharedBlock(const Failure& failure, const char* text, Write write, const char* written)
{
    // The callers pass a text and a written result that differ. Otherwise a write that silently
    // did nothing would pass in a round without a failure.
    Pause setup;
    ZEQKelString s, sharer;
    s = text;
    sharer = s;
    setup.Resume();
    write(s);
    Pause pause;
    EXPECT_TRUE(Holds(s, failure.Fired() ? text : written));
    EXPECT_TRUE(Holds(sharer, text));
}

void StringCaseOnSharedBlock(const Failure& failure)
{
    WriteOnSharedBlock(
        failure, " Mixed Case ", [](ZEQKelString& s) { s.UpCase(); }, " MIXED CASE ");
}

void StringBlanksOnSharedBlock(const Failure& failure)
{
    // The text has a leading, a doubled inner and a trailing blank, and the expected result has
    // none of them, so one call covers all three places.
    WriteOnSharedBlock(
        failure, " Mixed  Case ", [](ZEQKelString& s) { s.RemoveBlanks(7); }, "MixedCase");
}

void StringEraseOnSharedBlock(const Failure& failure)
{
    // Erasing from position 4 without a count removes everything to the end, the bar included,
    // which leaves the 4 characters of "keep".
    WriteOnSharedBlock(
        failure, "keep|drop", [](ZEQKelString& s) { s.erase(4); }, "keep");
}

void StringDataOnSharedBlock(const Failure& failure)
{
    Pause setup;
    ZEQKelString s, sharer;
    s = "data";
    sharer = s;
    setup.Resume();
    // data() hands out writable characters, so a shared string must get its own block before the
    // pointer is returned. Null reports that it could not. The write through chars below then
    // changes s and must leave sharer at "data".
    char* chars = s.data();
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(chars, nullptr);
        return;
    }
    ASSERT_NE(chars, nullptr);
    chars[0] = 'D';
    EXPECT_TRUE(Holds(s, "Data") && Holds(sharer, "data"));
}

// The cache keeps one entry for the empty text for good once a failed
// CreateInCache has linked it in, and a spare entry behind it: both are made
// before the sweep counts blocks.
void StringCacheWarmUp()
{
    {
        // Makes the first request fail. The braces end the forced failure before the second
        // CreateInCache, which has to succeed.
        Failure failure(1);
        ZEQKelString::CreateInCache("warm-up");
    }
    ZEQKelString::CreateInCache("warm-up");
    ZEQKelString::CheckCache();
}

void StringCacheEntry(const Failure& failure)
{
    const unsigned int entriesBefore = detail::StringCacheSize();
    // Bound as a reference, so it does not hold the cached text the way a string copy does. The
    // entry count can return to its old value at the end only because of that.
    const ZEQKelString& cached = ZEQKelString::CreateInCache("a text for the cache");
    Pause pause;
    EXPECT_TRUE(failure.Fired() ? Holds(cached, "") : Holds(cached, "a text for the cache"));
    EXPECT_EQ(detail::StringCacheIsValid(), 1);
    {
        // A copy that holds the text, made with failures paused, so it succeeds even when the
        // swept call did not. While it lives CheckCache must keep the entry; once the braces end,
        // the next CheckCache drops it and the size returns to entriesBefore.
        const ZEQKelString held(ZEQKelString::CreateInCache("a text for the cache"));
        EXPECT_TRUE(Holds(held, "a text for the cache"));
        ZEQKelString::CheckCache();
        EXPECT_EQ(detail::StringCacheSize(), entriesBefore + 1); // the held text stays
    }
    ZEQKelString::CheckCache();
    EXPECT_EQ(detail::StringCacheSize(), entriesBefore);
}

// ---- containers -------------------------------------------------------------

void* Slot(int n)
{
    // Builds distinct non-null pointer values, such as 16 for Slot(1) and 80 for Slot(5). They
    // point at no object and serve only to be stored and compared, so they must not be
    // dereferenced.
    return reinterpret_cast<void*>(static_cast<std::uintptr_t>(n) * 16);
}

void PointerVectorGrowth(const Failure& failure)
{
    Pause setup;
    ZEQKelPVoidVector v;
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(v.push_back(Slot(i)), 1);
    // The vector must be exactly full here, or the push_back below would find room and make no
    // request of its own.
    ASSERT_EQ(v.size(), v.capacity());
    setup.Resume();
    const int pushed = v.push_back(Slot(5));
    void** inserted = v.insert(v.begin() + 1, 20, Slot(6));
    Pause pause;
    // A failed insert returns end(). The two calls are judged separately because one can fail
    // while the other succeeds: the size is 25 when both work, 24 when only the insert does and 5
    // when only the push_back does.
    const bool insertedAll = inserted != v.end();
    EXPECT_TRUE((pushed == 1 && insertedAll) || failure.Fired());
    EXPECT_EQ(v.size(), 4u + (pushed == 1 ? 1u : 0u) + (insertedAll ? 20u : 0u));
    if (insertedAll)
    {
        // This insert returns the last element inserted, not the first: 20 elements placed from
        // index 1 occupy indexes 1 to 20.
        EXPECT_EQ(inserted, v.begin() + 20);
    }
    EXPECT_EQ(v[0], Slot(1));
    EXPECT_EQ(v.push_back(Slot(7)), 1);
}

void PointerVectorReplacement(const Failure& failure)
{
    Pause setup;
    ZEQKelPVoidVector v, other;
    ASSERT_EQ(v.assign(3, Slot(1)), 1);
    ASSERT_EQ(other.assign(8, Slot(2)), 1);
    setup.Resume();
    // The source has 8 elements against 3 in the target. A failed replacement leaves neither the
    // old elements nor their storage, so both size and capacity are 0 afterwards.
    v = other;
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(v.size(), 0u);
        EXPECT_EQ(v.capacity(), 0u);
    }
    else
        EXPECT_TRUE(v == other);
    EXPECT_EQ(v.push_back(Slot(3)), 1);
}

void PointerVectorCopy(const Failure& failure)
{
    Pause setup;
    ZEQKelPVoidVector v;
    ASSERT_EQ(v.assign(6, Slot(4)), 1);
    setup.Resume();
    // A constructor has no result to return, so an empty copy is the only sign of failure that the
    // caller sees.
    const ZEQKelPVoidVector copy(v);
    Pause pause;
    EXPECT_EQ(copy.size(), failure.Fired() ? 0u : 6u);
}

void TypedVectorGrowth(const Failure& failure)
{
    Pause setup;
    ZEQKelVector<int> v;
    ASSERT_EQ(v.assign(3, 7), 1);
    setup.Resume();
    // A failed resize returns 0 and keeps the 3 old elements. A successful one fills the 27 new
    // places with 9. Either way index 2 still holds 7.
    const int done = v.resize(30, 9);
    Pause pause;
    EXPECT_EQ(done, failure.Fired() ? 0 : 1);
    EXPECT_EQ(v.size(), failure.Fired() ? 3u : 30u);
    EXPECT_EQ(v[2], 7);
}

void TreeInsert(const Failure& failure)
{
    Pause setup;
    ZEQKelSet<int> set;
    for (int key : {5, 1, 9})
        ASSERT_TRUE(set.insert(key).second);
    setup.Resume();
    const auto result = set.insert(4);
    Pause pause;
    if (failure.Fired())
    {
        // Failure is reported as the end iterator together with false. The tree must then still
        // hold its 3 keys, pass its own validity check and accept a further key.
        EXPECT_TRUE(result.first == set.end() && !result.second);
        EXPECT_EQ(set.size(), 3u);
    }
    else
        EXPECT_EQ(*result.first, 4);
    EXPECT_EQ(set.IsValid(), 1);
    EXPECT_TRUE(set.insert(12).second);
}

void TreeCopy(const Failure& failure)
{
    Pause setup;
    ZEQKelSet<ZEQKelString> set;
    for (const char* key : {"m", "c", "x", "a", "e"})
        ASSERT_TRUE(set.insert(ZEQKelString(key)).second);
    setup.Resume();
    // Copying takes several keys, so a request can fail part way through. The copy must then be
    // empty and still valid, not hold the keys copied up to that point.
    ZEQKelSet<ZEQKelString> copy(set);
    Pause pause;
    EXPECT_EQ(copy.size(), failure.Fired() ? 0u : 5u);
    EXPECT_EQ(copy.IsValid(), 1);
    copy = set; // usable afterwards
    EXPECT_EQ(copy.size(), 5u);
}

void TreeAssignment(const Failure& failure)
{
    Pause setup;
    ZEQKelSet<int> set, target;
    for (int key = 0; key < 6; ++key)
        ASSERT_TRUE(set.insert(key).second);
    ASSERT_TRUE(target.insert(100).second);
    setup.Resume();
    // The old content is not restored on failure: the target ends up empty, without the 100 it
    // held before.
    target = set;
    Pause pause;
    EXPECT_EQ(target.size(), failure.Fired() ? 0u : 6u);
    EXPECT_EQ(target.IsValid(), 1);
}

void TreeConstruction(const Failure& failure)
{
    // Two kinds of failure are possible here. The object itself may not be allocated, which gives
    // null, or the object exists but its header does not. In the second case the tree still has to
    // pass IsValid and be deletable.
    ZEQKelSet<int>* set = new ZEQKelSet<int>;
    Pause pause;
    if (failure.Fired() && set == nullptr)
        return;
    ASSERT_NE(set, nullptr);
    const bool inserted = set->insert(1).second;
    EXPECT_TRUE(inserted || failure.Fired()); // a tree without its header takes nothing
    EXPECT_EQ(set->IsValid(), 1);
    delete set;
}

void HashSetInsert(const Failure& failure)
{
    Pause setup;
    ZEQKelHashSet<int> set;
    for (int key = 0; key < 7; ++key) // full: the next insertion grows the buckets
        ASSERT_TRUE(set.insert(key).second);
    setup.Resume();
    const auto result = set.insert(70);
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_TRUE(result.first == set.end() && !result.second);
        EXPECT_EQ(set.size(), 7u);
    }
    else
        EXPECT_EQ(*result.first, 70);
    // Growing the buckets moves the existing entries, so all seven keys are looked up again after
    // a failed insertion as well as after a complete one.
    for (int key = 0; key < 7; ++key)
        EXPECT_EQ(set.count(key), 1u);
    EXPECT_TRUE(set.insert(71).second);
}

// Find-or-insert on a map whose first slab of nodes is full: the new entry
// needs another (growing the buckets is HashSetInsert's round).
void HashMapFindOrInsert(const Failure& failure, bool assign)
{
    Pause setup;
    ZEQKelHashMap<ZEQKelString, int> map;
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(map.insert(ZEQKelString(std::to_string(i).c_str()), i).second);
    // Made while failures are paused, so the key's own block is not counted. Only what the map
    // requests for the new entry is.
    const ZEQKelString key("new");
    setup.Resume();
    // Both calls must return the same type for the conditional expression to compile, which lets
    // one set of checks serve both operations.
    const auto result = assign ? map.insert_or_assign(key, 8) : map.try_emplace(key, 8);
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_TRUE(result.first == map.end() && !result.second);
        EXPECT_EQ(map.size(), 8u);
        EXPECT_FALSE(map.contains("new"));
    }
    else
        EXPECT_EQ(result.first->second, 8);
    EXPECT_EQ(map.find("7")->second, 7);
}

// The table stores plain function pointers that take only the Failure, so the choice between the
// two map calls is fixed in a wrapper for each.
void HashMapTryEmplace(const Failure& failure)
{
    HashMapFindOrInsert(failure, false);
}

void HashMapInsertOrAssign(const Failure& failure)
{
    HashMapFindOrInsert(failure, true);
}

void HashMapCopy(const Failure& failure)
{
    Pause setup;
    ZEQKelHashMap<ZEQKelString, int> map;
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(map.insert(ZEQKelString(std::to_string(i).c_str()), i).second);
    setup.Resume();
    const ZEQKelHashMap<ZEQKelString, int> copy(map);
    Pause pause;
    EXPECT_EQ(copy.size(), failure.Fired() ? 0u : 5u);
    if (!failure.Fired())
    {
        EXPECT_EQ(copy.find(ZEQKelString("3"))->second, 3);
    }
}

void HashSetAssignment(const Failure& failure)
{
    Pause setup;
    ZEQKelHashSet<int> set, target;
    for (int key = 0; key < 5; ++key)
        ASSERT_TRUE(set.insert(key).second);
    ASSERT_TRUE(target.insert(99).second);
    setup.Resume();
    // As with the tree, a failed assignment leaves the target empty and the earlier 99 is gone.
    target = set;
    Pause pause;
    EXPECT_EQ(target.size(), failure.Fired() ? 0u : 5u);
    // 42 is in neither set, so it has to go in as a new key whether the target is now empty or
    // holds 0 to 4.
    EXPECT_TRUE(target.insert(42).second);
}

void HashSetResize(const Failure& failure)
{
    Pause setup;
    ZEQKelHashSet<int> set;
    ASSERT_TRUE(set.insert(1).second);
    setup.Resume();
    const unsigned int bucketsBefore = set.bucket_count();
    const int done = set.resize(500);
    Pause pause;
    EXPECT_EQ(done, failure.Fired() ? 0 : 1);
    // The bucket count may rise only when the call reported success, so a failed resize must leave
    // the table at its old size with key 1 still found.
    EXPECT_EQ(set.bucket_count() > bucketsBefore, done == 1);
    EXPECT_EQ(set.count(1), 1u);
}

int CompareInts(const void* a, const void* b)
{
    const int x = *static_cast<const int*>(a), y = *static_cast<const int*>(b);
    // Compares instead of returning x - y, which would overflow for values far apart, such as the
    // smallest int and 1.
    return x < y ? -1 : x > y ? 1 : 0;
}

// The generic sort takes one scratch element; without it the array stays as it was.
void SortWithoutDuplicates(const Failure& failure)
{
    int values[] = {4, 1, 4, 3, 1};
    // The result is the number of distinct values: 4, 1, 4, 3, 1 becomes 1, 3, 4 at the front and
    // 3 is returned. Five elements have at least one distinct value, so 0 can only mean failure.
    const unsigned int unique = ZEQKelSortWithoutDuplicates(values, 5, sizeof(int), CompareInts);
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(unique, 0u);
        const int untouched[] = {4, 1, 4, 3, 1};
        EXPECT_EQ(std::memcmp(values, untouched, sizeof values), 0);
        return;
    }
    EXPECT_EQ(unique, 3u);
    EXPECT_TRUE(values[0] == 1 && values[1] == 3 && values[2] == 4);
}

// ---- fixed arrays ---------------------------------------------------------------

void StringArrayGrowth(const Failure& failure)
{
    Pause setup;
    ZEQKelArrayZEQKelString array;
    for (int i = 0; i < 10; ++i) // the first storage holds 10
        ASSERT_TRUE(array.push_back(ZEQKelString("e")));
    const ZEQKelString eleventh("eleventh");
    setup.Resume();
    const bool pushed = array.push_back(eleventh);
    Pause pause;
    EXPECT_EQ(pushed, !failure.Fired());
    EXPECT_EQ(array.size(), pushed ? 11 : 10);
    ZEQKelString last;
    EXPECT_TRUE(array.GetAtIndex(array.size() - 1, last));
    EXPECT_TRUE(Holds(last, pushed ? "eleventh" : "e"));
}

void StringArrayCopies(const Failure& failure)
{
    Pause setup;
    ZEQKelArrayZEQKelString array;
    // Setting index 3 of an empty array extends it to 4 elements, which is the size expected of
    // the copy below.
    ASSERT_TRUE(array.SetAtIndex(3, ZEQKelString("fourth")));
    setup.Resume();
    ZEQKelArrayZEQKelString copy(array);
    ZEQKelString* raw = nullptr;
    // CopyArray allocates a new array and returns it through the pointer, so the caller owns it
    // and frees it with delete[]. That also works when the pointer stayed null.
    copy.CopyArray(raw);
    Pause pause;
    // The failure may hit the copy or the raw array, so each is checked separately. The contents
    // are compared only when both were made.
    EXPECT_TRUE(copy.size() == 4 || (copy.size() == 0 && failure.Fired()));
    EXPECT_TRUE(raw != nullptr || failure.Fired());
    if (raw != nullptr && copy.size() == 4)
    {
        EXPECT_TRUE(Holds(raw[3], "fourth"));
    }
    delete[] raw;
}

void IntArrayCapacity(const Failure& failure)
{
    Pause setup;
    ZEQKelArrayint array;
    ASSERT_TRUE(array.Initialize(4, nullptr));
    array[3] = 33;
    setup.Resume();
    const bool changed = array.ChangeCapacity(40);
    // Index 60 lies beyond the 40 just reserved, so this call has to grow the storage again. If it
    // succeeds the size is 61, even when the capacity change before it failed.
    const bool set = array.SetAtIndex(60, 6);
    Pause pause;
    EXPECT_EQ(changed && set, !failure.Fired());
    int value = 0;
    EXPECT_TRUE(array.GetAtIndex(3, value));
    EXPECT_EQ(value, 33);
    EXPECT_EQ(array.size(), set ? 61 : 4);
}

// ---- engineering values -----------------------------------------------------------

void VariantText(const Failure& failure)
{
    ZEQKelVariant text("a variant text");
    Pause pause;
    // The kind stays a string even when the text could not be stored, so a failed variant reads as
    // an empty text.
    EXPECT_EQ(text.GetType(), ZEQKelVariant::eKindString);
    EXPECT_TRUE(Holds(ZEQKelString(text), failure.Fired() ? "" : "a variant text"));
    text = "again"; // a text variant takes texts only
    EXPECT_TRUE(Holds(ZEQKelString(text), "again"));
}

void VariantCopy(const Failure& failure)
{
    // The lambda lets a const object be initialized with failures paused. Its Pause ends when the
    // lambda returns, so the copy that follows is counted.
    const ZEQKelVariant original = []
    {
        Pause pause;
        return ZEQKelVariant("copied text");
    }();
    ZEQKelVariant copy(original);
    Pause pause;
    EXPECT_TRUE(Holds(ZEQKelString(copy), failure.Fired() ? "" : "copied text"));
    EXPECT_TRUE(Holds(ZEQKelString(original), "copied text"));
}

void MassMatrixArrays(const Failure& failure)
{
    const int numbers[] = {10, 20, 30};
    ZEQKelMassMatrix matrix(3, numbers);
    Pause pause;
    // A matrix that lacks any of its storage reports 0 nodes. Reads from it then give 0.0 and 0
    // instead of touching missing arrays.
    EXPECT_EQ(matrix.GetNumNodes(), failure.Fired() ? 0u : 3u);
    matrix.SetMassValue(2, 1, 1.5); // ignored when the matrix has no nodes
    EXPECT_EQ(matrix.GetMassValue(2, 1), failure.Fired() ? 0.0 : 1.5);
    EXPECT_EQ(matrix.GetUserNumber(1), failure.Fired() ? 0 : 20);
}

// ---- messages -----------------------------------------------------------------------

// A display that answers 80 (show and ignore from now on) and remembers what it showed.
class IgnoringDisplay : public ZEQKelMsgDisplay
{
public:
    explicit IgnoringDisplay(const char* catalog) : ZEQKelMsgDisplay(catalog) {}
    // Three states can be told apart: "(none)" means that nothing was shown, "(null)" that a
    // message was shown without a catalog, and any other text is the catalog passed in.
    std::string mCatalogShown = "(none)";

protected:
    unsigned long DisplayMessage(unsigned long, const char* catalog, const char*,
                                 const char*) override
    {
        mCatalogShown = catalog ? catalog : "(null)";
        return 80;
    }
};

void MessageIgnoreList(const Failure& failure)
{
    IgnoringDisplay* display = nullptr;
    Pause setup;
    display = new IgnoringDisplay("SWEEP");
    ASSERT_NE(display, nullptr);
    setup.Resume();
    const int entriesBefore = detail::IgnoreListSize();
    // The answer is 80 in a failed round too, because the message is shown before the failure
    // matters. What is lost is only its entry in the ignore list.
    const unsigned long answer = display->PrintWarningMessage("W1", "ignore /P1", "me");
    Pause pause;
    EXPECT_EQ(answer, 80u);
    EXPECT_EQ(detail::IgnoreListSize(), entriesBefore + (failure.Fired() ? 0 : 1));
    // Ignored messages are not shown again; one that could not be listed is.
    EXPECT_EQ(display->PrintWarningMessage("W1", "again"), failure.Fired() ? 80u : 0u);
    // Needed after a failed round as well: the repeated W1 was answered 80 with failures paused,
    // which lists it. Without this the entry would outlive the round and count as a block left
    // behind.
    ZEQKelMsgDisplay::StartTransaction("SWEEP"); // empties the catalog's entries
    ZEQKelMsgDisplay::EndTransaction(0);
    EXPECT_EQ(detail::IgnoreListSize(), entriesBefore);
    delete display;
}

void MessageCatalogCopy(const Failure& failure)
{
    Pause setup;
    IgnoringDisplay* display = nullptr;
    display = new IgnoringDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    setup.Resume();
    display->SetMsgCatalog("CATALOG");
    Pause pause;
    display->PrintInfoMessage("I1", "text");
    EXPECT_EQ(display->mCatalogShown, failure.Fired() ? "(null)" : "CATALOG");
    // Showing I1 was answered 80 and so listed it. The transaction must name the catalog under
    // which it was listed, which is null when the copy of the name failed.
    ZEQKelMsgDisplay::StartTransaction(failure.Fired() ? nullptr : "CATALOG");
    ZEQKelMsgDisplay::EndTransaction(0);
    delete display;
}

void MessageDisplayCreation(const Failure& failure)
{
    ZEQKelMsgDisplay* display = ZEQKelMsgDisplay::CreateInstance();
    Pause pause;
    EXPECT_EQ(display == nullptr, failure.Fired());
    delete display;
}

// ---- files ----------------------------------------------------------------------------

// A file object itself takes memory only as any registered object does (its
// name is shared); the owner's name needs a buffer and a string.
void FileOwnerName(const Failure& failure)
{
    Pause setup;
    ZEQKelString path, name;
    path = ZEQKEL_SOURCE_DIR "/CMakeLists.txt";
    name = "unchanged";
    setup.Resume();
    // The result -2 reports the failed allocation, and 0 a name that was found. The name is
    // written only in the second case.
    const int result = ZEQKelFile::OwnerName(path, name);
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(result, -2);
        EXPECT_TRUE(Holds(name, "unchanged"));
        return;
    }
    if (result == 0)
    {
        EXPECT_GT(name.length(), 0u);
    }
    else
    {
        EXPECT_TRUE(Holds(name, "unchanged")); // an owner without an account name
    }
}

// A whole line longer than the reader keeps on the stack: its store grows
// and its string takes a block. A failed round leaves the line as it was and
// the file at the line's start.
void FileWholeLine(const Failure& failure)
{
    Pause setup;
    // Declared before the file object, so it is destroyed after it and the directory outlives the
    // reader.
    const zeqkel_test::TempDir dir;
    const std::string text(1000, 'x');
    std::FILE* out = std::fopen(dir.File("line.txt").c_str(), "wb");
    ASSERT_NE(out, nullptr);
    // Written in binary mode, so the carriage return reaches the file as it stands. The line read
    // back must be the 1000 characters alone, without "\r\n"; the second line is there to reveal a
    // read that goes too far.
    std::fputs((text + "\r\nnext\n").c_str(), out);
    std::fclose(out);
    ZEQKelString path, line;
    path = dir.File("line.txt").c_str();
    line = "unchanged";
    ZEQKelFile file(path, "rb");
    setup.Resume();
    const bool got = file.GetLine(line, 0);
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_FALSE(got);
        EXPECT_TRUE(Holds(line, "unchanged"));
        EXPECT_EQ(file.GetErrno(), ENOMEM);
        // The retry must deliver the whole line. Had the failed call left the position further on,
        // it would give the rest of the line or "next" instead.
        ASSERT_TRUE(file.GetLine(line, 0));
    }
    else
    {
        EXPECT_TRUE(got);
    }
    EXPECT_TRUE(Holds(line, text.c_str()));
}

// ---- the table ------------------------------------------------------------

struct SweptOperation
{
    const char* name; // a test-name identifier
    void (*round)(const Failure& failure);
    // Makes what the library keeps for good once made, before blocks are
    // counted (null: nothing).
    void (*warmUp)();
};

// Both the parameterized suite and the summary test walk this table, so an operation is added by
// one entry. The names must differ from each other, since gtest uses them as test names.
const SweptOperation cOperations[] = {
    {"RootNew", RootNew, nullptr},
    {"RootNewArray", RootNewArray, nullptr},
    {"RootNewNamingTheSource", RootNewNamingTheSource, nullptr},
    {"MallocF", MallocF, nullptr},
    {"CHeapRealloc", CHeapRealloc, nullptr},
    {"StringFromText", StringFromText, nullptr},
    {"StringOfRepeatedCharacter", StringOfRepeatedCharacter, nullptr},
    {"UnicodeStringFromText", UnicodeStringFromText, nullptr},
    {"StringAppend", StringAppend, nullptr},
    {"StringConcatenation", StringConcatenation, nullptr},
    {"StringAssignText", StringAssignText, nullptr},
    {"StringCaseOnSharedBlock", StringCaseOnSharedBlock, nullptr},
    {"StringBlanksOnSharedBlock", StringBlanksOnSharedBlock, nullptr},
    {"StringEraseOnSharedBlock", StringEraseOnSharedBlock, nullptr},
    {"StringDataOnSharedBlock", StringDataOnSharedBlock, nullptr},
    {"StringCacheEntry", StringCacheEntry, StringCacheWarmUp},
    {"PointerVectorGrowth", PointerVectorGrowth, nullptr},
    {"PointerVectorReplacement", PointerVectorReplacement, nullptr},
    {"PointerVectorCopy", PointerVectorCopy, nullptr},
    {"TypedVectorGrowth", TypedVectorGrowth, nullptr},
    {"TreeInsert", TreeInsert, nullptr},
    {"TreeCopy", TreeCopy, nullptr},
    {"TreeAssignment", TreeAssignment, nullptr},
    {"TreeConstruction", TreeConstruction, nullptr},
    {"HashSetInsert", HashSetInsert, nullptr},
    {"HashMapTryEmplace", HashMapTryEmplace, nullptr},
    {"HashMapInsertOrAssign", HashMapInsertOrAssign, nullptr},
    {"HashMapCopy", HashMapCopy, nullptr},
    {"HashSetAssignment", HashSetAssignment, nullptr},
    {"HashSetResize", HashSetResize, nullptr},
    {"SortWithoutDuplicates", SortWithoutDuplicates, nullptr},
    {"StringArrayGrowth", StringArrayGrowth, nullptr},
    {"StringArrayCopies", StringArrayCopies, nullptr},
    {"IntArrayCapacity", IntArrayCapacity, nullptr},
    {"VariantText", VariantText, nullptr},
    {"VariantCopy", VariantCopy, nullptr},
    {"MassMatrixArrays", MassMatrixArrays, nullptr},
    {"MessageIgnoreList", MessageIgnoreList, nullptr},
    {"MessageCatalogCopy", MessageCatalogCopy, nullptr},
    {"MessageDisplayCreation", MessageDisplayCreation, nullptr},
    {"FileOwnerName", FileOwnerName, nullptr},
    {"FileWholeLine", FileWholeLine, nullptr},
};

// Test names and failure messages show the operation's name.
void PrintTo(const SweptOperation& operation, std::ostream* out)
{
    *out << operation.name;
}

// Ends a sweep whose operation still meets a failure however far the count goes, so that it is
// reported instead of running on forever.
const long cRoundLimit = 100000;

// Sweeps one operation; returns its allocation sites (the rounds that had a
// failure), checking for leaks after every round.
long Sweep(const SweptOperation& operation)
{
    // Must come before the count below. Blocks that the library keeps for good would otherwise
    // appear as left behind by the first round.
    if (operation.warmUp)
        operation.warmUp();
    const long long liveBefore = zeqkel_test::LiveAllocations();
    long round = 0;
    // An operation with two requests takes three rounds: the first and second request fail in
    // turn, then the third round runs through. The result is 2, since the clean round is not
    // counted.
    long sites = zeqkel_test::SweepAllocationFailures(
        [&](const Failure& failure)
        {
            ++round;
            SCOPED_TRACE(std::string(operation.name) + ", allocation " + std::to_string(round) +
                         " failing");
            operation.round(failure);
            // Read after the round has returned, when its local objects are gone. Checking in each
            // round, not once at the end, ties a leftover block to the request that failed.
            EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore) << "blocks left behind";
        },
        cRoundLimit);
    // With no request at all the checks for failure would never have run, and the sweep would pass
    // without having tested anything.
    EXPECT_GT(sites, 0) << operation.name << " made no allocation request";
    EXPECT_LT(sites, cRoundLimit) << operation.name << " never ran through";
    return sites;
}

class AllocationFailureSweep : public testing::TestWithParam<SweptOperation>
{
};

TEST_P(AllocationFailureSweep, FailsCleanlyAtEveryRequest)
{
    long sites = Sweep(GetParam());
    std::printf("[ sweep    ] %s: %ld allocation sites\n", GetParam().name, sites);
}

// The name generator makes each test appear under its operation's name; by default gtest would
// number them.
INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailureSweep, testing::ValuesIn(cOperations),
                         [](const testing::TestParamInfo<SweptOperation>& info)
                         { return std::string(info.param.name); });

// The whole table once more, for the summary line of the run.
TEST(AllocationFailureSweepSummary, AllOperations)
{
    // Each Sweep runs its own warm-up and takes its own block count, so this test does not depend
    // on the parameterized ones having run before it.
    long sites = 0;
    for (const SweptOperation& operation : cOperations)
        sites += Sweep(operation);
    std::printf("[ sweep    ] %zu operations, %ld allocation sites exercised\n",
                sizeof cOperations / sizeof cOperations[0], sites);
}

} // namespace
