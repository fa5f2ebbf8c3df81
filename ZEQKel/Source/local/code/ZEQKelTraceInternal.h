// Internals of method tracing reached by the test suite: the two clocks behind
// the trace lines and the timing, and the process-wide trace state. Nothing
// here is exported from the shared library.
#ifndef ZEQKEL_TRACE_INTERNAL_H
#define ZEQKEL_TRACE_INTERNAL_H

class ZEQKelTrace;

namespace detail
{

// The clocks of tracing. `milliseconds` is real elapsed time in milliseconds
// (only differences are used); `threadCpuTime` is the calling thread's kernel
// plus user time in units of 100 microseconds, kept as a 32-bit int.
struct TraceClocks
{
    long (*milliseconds)();
    int (*threadCpuTime)();
};

// The real elapsed time in microseconds of the trace event file, and its
// seam: installs `clock` (null: the system's) and returns the one before.
long long TraceMicroseconds();
using MicrosecondClock = long long (*)();
MicrosecondClock SetTraceMicroseconds(MicrosecondClock clock);

// Installs `clocks` (a null member keeps the system's clock for it) and
// returns those installed before, so that a test can drive the timing with
// chosen values and put the system's clocks back afterwards.
TraceClocks SetTraceClocks(TraceClocks clocks);

// Timing collection is switched by "ZEQKelPrintTiming" at load; the suite,
// whose environment is fixed before it loads, switches it here. Returns the
// previous setting.
int SetPrintTiming(int on);

// The text that selects files for tracing, as read at load.
const char* TraceFilter();

// The innermost open trace (null when none is open) and the number of open traces.
const ZEQKelTrace* CurrentTrace();
int CurrentTraceDepth();

// ---- trace event file and folded stacks (ZEQKelTraceOutput.cpp) ----------
//
// Both outputs follow the trace stack, which callers use one thread at a
// time: their state is process-wide and unsynchronised like the stack's.

// True while either output is being written; tracing calls the hooks below
// only then, so that a trace without them costs one test of this flag.
extern bool gTraceOutputsOn;

// Opens the outputs named by "ZEQKelTraceFile" and "ZEQKelTimingFolded"
// (null or empty: that output is off). A file that cannot be opened is
// reported once on standard error and left off. Finishes outputs started
// before. Answers whether an output is on.
bool StartTraceOutputs(const char* eventPath, const char* foldedPath);

// Writes what is buffered and the end of both files, and closes them.
void FinishTraceOutputs();

// A trace opened at `depth` (1 for a call at top level). `reported`: the
// call prints its lines and so becomes an event.
void TraceOpened(const void* method, const char* className, const char* methodName, int depth,
                 bool reported);

// The same trace closing: `spent` is the call's CPU time and `own` that time
// without its traced callees, both in units of 100 microseconds. `name` and
// `file` name the event.
void TraceClosed(const void* method, const char* className, const char* methodName, int depth,
                 bool reported, int spent, int own, const char* name, const char* file);

} // namespace detail

#endif
