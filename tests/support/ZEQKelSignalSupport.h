// Signals for the tests of reads that a signal interrupts: a handler
// installed without SA_RESTART, so that a system call waiting in the kernel
// ends with EINTR, and a timer that sends SIGALRM.
#ifndef ZEQKEL_SIGNAL_SUPPORT_H
#define ZEQKEL_SIGNAL_SUPPORT_H

#include <signal.h>
#include <sys/time.h>

#include <atomic>

namespace zeqkel_test
{

// The number of SIGALRMs that CountAlarm has taken.
inline std::atomic<int> gAlarms{0};

inline void CountAlarm(int)
{
    gAlarms.fetch_add(1, std::memory_order_relaxed);
}

// While alive, `signal` goes to `handler`, installed without SA_RESTART.
class SignalAction
{
public:
    SignalAction(int signal, void (*handler)(int)) : mSignal(signal)
    {
        struct sigaction action = {};
        action.sa_handler = handler;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(mSignal, &action, &mOld);
    }
    // Ignoring the signal first discards one still pending, which the old
    // action (the default: end the process) would otherwise receive.
    ~SignalAction()
    {
        signal(mSignal, SIG_IGN);
        sigaction(mSignal, &mOld, nullptr);
    }
    SignalAction(const SignalAction&) = delete;
    SignalAction& operator=(const SignalAction&) = delete;

private:
    int mSignal;
    struct sigaction mOld;
};

// While alive, SIGALRM arrives every `microseconds` (less than a second).
class IntervalTimer
{
public:
    explicit IntervalTimer(long microseconds)
    {
        itimerval timer = {};
        timer.it_interval.tv_usec = microseconds;
        timer.it_value.tv_usec = microseconds;
        setitimer(ITIMER_REAL, &timer, nullptr);
    }
    ~IntervalTimer()
    {
        const itimerval off = {};
        setitimer(ITIMER_REAL, &off, nullptr);
    }
    IntervalTimer(const IntervalTimer&) = delete;
    IntervalTimer& operator=(const IntervalTimer&) = delete;
};

// While alive, SIGALRM is blocked on the calling thread, so that threads
// started meanwhile block it too and the timer's signals go to the others.
class AlarmBlocked
{
public:
    AlarmBlocked()
    {
        sigset_t alarm;
        sigemptyset(&alarm);
        sigaddset(&alarm, SIGALRM);
        pthread_sigmask(SIG_BLOCK, &alarm, &mBefore);
    }
    ~AlarmBlocked() { pthread_sigmask(SIG_SETMASK, &mBefore, nullptr); }
    AlarmBlocked(const AlarmBlocked&) = delete;
    AlarmBlocked& operator=(const AlarmBlocked&) = delete;

private:
    sigset_t mBefore;
};

} // namespace zeqkel_test

#endif
