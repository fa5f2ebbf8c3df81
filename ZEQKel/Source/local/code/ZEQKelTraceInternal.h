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

} // namespace detail

#endif
