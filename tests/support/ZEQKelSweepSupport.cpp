/*
 * Holds the seam's armed countdown at zero during a pause and writes it back once, so a second
 * Resume() changes nothing.
 */
#include "ZEQKelSweepSupport.h"

#include "ZEQKelInternal.h"

namespace zeqkel_test
{

PauseAllocationFailures::PauseAllocationFailures()
    : mFailAt(detail::gAllocationSeam.failAt), mPaused(true)
{
    detail::gAllocationSeam.failAt = 0;
}

PauseAllocationFailures::~PauseAllocationFailures()
{
    Resume();
}

void PauseAllocationFailures::Resume()
{
    if (mPaused)
        detail::gAllocationSeam.failAt = mFailAt;
    mPaused = false;
}

} // namespace zeqkel_test
