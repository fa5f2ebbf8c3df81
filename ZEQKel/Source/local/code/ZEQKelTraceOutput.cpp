// The two files of method tracing that viewers open:
//
//   - the trace event file ("ZEQKelTraceFile"): a JSON array of events, one
//     complete event ("ph":"X") per reported call, written as the call ends,
//     after metadata events that name the process, its threads and the limit
//     of reported calls;
//   - the folded stacks ("ZEQKelTimingFolded"): at program end, one line
//     "outer;middle;inner <microseconds>" per distinct call path of traced
//     methods, with the own CPU time spent on that path.
//
// Nothing here allocates. Events are composed in one static buffer and
// written with write(2) when it fills, when a quarter of a second has passed
// since the last write, and at program end. Every write ends after a whole
// event and the array's separators come before events, so the file on disk
// is always a JSON array that lacks only its closing bracket: a program that
// ends abnormally leaves a file the viewers open (they accept the missing
// bracket), with the events written until then.
//
// Call paths live in a fixed table of nodes (a node is a method under its
// parent node) with an open-addressing index; the open calls' start times and
// path nodes in a fixed stack beside the trace stack. Like the trace stack,
// all of it is process-wide and used by one thread at a time.
#include "ZEQKelTrace.h"

#include "ZEQKelTraceInternal.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

static const ZEQKelSourceFile cThisFile("ZEQKel/Source/local/code/ZEQKelTraceOutput.cpp");

namespace detail
{
bool gTraceOutputsOn = false;
}

namespace
{

const char cDiagnosticPrefix[] = "ZEQ-D-Kel ";

// The reported calls per method (ZEQKelSourceFile::ShouldTrace()).
const char cLimitLabel[] = "each method's first 1000 calls are recorded";

// ---- writing to a file descriptor -----------------------------------------

// Writes all of [data, data + size); false on a failure other than EINTR.
bool WriteAll(int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

int OpenForWriting(const char* path, const char* what)
{
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        std::fprintf(stderr, "%sCannot open the %s '%s': %s\n", cDiagnosticPrefix, what, path,
                     std::strerror(errno));
    return fd;
}

bool NeedsNoEscape(unsigned char c)
{
    return c >= 0x20 && c < 0x7F && c != '"' && c != '\\';
}

// Text composed in a fixed buffer and written out through a descriptor.
// Callers compose at most cRoomPerItem bytes between two calls of Reserve.
// All zero is closed and empty, so that the objects below are ready before
// any static constructor runs (the settings are read by the first source
// file object built, in whichever file that is) and take no room in the
// library's file.
class Output
{
public:
    static const std::size_t cRoomPerItem = 4096;

    bool Open(const char* path, const char* what)
    {
        mUsed = 0;
        mWhat = what;
        mFdPlusOne = OpenForWriting(path, what) + 1;
        return IsOpen();
    }
    bool IsOpen() const { return mFdPlusOne > 0; }

    // Makes room for one item, writing out what is buffered when needed.
    void Reserve()
    {
        if (sizeof mBuffer - mUsed < cRoomPerItem)
            Flush();
    }

    void Flush()
    {
        if (IsOpen() && mUsed > 0 && !WriteAll(mFdPlusOne - 1, mBuffer, mUsed))
        {
            std::fprintf(stderr, "%sCannot write the %s: %s\n", cDiagnosticPrefix, mWhat,
                         std::strerror(errno));
            Close();
        }
        mUsed = 0;
    }

    void Close()
    {
        if (IsOpen())
            ::close(mFdPlusOne - 1);
        mFdPlusOne = 0;
    }

    void Bytes(const char* data, std::size_t size)
    {
        if (size > sizeof mBuffer - mUsed)
            size = sizeof mBuffer - mUsed;
        std::memcpy(mBuffer + mUsed, data, size);
        mUsed += size;
    }
    void Text(const char* text) { Bytes(text, std::strlen(text)); }
    void Char(char c)
    {
        if (mUsed < sizeof mBuffer)
            mBuffer[mUsed++] = c;
    }
    // Decimal digits without printf's format parsing: five numbers an event.
    void Number(long long value)
    {
        char digits[24];
        char* at = digits + sizeof digits;
        unsigned long long magnitude =
            value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
        do
        {
            *--at = static_cast<char>('0' + magnitude % 10);
            magnitude /= 10;
        } while (magnitude != 0);
        if (value < 0)
            *--at = '-';
        while (at < digits + sizeof digits)
            Char(*at++);
    }
    // A JSON string of at most `limit` bytes of `text` (escaped). Runs of
    // bytes that need no escape are copied whole.
    void JsonString(const char* text, std::size_t limit)
    {
        static const char hex[] = "0123456789abcdef";
        Char('"');
        std::size_t i = 0;
        while (i < limit && text[i])
        {
            const std::size_t run = i;
            while (i < limit && NeedsNoEscape(static_cast<unsigned char>(text[i])))
                ++i;
            Bytes(text + run, i - run);
            if (i == limit || !text[i])
                break;
            const unsigned char c = static_cast<unsigned char>(text[i++]);
            if (c == '"' || c == '\\')
            {
                Char('\\');
                Char(static_cast<char>(c));
            }
            else
            {
                // Control bytes, and bytes beyond ASCII, which have no
                // encoding here: each becomes the code point of the same
                // value, so that the text stays valid JSON.
                Text("\\u00");
                Char(hex[c >> 4]);
                Char(hex[c & 15]);
            }
        }
        Char('"');
    }

private:
    int mFdPlusOne;  // the descriptor + 1; 0 when closed
    std::size_t mUsed;
    const char* mWhat;
    char mBuffer[64 * 1024];
};

// The longest file name put into an event; a composed name has at most 122.
const std::size_t cFileNameLimit = 256;
const std::size_t cMethodNameLimit = 128;

// ---- the event file ---------------------------------------------------------

Output gEvents;
long long gOrigin = 0;    // microsecond clock when the file was started
long long gLastWrite = 0; // microsecond clock at the last write
int gProcessId = 0;
int gGeneration = 0; // counts started event files, so that threads name themselves once per file
bool gFirstEvent = true; // the array's first element comes without a separator
const long long cWriteInterval = 250000; // microseconds between writes at the latest

// The calling thread's id and the event file it has named itself in.
__thread int tThreadId __attribute__((tls_model("initial-exec")));
__thread int tThreadGeneration __attribute__((tls_model("initial-exec")));

void EventHead(const char* name, char phase, int threadId)
{
    gEvents.Reserve();
    gEvents.Text(gFirstEvent ? "\n{\"name\":" : ",\n{\"name\":");
    gFirstEvent = false;
    gEvents.JsonString(name, cMethodNameLimit);
    gEvents.Text(",\"ph\":\"");
    gEvents.Char(phase);
    gEvents.Text("\",\"pid\":");
    gEvents.Number(gProcessId);
    gEvents.Text(",\"tid\":");
    gEvents.Number(threadId);
}

void MetadataEvent(const char* name, int threadId, const char* key, const char* value)
{
    EventHead(name, 'M', threadId);
    gEvents.Text(",\"args\":{");
    gEvents.JsonString(key, cMethodNameLimit);
    gEvents.Char(':');
    gEvents.JsonString(value, cFileNameLimit);
    gEvents.Text("}}");
}

// The name the program gave the calling thread; false when it gave none (a
// new thread is named after the program, cut to the kernel's 15 bytes).
bool GivenThreadName(char* name, std::size_t size)
{
    if (::pthread_getname_np(::pthread_self(), name, size) != 0 || name[0] == '\0')
        return false;
    const std::size_t cut = 15;
    const char* program = program_invocation_short_name;
    const std::size_t programLength = std::strlen(program) < cut ? std::strlen(program) : cut;
    return std::strlen(name) != programLength || std::strncmp(name, program, programLength) != 0;
}

// The thread's id; the first time in this event file also its name event:
// "main" for the process's first thread, else the name the program gave the
// thread, or "thread <id>" when it gave none.
int CurrentThreadId()
{
    if (tThreadId == 0)
        tThreadId = static_cast<int>(::syscall(SYS_gettid));
    if (tThreadGeneration != gGeneration)
    {
        tThreadGeneration = gGeneration;
        char name[32] = "";
        if (tThreadId == gProcessId)
            std::snprintf(name, sizeof name, "main");
        else if (!GivenThreadName(name, sizeof name))
            std::snprintf(name, sizeof name, "thread %d", tThreadId);
        MetadataEvent("thread_name", tThreadId, "name", name);
    }
    return tThreadId;
}

void StartEvents()
{
    gProcessId = static_cast<int>(::getpid());
    ++gGeneration;
    gOrigin = detail::TraceMicroseconds();
    gFirstEvent = true;
    gEvents.Text("[");
    MetadataEvent("process_name", gProcessId, "name", program_invocation_short_name);
    MetadataEvent("process_labels", gProcessId, "labels", cLimitLabel);
    gEvents.Flush(); // a file the viewers open from the start
    gLastWrite = gOrigin;
}

// ---- call paths -------------------------------------------------------------

struct PathNode
{
    const void* method; // the record, only as a key
    const char* className;
    const char* methodName;
    int parent;
    long long ownTime; // 100-microsecond units
};

const int cPathCapacity = 8192;
const int cIndexSize = 16384; // a power of two, twice the nodes
const int cRootNode = 0;
const int cOverflowNode = 1; // the paths found after the table filled
const int cFirstPathNode = 2;

PathNode gPaths[cPathCapacity];
int gPathIndex[cIndexSize]; // node + 1, 0 for a free slot
int gPathCount = cFirstPathNode;
Output gFolded;

int PathChild(int parent, const void* method, const char* className, const char* methodName)
{
    const std::uintptr_t key = reinterpret_cast<std::uintptr_t>(method);
    std::uint64_t hash = (static_cast<std::uint64_t>(key) ^ static_cast<std::uint64_t>(parent) << 40) *
                         0x9E3779B97F4A7C15ULL;
    for (unsigned int slot = static_cast<unsigned int>(hash >> 40) & (cIndexSize - 1);;
         slot = (slot + 1) & (cIndexSize - 1))
    {
        const int entry = gPathIndex[slot];
        if (entry == 0)
        {
            if (gPathCount == cPathCapacity)
                return cOverflowNode;
            const int node = gPathCount++;
            gPaths[node] = PathNode{method, className, methodName, parent, 0};
            gPathIndex[slot] = node + 1;
            return node;
        }
        const PathNode& found = gPaths[entry - 1];
        if (found.method == method && found.parent == parent)
            return entry - 1;
    }
}

// ---- the open calls ----------------------------------------------------------

struct OpenCall
{
    long long start; // microsecond clock at entry
    int path;        // call-path node
    int session;     // the outputs' session it was opened in
};

// Counts the starts of the outputs, so that a call opened before them (or
// under earlier ones) is not taken for one of theirs when it closes.
int gSession = 0;

// Calls nested deeper than this are not events; on the folded paths they
// appear as callees of the call at this depth.
const int cOpenCallCapacity = 1024;
OpenCall gOpenCalls[cOpenCallCapacity];

int ParentPath(int depth)
{
    if (depth <= 1)
        return cRootNode;
    const int parentDepth = depth - 1 < cOpenCallCapacity ? depth - 1 : cOpenCallCapacity;
    const OpenCall& parent = gOpenCalls[parentDepth - 1];
    return parent.session == gSession ? parent.path : cRootNode;
}

void WriteCallEvent(const OpenCall& call, long long end, int spent, int own, const char* name,
                    const char* file)
{
    const int threadId = CurrentThreadId();
    EventHead(name, 'X', threadId);
    gEvents.Text(",\"ts\":");
    gEvents.Number(call.start - gOrigin);
    gEvents.Text(",\"dur\":");
    gEvents.Number(end - call.start);
    gEvents.Text(",\"args\":{\"file\":");
    gEvents.JsonString(file, cFileNameLimit);
    gEvents.Text(",\"self_cpu_us\":");
    gEvents.Number(static_cast<long long>(own) * 100);
    gEvents.Text(",\"thread_cpu_us\":");
    gEvents.Number(static_cast<long long>(spent) * 100);
    gEvents.Text("}}");
    if (end - gLastWrite >= cWriteInterval)
    {
        gEvents.Flush();
        gLastWrite = end;
    }
}

// ---- the folded file -----------------------------------------------------------

// A frame's name as in ZEQKelMethodName::Name(), without the separators of
// the format (';' between frames, the line's end).
void FoldedFrame(const PathNode& node)
{
    char name[128];
    if (node.className)
        std::snprintf(name, sizeof name, "%.60s::%.60s", node.className,
                      node.methodName ? node.methodName : "");
    else
        std::snprintf(name, sizeof name, "%s", node.methodName ? node.methodName : "");
    for (char* c = name; *c; ++c)
        if (*c == ';' || *c == '\n' || *c == '\r')
            *c = '_';
    gFolded.Text(name);
}

void WriteFolded()
{
    for (int node = cFirstPathNode; node < gPathCount; ++node)
    {
        if (gPaths[node].ownTime == 0)
            continue;
        int frames[cOpenCallCapacity + 1];
        int depth = 0;
        for (int at = node; at != cRootNode && depth <= cOpenCallCapacity; at = gPaths[at].parent)
            frames[depth++] = at;
        // A path has at most cOpenCallCapacity + 1 frames, each up to 122 bytes.
        for (int i = depth - 1; i >= 0; --i)
        {
            gFolded.Reserve();
            FoldedFrame(gPaths[frames[i]]);
            gFolded.Char(i > 0 ? ';' : ' ');
        }
        gFolded.Number(gPaths[node].ownTime * 100);
        gFolded.Char('\n');
    }
    if (gPaths[cOverflowNode].ownTime != 0)
    {
        gFolded.Text("[further call paths] ");
        gFolded.Number(gPaths[cOverflowNode].ownTime * 100);
        gFolded.Char('\n');
    }
    gFolded.Flush();
}

} // namespace

namespace detail
{

bool StartTraceOutputs(const char* eventPath, const char* foldedPath)
{
    FinishTraceOutputs();
    ++gSession;
    if (eventPath && *eventPath && gEvents.Open(eventPath, "trace event file"))
        StartEvents();
    if (foldedPath && *foldedPath && gFolded.Open(foldedPath, "folded timing file"))
    {
        std::memset(gPathIndex, 0, sizeof gPathIndex);
        gPathCount = cFirstPathNode;
        gPaths[cOverflowNode] = PathNode{};
    }
    gTraceOutputsOn = gEvents.IsOpen() || gFolded.IsOpen();
    return gTraceOutputsOn;
}

void FinishTraceOutputs()
{
    gTraceOutputsOn = false;
    if (gEvents.IsOpen())
    {
        gEvents.Reserve();
        gEvents.Text("\n]\n");
        gEvents.Flush();
        gEvents.Close();
    }
    if (gFolded.IsOpen())
    {
        WriteFolded();
        gFolded.Close();
    }
}

void TraceOpened(const void* method, const char* className, const char* methodName, int depth,
                 bool reported)
{
    if (depth > cOpenCallCapacity)
        return;
    OpenCall& call = gOpenCalls[depth - 1];
    call.session = gSession;
    call.path = gFolded.IsOpen() ? PathChild(ParentPath(depth), method, className, methodName)
                                 : cRootNode;
    if (reported && gEvents.IsOpen())
        call.start = TraceMicroseconds();
}

void TraceClosed(const void* method, const char* className, const char* methodName, int depth,
                 bool reported, int spent, int own, const char* name, const char* file)
{
    if (depth > cOpenCallCapacity)
    {
        // Deeper than the open calls are kept: its path is found again.
        if (gFolded.IsOpen())
            gPaths[PathChild(ParentPath(depth), method, className, methodName)].ownTime += own;
        return;
    }
    const OpenCall& call = gOpenCalls[depth - 1];
    if (call.session != gSession)
        return;
    if (gFolded.IsOpen())
        gPaths[call.path].ownTime += own;
    if (reported && gEvents.IsOpen())
        WriteCallEvent(call, TraceMicroseconds(), spent, own, name ? name : "", file ? file : "");
}

} // namespace detail
