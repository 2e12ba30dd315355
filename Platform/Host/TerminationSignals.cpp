/*
 * Turns termination signals into an orderly end, with a watcher thread as the fallback. The
 * handler records the signal, asks the application to terminate and wakes the watcher, which polls
 * until the end begins, the scope closes or the grace period runs out. The state is file-wide
 * because a signal handler receives no object.
 */
#include "Platform/Host/TerminationSignals.h"

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include "Platform/Host/Application.h"
#include "Platform/System/PlatformSystem.h"

namespace host
{
namespace
{
// Everything the handler touches is lock-free or async-signal-safe (the
// semaphore's post).
std::atomic<int> s_FirstSignal{0};
std::atomic<bool> s_Ending{false};
std::atomic<bool> s_ScopeOver{false};
std::atomic<double> s_GraceSeconds{5.0};

// Made before the handlers are installed (the constructor asks for it).
Semaphore& WakeWatcher()
{
    static Semaphore semaphore;
    return semaphore;
}

void OnTerminationSignal(int signal)
{
    int none = 0;
    // Succeeds only while the value is 0, so SIGINT followed by SIGTERM keeps SIGINT for the exit
    // status.
    s_FirstSignal.compare_exchange_strong(none, signal);
    Application::Shared().Terminate();
    WakeWatcher().Signal();
}
}  // namespace

TerminationSignals::TerminationSignals()
{
    s_FirstSignal.store(0);
    s_Ending.store(false);
    s_ScopeOver.store(false);
    WakeWatcher().Reset();
    m_Watcher = std::thread([this] { Watch(); });
    struct sigaction action = {};
    action.sa_handler = &OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &action, &m_Previous[i]);
}

TerminationSignals::~TerminationSignals()
{
    // Set before the wake-up, so a watcher that no signal woke finds the scope over and returns,
    // letting join finish.
    s_ScopeOver.store(true);
    WakeWatcher().Signal();
    m_Watcher.join();
    for (size_t i = 0; i < std::size(kSignals); ++i)
        sigaction(kSignals[i], &m_Previous[i], nullptr);
}

void TerminationSignals::EndingBegan()
{
    s_Ending.store(true);
}

void TerminationSignals::SetGracePeriod(double seconds)
{
    s_GraceSeconds.store(seconds);
}

void TerminationSignals::Watch()
{
    WakeWatcher().WaitForSignal();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(s_GraceSeconds.load());
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (s_Ending.load() || s_ScopeOver.load())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (s_Ending.load() || s_ScopeOver.load())
        return;
    const int signal = s_FirstSignal.load();
    std::fprintf(stderr, "host: the application did not begin to end within %g seconds of signal %d; ending it now\n",
                 s_GraceSeconds.load(), signal);
    std::fflush(stderr);
    // SIGTERM, number 15, gives status 143. _exit skips exit handlers and static destructors,
    // which could wait on the stuck main thread.
    _exit(128 + signal);
}

}  // namespace host
