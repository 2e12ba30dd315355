#pragma once
// What the preload tests share: the object unit started as the engine starts
// it, and an operation that records what the manager does with it.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Runtime/CoreServices/Threads/ThreadRoles.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/ObjectModel/Tests/ObjectUnitTestSupport.h"
#include "Runtime/Player/Preload/PreloadManagerOperation.h"

namespace preload_test
{
// One log shared by the main thread and the preload thread.
class EventLog
{
public:
    void Add(const std::string& event)
    {
        std::lock_guard lock(m_Mutex);
        m_Events.push_back(event);
    }
    std::vector<std::string> Events() const
    {
        std::lock_guard lock(m_Mutex);
        return m_Events;
    }
    // The events that start with `prefix`, in order.
    std::vector<std::string> With(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& event : Events())
            if (event.rfind(prefix, 0) == 0)
                found.push_back(event);
        return found;
    }

private:
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Events;
};

class RecordingOperation : public PreloadManagerOperation
{
public:
    RecordingOperation(EventLog& log, std::string name, std::atomic<int>* liveCount = nullptr)
        : m_Log(log), m_Name(std::move(name)), m_LiveCount(liveCount)
    {
        if (m_LiveCount != nullptr)
            m_LiveCount->fetch_add(1);
    }
    ~RecordingOperation() override
    {
        if (m_LiveCount != nullptr)
            m_LiveCount->fetch_sub(1);
    }

    void Perform() override
    {
        m_Log.Add("perform " + m_Name);
        performedOnLoadingThread = CurrentThreadHasRole(ThreadRole::Loading) && !CurrentThreadHasRole(ThreadRole::Main);
        SetProgress(0.9f);
    }
    bool IntegrateTimeSliced(int budgetMs) override
    {
        lastBudgetMs = budgetMs;
        return slicesLeft.load() == 0 || --slicesLeft == 0;
    }
    void IntegrateMainThread() override
    {
        m_Log.Add("integrate " + m_Name);
        SetProgress(1.0f);
    }
    void ReportTimings(float performMs, float, float, float totalMs) override
    {
        timingsReported = performMs >= 0.0f && totalMs >= performMs;
    }
    bool GetAllowSceneActivation() override { return allowActivation.load(); }
    void SetAllowSceneActivation(bool allow) override { allowActivation.store(allow); }
    bool MustCompleteNextFrame() override { return mustCompleteNextFrame; }
    bool CanRunNextBeforeIntegration() override { return canRunNext; }
    const char* GetDebugName() override { return m_Name.c_str(); }

    std::atomic<bool> allowActivation{true};
    std::atomic<int> slicesLeft{0};  // IntegrateTimeSliced calls that answer "not finished" first
    // Set by tests while the preload thread may be reading them.
    std::atomic<bool> mustCompleteNextFrame{false};
    std::atomic<bool> canRunNext{true};
    std::atomic<bool> performedOnLoadingThread{false};
    int lastBudgetMs = -1;
    bool timingsReported = false;

private:
    EventLog& m_Log;
    std::string m_Name;
    std::atomic<int>* m_LiveCount;
};

// The object unit as the engine starts it (for coroutine objects).
class ObjectUnitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Startup.emplace();
        ASSERT_TRUE(m_Startup->Succeeded());
    }
    void TearDown() override
    {
        object_test_support::DestroyEveryLiveObject();
        m_Startup.reset();
    }

private:
    std::optional<object_test_support::ObjectUnitStartup> m_Startup;
};
}  // namespace preload_test
