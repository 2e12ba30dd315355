#pragma once
// The cloud web service's REST layer: a client that runs one WWW request at a
// time, and the downloaders that receive its outcome -- RestDownloader (the
// outcome only), RestFileDownloader (the body into a file) and
// WebFileDownloader (a file downloader with a client of its own).
//
// Contract:
// - Use a client in this order: SetUrl, SetPostData (posts), SetRequestHeader
//   per header, SetDownloader, Get or Post; then Poll until the downloader
//   is done; Reset (or the next start) before the next request. A client and
//   its downloader have no lock: one thread at a time.
// - Nothing finishes by itself: the outcome reaches the downloader only from
//   Poll, which its owner calls once per frame (the service handler's
//   Update). Poll ends a request once it is done (an error text may come
//   earlier, before the status and headers can be read).
// - Response parsing (ParseRestResponse, once per request): status lines
//   ("HTTP..." before any header line, or after a status line, and the
//   platform's "Status: HTTP..." field) give the status from their second
//   word; "Name: value" lines are stored with the name in upper case (a-z
//   only) and the rest of the line as value, a trailing CR included. An
//   error text fails the request; its leading digits, when it has any, are
//   the status. Without an error a missing status counts as 200, and
//   statuses 200-204 succeed, every other fails.
// - Bounded: a response body larger than the client's maximum (1 MiB unless
//   set) fails the request; a file downloader writes at most its maximum.
// - Request headers are checked when set: names are HTTP tokens, values are
//   trimmed of spaces, tabs and CR at both ends and may not hold a control
//   character; a refused header is not set (SetRequestHeader returns false).
//   So a value taken from a response (an entity tag with its CR) can go back
//   into a request safely.
// - A file downloader's file is created when its path is set, truncated by
//   its first bytes and marked to stay out of backups (flags 0x2 | 0x8); a
//   failed request keeps what was written.

#include <cstddef>
#include <cstdint>
#include <map>

#include "Runtime/CoreServices/Strings/CoreString.h"
#include "Runtime/FileSystem/FileAccessor.h"
#include "Runtime/OnlineServices/WebRequest/WWW.h"

namespace OmbraEngine::CloudWebService
{
// Name to value, ordered by case-sensitive byte comparison; the type WWW
// takes its request headers in.
using WWWRestHeaderMap = WWWHeaders;

class RestDownloader;

class IRestDownloaderListener
{
public:
    virtual void OnDownloadDone(RestDownloader* downloader) = 0;
    virtual ~IRestDownloaderListener() = default;
};

enum RestOutcome : int32_t
{
    kRestOutcomeNotParsed = 0,
    kRestOutcomeSuccess = 1,
    kRestOutcomeFailure = 2,
};

// Parses a response's header text (see the contract) into `headers`,
// replacing earlier values of the same names; returns the status and sets
// the outcome.
int32_t ParseRestResponse(const char* headerText, size_t length, const core::string& errorText,
                          WWWRestHeaderMap& headers, RestOutcome& outcome);

// Whether a header may be sent: the name is an HTTP token and the value
// (after TrimRequestHeaderValue) holds no control character but tab.
bool IsValidRequestHeader(const core::string& name, const core::string& value);
// The value without spaces, tabs, CR and LF at both ends.
core::string TrimRequestHeaderValue(const core::string& value);

// --- the clients ------------------------------------------------------------------------------------

template <class HeaderMap>
class RestClient
{
public:
    virtual ~RestClient() = default;

    virtual void SetUrl(const core::string& url) { m_Url = url; }
    virtual void SetPostData(const void* bytes, size_t length) = 0;
    virtual void Reset() = 0;
    virtual bool Get() = 0;
    virtual bool Post() = 0;
    virtual bool IsDone() = 0;
    // Called before a file downloader that owns the client is destroyed.
    virtual void WillDestroyDownloader() {}
    virtual void Poll() {}
    virtual int32_t GetStatusCode() = 0;
    virtual void SetDownloader(RestDownloader* downloader) = 0;
    virtual bool SetRequestHeader(const core::string& name, const core::string& value) = 0;
    virtual const core::string* GetRequestHeader(const core::string& name) const = 0;
    virtual const core::string* GetResponseHeader(const core::string& name) = 0;
    virtual HeaderMap& GetRequestHeaders() = 0;
    virtual const HeaderMap& GetResponseHeaders() = 0;

    const core::string& GetUrl() const { return m_Url; }

protected:
    core::string m_Url{kMemCloudService};
};

class WWWRestClient final : public RestClient<WWWRestHeaderMap>
{
public:
    static constexpr uint64_t kDefaultMaximumResponseSize = uint64_t(1) << 20;

    WWWRestClient() = default;
    ~WWWRestClient() override;
    WWWRestClient(const WWWRestClient&) = delete;
    WWWRestClient& operator=(const WWWRestClient&) = delete;

    // The bytes are not copied: keep them until the request is done.
    void SetPostData(const void* bytes, size_t length) override;
    void Reset() override;
    // Both start the request: with a body it is a POST, without one a GET.
    bool Get() override;
    bool Post() override;
    bool IsDone() override;
    void Poll() override;
    int32_t GetStatusCode() override;
    void SetDownloader(RestDownloader* downloader) override { m_Downloader = downloader; }
    bool SetRequestHeader(const core::string& name, const core::string& value) override;
    const core::string* GetRequestHeader(const core::string& name) const override;
    const core::string* GetResponseHeader(const core::string& name) override;
    WWWRestHeaderMap& GetRequestHeaders() override { return m_RequestHeaders; }
    const WWWRestHeaderMap& GetResponseHeaders() override;

    RestDownloader* GetDownloader() const { return m_Downloader; }
    // Whether a request is in flight (started and not yet polled to its end).
    bool HasRequest() const { return m_Request != nullptr; }
    int32_t GetOutcome() const { return m_Outcome; }
    void SetMaximumResponseSize(uint64_t bytes) { m_MaximumResponseSize = bytes; }

private:
    bool Start();
    void ParseResponse();
    void ReleaseRequest();

    const void* m_Body = nullptr;
    size_t m_BodyLength = 0;
    RestDownloader* m_Downloader = nullptr;
    WWW* m_Request = nullptr;
    int32_t m_StatusCode = 0;
    RestOutcome m_Outcome = kRestOutcomeNotParsed;
    WWWRestHeaderMap m_RequestHeaders;
    WWWRestHeaderMap m_ResponseHeaders;
    uint64_t m_MaximumResponseSize = kDefaultMaximumResponseSize;
};

// --- the downloaders --------------------------------------------------------------------------------

class RestDownloader
{
public:
    explicit RestDownloader(IRestDownloaderListener* listener = nullptr) : m_Listener(listener) {}
    virtual ~RestDownloader() = default;

    // Takes the body; returns the count taken (the plain downloader drops it).
    virtual size_t ReceiveData(const void* bytes, size_t length);
    virtual void SetContext(void*) {}
    virtual void OnSucceeded();
    virtual void OnFailed();
    virtual bool IsDone() const { return m_Done != 0; }
    virtual bool HasFailed() const { return m_Failed != 0; }
    virtual void Reset();

    void SetListener(IRestDownloaderListener* listener) { m_Listener = listener; }
    IRestDownloaderListener* GetListener() const { return m_Listener; }

protected:
    uint8_t m_Done = 0;
    uint8_t m_Failed = 0;
    IRestDownloaderListener* m_Listener;
};

class RestFileDownloader : public RestDownloader
{
public:
    static constexpr uint64_t kDefaultMaximumFileSize = uint64_t(4) << 20;

    explicit RestFileDownloader(IRestDownloaderListener* listener = nullptr) : RestDownloader(listener) {}
    ~RestFileDownloader() override;

    // Writes into the file (truncated by the first call); 0 once opening
    // failed or past the maximum size.
    size_t ReceiveData(const void* bytes, size_t length) override;
    void SetContext(void* context) override { m_Context = context; }
    void OnSucceeded() override;
    void OnFailed() override;
    // Creates the parent folders and the file (empty) when missing; false for
    // a path that is a folder or cannot be made.
    virtual bool SetFilePath(const core::string& path);

    const core::string& GetFilePath() const { return m_Path; }
    bool IsPathReady() const { return m_PathReady; }
    uint64_t GetBytesWritten() const { return m_BytesWritten; }
    void SetMaximumFileSize(uint64_t bytes) { m_MaximumFileSize = bytes; }

private:
    void CloseFile();

    bool m_PathReady = false;
    bool m_Opened = false;
    bool m_OpenFailed = false;
    core::string m_Path{kMemCloudService};
    FileAccessor m_File;
    uint64_t m_BytesWritten = 0;
    uint64_t m_MaximumFileSize = kDefaultMaximumFileSize;
    void* m_Context = nullptr;
};

// A file downloader with a client of its own, whose downloader it is.
template <class Client, class HeaderMap>
class WebFileDownloader final : public RestFileDownloader
{
public:
    WebFileDownloader() : RestFileDownloader(nullptr) { m_Client.SetDownloader(this); }
    ~WebFileDownloader() override { m_Client.Reset(); }

    bool SetFilePath(const core::string& path) override
    {
        m_Name = path;
        return RestFileDownloader::SetFilePath(path);
    }

    Client& GetClient() { return m_Client; }
    const core::string& GetName() const { return m_Name; }

private:
    Client m_Client;
    core::string m_Name{kMemCloudService};
};

using WWWFileDownloader = WebFileDownloader<WWWRestClient, WWWRestHeaderMap>;
}  // namespace OmbraEngine::CloudWebService
