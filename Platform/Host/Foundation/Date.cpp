#include "Platform/Host/Foundation/Date.h"

#include <atomic>
#include <ctime>

#include "Platform/Host/Foundation/RunLoop.h"

namespace host
{
namespace
{
// The date when the run loop's clock read 0; not a number outside a run.
std::atomic<double> s_RunOrigin{0.0};
std::atomic<bool> s_InRun{false};

double RealDate()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return double(now.tv_sec) - kSecondsFrom1970ToReferenceDate + double(now.tv_nsec) * 1e-9;
}
}  // namespace

double CurrentDate()
{
    if (s_InRun.load(std::memory_order_acquire))
        return s_RunOrigin.load(std::memory_order_relaxed) + RunLoop::Main().Now();
    return RealDate();
}

void BeginRunDates()
{
    s_RunOrigin.store(RealDate() - RunLoop::Main().Now(), std::memory_order_relaxed);
    s_InRun.store(true, std::memory_order_release);
}

void EndRunDates()
{
    s_InRun.store(false, std::memory_order_release);
}

}  // namespace host
