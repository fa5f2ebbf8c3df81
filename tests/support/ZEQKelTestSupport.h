// Shared helpers of the test suite: allocation-failure injection and child
// programs.
#ifndef ZEQKEL_TEST_SUPPORT_H
#define ZEQKEL_TEST_SUPPORT_H

#include <string>
#include <utility>
#include <vector>

class ZEQKelString;

namespace zeqkel_test
{

// Fails the n-th allocation request (1 = the next one) made while the object
// lives, through ZEQKelMalloc_F, ZEQKelRoot's operators and the library's other
// C-heap requests. Disarms on destruction.
class FailNthAllocation
{
public:
    explicit FailNthAllocation(long n);
    ~FailNthAllocation();
    FailNthAllocation(const FailNthAllocation&) = delete;
    FailNthAllocation& operator=(const FailNthAllocation&) = delete;

    // True once the armed request has been failed.
    bool Fired() const;

private:
    unsigned long long mFailuresBefore;
};

// Allocation requests and live blocks as the library counts them.
unsigned long long AllocationRequests();
long long LiveAllocations();

// Bytes of the C heap in use, as the C heap itself counts them (chunks in use
// and mapped blocks), so that a block the library never freed shows even
// where its own tallies were kept; -1 where the C heap cannot tell.
// Freed blocks of up to about 1 KiB may wait in the heap's per-thread cache,
// which counts as in use: compare with larger blocks, or with that slack.
long long HeapBytesInUse();

// Runs `operation(failure)` with the 1st, 2nd, ... allocation failing until it
// runs through without a failure; the operation asks `failure.Fired()` to learn
// whether its round had one. Returns the number of rounds with a failure.
template <typename Operation> long SweepAllocationFailures(Operation operation, long limit = 100000)
{
    for (long n = 1; n <= limit; ++n)
    {
        FailNthAllocation failure(n);
        operation(static_cast<const FailNthAllocation&>(failure));
        if (!failure.Fired())
            return n - 1;
    }
    return limit;
}

struct ChildResult
{
    int exitCode = -1;  // exit status when the child exited normally
    int signal = 0;     // the signal that ended it, else 0
    std::string output; // standard output (and, when asked, standard error)
};

using Environment = std::vector<std::pair<std::string, std::string>>;

// Full path of the child program zeqkel_child_<name>.
std::string ChildPath(const std::string& name);

// Runs a program with the given arguments and the current environment, less
// the library's four diagnostic variables, plus `environment`. Captures
// standard output; with `mergeStderr`, standard error too.
ChildResult RunProgram(const std::vector<std::string>& argv, const Environment& environment = {},
                       bool mergeStderr = false);

// Runs the child program `name` (see ChildPath).
ChildResult RunChild(const std::string& name, const std::vector<std::string>& args = {},
                     const Environment& environment = {}, bool mergeStderr = false);

// A fresh directory under the system's temporary folder, removed with its
// contents at destruction.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return mPath; }
    std::string File(const std::string& name) const { return mPath + "/" + name; }

private:
    std::string mPath;
};

// What `action` writes to standard output, through the C library's stream
// as well as std::cout.
std::string StandardOutputOf(void (*action)());

// Bit patterns compare exactly and tell +0.0 from -0.0.
bool SameBits(double a, double b);

// The reference count of a string's shared block, which lies in the word two
// before the characters. Only for blocks, not for constant views.
unsigned int BlockCount(const ZEQKelString& s);

} // namespace zeqkel_test

#endif
