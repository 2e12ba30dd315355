#pragma once
// iPhoneWWW: the platform's download object -- the WWW that WWW::Create makes
// (its constructor is installed in g_WWWConstructorSlot with the platform
// services). It starts its request at once through its embedded
// iPhoneWWWRequest and answers the WWW interface from its download buffer,
// its status helper and its request.
//
// Contract:
// - Built on the main thread; a body of one byte or more makes a POST (its
//   upload handler keeps a copy), otherwise a GET; never a time-out.
// - The download buffer runs on the connection's thread: each block is
//   appended, the remaining time estimated (EstimateRemainingTime with the
//   object's clock from its construction) and the bytes handed to the base's
//   stream feed; the end feeds the last chunk (unless the transfer failed)
//   and completes the buffer; then the base hears that the connection ended.
//   An announced length of 0 becomes the size the streamed archive's header
//   records.
// - The estimate, the upload progress and "data started" are written there
//   and read on the main thread (atomics).
// - Upload progress: 1 once a body byte has arrived, else the share of the
//   request's body sent.
// - Cancel aborts: the request is done at once with what arrived, its error
//   empty unless a failure came first.
// - Destruction aborts the request, then waits for its connection's end
//   (bounded by the abort), then releases the handlers.

#include <atomic>

#include "Runtime/OnlineServices/WebRequest/DownloadHandler.h"
#include "Runtime/OnlineServices/WebRequest/StatusHelper.h"
#include "Runtime/OnlineServices/WebRequest/UploadHandler.h"
#include "Runtime/OnlineServices/WebRequest/WWW.h"
#include "Runtime/Player/Platform/WWW/iPhoneWWWRequest.h"

class iPhoneWWW;

class iPhoneWWWUploadHandler final : public UploadHandlerRaw
{
public:
    iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* bytes, uint64_t length);
    // Upload progress = bytes sent / body length (as 32-bit floats).
    void ReportBytesSent(uint64_t count) override;

private:
    iPhoneWWW& m_Owner;
};

class iPhoneWWWDownloadBuffer final : public DownloadHandlerBuffer
{
public:
    explicit iPhoneWWWDownloadBuffer(iPhoneWWW& owner);
    size_t ReceiveData(const void* bytes, size_t length) override;
    void ReceiveContentLength(uint64_t length) override;
    void CompleteContent() override;
    uint64_t GetContentLength() override { return m_Announced.load(std::memory_order_relaxed); }

private:
    iPhoneWWW& m_Owner;
    std::atomic<uint64_t> m_Announced{0};
};

class iPhoneWWW final : public WWW
{
public:
    // The platform constructor of WWW::Create (g_WWWConstructorSlot).
    static WWW* Create(const core::string& url, const void* body, int bodyLength, const WWWHeaders& headers,
                       bool cached, const Hash128& cacheVersion, uint32_t bundleCheckValue);

    // Made with OMBRA_NEW(iPhoneWWW, kMemWebRequest); the clock measures the
    // remaining time (tests give their own).
    iPhoneWWW(const core::string& url, const void* body, int bodyLength, const WWWHeaders& headers, bool cached,
              const Hash128& cacheVersion, uint32_t bundleCheckValue,
              iPhoneWWWRequest::Clock clock = &GetTimeSinceStartup);
    ~iPhoneWWW() override;

    const uint8_t* GetData() override;
    const uint8_t* GetPartialData() override;
    size_t GetSize() override;
    size_t GetPartialSize() override;
    double GetETA() override;
    void Cancel() override;
    float GetProgress() override;
    float GetUploadProgress() override;
    core::string GetError() override;
    core::string GetResponseHeaders() override;
    bool IsDownloadComplete() override;
    void BlockUntilDone() override;
    int GetType() override { return kWWWTypePlain; }
    bool IsRequestDone() override;
    uint64_t GetContentLength() override;

    StatusHelper& GetStatusHelper() { return m_StatusHelper; }
    const iPhoneWWWRequest& GetRequest() const { return m_Request; }

private:
    friend class iPhoneWWWUploadHandler;
    friend class iPhoneWWWDownloadBuffer;

    iPhoneWWWDownloadBuffer& Buffer() const { return *static_cast<iPhoneWWWDownloadBuffer*>(GetDownloadHandler()); }
    static void OnConnectionEnded(void* self);

    StatusHelper m_StatusHelper;
    iPhoneWWWRequest m_Request;
    const double m_StartTime;
    std::atomic<double> m_ETA{0.0};
    std::atomic<double> m_UploadProgress{0.0};
    std::atomic<bool> m_DataStarted{false};
};
