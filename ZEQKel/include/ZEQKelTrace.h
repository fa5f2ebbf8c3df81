/// \file ZEQKelTrace.h
/// Source-file objects, assertion reports, debugger breaks and method tracing.
#ifndef ZEQKEL_TRACE_H
#define ZEQKEL_TRACE_H

#include "ZEQKelExport.h"

/// One static object per source file (`cThisFile`), built from the file's path
/// while the program or library loads. It names the file in assertion reports
/// and selects the file for method tracing. The first one built in a process
/// reads the diagnostic environment variables:
///   - ZEQKelDebugBreak: break name ("ASSERT", "ProgramEnd", ...)
///   - ZEQKelTrace: trace methods of files whose name contains this
///   - ZEQKelPrintTiming: set (to anything) to print timing summaries
///   - ZEQKelDisableAssertions: a nonzero integer silences assertion reports
///   - ZEQKelTraceFile: a path; the calls that tracing reports are also
///     written there as events of the trace event format (JSON)
///   - ZEQKelTimingFolded: a path; at program end the own CPU time of every
///     call path of traced methods is written there as folded stacks
class ZEQKEL_EXPORT ZEQKelSourceFile
{
public:
    class Assertion;

    /// `path` is not copied: it must outlive the object (a string literal).
    explicit ZEQKelSourceFile(const char* path);
    /// Does nothing.
    ~ZEQKelSourceFile() {}

    /// The path from its first "ZEQ" on (the whole path when there is none).
    const char* Name() const { return mName; }
    /// 1000 (the calls per method reported by tracing) when the trace filter
    /// occurs in the name, else 0.
    unsigned int ShouldTrace() const { return mShouldTrace; }

    /// Reports a failed check without values; returns 1 to stand in an expression.
    int PrintAssertion(const char* text, int line) const;
    /// Starts a report; chain value reports on the result.
    const Assertion FireAssertion(const char* text, int line) const;

    /// One assertion report in progress. The header is printed at construction;
    /// the value reports return the object so that calls chain, through either
    /// self-link; when the last report object of the process dies, the "ASSERT"
    /// break is offered to an attached debugger.
    class ZEQKEL_EXPORT Assertion
    {
    public:
        /// Counts the report and prints its header (unless assertions are disabled).
        Assertion(const ZEQKelSourceFile& file, int line, const char* text);
        /// Another object of the same report (counted too); prints nothing.
        Assertion(const Assertion&);
        /// Not assignable.
        Assertion& operator=(const Assertion&) = delete;
        /// Uncounts the object; the last one offers the "ASSERT" break.
        ~Assertion();

        /// Prints a value line "name = value"; returns this report.
        const Assertion* print(int value, const char* name) const;
        /// \copydoc print(int, const char*) const
        const Assertion* print(unsigned int value, const char* name) const;
        /// \copydoc print(int, const char*) const
        const Assertion* print(long value, const char* name) const;
        /// \copydoc print(int, const char*) const
        const Assertion* print(unsigned long value, const char* name) const;
        /// \copydoc print(int, const char*) const
        const Assertion* print(const void* value, const char* name) const;
        /// \copydoc print(int, const char*) const
        const Assertion* print(const double& value, const char* name) const;
        /// Prints a text value; a name starting with '"' means the value is a
        /// quoted message: as msg(value).
        const Assertion* print(const char* value, const char* name) const;
        /// Prints a message line; returns this report.
        const Assertion* msg(const char* text) const;
        /// Prints nothing; returns this report.
        const Assertion* dummy() const { return this; }

        /// The number of report objects alive in the process (0 between reports).
        static int Count() { return count; }

        const Assertion* mLinkA; ///< This report, for chained calls.
        const Assertion* mLinkB; ///< This report, for chained calls.

    private:
        static int count;
    };

private:
    const char* mName;
    unsigned int mShouldTrace;
};

/// Breaks into an attached debugger when `name` is the configured break name.
ZEQKEL_EXPORT void ZEQKelDebugBreak(const char* name);
/// An abort hook; does nothing.
ZEQKEL_EXPORT void AbortProcCAA(const char* text);

// ---- method tracing -------------------------------------------------------
//
// A traced method keeps one static ZEQKelMethodName and opens a ZEQKelTrace on
// it as its first local object:
//
//     void Solver::Step()
//     {
//         static ZEQKelMethodName method(ClassName(), "Step", cThisFile);
//         ZEQKelTrace trace(method);
//         ...
//     }
//
// For a file selected by "ZEQKelTrace" the first 1000 calls of each method
// print an entry and an exit line, indented by the nesting depth. With
// "ZEQKelPrintTiming" set every method also collects its own thread CPU time
// (without the time of the traced methods it calls) and prints one summary
// line when its record is destroyed at program end. Nothing here allocates.

/// The record of one traced method: a static of the method, alive until
/// program end.
class ZEQKEL_EXPORT ZEQKelMethodName
{
public:
    /// The names are not copied: they must outlive the record (literals).
    ZEQKelMethodName(const char* className, const char* methodName, const ZEQKelSourceFile& file);
    /// Prints the timing summary line when timing is on and time was collected.
    ~ZEQKelMethodName();
    /// Not copyable.
    ZEQKelMethodName(const ZEQKelMethodName&) = delete;
    /// Not assignable.
    ZEQKelMethodName& operator=(const ZEQKelMethodName&) = delete;

    /// "Class::Method" (each part cut to 60 characters), the method name alone
    /// for a null class name. Composed in one buffer shared by all records: the
    /// text is valid until the next composition.
    const char* Name() const;
    /// The method's name as given.
    const char* MethodName() const { return mMethodName; }
    /// The name of the method's source file (ZEQKelSourceFile::Name()).
    const char* FileName() const;

    /// Calls so far, reported or not.
    int Count() const { return mCount; }
    /// Own CPU time over all calls, in units of 100 microseconds (timing on only).
    int Time() const { return mTime; }

private:
    friend class ZEQKelTrace;

    unsigned int mTracesLeft; // calls that will still print their lines
    const char* mClassName;
    const char* mMethodName;
    const ZEQKelSourceFile* mFile;
    int mTime;
    int mCount;
};

/// One open call of a traced method; a local object for the duration of the
/// call. The open traces form a process-wide stack: traces must close in the
/// reverse order of opening, as scoped locals do.
class ZEQKEL_EXPORT ZEQKelTrace
{
public:
    /// Opens the call: counts it, prints the entry line when the method is
    /// traced, and starts its CPU time when timing is on.
    explicit ZEQKelTrace(ZEQKelMethodName& method);
    /// Closes the call: prints the exit line with elapsed and CPU seconds when
    /// the entry was printed, and adds the call's own CPU time to the method.
    ~ZEQKelTrace();
    /// Not copyable.
    ZEQKelTrace(const ZEQKelTrace&) = delete;
    /// Not assignable.
    ZEQKelTrace& operator=(const ZEQKelTrace&) = delete;

    /// The method's "Class::Method" name (see ZEQKelMethodName::Name()).
    const char* Name() const { return mMethod->Name(); }
    /// The trace that was innermost when this one opened (the caller's), or null.
    const ZEQKelTrace* Parent() const { return mParent; }
    /// Prints this trace's name and those of its callers, innermost first.
    void ShowCallStack() const;

private:
    ZEQKelMethodName* mMethod;
    const ZEQKelTrace* mParent;
    long mStartTicks;       // millisecond clock at entry, when the entry line was printed
    int mStartTime;         // thread CPU time at entry, 100-microsecond units
    mutable int mChildTime; // CPU time of traced callees, added by them as they close
    bool mEntryPrinted;     // the exit line is owed (the clock may read 0 at entry)
};

/// Reports status codes that are not zero, naming the traced method in which
/// they arose:
///
///     ZEQKelPrintIfNotZero status(trace);
///     status = OpenModel(...);   // prints "ZEQ-D-Kel HRESULT = ..." when not 0
class ZEQKEL_EXPORT ZEQKelPrintIfNotZero
{
public:
    /// A status of 0 that reports for the method of `trace`.
    explicit ZEQKelPrintIfNotZero(const ZEQKelTrace& trace) : mTrace(&trace), mValue(0) {}
    /// The same method and value.
    ZEQKelPrintIfNotZero(const ZEQKelPrintIfNotZero&) = default;
    /// Not rebound by assignment: assign a value (`status = long(other)`).
    ZEQKelPrintIfNotZero& operator=(const ZEQKelPrintIfNotZero&) = delete;

    /// Stores the value; when it is not 0 prints it and offers the "HRESULT"
    /// break. Returns the value.
    long operator=(long value);
    /// The stored value.
    operator long() const { return mValue; }

private:
    const ZEQKelTrace* mTrace;
    long mValue;
};

#endif
