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
#include "ZEQKelFunctions.h"
#include "ZEQKelInternal.h"
#include "ZEQKelRefCount.h"
#include "ZEQKelSweepSupport.h"
#include "ZEQKelTestSupport.h"
#include "ZEQKelTrace.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

namespace
{

using Failure = zeqkel_test::FailNthAllocation;
using Pause = zeqkel_test::PauseAllocationFailures;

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
    SweptObject* object = new SweptObject;
    Pause pause;
    if (failure.Fired())
    {
        EXPECT_EQ(object, nullptr);
        return;
    }
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->IncRef(), 1);
    delete object;
}

void RootNewArray(const Failure& failure)
{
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
    EXPECT_STREQ(object->IsA(), "ZEQKelCountable");
    ZEQKelRoot::operator delete(object, __LINE__, cSweepFile);
}

void MallocF(const Failure& failure)
{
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
    char* block = nullptr;
    {
        Pause pause;
        block = static_cast<char*>(detail::CHeapMalloc(8));
        ASSERT_NE(block, nullptr);
        std::memcpy(block, "kept", 5);
    }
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
    grown[(1 << 16) - 1] = 'x';
    detail::CHeapFree(grown);
}

// ---- the table ------------------------------------------------------------

struct SweptOperation
{
    const char* name; // a test-name identifier
    void (*round)(const Failure& failure);
};

const SweptOperation kOperations[] = {
    {"RootNew", RootNew},
    {"RootNewArray", RootNewArray},
    {"RootNewNamingTheSource", RootNewNamingTheSource},
    {"MallocF", MallocF},
    {"CHeapRealloc", CHeapRealloc},
};

// Test names and failure messages show the operation's name.
void PrintTo(const SweptOperation& operation, std::ostream* out)
{
    *out << operation.name;
}

const long kRoundLimit = 100000;

// Sweeps one operation; returns its allocation sites (the rounds that had a
// failure), checking for leaks after every round.
long Sweep(const SweptOperation& operation)
{
    const long long liveBefore = zeqkel_test::LiveAllocations();
    long round = 0;
    long sites = zeqkel_test::SweepAllocationFailures(
        [&](const Failure& failure) {
            ++round;
            SCOPED_TRACE(std::string(operation.name) + ", allocation " + std::to_string(round) +
                         " failing");
            operation.round(failure);
            EXPECT_EQ(zeqkel_test::LiveAllocations(), liveBefore) << "blocks left behind";
        },
        kRoundLimit);
    EXPECT_GT(sites, 0) << operation.name << " made no allocation request";
    EXPECT_LT(sites, kRoundLimit) << operation.name << " never ran through";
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

INSTANTIATE_TEST_SUITE_P(Operations, AllocationFailureSweep, testing::ValuesIn(kOperations),
                         [](const testing::TestParamInfo<SweptOperation>& info) {
                             return std::string(info.param.name);
                         });

// The whole table once more, for the summary line of the run.
TEST(AllocationFailureSweepSummary, AllOperations)
{
    long sites = 0;
    for (const SweptOperation& operation : kOperations)
        sites += Sweep(operation);
    std::printf("[ sweep    ] %zu operations, %ld allocation sites exercised\n",
                sizeof kOperations / sizeof kOperations[0], sites);
}

} // namespace
