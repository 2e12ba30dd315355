#pragma once
// The analytics client's tests: the engine as far as the type registry over
// a private temporary folder (the persistent data folder and the user
// defaults live there), the player and build settings as managers, the
// platform's real web requests over the shell's libcurl connection (tests
// talk only to loopback servers), virtual clocks for the wall clock, the
// monotonic clock, the engine clock and Unix time, predictable GUIDs and a
// fixed per-install device id, and helpers that pump the main thread.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>

#include "Classes/Ombra/OmbraWWWConnectionDelegate.h"
#include "Platform/Host/Foundation/Bundle.h"
#include "Platform/Host/Foundation/UserDefaults.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/System/ApplicationBundle.h"
#include "Runtime/CoreServices/Hashing/Identifiers.h"
#include "Runtime/CoreServices/Jobs/BackgroundJobQueue.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/ObjectModel/Managers/GameManager.h"
#include "Runtime/ObjectModel/Objects/Object.h"
#include "Runtime/OnlineServices/Analytics/OmbraConnectClient.h"
#include "Runtime/OnlineServices/Analytics/OmbraConnectService.h"
#include "Runtime/OnlineServices/Analytics/OmbraConnectSettings.h"
#include "Runtime/OnlineServices/CloudService/CloudServiceHandler.h"
#include "Runtime/OnlineServices/CloudService/SessionBuffer.h"
#include "Runtime/Player/Platform/DeviceInfo.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"
#include "Runtime/Player/Settings/BuildSettings.h"
#include "Runtime/Player/Settings/PlayerSettings.h"

namespace analytics_test
{
using namespace OmbraEngine::Connect;
using OmbraEngine::CloudWebService::CloudServiceHandler;
using OmbraEngine::CloudWebService::GetCloudWebServicesManager;
using OmbraEngine::CloudWebService::kCloudServiceAnalytics;

// The device id every test installation has.
inline constexpr const char* kTestDeviceId = "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0";
// The product GUID of the test project: "local." + its text is the appid.
inline constexpr uint32_t kProductGuid[4] = {0x11223344u, 0x55667788u, 0x99aabbccu, 0xddeeff00u};

// --- the virtual clocks ----------------------------------------------------------------------------

inline std::atomic<uint64_t> s_WallMs{1700000000000ull};
inline std::atomic<uint64_t> s_MonotonicNs{0};
inline std::atomic<double> s_EngineSeconds{1000.0};
inline uint64_t WallClock()
{
    return s_WallMs.load();
}
inline uint64_t MonotonicClock()
{
    return s_MonotonicNs.load();
}
inline double EngineClock()
{
    return s_EngineSeconds.load();
}
inline uint32_t UnixClock()
{
    return uint32_t(s_WallMs.load() / 1000);
}
// Moves every virtual clock on together.
inline void AdvanceMinutes(double minutes)
{
    s_WallMs += uint64_t(minutes * 60000.0);
    s_MonotonicNs += uint64_t(minutes * 60e9);
    s_EngineSeconds.store(s_EngineSeconds.load() + minutes * 60.0);
}

// GUIDs of the bytes 0x11, then 0x22, ... in the order drawn (text "1111...", "2222...").
inline std::atomic<int> s_GuidCount{0};
inline void CountingGuid(uint8_t out[kUUIDByteCount])
{
    const uint8_t value = uint8_t(++s_GuidCount);
    for (int i = 0; i < kUUIDByteCount; ++i)
        out[i] = uint8_t(value * 0x11);
}

inline std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteWhole(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// --- the fixture -----------------------------------------------------------------------------------

class AnalyticsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loopback_http::ClearProxyEnvironment();
        char pattern[] = "/tmp/ombra-analytics-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_SavedRoot = GetApplicationFoldersRoot();
        SetApplicationFoldersRoot(m_Root);
        m_SavedDefaults = host::UserDefaults::Standard().GetFilePath();
        host::UserDefaults::Standard().SetFilePath(m_Root + "/UserDefaults.json");
        host::UserDefaults::Standard().Set(kInstallationIdentifierKey, host::Value::Text(kTestDeviceId));
        ResetDeviceInfoCaches();
        // The application of the tests: its identifier and version.
        m_SavedBundle = GetBundlePath();
        WriteWhole(m_Root + "/Bundle/Info.json",
                   R"({"CFBundleIdentifier":"org.example.metro","CFBundleShortVersionString":"1.4.0"})");
        SetBundlePath(m_Root + "/Bundle");
        host::Bundle::Main().ReloadInfo();
        m_Startup = std::make_unique<StartupScope>(StartupStep::TypeRegistry);
        ASSERT_TRUE(m_Startup->Succeeded());
        m_PreviousConstructor = g_WWWConstructorSlot.Set(&iPhoneWWW::Create);
        m_PreviousEntries = g_WWWConnectionEntries.Set(&OmbraWWWGetConnectionEntries());

        s_WallMs.store(1700000000000ull);
        s_MonotonicNs.store(0);
        s_EngineSeconds.store(1000.0);
        s_GuidCount.store(0);
        OmbraConnectService::SetClocks(&WallClock, &MonotonicClock);
        OmbraEngine::CloudWebService::SessionBuffer::SetUnixClock(&UnixClock);
        m_PreviousGenerator = SetUUIDGenerator(&CountingGuid);

        player = static_cast<PlayerSettings*>(
            Object::Produce(TypeOf<PlayerSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        player->Reset();
        std::memcpy(player->productGUID.data, kProductGuid, sizeof(kProductGuid));
        SetGameManager(ManagerIndex::PlayerSettings, player);
        build = static_cast<BuildSettings*>(
            Object::Produce(TypeOf<BuildSettings>(), 0, kMemBaseObject, ObjectCreationMode::Register));
        build->isDebugBuild = false;
        SetGameManager(ManagerIndex::BuildSettings, build);
    }

    void TearDown() override
    {
        g_OmbraConnectSettingsSlot.Set(nullptr);
        if (CloudServiceHandler* handler = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics))
            handler->Release();
        DrainMainThread();
        SetGameManager(ManagerIndex::BuildSettings, nullptr);
        SetGameManager(ManagerIndex::PlayerSettings, nullptr);
        DestroySingleObject(build);
        DestroySingleObject(player);
        SetUUIDGenerator(m_PreviousGenerator);
        OmbraEngine::CloudWebService::SessionBuffer::SetUnixClock(nullptr);
        OmbraConnectService::SetClocks(nullptr, nullptr);
        g_WWWConnectionEntries.Set(m_PreviousEntries);
        g_WWWConstructorSlot.Set(m_PreviousConstructor);
        m_Startup.reset();
        host::UserDefaults::Standard().SetFilePath(m_SavedDefaults);
        SetBundlePath(m_SavedBundle);
        host::Bundle::Main().ReloadInfo();
        ResetDeviceInfoCaches();
        SetApplicationFoldersRoot(m_SavedRoot);
        std::filesystem::remove_all(m_Root);
    }

    // Settings that opt in, in test mode, pointing at the server's paths.
    void InstallSettings(const loopback_http::Server& server, int mode = 0)
    {
        settings.analyticsEnabled = true;
        settings.testMode = true;
        settings.configUrl = server.Url("/config").c_str();
        settings.eventUrl = server.Url("/events").c_str();
        settings.testInitMode = mode;
        g_OmbraConnectSettingsSlot.Set(&settings);
    }

    static void DrainMainThread()
    {
        if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
            queue->ExecuteMainThreadJobs();
    }

    // One frame of the main thread: the cloud services' step, then the
    // main-thread callbacks.
    static void Frame()
    {
        if (CloudServiceHandler* handler = GetCloudWebServicesManager().GetServiceHandler(kCloudServiceAnalytics))
            handler->SetClock(&EngineClock);
        GetCloudWebServicesManager().Update();
        DrainMainThread();
    }

    // Runs frames until done() holds (at most 20 s).
    static bool RunUntil(const std::function<bool()>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline)
        {
            Frame();
            if (done())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    std::string ServiceFolder() const
    {
        return GetPersistentDataPath().c_str() + std::string("/Ombra/") + client->GetAppid().c_str() + "/Analytics";
    }

    std::string m_Root;
    OmbraConnectSettings settings;
    PlayerSettings* player = nullptr;
    BuildSettings* build = nullptr;
    OmbraConnectClient* client = nullptr;

private:
    std::string m_SavedRoot;
    std::string m_SavedDefaults;
    std::string m_SavedBundle;
    std::unique_ptr<StartupScope> m_Startup;
    WWWConstructorFunction m_PreviousConstructor = nullptr;
    const WWWConnectionEntries* m_PreviousEntries = nullptr;
    UUIDGenerator m_PreviousGenerator = nullptr;
};
}  // namespace analytics_test
