// Source-file objects, assertion reports, debugger breaks and method tracing.
#ifndef ZEQKEL_TRACE_H
#define ZEQKEL_TRACE_H

#include "ZEQKelExport.h"

// One static object per source file (`cThisFile`), built from the file's path
// while the program or library loads. It names the file in assertion reports
// and selects the file for method tracing. The first one built in a process
// reads the diagnostic environment variables:
//   ZEQKelDebugBreak         break name ("ASSERT", "ProgramEnd", ...)
//   ZEQKelTrace              trace methods of files whose name contains this
//   ZEQKelPrintTiming        set (to anything) to print timing summaries
//   ZEQKelDisableAssertions  a nonzero integer silences assertion reports
class ZEQKEL_EXPORT ZEQKelSourceFile
{
public:
    class Assertion;

    // `path` is not copied: it must outlive the object (a string literal).
    explicit ZEQKelSourceFile(const char* path);
    ~ZEQKelSourceFile() {}

    // The path from its first "ZEQ" on (the whole path when there is none).
    const char* Name() const { return mName; }
    // 1000 (the calls per method reported by tracing) when the trace filter
    // occurs in the name, else 0.
    unsigned int ShouldTrace() const { return mShouldTrace; }

    // Reports a failed check without values; returns 1 to stand in an expression.
    int PrintAssertion(const char* text, int line) const;
    // Starts a report; chain value reports on the result.
    const Assertion FireAssertion(const char* text, int line) const;

    // One assertion report in progress. The header is printed at construction;
    // the value reports return the object so that calls chain, through either
    // self-link; when the last report object of the process dies, the "ASSERT"
    // break is offered to an attached debugger.
    class ZEQKEL_EXPORT Assertion
    {
    public:
        Assertion(const ZEQKelSourceFile& file, int line, const char* text);
        Assertion(const Assertion&);
        Assertion& operator=(const Assertion&) = delete;
        ~Assertion();

        const Assertion* print(int value, const char* name) const;
        const Assertion* print(unsigned int value, const char* name) const;
        const Assertion* print(long value, const char* name) const;
        const Assertion* print(unsigned long value, const char* name) const;
        const Assertion* print(const void* value, const char* name) const;
        const Assertion* print(const double& value, const char* name) const;
        // A name starting with '"' means the value is a quoted message: as msg(value).
        const Assertion* print(const char* value, const char* name) const;
        const Assertion* msg(const char* text) const;
        const Assertion* dummy() const { return this; }

        // The number of report objects alive in the process (0 between reports).
        static int Count() { return count; }

        const Assertion* mLinkA;
        const Assertion* mLinkB;

    private:
        static int count;
    };

private:
    const char* mName;
    unsigned int mShouldTrace;
};

// Breaks into an attached debugger when `name` is the configured break name.
ZEQKEL_EXPORT void ZEQKelDebugBreak(const char* name);
// An abort hook; does nothing.
ZEQKEL_EXPORT void AbortProcCAA(const char* text);

// ---- method tracing -------------------------------------------------------

#endif
