// Helpers for the allocation-failure sweep, beside those of ZEQKelTestSupport.h.
#ifndef ZEQKEL_SWEEP_SUPPORT_H
#define ZEQKEL_SWEEP_SUPPORT_H

namespace zeqkel_test
{

// While alive, the armed failure of a FailNthAllocation neither counts down
// nor fires: a sweep round prepares its objects and inspects the results
// under it, so that only the swept operation's requests are failed, and a
// round whose operation ran through ends the sweep. Restores the countdown
// on destruction.
class PauseAllocationFailures
{
public:
    PauseAllocationFailures();
    ~PauseAllocationFailures();
    // Restores the countdown before the object dies, so that objects made
    // under the pause can outlive it: make them, Resume(), then operate.
    void Resume();
    PauseAllocationFailures(const PauseAllocationFailures&) = delete;
    PauseAllocationFailures& operator=(const PauseAllocationFailures&) = delete;

private:
    long mFailAt;
    bool mPaused;
};

} // namespace zeqkel_test

#endif
