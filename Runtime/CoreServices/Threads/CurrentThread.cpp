#include "Runtime/CoreServices/Threads/CurrentThread.h"

#include <atomic>
#include <cerrno>
#include <cmath>

namespace
{
std::atomic<ThreadId> s_MainThreadID{};
constexpr long kNanosecondsPerSecond = 1000000000L;
}  // namespace

ThreadId CurrentThread::GetID()
{
    return pthread_self();
}

bool CurrentThread::IsMainThread()
{
    return pthread_equal(pthread_self(), s_MainThreadID.load(std::memory_order_relaxed)) != 0;
}

void InitMainThreadID()
{
    s_MainThreadID.store(pthread_self(), std::memory_order_relaxed);
}

ThreadId GetMainThreadID()
{
    return s_MainThreadID.load(std::memory_order_relaxed);
}

timespec ThreadSleepInterval(double seconds)
{
    timespec interval{0, 0};
    if (!std::isfinite(seconds) || seconds <= 0.0)
        return interval;

    // Whole seconds come from the single-precision value, the rest from the
    // double: the float may round up past the value, leaving a negative rest.
    double whole = std::trunc(static_cast<double>(static_cast<float>(seconds)));
    constexpr double kMaxSeconds = 1e15;  // far beyond any sleep, within time_t
    if (whole > kMaxSeconds)
        whole = kMaxSeconds;
    long long microseconds = static_cast<long long>((seconds - whole) * 1000000.0);
    long long wholeSeconds = static_cast<long long>(whole);
    long long nanoseconds = microseconds * 1000;

    // Keep the interval valid for nanosleep: 0 <= nanoseconds < 1 s.
    wholeSeconds += nanoseconds / kNanosecondsPerSecond;
    nanoseconds %= kNanosecondsPerSecond;
    if (nanoseconds < 0)
    {
        nanoseconds += kNanosecondsPerSecond;
        --wholeSeconds;
    }
    if (wholeSeconds < 0)
        return interval;
    interval.tv_sec = static_cast<time_t>(wholeSeconds);
    interval.tv_nsec = static_cast<long>(nanoseconds);
    return interval;
}

void ThreadSleep(double seconds)
{
    timespec remaining = ThreadSleepInterval(seconds);
    while (nanosleep(&remaining, &remaining) != 0 && errno == EINTR)
    {
    }
}

bool AlwaysFalse()
{
    return false;
}
