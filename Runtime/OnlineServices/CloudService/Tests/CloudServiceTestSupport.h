#pragma once
// The cloud web service's tests: the engine as far as the file system over a
// private temporary folder (the persistent data folder lives there), the
// platform's real web requests over the shell's libcurl connection (tests
// talk only to loopback servers), a virtual clock for the engine time and for
// Unix time, a file-system handler that makes chosen deletions fail, and
// small helpers to wait for the scheduler and to pump a handler's step.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "Classes/Ombra/OmbraWWWConnectionDelegate.h"
#include "Platform/Host/Tests/Support/LoopbackHttpServer.h"
#include "Platform/System/PlatformSystem.h"
#include "Runtime/CoreServices/Startup/StartupOrder.h"
#include "Runtime/FileSystem/FileSystem.h"
#include "Runtime/FileSystem/LocalFileSystem.h"
#include "Runtime/FileSystem/Utilities/ApplicationFolders.h"
#include "Runtime/OnlineServices/CloudService/CloudJobScheduler.h"
#include "Runtime/OnlineServices/CloudService/EventRecord.h"
#include "Runtime/OnlineServices/CloudService/SessionBuffer.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"

namespace cloud_service_test
{
using namespace OmbraEngine::CloudWebService;

// --- the virtual clocks ----------------------------------------------------------------------------

inline std::atomic<double> s_EngineTime{1000.0};
inline std::atomic<uint32_t> s_UnixTime{1700000000u};
inline double EngineTime()
{
    return s_EngineTime.load();
}
inline uint32_t UnixTime()
{
    return s_UnixTime.load();
}

// --- waiting ---------------------------------------------------------------------------------------

// Runs nothing until every job scheduled so far has run.
inline void DrainScheduler(ICloudJobScheduler& scheduler)
{
    struct Gate
    {
        std::mutex mutex;
        std::condition_variable signal;
        bool done = false;
    } gate;
    ASSERT_TRUE(scheduler.ScheduleJob(
        [](void* userData) {
            Gate& g = *static_cast<Gate*>(userData);
            std::lock_guard lock(g.mutex);
            g.done = true;
            g.signal.notify_all();
        },
        &gate));
    std::unique_lock lock(gate.mutex);
    ASSERT_TRUE(gate.signal.wait_for(lock, std::chrono::seconds(30), [&] { return gate.done; }))
        << "the scheduler did not run its jobs";
}

// Calls step until done() holds (at most 20 s); false when it never did.
inline bool PumpUntil(const std::function<void()>& step, const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline)
    {
        step();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// --- files -----------------------------------------------------------------------------------------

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

// The names in a folder (none when it is missing).
inline std::set<std::string> FolderNames(const std::string& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// --- a file system that refuses chosen deletions ---------------------------------------------------

// Serves the local files below a prefix, but deleting a path whose last
// component is in the refused set fails (as a file held open by another
// process would on a system that locks files; permissions cannot show it:
// the tests may run as root).
class RefusingDeletionHandler final : public LocalFileSystemLinux
{
public:
    explicit RefusingDeletionHandler(std::string prefix) : m_Prefix(std::move(prefix)) {}

    bool CanHandlePath(const char* path) override
    {
        return path != nullptr && std::string(path).rfind(m_Prefix, 0) == 0;
    }
    const char* GetName() const override { return "RefusingDeletion"; }
    bool Delete(FileEntryData& entry, bool recursive) override
    {
        const std::string path = entry.GetPath();
        const std::string name = path.substr(path.find_last_of('/') + 1);
        if (refused.count(name) != 0)
        {
            ++refusals;
            entry.m_Error = kFileErrorAccessDenied;
            return false;
        }
        return LocalFileSystemLinux::Delete(entry, recursive);
    }

    std::set<std::string> refused;
    std::atomic<int> refusals{0};

private:
    std::string m_Prefix;
};

// --- the fixture -----------------------------------------------------------------------------------

class CloudServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        loopback_http::ClearProxyEnvironment();
        char pattern[] = "/tmp/ombra-cloud-service-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Root = pattern;
        m_SavedRoot = GetApplicationFoldersRoot();
        SetApplicationFoldersRoot(m_Root);
        m_Startup = std::make_unique<StartupScope>(StartupStep::FileSystem);
        m_PreviousConstructor = g_WWWConstructorSlot.Set(&iPhoneWWW::Create);
        m_PreviousEntries = g_WWWConnectionEntries.Set(&OmbraWWWGetConnectionEntries());
        s_EngineTime.store(1000.0);
        s_UnixTime.store(1700000000u);
        SessionBuffer::SetUnixClock(&UnixTime);
    }

    void TearDown() override
    {
        if (m_Refusing)
        {
            GetFileSystem()->Unmount(m_Refusing.get());
            m_Refusing.reset();
        }
        SessionBuffer::SetUnixClock(nullptr);
        g_WWWConnectionEntries.Set(m_PreviousEntries);
        g_WWWConstructorSlot.Set(m_PreviousConstructor);
        m_Startup.reset();
        SetApplicationFoldersRoot(m_SavedRoot);
        std::filesystem::remove_all(m_Root);
    }

    // A folder of the test's own (made).
    std::string Folder(const std::string& name)
    {
        const std::string path = m_Root + "/" + name;
        std::filesystem::create_directories(path);
        return path;
    }

    // Mounts the refusing handler over the paths below prefix.
    RefusingDeletionHandler& RefuseDeletionsBelow(const std::string& prefix)
    {
        m_Refusing = std::make_unique<RefusingDeletionHandler>(prefix);
        GetFileSystem()->Mount(m_Refusing.get());
        return *m_Refusing;
    }

    std::string m_Root;

private:
    std::string m_SavedRoot;
    std::unique_ptr<StartupScope> m_Startup;
    WWWConstructorFunction m_PreviousConstructor = nullptr;
    const WWWConnectionEntries* m_PreviousEntries = nullptr;
    std::unique_ptr<RefusingDeletionHandler> m_Refusing;
};

// A record with the test's text (the caller releases its reference).
inline EventRecord* Event(const std::string& text, uint32_t flags = 0, int32_t kind = kEventKindPlain,
                          const std::string& groupText = std::string())
{
    return EventRecord::Create(core::string(text.c_str()), flags, kind, core::string(groupText.c_str()));
}
}  // namespace cloud_service_test
