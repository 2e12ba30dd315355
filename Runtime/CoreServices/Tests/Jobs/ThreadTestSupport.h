#pragma once
// Helpers for tests that run threads: a watchdog that turns a deadlock into a
// failure, a bounded wait, and threads that start their work together.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/CoreServices/Threads/CurrentThread.h"

namespace testsupport
{
// How many times its limit a guard waits: address and thread sanitizer
// builds run two to three times slower (and a loaded machine slower still),
// and the guard is there to stop a deadlock, not to time the test.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr int kDeadlockGuardFactor = 3;
#else
inline constexpr int kDeadlockGuardFactor = 1;
#endif

// Ends the test program with a message when it is still alive after the
// limit: a deadlock fails the run instead of hanging it.
class DeadlockGuard
{
public:
    explicit DeadlockGuard(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_Watchdog([this, what, limit = limit * kDeadlockGuardFactor] {
              std::unique_lock<std::mutex> lock(m_Mutex);
              if (!m_Done.wait_for(lock, limit, [this] { return m_Finished; }))
              {
                  std::fprintf(stderr, "DeadlockGuard: '%s' did not finish in %lld s\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          })
    {
    }
    ~DeadlockGuard()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Finished = true;
        }
        m_Done.notify_all();
        m_Watchdog.join();
    }

private:
    std::mutex m_Mutex;
    std::condition_variable m_Done;
    bool m_Finished = false;
    std::thread m_Watchdog;
};

// Polls `condition` (yielding) until it holds or the limit passes.
template <class Condition>
bool WaitUntil(Condition condition, std::chrono::seconds limit = std::chrono::seconds(30))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// Runs body(t) for t in [0, threadCount) on threads of their own that start
// it together (each waits until all have started, so the bodies overlap as
// much as the machine lets them); returns the sum of what the bodies return
// (a test counts its failures with it) once every thread has finished.
template <class Body>
int RunTogether(int threadCount, Body body)
{
    std::atomic<int> ready{0};
    std::atomic<int> total{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t)
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            while (ready.load() < threadCount)
                std::this_thread::yield();
            total.fetch_add(body(t));
        });
    for (std::thread& thread : threads)
        thread.join();
    return total.load();
}

// Counts the calls and completions of job functions whose data is a Tally.
struct Tally
{
    std::atomic<int> calls{0};
    std::atomic<int> completions{0};
};

inline void CountCall(void* data)
{
    static_cast<Tally*>(data)->calls.fetch_add(1);
}

inline void CountIndex(void* data, std::uint32_t)
{
    static_cast<Tally*>(data)->calls.fetch_add(1);
}

inline void CountCompletion(void* data)
{
    static_cast<Tally*>(data)->completions.fetch_add(1);
}
}  // namespace testsupport
