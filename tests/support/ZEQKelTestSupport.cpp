/*
 * Starts child programs, counts heap bytes and drives the allocation seam on behalf of the tests.
 * The seam is one shared record: a constructor switches it on before ordinary static objects are
 * built, and the failure and counter helpers then read or set its fields. Child runs go through
 * one function, which builds the environment, spawns with a pipe as output, drains the pipe and
 * only then collects the exit status. Heap counts come from the sanitizer or from glibc, and are
 * reported only if a probe block shows up in them.
 */
#include "ZEQKelTestSupport.h"

#include "ZEQKelInternal.h"
#include "ZEQKelString.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ftw.h>
#if defined(__SANITIZE_ADDRESS__)
#define ZEQKEL_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZEQKEL_TEST_UNDER_ASAN 1
#endif
#endif
#if ZEQKEL_TEST_UNDER_ASAN
// The sanitizer runtime's own count (its public interface).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#include "ZEQKelHeapCount.h"
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// The suite counts and fails the library's requests from before the first
// static object of the library is built: priority 101 runs ahead of every
// ordinary static constructor of the executable.
__attribute__((constructor(101))) static void SwitchTheAllocationSeamOn()
{
    detail::gAllocationSeam.on = true;
}

namespace zeqkel_test
{

// The failure total is taken before arming, so Fired() needs only to see that it has changed.
FailNthAllocation::FailNthAllocation(long n) : mFailuresBefore(detail::gAllocationSeam.failures)
{
    detail::gAllocationSeam.failAt = n;
}

FailNthAllocation::~FailNthAllocation()
{
    // Zero disarms and no earlier countdown is put back, so a second object destroyed within the
    // life of a first disarms both.
    detail::gAllocationSeam.failAt = 0;
}

bool FailNthAllocation::Fired() const
{
    return detail::gAllocationSeam.failures != mFailuresBefore;
}

unsigned long long AllocationRequests()
{
    return detail::gAllocationSeam.requests;
}

long long LiveAllocations()
{
    return detail::gAllocationSeam.live;
}

std::string ChildPath(const std::string& name)
{
    return std::string(ZEQKEL_CHILD_DIR) + "/zeqkel_child_" + name;
}

static bool IsDiagnosticVariable(const char* entry)
{
    // Each name keeps its "=", so the prefix test matches whole names: "ZEQKelTrace=" does not
    // match an entry "ZEQKelTraceFile=x".
    static const char* const names[] = {"ZEQKelDebugBreak=", "ZEQKelTrace=", "ZEQKelPrintTiming=",
                                        "ZEQKelDisableAssertions=", "ZEQKelTraceFile=",
                                        "ZEQKelTimingFolded="};
    for (const char* name : names)
        if (std::strncmp(entry, name, std::strlen(name)) == 0)
            return true;
    return false;
}

ChildResult RunProgram(const std::vector<std::string>& argv, const Environment& environment,
                       bool mergeStderr)
{
    ChildResult result;
    std::vector<std::string> envStrings;
    for (char** entry = environ; *entry; ++entry)
        if (!IsDiagnosticVariable(*entry))
            envStrings.emplace_back(*entry);
    for (const auto& variable : environment)
        envStrings.push_back(variable.first + "=" + variable.second);

    // Pointers are taken only once envStrings is complete, because a later push_back could move
    // the strings and leave them dangling.
    std::vector<char*> envp;
    for (auto& s : envStrings)
        envp.push_back(&s[0]);
    envp.push_back(nullptr);
    std::vector<std::string> argStrings(argv);
    std::vector<char*> args;
    for (auto& s : argStrings)
        args.push_back(&s[0]);
    args.push_back(nullptr);

    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    if (mergeStderr)
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
    // Standard input is /dev/null, so a child that reads it gets end of file at once instead of
    // waiting on the terminal.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", 0, 0);
    posix_spawn_file_actions_addclose(&actions, pipeFds[1]);

    pid_t pid = 0;
    int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The parent must drop its own write end, or the read loop below would never see end of file.
    close(pipeFds[1]);
    if (spawned != 0)
    {
        close(pipeFds[0]);
        return result;
    }
    char buffer[4096];
    ssize_t got;
    // Draining comes before waitpid: a child with more output than the pipe holds would block in
    // write while the parent waited for its exit.
    while ((got = read(pipeFds[0], buffer, sizeof buffer)) > 0)
        result.output.append(buffer, static_cast<std::size_t>(got));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal keeps exitCode at -1, and one that exits normally keeps signal at
    // 0.
    if (WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        result.signal = WTERMSIG(status);
    return result;
}

ChildResult RunChild(const std::string& name, const std::vector<std::string>& args,
                     const Environment& environment, bool mergeStderr)
{
    std::vector<std::string> argv{ChildPath(name)};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProgram(argv, environment, mergeStderr);
}

TempDir::TempDir()
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/zeqkel-test-XXXXXX";
    // mkdtemp fills in the X's in place; if it fails, mPath stays empty and the destructor removes
    // nothing.
    if (mkdtemp(&pattern[0]))
        mPath = pattern;
}

static int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return std::remove(path);
}

TempDir::~TempDir()
{
    // FTW_DEPTH visits contents before their directory, which std::remove can delete only when
    // empty; FTW_PHYS keeps the walk from following symbolic links out of the tree.
    if (!mPath.empty())
        nftw(mPath.c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string StandardOutputOf(void (*action)())
{
    std::fflush(stdout);
    ::testing::internal::CaptureStdout();
    action();
    std::fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

bool SameBits(double a, double b)
{
    // Unlike ==, this finds a NaN equal to another with the same bits.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

namespace
{

long long CountedHeapBytes()
{
#if ZEQKEL_TEST_UNDER_ASAN
    // The sanitizer's own heap: what it counts allocated and not yet freed.
    return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
#else
    return GlibcHeapBytesInUse();
#endif
}

// Whether the count follows a known block: a C heap put in place of the C
// library's (a memory checker's) may answer without it.
bool CountFollowsTheHeap()
{
    const long long before = CountedHeapBytes();
    if (before < 0)
        return false;
    constexpr std::size_t cProbe = 256 * 1024;
    void* const probe = std::malloc(cProbe);
    if (!probe)
        return false;
    std::memset(probe, 1, cProbe);
    const long long during = CountedHeapBytes();
    std::free(probe);
    // The count must grow by at least the 262144 bytes requested; a heap that leaves it unchanged
    // gives 0 and fails.
    return during - before >= static_cast<long long>(cProbe);
}

} // namespace

long long HeapBytesInUse()
{
    // The probe runs once, on the first call, and its verdict holds for the rest of the process.
    static const bool counts = CountFollowsTheHeap();
    return counts ? CountedHeapBytes() : -1;
}

unsigned int BlockCount(const ZEQKelString& s)
{
    // With a 4-byte unsigned int, index -2 reads the word 8 bytes before the first character.
    return reinterpret_cast<const unsigned int*>(s.c_str())[-2];
}

} // namespace zeqkel_test

