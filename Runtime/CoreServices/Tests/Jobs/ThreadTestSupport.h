#pragma once
// Helpers for tests that run threads: a watchdog that turns a deadlock into a
// failure, a bounded wait, and capture of error reports.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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
// Ends the test program with a message when it is still alive after the
// limit: a deadlock fails the run instead of hanging it.
class DeadlockGuard
{
public:
    explicit DeadlockGuard(const char* what, std::chrono::seconds limit = std::chrono::seconds(60))
        : m_Watchdog([this, what, limit] {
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

// Collects the error reports delivered while it lives.
class ReportCapture
{
public:
    ReportCapture() { RegisterLogListener(&ReportCapture::Listen, this); }
    ~ReportCapture() { UnregisterLogListener(&ReportCapture::Listen, this); }

    std::vector<std::string> Errors() const
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Errors;
    }
    bool Contains(const std::string& part) const
    {
        for (const std::string& error : Errors())
            if (error.find(part) != std::string::npos)
                return true;
        return false;
    }

private:
    static void Listen(void* self, const core::string& message, const core::string&, LogType type, bool)
    {
        if (type != kLogTypeError)
            return;
        auto* capture = static_cast<ReportCapture*>(self);
        std::lock_guard<std::mutex> lock(capture->m_Mutex);
        capture->m_Errors.emplace_back(message.c_str());
    }

    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Errors;
};
}  // namespace testsupport
