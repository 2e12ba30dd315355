#pragma once
// The signals that end the application -- SIGINT, SIGTERM, SIGHUP and
// SIGQUIT -- while ApplicationMain runs.
//
// - Each asks the application to terminate, as the platform's quit does: the
//   loop sees the request at its next pass and the delegate hears the whole
//   end of the life cycle (WillTerminate), so preferences are saved.
// - A step that does not come back to the loop (a long load) would keep the
//   request waiting: when the end has not begun within the grace period
//   after the first signal, the process ends at once with exit status 128 +
//   the signal number, saying so on standard error.
// - Once the end has begun, further signals are absorbed: the shutdown is
//   never cut short by a second signal.
// - The handlers that were installed before come back when the scope ends
//   (after everything the run does, its back end's stop included).
//
// Contract: one scope at a time, on the main thread.

#include <csignal>
#include <thread>

namespace host
{

class TerminationSignals
{
public:
    TerminationSignals();
    ~TerminationSignals();
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The application has begun to end (the loop left for its end).
    static void EndingBegan();
    // The grace period (5 seconds unless a test sets another).
    static void SetGracePeriod(double seconds);

private:
    void Watch();

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    struct sigaction m_Previous[sizeof(kSignals) / sizeof(kSignals[0])] = {};
    std::thread m_Watcher;
};

}  // namespace host
