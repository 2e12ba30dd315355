/*
 * Turns the callbacks of one connection into a single CollectedReply. The response sets the status
 * and the data grows the body; finishing hands over both, while a failure hands over the error and
 * the status.
 */
#include "Platform/Host/Foundation/ReplyCollector.h"

namespace host
{

ReplyCollector::ReplyCollector(size_t maxBytes, std::string redirectHost, Progress progress, Done done)
    : m_MaxBytes(maxBytes), m_RedirectHost(std::move(redirectHost)), m_Progress(std::move(progress)),
      m_Done(std::move(done))
{
}

std::optional<URLRequest> ReplyCollector::WillSendRequest(URLConnection&, const URLRequest& request,
                                                          const URLResponse* redirectResponse)
{
    // A null redirectResponse marks a request that is no redirect, which goes out unchanged.
    if (redirectResponse != nullptr && (m_RedirectHost.empty() || request.url.GetHost() != m_RedirectHost))
        return std::nullopt;
    return request;
}

void ReplyCollector::DidReceiveResponse(URLConnection&, const URLResponse& response)
{
    m_Status = response.statusCode;
}

bool ReplyCollector::DidReceiveData(URLConnection&, const uint8_t* bytes, size_t length)
{
    // A chunk is taken whole or refused: with a limit of 10 and 8 bytes held, 2 more fit and 3 do
    // not.
    if (m_Body.size() + length > m_MaxBytes)
        return false;
    m_Body.append(reinterpret_cast<const char*>(bytes), length);
    return true;
}

void ReplyCollector::DidSendBodyData(URLConnection&, int64_t, int64_t totalBytesWritten,
                                     int64_t totalBytesExpectedToWrite)
{
    // Progress may be left empty, but m_Done is called without a test and must be set.
    if (m_Progress)
        m_Progress(totalBytesWritten, totalBytesExpectedToWrite);
}

void ReplyCollector::DidFailWithError(URLConnection&, const URLError& error)
{
    // Bytes already received are left out; the status is 0 when the failure came before a
    // response.
    m_Done(CollectedReply{true, error.code, error.description, m_Status, {}});
}

void ReplyCollector::DidFinishLoading(URLConnection&)
{
    m_Done(CollectedReply{false, 0, {}, m_Status, std::move(m_Body)});
}

}  // namespace host
