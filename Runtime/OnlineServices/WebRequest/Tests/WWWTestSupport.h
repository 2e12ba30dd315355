#pragma once
// A download object for the tests: a WWW whose "connection" is the test. It
// keeps the headers its constructor was given (what would have been sent),
// receives bytes from whichever thread calls Deliver, and counts cancels and
// destructions. ChunkFeeder delivers a body from its own thread in chunks of
// random sizes, as a network connection would.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/OnlineServices/WebRequest/AssetBundleStreamFeed.h"
#include "Runtime/OnlineServices/WebRequest/DownloadHandler.h"
#include "Runtime/OnlineServices/WebRequest/UploadHandler.h"
#include "Runtime/OnlineServices/WebRequest/WWW.h"

namespace www_test_support
{
// What the tests observe of the requests, across threads.
struct Observed
{
    std::atomic<int> constructed{0};
    std::atomic<int> destroyed{0};
    std::atomic<int> cancels{0};
    WWWHeaders lastHeaders;  // main thread
    int lastBodyLength = 0;  // main thread
};
inline Observed g_Observed;

class TestWWW final : public WWW
{
public:
    TestWWW(const core::string& url, const void* body, int bodyLength, bool cached = false,
            const Hash128& cacheVersion = Hash128(), uint32_t bundleCheckValue = 0)
        : WWW(cached, cacheVersion, bundleCheckValue)
    {
        SetUrl(url);
        UploadHandler* upload = nullptr;
        if (body != nullptr && bodyLength > 0)
            upload = OMBRA_NEW(UploadHandlerRaw, kMemWebRequest)(body, uint64_t(bodyLength));
        SetHandlers(OMBRA_NEW(DownloadHandlerBuffer, kMemWebRequest)(), upload);
        g_Observed.constructed.fetch_add(1);
    }
    ~TestWWW() override
    {
        if (onDestroy)
            onDestroy();
        g_Observed.destroyed.fetch_add(1);
    }

    // The constructor the tests install in g_WWWConstructorSlot.
    static WWW* Construct(const core::string& url, const void* body, int bodyLength, const WWWHeaders& headers,
                          bool cached, const Hash128& cacheVersion, uint32_t bundleCheckValue)
    {
        g_Observed.lastHeaders = headers;
        g_Observed.lastBodyLength = bodyLength;
        return OMBRA_NEW(TestWWW, kMemWebRequest)(url, body, bodyLength, cached, cacheVersion, bundleCheckValue);
    }

    // --- the connection's side ----------------------------------------------------
    void Deliver(const void* bytes, size_t size)
    {
        GetDownloadHandler()->ReceiveData(bytes, size);
        ProcessReceivedData(false);
    }
    // The download completed: the last chunk, then the end of the connection.
    void Complete()
    {
        ProcessReceivedData(true);
        GetDownloadHandler()->CompleteContent();
        EndConnection();
    }
    // The connection ended without completing (a failure or an abort).
    void EndConnection()
    {
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Ended = true;
        }
        m_EndedSignal.notify_all();
        ConnectionEnded();
    }
    // Cancel then waits until this returns true (a platform abort that takes its time).
    std::function<bool()> holdCancel;
    // Called by the destructor, on the thread that destroys.
    std::function<void()> onDestroy;
    // What GetType and GetResponseHeaders answer.
    int type = kWWWTypePlain;
    core::string responseHeaders;

    // --- WWW -----------------------------------------------------------------------
    const uint8_t* GetData() override { return GetDownloadHandler()->GetData(); }
    const uint8_t* GetPartialData() override { return GetDownloadHandler()->GetData(); }
    size_t GetSize() override { return size_t(GetDownloadHandler()->GetDataSize()); }
    size_t GetPartialSize() override { return size_t(GetDownloadHandler()->GetDataSize()); }
    double GetETA() override { return 0.0; }
    void Cancel() override
    {
        g_Observed.cancels.fetch_add(1);
        m_Cancels.fetch_add(1);
        if (holdCancel)
            while (!holdCancel())
                std::this_thread::yield();
        m_Cancelled.store(true);
    }
    float GetProgress() override { return GetDownloadHandler()->GetProgress(); }
    float GetUploadProgress() override { return 0.0f; }
    bool IsDownloadComplete() override { return GetDownloadHandler()->IsDone(); }
    void BlockUntilDone() override
    {
        {
            std::unique_lock<std::mutex> lock(m_Mutex);
            m_EndedSignal.wait(lock, [this] { return m_Ended; });
        }
        if (AssetBundleStreamFeed* feed = GetAssetBundleStream())
            feed->WaitForCompletion();
    }
    int GetType() override { return type; }
    core::string GetResponseHeaders() override { return responseHeaders; }
    bool IsRequestDone() override
    {
        if (m_Cancelled.load())
            return true;
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Ended && GetDownloadHandler()->IsDone();
    }
    uint64_t GetContentLength() override { return GetDownloadHandler()->GetContentLength(); }

    // How many times this request was cancelled (g_Observed counts them all).
    int GetCancelCount() const { return m_Cancels.load(); }

private:
    std::mutex m_Mutex;
    std::condition_variable m_EndedSignal;
    bool m_Ended = false;
    std::atomic<bool> m_Cancelled{false};
    std::atomic<int> m_Cancels{0};
};

// A request made through WWW::Create (with TestWWW installed).
inline TestWWW* CreateTestRequest(const char* url, bool cached = false, uint32_t crc = 0)
{
    return static_cast<TestWWW*>(WWW::Create(url, nullptr, -1, WWWHeaders(), cached, Hash128(), crc));
}

// Delivers the body to the request from its own thread in chunks of 1 to
// maxChunk bytes (seeded), then completes it, or with endEarly ends the
// connection after the bytes without completing.
class ChunkFeeder
{
public:
    ChunkFeeder(TestWWW& request, std::vector<uint8_t> body, uint32_t seed, size_t maxChunk, bool endEarly = false)
        : m_Thread([&request, body = std::move(body), seed, maxChunk, endEarly] {
              std::mt19937 random(seed);
              for (size_t at = 0; at < body.size();)
              {
                  const size_t chunk = std::min(body.size() - at, 1 + size_t(random() % maxChunk));
                  request.Deliver(body.data() + at, chunk);
                  at += chunk;
              }
              if (endEarly)
                  request.EndConnection();
              else
                  request.Complete();
          })
    {
    }
    ~ChunkFeeder() { Join(); }
    void Join()
    {
        if (m_Thread.joinable())
            m_Thread.join();
    }

private:
    std::thread m_Thread;
};
}  // namespace www_test_support
