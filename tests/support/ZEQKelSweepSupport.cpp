#include "ZEQKelSweepSupport.h"

#include "ZEQKelInternal.h"

namespace zeqkel_test
{

PauseAllocationFailures::PauseAllocationFailures() : mFailAt(detail::gAllocationSeam.failAt)
{
    detail::gAllocationSeam.failAt = 0;
}

PauseAllocationFailures::~PauseAllocationFailures()
{
    detail::gAllocationSeam.failAt = mFailAt;
}

} // namespace zeqkel_test
