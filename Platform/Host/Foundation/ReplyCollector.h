#pragma once
// ReplyCollector: a connection delegate that gathers one reply in memory,
// bounded, and hands it over once: the status and the body, or the failure
// (a body over the limit fails the connection). Redirects are followed only
// to the host it names (none when empty). The progress of the body sent is
// passed on as it comes. Both callbacks run on the connection's delegate
// queue.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "Platform/Host/Foundation/URLConnection.h"

namespace host
{

struct CollectedReply
{
    bool failed = false;
    // The failure's code and text (the text may name the address).
    int errorCode = 0;
    std::string error;
    int status = 0;
    std::string body;
};

class ReplyCollector final : public URLConnectionDelegate
{
public:
    using Progress = std::function<void(int64_t sent, int64_t expected)>;
    using Done = std::function<void(CollectedReply reply)>;

    ReplyCollector(size_t maxBytes, std::string redirectHost, Progress progress, Done done);

    std::optional<URLRequest> WillSendRequest(URLConnection&, const URLRequest& request,
                                              const URLResponse* redirectResponse) override;
    void DidReceiveResponse(URLConnection&, const URLResponse& response) override;
    bool DidReceiveData(URLConnection&, const uint8_t* bytes, size_t length) override;
    void DidSendBodyData(URLConnection&, int64_t, int64_t totalBytesWritten,
                         int64_t totalBytesExpectedToWrite) override;
    void DidFailWithError(URLConnection&, const URLError& error) override;
    void DidFinishLoading(URLConnection&) override;

private:
    size_t m_MaxBytes;
    std::string m_RedirectHost;
    Progress m_Progress;
    Done m_Done;
    int m_Status = 0;
    std::string m_Body;
};

}  // namespace host
