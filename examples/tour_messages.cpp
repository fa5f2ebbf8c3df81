// Tracing and messages: a small traced call tree (run the tour with
// ZEQKelTrace=tour ZEQKelPrintTiming=1 to see its lines and, at exit, the
// timing summaries), a status report, and user messages through the default
// display and through an application's own display.
#include "tour.h"

#include "ZEQKel.h"

#include <cmath>
#include <cstdio>

static const ZEQKelSourceFile cThisFile("examples/tour_messages.cpp");

namespace
{

volatile double gResult; // keeps the work below from being optimised away

// Some real work, so that the timing has something to measure.
void Work(int steps)
{
    double sum = 0.0;
    for (int i = 1; i <= steps; ++i)
        sum += std::sqrt(static_cast<double>(i)) / (1.0 + sum * 1e-12);
    gResult = sum;
}

void ReadMesh(int part)
{
    static ZEQKelMethodName method("Model", "ReadMesh", cThisFile);
    ZEQKelTrace trace(method);
    Work(3000000 * part);
}

long Solve()
{
    static ZEQKelMethodName method("Model", "Solve", cThisFile);
    ZEQKelTrace trace(method);
    ZEQKelPrintIfNotZero status(trace);
    Work(6000000);
    return status = -2147467259L; // a failure code, reported with the method's name
}

void LoadAndSolve()
{
    static ZEQKelMethodName method(ClassName(), "LoadAndSolve", cThisFile);
    ZEQKelTrace trace(method);
    ReadMesh(1);
    ReadMesh(2);
    Solve();
}

// An application's display: writes to its log and answers "do not show
// this again" (80), which puts the message on the ignore list.
class LogDisplay : public ZEQKelMsgDisplay
{
public:
    static ZEQKelMsgDisplay* Make() { return new LogDisplay; }

protected:
    unsigned long DisplayMessage(unsigned long, const char* catalog, const char* msgId,
                                 const char* text) override
    {
        std::printf("  [log %s/%s] %s\n", catalog ? catalog : "", msgId ? msgId : "", text);
        return 80;
    }
};

} // namespace

void ShowTracingAndMessages()
{
    LoadAndSolve();

    ZEQKelMsgDisplay::PrintInfoMessageOfCatalog("Mesh", "I1", "Read /P1 elements in /P2 s", 1250,
                                                0.75);
    ZEQKelMsgDisplay::PrintWarningMessageOfCatalog("Mesh", "W1", "Element /P1 is distorted", 17);

    ZEQKelMsgDisplay::SetFactory(&LogDisplay::Make);
    const unsigned long first =
        ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("Solver", "E1", "No convergence");
    const unsigned long second =
        ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("Solver", "E1", "No convergence");
    std::printf("  answers %lu, then %lu (ignored)\n", first, second);
    ZEQKelMsgDisplay::StartTransaction("Solver"); // shows the catalog's messages again
    ZEQKelMsgDisplay::PrintErrorMessageOfCatalog("Solver", "E1", "No convergence after /P1 steps",
                                                 50);
    ZEQKelMsgDisplay::EndTransaction(0);
    ZEQKelMsgDisplay::SetFactory(&ZEQKelMsgDisplay::CreateInstance);
}
