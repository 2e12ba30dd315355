/*
 * Runs one download over the platform connection and answers the engine's polling about it. The
 * constructor builds the handlers and starts the request at once. The handlers keep a reference to
 * the download object and write upload progress, time estimate and the data-started flag into its
 * atomics, which the getters read along with the buffer and the request. The destructor ends the
 * connection before the members go.
 */
#include "Runtime/Player/Platform/WWW/iPhoneWWW.h"

#include "Runtime/CoreServices/Memory/MemoryManager.h"
#include "Runtime/OnlineServices/WebRequest/AssetBundleStreamFeed.h"

// Sections: the handlers; the download object.

// ---------------------------------------------------------------------------
// The handlers

iPhoneWWWUploadHandler::iPhoneWWWUploadHandler(iPhoneWWW& owner, const void* bytes, uint64_t length)
    : UploadHandlerRaw(bytes, length), m_Owner(owner)
{
}

void iPhoneWWWUploadHandler::ReportBytesSent(uint64_t count)
{
    if (GetLength() == 0)
        return;
    // With 512 of 2048 bytes sent this stores 0.25; the return above keeps a zero length out of
    // the division.
    m_Owner.m_UploadProgress.store(double(float(count) / float(GetLength())), std::memory_order_relaxed);
}

iPhoneWWWDownloadBuffer::iPhoneWWWDownloadBuffer(iPhoneWWW& owner) : m_Owner(owner) {}

size_t iPhoneWWWDownloadBuffer::ReceiveData(const void* bytes, size_t length)
{
    m_Owner.m_DataStarted.store(true, std::memory_order_relaxed);
    const size_t taken = DownloadHandlerBuffer::ReceiveData(bytes, length);
    const iPhoneWWWRequest::Clock clock = m_Owner.m_Request.GetClock();
    m_Owner.m_ETA.store(EstimateRemainingTime(GetDataSize(), GetContentLength(), m_Owner.m_StartTime, clock()),
                        std::memory_order_relaxed);
    // Comes after the base class has taken the block, so the stream can see the new bytes; false
    // means more may follow.
    m_Owner.ProcessReceivedData(false);
    return taken;
}

void iPhoneWWWDownloadBuffer::ReceiveContentLength(uint64_t length)
{
    // Zero stands for an unknown length, so the stream's expected size is used instead.
    if (length == 0)
        length = m_Owner.GetStreamExpectedSize();
    m_Announced.store(length, std::memory_order_relaxed);
    DownloadHandlerBuffer::ReceiveContentLength(length);
}

void iPhoneWWWDownloadBuffer::CompleteContent()
{
    // A transfer that failed did not deliver the whole body: the stream feed
    // then learns of the end from the connection instead of a last chunk.
    if (!m_Owner.m_Request.HasTransferFailed())
        m_Owner.ProcessReceivedData(true);
    DownloadHandlerBuffer::CompleteContent();
}

// ---------------------------------------------------------------------------
// The download object

WWW* iPhoneWWW::Create(const core::string& url, const void* body, int bodyLength, const WWWHeaders& headers,
                       bool cached, const Hash128& cacheVersion, uint32_t bundleCheckValue)
{
    return OMBRA_NEW(iPhoneWWW, kMemWebRequest)(url, body, bodyLength, headers, cached, cacheVersion, bundleCheckValue);
}

iPhoneWWW::iPhoneWWW(const core::string& url, const void* body, int bodyLength, const WWWHeaders& headers, bool cached,
                     const Hash128& cacheVersion, uint32_t bundleCheckValue, iPhoneWWWRequest::Clock clock)
    : WWW(cached, cacheVersion, bundleCheckValue), m_Request(clock), m_StartTime(m_Request.GetClock()())
{
    iPhoneWWWUploadHandler* upload = nullptr;
    // Only a non-null body of positive length gets an upload handler, and that handler's presence
    // selects POST below; a body of length 0 goes out as GET.
    if (body != nullptr && bodyLength > 0)
        upload = OMBRA_NEW(iPhoneWWWUploadHandler, kMemWebRequest)(*this, body, uint64_t(bodyLength));
    SetUrl(url);
    SetHandlers(OMBRA_NEW(iPhoneWWWDownloadBuffer, kMemWebRequest)(*this), upload);
    // Set before Start, because the connection may end on another thread as soon as it runs.
    m_Request.SetEndedFunction(&OnConnectionEnded, this);
    m_Request.Start(url, iPhoneWWWRequest::kNoTimeout,
                    upload != nullptr ? iPhoneWWWRequest::kMethodPost : iPhoneWWWRequest::kMethodGet, core::string(),
                    &headers, upload, GetDownloadHandler(), &m_StatusHelper, false);
}

iPhoneWWW::~iPhoneWWW()
{
    // The handlers and the ended function point back into this object, so the connection must be
    // over before any member is destroyed.
    m_Request.Abort();
    m_Request.Wait();
}

void iPhoneWWW::OnConnectionEnded(void* self)
{
    static_cast<iPhoneWWW*>(self)->ConnectionEnded();
}

const uint8_t* iPhoneWWW::GetData()
{
    return Buffer().GetData();
}

const uint8_t* iPhoneWWW::GetPartialData()
{
    return Buffer().GetData();
}

size_t iPhoneWWW::GetSize()
{
    return size_t(Buffer().GetDataSize());
}

size_t iPhoneWWW::GetPartialSize()
{
    return size_t(Buffer().GetDataSize());
}

double iPhoneWWW::GetETA()
{
    return Buffer().IsDone() ? 0.0 : m_ETA.load(std::memory_order_relaxed);
}

void iPhoneWWW::Cancel()
{
    m_Request.Abort();
}

float iPhoneWWW::GetProgress()
{
    return Buffer().GetProgress();
}

float iPhoneWWW::GetUploadProgress()
{
    // Once answer data has arrived the upload counts as complete, even for a request without a
    // body, where no upload handler writes m_UploadProgress.
    if (m_DataStarted.load(std::memory_order_relaxed))
        return 1.0f;
    return float(m_UploadProgress.load(std::memory_order_relaxed));
}

core::string iPhoneWWW::GetError()
{
    core::string error = m_Request.GetError();
    return !error.empty() ? error : WWW::GetError();
}

core::string iPhoneWWW::GetResponseHeaders()
{
    return m_StatusHelper.GetResponseHeaderString();
}

bool iPhoneWWW::IsDownloadComplete()
{
    return Buffer().IsDone();
}

void iPhoneWWW::BlockUntilDone()
{
    m_Request.Wait();
    // The end of the connection need not be the end of the stream feed's work, so the feed is
    // waited for second.
    if (AssetBundleStreamFeed* feed = GetAssetBundleStream())
        feed->WaitForCompletion();
}

bool iPhoneWWW::IsRequestDone()
{
    // An abort counts as done even if the buffer never completes; otherwise both connection and
    // buffer must have finished.
    if (m_Request.IsAborted())
        return true;
    if (!m_Request.IsConnectionDone())
        return false;
    return Buffer().IsDone();
}

uint64_t iPhoneWWW::GetContentLength()
{
    return Buffer().GetContentLength();
}
