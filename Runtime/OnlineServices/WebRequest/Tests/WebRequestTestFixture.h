#pragma once
// The engine as far as the asset bundles (job system, object model, file
// system, persistence, bundle cache) over a private temporary folder, with
// the stream-feed list made for each case and cleaned up after it, the test
// requests installed as the platform's, and a delayed-call manager driven by
// a fake clock for the coroutine waits.

#include <gtest/gtest.h>

#include "Runtime/CoreServices/Logging/LogAssert.h"
#include "Runtime/FileSystem/AssetBundles/AssetBundleCache.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleLoadTestSupport.h"
#include "Runtime/FileSystem/AssetBundles/Tests/AssetBundleTestFixture.h"
#include "Runtime/ObjectModel/DelayedCalls/DelayedCallManager.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Tests/DelayedCalls/FakeTime.h"
#include "Runtime/OnlineServices/WebRequest/Tests/WWWTestSupport.h"
#include "Runtime/Persistence/Loading/PersistentObjectLoader.h"

namespace web_request_test
{
class WebRequestTest : public AssetBundleTestSupport::AssetBundleTest
{
protected:
    void SetUp() override
    {
        AssetBundleTest::SetUp();
        InitPersistentObjectLoader();
        ClearReportErrorOnceMessages();
        InitializeStreamFeeds();
        GetCachingManager()->GetCurrentCache()->WaitForIndex();
        m_Observed = Snapshot();
        m_PreviousConstructor = g_WWWConstructorSlot.Set(&www_test_support::TestWWW::Construct);
    }

    void TearDown() override
    {
        g_WWWConstructorSlot.Set(m_PreviousConstructor);
        StopDelayedCalls();
        CleanupStreamFeeds();
        CleanupPersistentObjectLoader();
        AssetBundleTest::TearDown();
    }

    // The delayed-call manager (global manager 8) on the fake clock.
    void StartDelayedCalls()
    {
        m_PreviousServices = SetPlayerServices(&m_Time);
        m_Manager = static_cast<DelayedCallManager*>(
            Object::Produce(TypeOf<DelayedCallManager>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        SetGameManager(ManagerIndex::DelayedCallManager, m_Manager);
    }
    void StopDelayedCalls()
    {
        if (m_Manager == nullptr)
            return;
        DestroySingleObject(m_Manager);
        m_Manager = nullptr;
        SetPlayerServices(m_PreviousServices);
    }
    // One frame's delayed-call pass after Update.
    void RunFrame()
    {
        m_Time.NextFrame(m_Time.frameTime + 1.0 / 60.0);
        m_Manager->Update(kDelayedCallFrame);
    }

    struct Counts
    {
        int constructed, destroyed, cancels;
    };
    static Counts Snapshot()
    {
        return {www_test_support::g_Observed.constructed.load(), www_test_support::g_Observed.destroyed.load(),
                www_test_support::g_Observed.cancels.load()};
    }
    // Requests destroyed and cancels since the case began.
    int Destroyed() const { return www_test_support::g_Observed.destroyed.load() - m_Observed.destroyed; }
    int Constructed() const { return www_test_support::g_Observed.constructed.load() - m_Observed.constructed; }
    int Cancels() const { return www_test_support::g_Observed.cancels.load() - m_Observed.cancels; }

    delayed_call_test_support::FakeTime m_Time;
    DelayedCallManager* m_Manager = nullptr;

private:
    PlayerServices* m_PreviousServices = nullptr;
    Counts m_Observed{};
    WWWConstructorFunction m_PreviousConstructor = nullptr;
};
}  // namespace web_request_test
